#pragma once

#include <functional>

#include <QImage>
#include <QString>

class SessionHost;

// One preview, run on the session worker: connect, version check, the
// server's low-resolution preview of the whole glass in command mode, the end
// code, disconnect. The picture is decoded here, off the window's thread, and
// handed to `shown` with its resolution in dots per inch.
class PreviewSession {
public:
    // Larger previews are a server's mistake, not a picture.
    static constexpr std::int32_t kLargest = 256 * 1024 * 1024;

    PreviewSession(SessionHost& host, QString serverText, QString targetText, QString scanner,
                   std::function<void(const QImage&, int resolution)> shown);

    // True when a picture came.
    bool run();

private:
    SessionHost& host_;
    QString serverText_;
    QString targetText_;
    QString scanner_;
    std::function<void(const QImage&, int)> shown_;
};
