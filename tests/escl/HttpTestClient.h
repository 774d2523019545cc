#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lqtest {

// A small HTTP/1.1 client for tests: one kept-alive TCP connection, answers
// framed by Content-Length, chunked or the connection's end, an optional
// callback per piece of body, and a source address of its own (127.0.0.2
// standing for another host).
class HttpTestClient {
public:
    struct Response {
        int status = 0;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // The first header of that name (any letter case), or "".
        std::string Header(const std::string& name) const;
    };
    // Takes each piece of the body; false stops the transfer (the request
    // then gives nothing).
    using Receiver = std::function<bool(const char* data, std::size_t size)>;
    using Headers = std::vector<std::pair<std::string, std::string>>;

    HttpTestClient(std::string host, std::uint16_t port, std::string source = {});
    ~HttpTestClient();
    HttpTestClient(const HttpTestClient&) = delete;
    HttpTestClient& operator=(const HttpTestClient&) = delete;

    // Seconds a read may wait (default 60).
    void SetTimeout(int seconds) { timeout_ = seconds; }

    std::optional<Response> Get(const std::string& path, const Headers& headers = {}, const Receiver& receive = {});
    std::optional<Response> Post(const std::string& path, const std::string& body, const std::string& type,
                                 const Headers& headers = {});
    std::optional<Response> Delete(const std::string& path, const Headers& headers = {});
    // Any request; Host is added unless headers name one.
    std::optional<Response> Send(const std::string& method, const std::string& path, const std::string& body,
                                 const Headers& headers, const Receiver& receive = {});

    // A connected TCP socket (from `source` when given), or -1.
    static int Connect(const std::string& host, std::uint16_t port, const std::string& source = {});

private:
    bool ReadLine(std::string& line);
    bool ReadBytes(std::size_t count, const Receiver& receive, std::string& body);
    void Close();

    std::string host_;
    std::uint16_t port_;
    std::string source_;
    int timeout_ = 60;
    int fd_ = -1;
    std::string buffered_;
};

}  // namespace lqtest
