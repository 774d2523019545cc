#pragma once

#include <QListWidget>
#include <QString>

class QImage;

// The thumbnails of the pages a job received, in the order they came; each
// knows its file, and a double click (or Enter) asks to open it.
class ReceivedStrip : public QListWidget {
    Q_OBJECT

public:
    // Thumbnails are this many pixels high.
    static constexpr int kThumbnailHeight = 84;

    explicit ReceivedStrip(QWidget* parent = nullptr);

    void addPage(const QString& path, int page, const QImage& thumbnail);
    // A file no decoder reads still has its place, with its name.
    void addUnreadable(const QString& path);
    // The file of item i.
    QString pathAt(int i) const;

signals:
    void openRequested(const QString& path);
};
