#include "tests/escl/HttpTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace lqtest {

namespace {

bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool SendAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string HttpTestClient::Response::Header(const std::string& name) const
{
    for (const auto& [key, value] : headers) {
        if (SameName(key, name)) return value;
    }
    return {};
}

HttpTestClient::HttpTestClient(std::string host, std::uint16_t port, std::string source)
    : host_(std::move(host)), port_(port), source_(std::move(source))
{
}

HttpTestClient::~HttpTestClient()
{
    Close();
}

void HttpTestClient::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffered_.clear();
}

int HttpTestClient::Connect(const std::string& host, std::uint16_t port, const std::string& source)
{
    sockaddr_storage address{};
    socklen_t length = 0;
    const auto fill = [](const std::string& text, std::uint16_t p, sockaddr_storage& out, socklen_t& size) {
        auto* four = reinterpret_cast<sockaddr_in*>(&out);
        auto* six = reinterpret_cast<sockaddr_in6*>(&out);
        if (::inet_pton(AF_INET, text.c_str(), &four->sin_addr) == 1) {
            four->sin_family = AF_INET;
            four->sin_port = htons(p);
            size = sizeof *four;
            return true;
        }
        if (::inet_pton(AF_INET6, text.c_str(), &six->sin6_addr) == 1) {
            six->sin6_family = AF_INET6;
            six->sin6_port = htons(p);
            size = sizeof *six;
            return true;
        }
        return false;
    };
    if (!fill(host, port, address, length)) return -1;
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (!source.empty()) {
        sockaddr_storage from{};
        socklen_t fromLength = 0;
        if (!fill(source, 0, from, fromLength) || ::bind(fd, reinterpret_cast<sockaddr*>(&from), fromLength) != 0) {
            ::close(fd);
            return -1;
        }
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool HttpTestClient::ReadLine(std::string& line)
{
    for (;;) {
        const std::size_t end = buffered_.find("\r\n");
        if (end != std::string::npos) {
            line = buffered_.substr(0, end);
            buffered_.erase(0, end + 2);
            return true;
        }
        char chunk[16384];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffered_.append(chunk, static_cast<std::size_t>(n));
    }
}

// count bytes of body (or, with count npos, all until the connection ends).
bool HttpTestClient::ReadBytes(std::size_t count, const Receiver& receive, std::string& body)
{
    const auto take = [&](const char* data, std::size_t size) {
        if (receive) return receive(data, size);
        body.append(data, size);
        return true;
    };
    while (count > 0) {
        if (!buffered_.empty()) {
            const std::size_t part = std::min(count, buffered_.size());
            const std::string piece = buffered_.substr(0, part);
            buffered_.erase(0, part);
            if (count != std::string::npos) count -= part;
            if (!take(piece.data(), piece.size())) return false;
            continue;
        }
        char chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 && count == std::string::npos) return true;
        if (n <= 0) return false;
        buffered_.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<HttpTestClient::Response> HttpTestClient::Get(const std::string& path, const Headers& headers,
                                                            const Receiver& receive)
{
    return Send("GET", path, {}, headers, receive);
}

std::optional<HttpTestClient::Response> HttpTestClient::Post(const std::string& path, const std::string& body,
                                                             const std::string& type, const Headers& headers)
{
    Headers all = headers;
    all.emplace_back("Content-Type", type);
    return Send("POST", path, body, all);
}

std::optional<HttpTestClient::Response> HttpTestClient::Delete(const std::string& path, const Headers& headers)
{
    return Send("DELETE", path, {}, headers);
}

std::optional<HttpTestClient::Response> HttpTestClient::Send(const std::string& method, const std::string& path,
                                                             const std::string& body, const Headers& headers,
                                                             const Receiver& receive)
{
    std::string request = method + " " + path + " HTTP/1.1\r\n";
    bool host = false;
    for (const auto& [name, value] : headers) {
        host = host || SameName(name, "Host");
        request += name + ": " + value + "\r\n";
    }
    if (!host) {
        const bool six = host_.find(':') != std::string::npos;
        request += "Host: " + (six ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_) + "\r\n";
    }
    if (!body.empty() || method == "POST") request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    // A kept-alive connection the server closed meanwhile is opened again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool reused = fd_ >= 0;
        if (fd_ < 0) {
            fd_ = Connect(host_, port_, source_);
            if (fd_ < 0) return std::nullopt;
            timeval wait{timeout_, 0};
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        }
        std::string line;
        if (!SendAll(fd_, request) || !ReadLine(line)) {
            Close();
            if (reused) continue;
            return std::nullopt;
        }
        Response response;
        const std::string status = line;
        if (line.size() < 12 || line.compare(0, 5, "HTTP/") != 0) {
            Close();
            return std::nullopt;
        }
        response.status = std::atoi(line.c_str() + 9);
        while (ReadLine(line) && !line.empty()) {
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::size_t start = colon + 1;
            while (start < line.size() && line[start] == ' ') ++start;
            response.headers.emplace_back(line.substr(0, colon), line.substr(start));
        }
        const bool closes = SameName(response.Header("Connection"), "close") || status.compare(0, 8, "HTTP/1.0") == 0;
        bool ok = true;
        if (method == "HEAD" || response.status == 204 || response.status == 304 || response.status / 100 == 1) {
        } else if (SameName(response.Header("Transfer-Encoding"), "chunked")) {
            for (;;) {
                if (!ReadLine(line)) {
                    ok = false;
                    break;
                }
                const std::size_t size = std::strtoul(line.c_str(), nullptr, 16);
                if (size == 0) {
                    while (ReadLine(line) && !line.empty()) {}
                    break;
                }
                if (!ReadBytes(size, receive, response.body) || !ReadLine(line)) {
                    ok = false;
                    break;
                }
            }
        } else if (!response.Header("Content-Length").empty()) {
            ok = ReadBytes(std::strtoull(response.Header("Content-Length").c_str(), nullptr, 10), receive,
                           response.body);
        } else {
            ok = ReadBytes(std::string::npos, receive, response.body);
            Close();
        }
        if (!ok || closes) Close();
        if (!ok) return std::nullopt;
        return response;
    }
    return std::nullopt;
}

}  // namespace lqtest
