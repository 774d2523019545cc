/*
 * Sends Leptonica and libtiff messages into the trace of the most recently constructed writer, and
 * appends timestamped lines to that writer's file. Constructing a writer makes it the process-wide
 * target and installs the library handlers. Destroying it clears the target only if that target is
 * still this writer. Route holds the global lock while it calls Line, which takes the writer's own
 * lock; no path takes them in the reverse order.
 */
#include "server/imagefiles/TraceWriter.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include <leptonica/allheaders.h>
#include <tiffio.h>

#include "common/Unitverosinfo.h"

namespace lq {

namespace {

// Guards current. Route holds it for the whole call into Line, so a destructor waits until a
// routed message has been written.
std::mutex currentMutex;
TraceWriter* current = nullptr;

void LeptonicaMessage(const char* text)
{
    TraceWriter::Route(std::string("Leptonica: ") + text);
}

// vsnprintf cuts the message to 1023 characters. The module prefix is left out when libtiff passes
// null.
void TiffMessage(const char* kind, const char* module, const char* format, va_list args)
{
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    std::string text = std::string("libtiff ") + kind + ": ";
    if (module != nullptr) text += std::string(module) + ": ";
    TraceWriter::Route(text + buffer);
}

void TiffError(const char* module, const char* format, va_list args)
{
    TiffMessage("error", module, format, args);
}

void TiffWarning(const char* module, const char* format, va_list args)
{
    TiffMessage("warning", module, format, args);
}

// Milliseconds come from the nanosecond field by integer division, so tv_nsec 123456789 gives
// ".123".
std::string TimeStamp()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%s.%03ld", date, now.tv_nsec / 1000000);
    return stamp;
}

}  // namespace

TraceWriter::TraceWriter()
{
    std::lock_guard lock(currentMutex);
    current = this;
    leptSetStderrHandler(LeptonicaMessage);
    TIFFSetErrorHandler(TiffError);
    TIFFSetWarningHandler(TiffWarning);
}

TraceWriter::~TraceWriter()
{
    std::lock_guard lock(currentMutex);
    if (current == this) current = nullptr;
}

void TraceWriter::SetFile(const std::string& path)
{
    std::lock_guard lock(mutex_);
    path_ = path;
}

void TraceWriter::SetEnabled(bool on)
{
    std::lock_guard lock(mutex_);
    enabled_ = on;
}

void TraceWriter::SetSizeLimit(std::uint64_t bytes)
{
    std::lock_guard lock(mutex_);
    sizeLimit_ = bytes;
}

void TraceWriter::Line(const std::string& text)
{
    // Trailing breaks are dropped so that a message ending in a newline gets no trailing blank.
    // Inner breaks become blanks so that each call stays one trace line.
    std::string clean = text;
    while (!clean.empty() && (clean.back() == '\n' || clean.back() == '\r')) clean.pop_back();
    for (char& c : clean) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    std::lock_guard lock(mutex_);
    // The text is cleaned before the lock is taken. A disabled trace or an unset path drops the
    // line without a trace.
    if (!enabled_ || path_.empty()) return;
    // Opened per line so that the file can be moved or read at any time and
    // nothing is lost when the process ends abruptly.
    AppendLogEntry(path_, TimeStamp() + "\t" + clean + "\n", sizeLimit_);
}

void TraceWriter::Route(const std::string& text)
{
    std::lock_guard lock(currentMutex);
    if (current != nullptr) current->Line(text);
}

}  // namespace lq
