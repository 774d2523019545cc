#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include <QImage>
#include <QObject>
#include <QString>

// Makes thumbnails of received files on a thread of its own, one page after
// the other, so that the window never decodes: images through Qt's image
// plugins (a multipage TIFF page by page), PDF pages through Poppler. Only
// the thumbnails come back. Lives on the user-interface thread.
class ThumbnailMaker : public QObject {
    Q_OBJECT

public:
    explicit ThumbnailMaker(int height, QObject* parent = nullptr);
    // Stops at the next page and joins the thread.
    ~ThumbnailMaker() override;

    // Queues a file.
    void add(const QString& path);
    // Drops the queued files and the rest of the one being made; nothing of
    // them is reported any more.
    void clear();
    // True when no file is queued or being made.
    bool idle() const;

    // Decodes the pages of a file, each scaled to the height, for as long as
    // stopped() says no. False when the file holds no page a decoder reads.
    static bool decode(const QString& path, int height, const std::function<bool()>& stopped,
                       const std::function<void(int page, const QImage& thumbnail)>& page);

signals:
    // page counts from 1.
    void pageReady(const QString& path, int page, const QImage& thumbnail);
    void unreadable(const QString& path);

private:
    void threadMain();
    // Hands fn to the window's thread; dropped when the files were cleared
    // meanwhile.
    void report(std::uint64_t generation, std::function<void()> fn);

    const int height_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QString> queue_;
    bool stopping_ = false;
    bool busy_ = false;
    std::atomic<std::uint64_t> generation_{0};
    std::thread thread_;
};
