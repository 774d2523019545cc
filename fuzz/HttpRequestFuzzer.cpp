// Whole HTTP requests from any bytes, as the eSCL listener parses them: the
// bytes go over loopback to a real HttpServer (libmicrohttpd and our layer:
// head and body limits, the connection watch, routing, streamed answers, the
// Host and site checks). Every request that reaches a resource keeps to the
// limits, and every connection ends.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

#include "server/http/HostCheck.h"
#include "server/http/HttpRouter.h"
#include "server/http/HttpServer.h"
#include "server/http/RefusalLog.h"

namespace {

void require(bool condition)
{
    if (!condition) __builtin_trap();
}

const lq::HttpLimits kLimits;

lq::HttpServer& Server()
{
    static lq::HttpRouter router;
    static std::unique_ptr<lq::HttpServer> server;
    if (server) return *server;
    ::signal(SIGPIPE, SIG_IGN);
    router.Add("GET", R"(/(eSCL(?:-[0-9a-f]{8})?)/ScannerStatus)",
               [](lq::HttpRequest& req, lq::HttpResponse& res) { res.SetContent(req.captures[1], "text/plain"); });
    router.Add("POST", R"(/(eSCL)/ScanJobs)", [](lq::HttpRequest& req, lq::HttpResponse& res) {
        res.status = 201;
        res.SetHeader("Location", "/eSCL/ScanJobs/" + std::to_string(req.body.size()));
    });
    router.Add("GET", R"(/page)", [](lq::HttpRequest&, lq::HttpResponse& res) {
        res.SetStream("image/png", [](const lq::HttpResponse::Sink& sink) { return sink("page", 4) && sink("!", 1); });
    });
    lq::HttpServer::Options options;
    options.name = "fuzz";
    options.limits = kLimits;
    options.refusals = std::make_shared<lq::RefusalLog>([](const std::string&) {});
    options.admits = [](std::string_view peer) { return peer == "127.0.0.1"; };
    options.handler = [](lq::HttpRequest& req, lq::HttpResponse& res) {
        require(req.body.size() <= kLimits.largestBody);
        require(req.headers.size() <= kLimits.mostHeaderLines);
        require(!req.method.empty());
        static const lq::HostCheck hosts;
        const auto host = req.Header("Host");
        if (host && !hosts.Accepts(*host)) {
            res.status = 400;
            return;
        }
        if (const auto origin = req.Header("Origin");
            origin && !lq::HostCheck::SameSite(*origin, host.value_or(std::string()), req.tls)) {
            res.status = 403;
            return;
        }
        (void)req.Param("scanner");
        router.Dispatch(req, res);
    };
    server = std::make_unique<lq::HttpServer>(std::move(options));
    std::string failure;
    require(server->Open(0, failure));
    return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lq::HttpServer& server = Server();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    require(fd >= 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(server.Port());
    require(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0);
    timeval wait{15, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    // The server ends every connection: after its answers, or at the end of
    // the bytes, or when the head's time is up.
    char buffer[16384];
    ssize_t got;
    while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {}
    // A reset (a connection over the per-address limit is closed unread)
    // ends it too; only a wait that ran out would not.
    require(got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK));
    ::close(fd);
    return 0;
}
