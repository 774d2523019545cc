/*
 * Runs one libmicrohttpd listener with a thread per connection and turns its callbacks into
 * HttpRequest and HttpResponse. Open binds the socket itself and hands the library a duplicate.
 * For each request, Uri creates a RequestState. The first Access call checks the head in Head,
 * later calls collect body pieces, and the last call runs the handler and lets Queue turn the
 * HttpResponse into a library answer. Stream and File answers carry heap states that the library's
 * free callbacks release. A ConnectionWatch entry, made per connection in Connection, is told of
 * each stage, and every refusal goes through Refuse.
 */
#include "server/http/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "server/http/ConnectionWatch.h"
#include "server/http/RefusalLog.h"
#include "server/http/StreamBuffer.h"

namespace lq {

namespace {

// The library's buffer for one connection's head, body pieces and answer
// pieces; heads larger than it get 431 from the library itself.
constexpr std::size_t kConnectionMemory = 32 * 1024;
// A client that neither sends nor takes bytes for this long has gone (the
// library's own limit, for every answer that is not streamed).
constexpr unsigned kIdleSeconds = 60;
// Capacity of each streamed answer's StreamBuffer.
constexpr std::size_t kStreamBuffer = 256 * 1024;
// Block size given to the library for callback bodies, both Stream and File.
constexpr std::size_t kBlock = 32 * 1024;
// Wait passed to each StreamBuffer::Take in StreamRead.
constexpr std::chrono::milliseconds kStreamWait{1000};
// Descriptors kept for everything else: sessions, scanners, files, logs.
constexpr std::size_t kKeptDescriptors = 256;

// One request between its request line and its end.
struct RequestState {
    // Null when the library gave no socket context, and every watch call is then skipped. headSeen
    // is false until the first Access call has checked the head, which is also how Completed tells
    // requests that the library refused on its own.
    ConnectionWatch::Entry* entry = nullptr;
    bool headSeen = false;
    HttpRequest request;
};

// Lives from Queue until StreamFree. started tells StreamFree whether a maker thread must be
// joined or, if none ever started, whether unsent should run instead.
struct StreamState {
    ConnectionWatch* watch = nullptr;
    ConnectionWatch::Entry* entry = nullptr;
    std::shared_ptr<StreamBuffer> buffer;
    HttpResponse::Writer writer;
    std::function<void()> unsent;
    std::thread maker;
    bool started = false;
};

// deadline is fixed once in Queue from the response's limit and checked on every read.
struct FileState {
    HttpResponse::Reader reader;
    std::function<void()> done;
    std::chrono::steady_clock::time_point deadline;
};

// Body text for a refusal status; any status not listed gets "Refused".
const char* Reason(int status)
{
    switch (status) {
        case 400: return "Bad request";
        case 413: return "The body is too large";
        case 415: return "Encoded bodies are not taken";
        case 431: return "The request's header is too large";
        case 501: return "That transfer coding is not understood";
        default: return "Refused";
    }
}

// Declared ahead because QueueRefusal, defined before it, needs it.
MHD_Result Queue(MHD_Connection* connection, HttpResponse& res, ConnectionWatch& watch, ConnectionWatch::Entry* entry);

// A refusal goes out as an ordinary Text answer through the same path as a handler's answer.
MHD_Result QueueRefusal(MHD_Connection* connection, int status, ConnectionWatch& watch, ConnectionWatch::Entry* entry)
{
    HttpResponse res;
    res.status = status;
    res.SetContent(std::string(Reason(status)) + "\n", "text/plain; charset=utf-8");
    return Queue(connection, res, watch, entry);
}

// Called by the library each time it wants body bytes. Take's result is passed on as the count,
// and 0 is passed through as well.
ssize_t StreamRead(void* cls, std::uint64_t, char* buffer, std::size_t size)
{
    auto* state = static_cast<StreamState*>(cls);
    // Every call from the library is reported to the watch as progress on this connection.
    if (state->entry != nullptr) state->watch->Progress(state->entry);
    // The maker thread starts on the first read, so a connection that ends before the answer
    // starts leaves started false.
    if (!state->started) {
        state->started = true;
        // The thread holds its own reference to the buffer and owns the writer, which is moved out
        // of the state. An exception from the writer counts as a failed body.
        state->maker = std::thread([buffer = state->buffer, writer = std::move(state->writer)] {
            bool ok = false;
            try {
                ok = writer([&](const void* data, std::size_t n) { return buffer->Put(data, n); });
            } catch (const std::exception&) {
                ok = false;
            }
            buffer->Finish(ok);
        });
    }
    // kEnd closes the chunked body normally. Any other negative result ends the answer with an
    // error, and the library then closes the connection.
    const long got = state->buffer->Take(buffer, size, kStreamWait);
    if (got >= 0) return got;
    return got == StreamBuffer::kEnd ? MHD_CONTENT_READER_END_OF_STREAM : MHD_CONTENT_READER_END_WITH_ERROR;
}

// Run by the library when the answer is released, and by Queue directly when the answer could not
// be made. The join must come before delete, because destroying a joinable std::thread terminates
// the program. Abandon comes first so the thread can finish.
void StreamFree(void* cls)
{
    auto* state = static_cast<StreamState*>(cls);
    if (state->started) {
        state->buffer->Abandon();
        state->maker.join();
    } else if (state->unsent) {
        state->unsent();
    }
    delete state;
}

// Ends the answer with an error once the deadline has passed, or when the reader yields 0 bytes. A
// short body or a slow client therefore closes the connection instead of hanging.
ssize_t FileRead(void* cls, std::uint64_t offset, char* buffer, std::size_t size)
{
    auto* state = static_cast<FileState*>(cls);
    if (std::chrono::steady_clock::now() > state->deadline) return MHD_CONTENT_READER_END_WITH_ERROR;
    const std::size_t got = state->reader(offset, buffer, size);
    return got > 0 ? static_cast<ssize_t>(got) : MHD_CONTENT_READER_END_WITH_ERROR;
}

// done runs here exactly once: when the library releases the answer, or from Queue when the answer
// could not be made.
void FileFree(void* cls)
{
    auto* state = static_cast<FileState*>(cls);
    if (state->done) state->done();
    delete state;
}

// Builds the library's answer for the response's kind, adds Content-Type first and then the
// response's own headers in order, and queues it with the status. The local reference is dropped
// at once, since queuing keeps the library's own reference.
MHD_Result Queue(MHD_Connection* connection, HttpResponse& res, ConnectionWatch& watch, ConnectionWatch::Entry* entry)
{
    MHD_Response* answer = nullptr;
    switch (res.kind()) {
        case HttpResponse::Kind::Text:
            // Copied because res and its body go away when Access returns.
            answer = MHD_create_response_from_buffer(res.body().size(), const_cast<char*>(res.body().data()),
                                                     MHD_RESPMEM_MUST_COPY);
            break;
        case HttpResponse::Kind::Stream: {
            auto* state = new StreamState;
            state->watch = &watch;
            state->entry = entry;
            // The buffer gets kIdleSeconds as milliseconds, 60000 ms.
            state->buffer = std::make_shared<StreamBuffer>(
                kStreamBuffer,
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::seconds(kIdleSeconds)));
            state->writer = std::move(res.writer());
            state->unsent = std::move(res.unsent());
            answer = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kBlock, &StreamRead, state, &StreamFree);
            // Nothing owns the state yet, so it is freed here, which runs unsent.
            if (answer == nullptr) {
                StreamFree(state);
                return MHD_NO;
            }
            // The page may take its time to come; the watch ends a client
            // that takes nothing instead.
            MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, 0u);
            // The watch is told that this connection is now streaming.
            if (entry != nullptr) watch.Streaming(entry);
            break;
        }
        case HttpResponse::Kind::File: {
            auto* state = new FileState;
            state->reader = std::move(res.reader());
            state->done = std::move(res.done());
            state->deadline = std::chrono::steady_clock::now() + res.limit();
            answer = MHD_create_response_from_callback(res.size(), kBlock, &FileRead, state, &FileFree);
            if (answer == nullptr) {
                FileFree(state);
                return MHD_NO;
            }
            // The watch gets the same deadline that FileRead enforces.
            if (entry != nullptr) watch.AnswerBy(entry, state->deadline);
            break;
        }
    }
    // Only a Text answer that the library could not create reaches this point with a null answer.
    if (answer == nullptr) return MHD_NO;
    if (!res.type().empty()) MHD_add_response_header(answer, MHD_HTTP_HEADER_CONTENT_TYPE, res.type().c_str());
    for (const auto& [name, value] : res.headers()) MHD_add_response_header(answer, name.c_str(), value.c_str());
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(res.status), answer);
    MHD_destroy_response(answer);
    return queued;
}

// Used for both headers and query arguments. A key sent without a value gets an empty value, and
// MHD_YES keeps the library iterating.
MHD_Result CollectHeader(void* cls, MHD_ValueKind, const char* key, std::size_t keySize, const char* value,
                         std::size_t valueSize)
{
    auto* headers = static_cast<std::vector<std::pair<std::string, std::string>>*>(cls);
    headers->emplace_back(std::string(key, keySize), value != nullptr ? std::string(value, valueSize) : std::string());
    return MHD_YES;
}

// True when both descriptors refer to the same open file, compared by inode and device. Open uses
// it to avoid closing a descriptor number that the library closed and the system has reused for
// something else.
bool SameSocket(int a, int b)
{
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_ino == second.st_ino &&
           first.st_dev == second.st_dev;
}

// A TCP socket of the family bound to port on every address, with address
// reuse for quick restarts but never a shared port; an IPv6 socket takes
// IPv4 peers too. -1, with errno's value in error, when it cannot be had.
int BoundSocket(int family, std::uint16_t port, int& error)
{
    // Non-blocking and close-on-exec from creation onward.
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    const int yes = 1;
    const int no = 0;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_storage address{};
    socklen_t length = 0;
    // With V6ONLY off, the one IPv6 socket also takes IPv4 peers, which arrive as IPv4-mapped
    // addresses.
    if (family == AF_INET6) {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
        auto* six = reinterpret_cast<sockaddr_in6*>(&address);
        six->sin6_family = AF_INET6;
        six->sin6_addr = in6addr_any;
        six->sin6_port = htons(port);
        length = sizeof *six;
    } else {
        auto* four = reinterpret_cast<sockaddr_in*>(&address);
        four->sin_family = AF_INET;
        four->sin_addr.s_addr = htonl(INADDR_ANY);
        four->sin_port = htons(port);
        length = sizeof *four;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

struct HttpServer::Callbacks {
    // Runs before anything is read from the connection. Without an admits function every peer is
    // let in, and MHD_NO makes the library drop the connection.
    static MHD_Result Accept(void* cls, const sockaddr* address, socklen_t)
    {
        auto* self = static_cast<HttpServer*>(cls);
        if (!self->options_.admits) return MHD_YES;
        const std::string peer = AddressText(address);
        if (self->options_.admits(peer)) return MHD_YES;
        self->Refuse(peer, self->options_.name + ": refused " + peer + ", which AllowedClients does not name");
        return MHD_NO;
    }

    // On start, the watch entry is stored as the socket context, which is where Uri later finds
    // it. Any other notice is the connection's close, reported to the watch with whatever context
    // holds.
    static void Connection(void* cls, MHD_Connection* connection, void** context, MHD_ConnectionNotificationCode code)
    {
        auto* self = static_cast<HttpServer*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            const MHD_ConnectionInfo* address = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
            if (fd == nullptr || address == nullptr) return;
            *context = self->watch_->Started(fd->connect_fd, AddressText(address->client_addr));
            return;
        }
        self->watch_->Closed(static_cast<ConnectionWatch::Entry*>(*context));
        *context = nullptr;
    }

    // The library calls this before the first Access of each request, and its return value becomes
    // the request context that Access and Completed receive.
    static void* Uri(void* cls, const char*, MHD_Connection* connection)
    {
        auto* self = static_cast<HttpServer*>(cls);
        auto* state = new RequestState;
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        if (info != nullptr) state->entry = static_cast<ConnectionWatch::Entry*>(info->socket_context);
        const MHD_ConnectionInfo* address = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        if (address != nullptr) state->request.peer = AddressText(address->client_addr);
        if (state->entry != nullptr) self->watch_->Begun(state->entry);
        return state;
    }

    // Frees each request's state. A request whose head never reached Access was refused by the
    // library itself, and it is logged unless the client left, the daemon is stopping, or the
    // watch had cut the connection.
    static void Completed(void* cls, MHD_Connection*, void** context, MHD_RequestTerminationCode code)
    {
        auto* self = static_cast<HttpServer*>(cls);
        auto* state = static_cast<RequestState*>(*context);
        *context = nullptr;
        if (state == nullptr) return;
        if (state->entry != nullptr) {
            // The library answered it without asking us: a request line or
            // head it could not take.
            const bool quiet = code == MHD_REQUEST_TERMINATED_CLIENT_ABORT ||
                               code == MHD_REQUEST_TERMINATED_DAEMON_SHUTDOWN || self->watch_->Cut(state->entry);
            if (!state->headSeen && !quiet)
                self->Refuse(
                    state->request.peer,
                    self->options_.name + ": refused a malformed or oversized request from " + state->request.peer);
            self->watch_->Answered(state->entry);
        }
        delete state;
    }

    // Fills the request from the head and checks it, in order: head size or line count (431),
    // Content-Encoding (415), Transfer-Encoding (501), then Content-Length (413). MHD_YES without
    // a queued answer lets the library go on reading the body.
    static MHD_Result Head(HttpServer* self, MHD_Connection* connection, const char* url, const char* method,
                           const char* version, RequestState& state)
    {
        HttpRequest& req = state.request;
        req.method = method;
        req.path = url;
        req.version = version;
        // Each listener is entirely TLS or entirely plain.
        req.tls = self->options_.tls.has_value();
        MHD_get_connection_values_n(connection, MHD_HEADER_KIND, &CollectHeader, &req.headers);
        MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, &CollectHeader, &req.query);
        // The local address and port come from the connection's socket, so a request can tell
        // which address of the host it reached.
        if (const MHD_ConnectionInfo* fd = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)) {
            sockaddr_storage local{};
            socklen_t length = sizeof local;
            if (::getsockname(fd->connect_fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
                req.localAddress = AddressText(&local);
                req.localPort = ntohs(local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&local)->sin6_port
                                                                  : reinterpret_cast<sockaddr_in*>(&local)->sin_port);
            }
        }
        const HttpLimits& limits = self->options_.limits;
        // Estimates the head as sent. "GET /a HTTP/1.1" counts 3+2+8+4 = 17, each header adds its
        // name and value plus 4 for ": " and CRLF, and each query field adds 2 for "=" and "&".
        std::size_t head = req.method.size() + req.path.size() + req.version.size() + 4;
        for (const auto& [key, value] : req.query) head += key.size() + value.size() + 2;
        for (const auto& [key, value] : req.headers) head += key.size() + value.size() + 4;
        const auto refuse = [&](int status, const std::string& what) {
            self->Refuse(req.peer, self->options_.name + ": refused " + what + " from " + req.peer + " (" +
                                       std::to_string(status) + ")");
            return QueueRefusal(connection, status, *self->watch_, state.entry);
        };
        if (head > limits.largestHead || req.headers.size() > limits.mostHeaderLines)
            return refuse(431, "a request header of " + std::to_string(head) + " bytes in " +
                                   std::to_string(req.headers.size()) + " lines");
        // Only "identity", in any letter case, passes; any other coding value is refused.
        if (const auto encoding = req.Header("Content-Encoding");
            encoding && !HttpRequest::SameName(*encoding, "identity"))
            return refuse(415, "an encoded body");
        // The value must be exactly "chunked", in any letter case.
        if (const auto transfer = req.Header("Transfer-Encoding");
            transfer && !HttpRequest::SameName(*transfer, "chunked"))
            return refuse(501, "a body in a transfer coding other than chunked");
        if (const auto length = req.Header("Content-Length")) {
            // The library has read it as a number already.
            if (std::strtoull(length->c_str(), nullptr, 10) > limits.largestBody)
                return refuse(413, "a body of " + *length + " bytes");
        }
        return MHD_YES;
    }

    // The library calls this first with the head, then once per body piece with uploadSize above
    // 0, then one last time with uploadSize 0, and it is that last call that runs the handler.
    static MHD_Result Access(void* cls, MHD_Connection* connection, const char* url, const char* method,
                             const char* version, const char* upload, std::size_t* uploadSize, void** context)
    {
        auto* self = static_cast<HttpServer*>(cls);
        auto* state = static_cast<RequestState*>(*context);
        // Created here too, for a request whose context Uri did not set.
        if (state == nullptr) *context = state = new RequestState;
        if (!state->headSeen) {
            state->headSeen = true;
            return Head(self, connection, url, method, version, *state);
        }
        const HttpLimits& limits = self->options_.limits;
        // The body check counts the bytes actually received, so a chunked body without
        // Content-Length is bounded by the same limit.
        if (*uploadSize > 0) {
            if (state->request.body.size() + *uploadSize > limits.largestBody) {
                // The library takes no answer in the middle of a body: the
                // connection ends here, before another byte is kept.
                self->Refuse(state->request.peer, self->options_.name + ": refused a body of more than " +
                                                      std::to_string(limits.largestBody / 1024) + " KB from " +
                                                      state->request.peer);
                return MHD_NO;
            }
            state->request.body.append(upload, *uploadSize);
            *uploadSize = 0;
            return MHD_YES;
        }
        // The watch learns that the whole request has arrived.
        if (state->entry != nullptr) self->watch_->Received(state->entry);
        HttpResponse res;
        try {
            self->options_.handler(state->request, res);
        } catch (const std::exception&) {
            // The response is reset, so headers or a body the handler had already set are not sent
            // with the 500.
            res = HttpResponse();
            res.status = 500;
            res.SetContent("The request could not be served\n", "text/plain; charset=utf-8");
        }
        return Queue(connection, res, *self->watch_, state->entry);
    }
};

// Sizes the connection limits from the descriptor limit. With 1024 descriptors and one listener,
// spare is 768, each is 384, which is clamped to 128, and perAddress is min(16, 32) = 16. With 256
// or fewer descriptors, connections is 16 and perAddress is max(4, 4) = 4. A listener count of 0
// is treated as 1.
HttpLimits HttpLimits::ForDescriptors(std::size_t descriptors, unsigned listeners)
{
    HttpLimits limits;
    const std::size_t spare = descriptors > kKeptDescriptors ? descriptors - kKeptDescriptors : 0;
    // Divides by twice the listener count.
    const std::size_t each = spare / (2 * std::max(listeners, 1u));
    limits.connections = static_cast<unsigned>(std::clamp<std::size_t>(each, 16, 128));
    limits.perAddress = std::max(4u, std::min(16u, limits.connections / 4));
    return limits;
}

// Without a given log a fresh RefusalLog is used. The watch is built from the head and stall
// limits, and every connection it closes is reported through Refuse.
HttpServer::HttpServer(Options options) : options_(std::move(options))
{
    if (!options_.refusals) options_.refusals = std::make_shared<RefusalLog>();
    watch_ = std::make_unique<ConnectionWatch>(
        options_.limits.head, options_.limits.stall, [this](const std::string& peer, const std::string& why) {
            Refuse(peer, options_.name + ": closed a connection from " + peer + ": " + why);
        });
}

HttpServer::~HttpServer()
{
    // With a thread per connection, stopping the daemon waits for the connection threads to end.
    if (daemon_ != nullptr) MHD_stop_daemon(daemon_);
    // The watch goes after the library's last callback.
    watch_.reset();
}

std::size_t HttpServer::Connections() const
{
    return watch_->Count();
}

void HttpServer::Refuse(const std::string& peer, const std::string& text)
{
    options_.refusals->Note(peer, text);
}

// An IPv4-mapped IPv6 address is printed from its last four bytes as plain IPv4, so a peer looks
// the same whichever socket family accepted it. A family other than the two IP ones gives "?".
std::string HttpServer::AddressText(const void* address)
{
    const auto* any = static_cast<const sockaddr*>(address);
    char text[INET6_ADDRSTRLEN] = {};
    if (any->sa_family == AF_INET) {
        ::inet_ntop(AF_INET, &static_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
        return text;
    }
    if (any->sa_family != AF_INET6) return "?";
    const in6_addr& six = static_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&six)) {
        ::inet_ntop(AF_INET, &six.s6_addr[12], text, sizeof text);
        return text;
    }
    ::inet_ntop(AF_INET6, &six, text, sizeof text);
    return text;
}

// Binds and listens on its own socket, records the port actually bound, and then starts the daemon
// on a duplicate of it.
bool HttpServer::Open(std::uint16_t port, std::string& failure)
{
    // A port another process listens on must stay taken.
    int error = 0;
    // IPv4 is tried only when IPv6 failed for a reason other than the port being taken or
    // forbidden.
    int fd = BoundSocket(AF_INET6, port, error);
    // A host without IPv6.
    if (fd < 0 && error != EADDRINUSE && error != EACCES) fd = BoundSocket(AF_INET, port, error);
    if (fd >= 0 && ::listen(fd, options_.limits.backlog) != 0) {
        error = errno;
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        // An error of 0 cannot come from the system, so a general text is used instead.
        failure = error != 0 ? std::strerror(error) : "the port cannot be had";
        return false;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    // Read back from the socket so that a request for port 0 yields the port the system chose.
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

    // The library closes the socket it is given, also on some of its
    // failures: it gets a copy, and the copy is closed here only while it is
    // still that socket.
    const int given = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    // Thread per connection with poll, and the inter-thread channel that lets the daemon be
    // stopped.
    unsigned flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | MHD_USE_ITC;
    if (options_.tls) flags |= MHD_USE_TLS;
    const HttpLimits& limits = options_.limits;
    // Key and certificate are passed as an option array. Without TLS, tls + 2 points straight at
    // the END entry, so the array adds nothing.
    MHD_OptionItem tls[] = {
        {MHD_OPTION_HTTPS_MEM_KEY, 0, options_.tls ? const_cast<char*>(options_.tls->key.c_str()) : nullptr},
        {MHD_OPTION_HTTPS_MEM_CERT, 0, options_.tls ? const_cast<char*>(options_.tls->certificate.c_str()) : nullptr},
        {MHD_OPTION_END, 0, nullptr},
    };
    // When the duplicate could not be made, daemon_ stays null and the failure path below runs.
    if (given >= 0) {
        daemon_ = MHD_start_daemon(
            flags, 0, &Callbacks::Accept, this, &Callbacks::Access, this, MHD_OPTION_LISTEN_SOCKET, given,
            MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(limits.connections), MHD_OPTION_PER_IP_CONNECTION_LIMIT,
            static_cast<unsigned>(limits.perAddress), MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,
            MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds, MHD_OPTION_NOTIFY_CONNECTION, &Callbacks::Connection, this,
            MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::Completed, this, MHD_OPTION_URI_LOG_CALLBACK, &Callbacks::Uri,
            this, MHD_OPTION_SIGPIPE_HANDLED_BY_APP, 1, MHD_OPTION_ARRAY, options_.tls ? tls : tls + 2, MHD_OPTION_END);
    }
    // The copy is closed only while it is still the same socket. The original is closed in every
    // case, and the port is reset to 0.
    if (daemon_ == nullptr) {
        if (given >= 0 && SameSocket(given, fd)) ::close(given);
        ::close(fd);
        port_ = 0;
        failure = options_.tls ? "the TLS listener cannot start" : "the listener cannot start";
        return false;
    }
    ::close(fd);
    // The library now holds the only descriptor of the listening socket, since the original was
    // closed above.
    return true;
}

}  // namespace lq
