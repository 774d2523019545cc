#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace httplib {
class Server;
}

namespace lq {

// The HTTP listener of the eSCL resources and the web page: IPv6 and IPv4 on
// one socket (IPv4 alone where the host has no IPv6), its requests served by
// a pool of threads. A client outside the access list gets 403.
class EsclListener {
public:
    // routes adds the resources to the server before it listens; admits
    // says whether a peer address may be served.
    EsclListener(std::function<void(httplib::Server&)> routes, std::function<bool(std::string_view peer)> admits);
    // Closes the listener and waits for the requests under way.
    ~EsclListener();
    EsclListener(const EsclListener&) = delete;
    EsclListener& operator=(const EsclListener&) = delete;

    // Listens on every address at port (0: a free one); false, with the
    // system's reason, when the port cannot be had.
    bool Open(std::uint16_t port, std::string& failure);
    // The port listened on.
    std::uint16_t Port() const { return port_; }

private:
    void Refuse(const std::string& address);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::uint16_t port_ = 0;
    std::function<bool(std::string_view peer)> admits_;

    std::mutex refusedMutex_;
    std::string lastRefused_;
    std::chrono::steady_clock::time_point lastRefusedAt_;
};

}  // namespace lq
