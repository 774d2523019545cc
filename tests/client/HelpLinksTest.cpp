// The maker's addresses: Help > Online FAQ, Help > Lanternquill on-line and
// the about box's link open the address of the active language.
#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QObject>
#include <QUrl>

#include "client/window/MainMenu.h"
#include "client/window/Unitabout.h"
#include "client/window/Unitmain.h"
#include "tests/client/ClientFixture.h"

namespace {

// Takes the place of the desktop's browser for https addresses.
class OpenedLinks : public QObject {
    Q_OBJECT

public:
    // Sends QDesktopServices::openUrl calls for https addresses to the slot named "open" instead
    // of a browser; the destructor removes the handler so the redirection ends with this object.
    OpenedLinks() { QDesktopServices::setUrlHandler("https", this, "open"); }
    ~OpenedLinks() override { QDesktopServices::unsetUrlHandler("https"); }

    QStringList urls;

public slots:
    // Kept in call order, so the test checks the sequence and not just the set.
    void open(const QUrl& url) { urls << url.toString(); }
};

class HelpLinks : public ClientTest {};

TEST_F(HelpLinks, EachLanguageOpensItsOwnAddresses)
{
    OpenedLinks links;
    start();
    Tfrm_Main& main = shell->main();
    Tfrm_About& about = shell->about();
    const auto clickUrl = [&] {
        // Only a release at (2, 2) inside the label is sent; the test expects that alone to open
        // the link.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), about.lbl_Url->mapToGlobal(QPointF(2, 2)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(about.lbl_Url, &release);
    };

    main.menus().Action_OnlineFAQ->trigger();
    main.menus().Action_LanternquillOnLine->trigger();
    clickUrl();
    translations->setLanguage("Russian");
    // Lets the language change reach the menus and the about box before the actions fire again.
    QCoreApplication::processEvents();
    main.menus().Action_OnlineFAQ->trigger();
    main.menus().Action_LanternquillOnLine->trigger();
    clickUrl();

    // Three addresses per language in trigger order; the about box's address is the same in both
    // languages.
    EXPECT_EQ(links.urls,
              QStringList({"https://www.brightfen.com/lanternquill/faq/", "https://www.brightfen.com/lanternquill/",
                           "https://www.brightfen.com/lanternquill/", "https://www.brightfen.com/ru/lanternquill/faq/",
                           "https://www.brightfen.com/ru/lanternquill/", "https://www.brightfen.com/lanternquill/"}));
}

TEST_F(HelpLinks, TheAboutLinkChangesColourUnderTheMouse)
{
    start();
    QLabel* url = shell->about().lbl_Url;
    const auto colour = [url] { return url->palette().color(QPalette::WindowText); };
    EXPECT_EQ(colour(), QColor(0, 102, 204));
    EXPECT_EQ(url->cursor().shape(), Qt::PointingHandCursor);
    // Enter and Leave are sent straight to the label, so no real pointer is needed; the colour
    // must change on entering and come back on leaving.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(url, &enter);
    EXPECT_EQ(colour(), QColor(0, 43, 255));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(url, &leave);
    EXPECT_EQ(colour(), QColor(0, 102, 204));
}

}  // namespace

#include "HelpLinksTest.moc"
