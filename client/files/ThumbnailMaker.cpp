/*
 * Decodes received files into thumbnails on one worker thread and hands them to the object's own
 * thread as signals. add and clear feed a queue under mutex_; threadMain takes one path at a time,
 * decodes it by content (PDF through Poppler, anything else through QImageReader) and reports each
 * page through report. clear and the destructor raise generation_, which stops the running decode
 * at its next page and drops any report still on its way.
 */
#include "client/files/ThumbnailMaker.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QImageReader>
#include <QMetaObject>

#include <algorithm>
#include <memory>

#include <poppler-qt6.h>

namespace {

// The thread's niceness: below the window's, which keeps the default.
constexpr int kNiceness = 10;

QImage thumbnail(const QImage& image, int height)
{
    // Only shrinks, never enlarges; the conversion gives every thumbnail one pixel format.
    const QImage scaled = image.height() > height ? image.scaledToHeight(height, Qt::SmoothTransformation) : image;
    return scaled.convertToFormat(QImage::Format_RGB32);
}

bool isPdf(const QString& path)
{
    QFile file(path);
    // Chosen by the file's first bytes, not by its name.
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

bool decodePdf(const QString& path, int height, const std::function<bool()>& stopped,
               const std::function<void(int, const QImage&)>& page)
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document || document->isLocked() || document->numPages() < 1) return false;
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    for (int i = 0; i < document->numPages() && !stopped(); ++i) {
        const std::unique_ptr<Poppler::Page> p = document->page(i);
        if (!p) continue;
        // Rendered at the resolution that gives the thumbnail's height.
        const QSizeF points = p->pageSizeF();
        // An A4 page is 842 points high; for height 120 that is 72 × 120 / 842 ≈ 10.3 dpi, an
        // image about 120 pixels high. A page without height falls back to 10 dpi.
        const double dpi = points.height() > 0 ? 72.0 * height / points.height() : 10.0;
        const QImage image = p->renderToImage(dpi, dpi);
        if (!image.isNull()) page(i + 1, thumbnail(image, height));
    }
    // True once the document opened, even if no page rendered.
    return true;
}

bool decodeImage(const QString& path, int height, const std::function<bool()>& stopped,
                 const std::function<void(int, const QImage&)>& page)
{
    QImageReader reader(path);
    // Counted before the first read: the TIFF decoder finds its pages only
    // from the start of the file.
    const int count = std::max(reader.imageCount(), 1);
    // An animation is one picture.
    const bool pages = reader.format() != "gif";
    // A decoder that can scales while it reads (JPEG).
    const bool scales = reader.supportsOption(QImageIOHandler::ScaledSize);
    int read = 0;
    while (!stopped()) {
        if (scales) {
            const QSize size = reader.size();
            if (size.isValid() && size.height() > height)
                reader.setScaledSize(size.scaled(size.width(), height, Qt::KeepAspectRatio));
        }
        const QImage image = reader.read();
        if (image.isNull()) break;
        page(++read, thumbnail(image, height));
        // Stops after the counted pages, or when the decoder has no next one.
        if (!pages || read >= count || !reader.jumpToNextImage()) break;
    }
    return read > 0;
}

}  // namespace

ThumbnailMaker::ThumbnailMaker(int height, QObject* parent) : QObject(parent), height_(height)
{
    thread_ = std::thread(&ThumbnailMaker::threadMain, this);
}

ThumbnailMaker::~ThumbnailMaker()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Makes the running decode's stopped() true, so the join waits for one page at most.
        ++generation_;
        changed_.notify_all();
    }
    thread_.join();
}

void ThumbnailMaker::add(const QString& path)
{
    std::lock_guard lock(mutex_);
    queue_.push_back(path);
    changed_.notify_all();
}

void ThumbnailMaker::clear()
{
    std::lock_guard lock(mutex_);
    queue_.clear();
    // No wakeup is needed, as the worker waits only for a path or stopping_; the new generation
    // stops the current file and voids the reports already queued.
    ++generation_;
}

bool ThumbnailMaker::idle() const
{
    std::lock_guard lock(mutex_);
    return queue_.empty() && !busy_;
}

bool ThumbnailMaker::decode(const QString& path, int height, const std::function<bool()>& stopped,
                            const std::function<void(int, const QImage&)>& page)
{
    return isPdf(path) ? decodePdf(path, height, stopped, page) : decodeImage(path, height, stopped, page);
}

void ThumbnailMaker::report(std::uint64_t generation, std::function<void()> fn)
{
    QMetaObject::invokeMethod(
        this,
        [this, generation, fn = std::move(fn)] {
            // Runs on this object's thread; a clear in between changed generation_, so the result
            // is dropped.
            if (generation == generation_) fn();
        },
        Qt::QueuedConnection);
}

void ThumbnailMaker::threadMain()
{
    // Thumbnails wait for the window, never the other way round.
    [[maybe_unused]] const int niced = ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kNiceness);
    for (;;) {
        QString path;
        std::uint64_t generation = 0;
        {
            std::unique_lock lock(mutex_);
            // Set false only here, back at the wait, so idle() stays false until the previous file
            // has finished.
            busy_ = false;
            changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            path = queue_.front();
            queue_.pop_front();
            busy_ = true;
            generation = generation_;
        }
        const auto stopped = [this, generation] { return generation != generation_; };
        const bool read = decode(path, height_, stopped, [&](int page, const QImage& image) {
            report(generation, [this, path, page, image] { emit pageReady(path, page, image); });
        });
        // A file cut short by clear() is not called unreadable.
        if (!read && !stopped()) report(generation, [this, path] { emit unreadable(path); });
    }
}
