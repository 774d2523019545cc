#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace lq {

// The scanner library's plain-text trace: one line per event, stamped with the
// local date and time to the millisecond, appended to the chosen file while
// tracing is on. What Leptonica and the image codecs would print on stderr
// goes into the trace of the library object alive at the time instead.
class TraceWriter {
public:
    TraceWriter();
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    void SetFile(const std::string& path);
    void SetEnabled(bool on);
    // The trace file keeps below this many bytes, with one older generation
    // (".1"); 0 lets it grow without end.
    void SetSizeLimit(std::uint64_t bytes);
    // Appends one line; line breaks inside the text become blanks.
    void Line(const std::string& text);

    // Hands a message of a C library to the current trace (dropped when there
    // is none).
    static void Route(const std::string& text);

private:
    std::mutex mutex_;
    std::string path_;
    bool enabled_ = false;
    std::uint64_t sizeLimit_ = 0;
};

}  // namespace lq
