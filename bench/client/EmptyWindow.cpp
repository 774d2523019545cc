// The start-up and exit of a bare Qt Widgets program (one main window shown,
// then closed), the floor under the client's own start-up in the client
// benchmarks.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.show();
    QTimer::singleShot(0, &window, &QWidget::close);
    return application.exec();
}
