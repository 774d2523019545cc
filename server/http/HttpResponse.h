#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lq {

// The answer a resource gives: a status, headers and one of three kinds of
// body (text in memory, bytes made while they go out, or a source of known
// size read in pieces).
class HttpResponse {
public:
    // Takes bytes; false once they cannot go out (the client has gone or
    // took nothing for too long), after which no more may be given.
    using Sink = std::function<bool(const void* data, std::size_t size)>;
    // Writes the whole body into the sink; false when it could not.
    using Writer = std::function<bool(const Sink& sink)>;
    // Copies up to size bytes of the body at offset into buffer; how many,
    // 0 when they cannot be had.
    using Reader = std::function<std::size_t(std::uint64_t offset, char* buffer, std::size_t size)>;

    enum class Kind { Text, Stream, File };

    int status = 200;

    void SetHeader(std::string name, std::string value);
    void SetContent(std::string body, std::string type);
    // A body of unknown length sent while `write` makes it (chunked). It
    // runs on a thread of its own once the answer starts; the sink waits
    // while the client is slow. `unsent` runs instead when the connection
    // ended before the body started.
    void SetStream(std::string type, Writer write, std::function<void()> unsent = {});
    // A body of `size` bytes taken from `read`; `done` runs once when the
    // answer has ended, sent or not. The whole body must go out within
    // `limit`, or the connection is closed.
    void SetReader(std::string type, std::uint64_t size, Reader read, std::function<void()> done,
                   std::chrono::seconds limit);

    Kind kind() const { return kind_; }
    const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
    const std::string& body() const { return body_; }
    const std::string& type() const { return type_; }
    Writer& writer() { return writer_; }
    std::function<void()>& unsent() { return unsent_; }
    std::uint64_t size() const { return size_; }
    Reader& reader() { return reader_; }
    std::function<void()>& done() { return done_; }
    std::chrono::seconds limit() const { return limit_; }

private:
    Kind kind_ = Kind::Text;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::string body_;
    std::string type_;
    Writer writer_;
    std::function<void()> unsent_;
    std::uint64_t size_ = 0;
    Reader reader_;
    std::function<void()> done_;
    std::chrono::seconds limit_{0};
};

}  // namespace lq
