#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/http/HttpRequest.h"
#include "server/http/HttpResponse.h"
#include "server/http/TlsCredentials.h"

struct MHD_Daemon;

namespace lq {

class ConnectionWatch;
class RefusalLog;

// What one HTTP listener takes of anybody.
struct HttpLimits {
    std::size_t largestBody = 256 * 1024;
    // The request line and header lines together, and how many lines.
    std::size_t largestHead = 8 * 1024;
    std::size_t mostHeaderLines = 100;
    // Connections at once, in all and from one address.
    unsigned connections = 128;
    unsigned perAddress = 16;
    // A whole request (head and body) within this of the connection's start
    // or of its last answer; idle kept-alive connections end then too.
    std::chrono::milliseconds head{10000};
    // A client that takes no bytes of an answer for this long has gone.
    std::chrono::milliseconds stall{60000};
    int backlog = 256;

    // The connection limits that fit `descriptors` (RLIMIT_NOFILE) with
    // plenty kept for sessions, scanners and files, for `listeners` such
    // listeners.
    static HttpLimits ForDescriptors(std::size_t descriptors, unsigned listeners);
};

// One HTTP (or HTTPS) listener: libmicrohttpd, a thread per connection,
// IPv6 and IPv4 on one socket (IPv4 alone where the host has no IPv6).
// Addresses that `admits` refuses are closed before anything is read;
// bodies past the limit whatever their framing, encoded bodies and heads
// past the limit are refused; connections are bounded in number, per
// address and in time. Each whole request goes to `handler` on its
// connection's thread.
class HttpServer {
public:
    using Handler = std::function<void(HttpRequest&, HttpResponse&)>;

    struct Options {
        std::string name = "HTTP";  // for the log: "eSCL", "eSCL over TLS"
        HttpLimits limits;
        std::optional<TlsCredentials> tls;
        std::function<bool(std::string_view peer)> admits;
        Handler handler;
        // Where refusals are told; the service log when null.
        std::shared_ptr<RefusalLog> refusals;
    };

    explicit HttpServer(Options options);
    // Closes the listener and waits for the requests under way.
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on every address at port (0: a free one); false, with the
    // system's reason, when the port cannot be had.
    bool Open(std::uint16_t port, std::string& failure);
    std::uint16_t Port() const { return port_; }
    // Open connections now.
    std::size_t Connections() const;

    // The peer address of a socket address, an IPv4 peer as IPv4.
    static std::string AddressText(const void* sockaddr);

    // Libmicrohttpd's callbacks, with the types it declares.
    struct Callbacks;

private:
    void Refuse(const std::string& peer, const std::string& text);

    Options options_;
    std::unique_ptr<ConnectionWatch> watch_;
    MHD_Daemon* daemon_ = nullptr;
    std::uint16_t port_ = 0;
};

}  // namespace lq
