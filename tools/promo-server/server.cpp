#include "server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <list>
#include <string>

namespace promo {
namespace {

using Clock = std::chrono::steady_clock;

// How long a connection answered 408 may still send before it is cut off.
constexpr std::chrono::milliseconds kLinger{2000};

// One connection, from accept to close (the library's socket context).
struct Connection {
    MHD_Connection* mhd = nullptr;
    int fd = -1;
    Clock::time_point deadline;  // for the head
    bool headDone = false;
    bool expired = false;  // answered 408 behind the library's back
    Clock::time_point cutOff;
    std::list<Connection*>::iterator order;
    bool inOrder = false;
};

// One request: what the client sent as its target, before the library decodes it, and where
// the library keeps it.
struct Request {
    std::string target;
    const char* at = nullptr;
};

// Whether the request line was one method, one space, the target, one space and the version:
// the library passes its parts as C strings cut out of the line in place, so a NUL inside the
// target, or more than one space, shows only in where the parts lie.
bool WholeRequestLine(const char* method, const Request& r, const char* version) {
    if (!method || !version || !r.at) return false;
    const auto m = reinterpret_cast<uintptr_t>(method);
    const auto t = reinterpret_cast<uintptr_t>(r.at);
    const auto v = reinterpret_cast<uintptr_t>(version);
    return m < t && t < v && t == m + std::strlen(method) + 1 && v == t + r.target.size() + 1;
}

}  // namespace

struct Server::Impl {
    Root root;
    ServerOptions options;
    LogSink log;
    int listener = -1;
    int port = 0;
    int wake = -1;
    MHD_Daemon* daemon = nullptr;
    std::list<Connection*> order;  // oldest first

    void Forget(Connection& c) {
        if (c.inOrder) order.erase(c.order);
        c.inOrder = false;
    }

    void Expire(Connection& c) {
        const Reply r = ErrorReply(408);
        const std::string bytes = ErrorBytes(r);
        // The library is still reading this head and writes nothing meanwhile; the answer goes
        // out whole and the write side closes, so the client sees its end.
        [[maybe_unused]] const ssize_t n = send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        shutdown(c.fd, SHUT_WR);
        c.expired = true;
        c.cutOff = Clock::now() + kLinger;
        log(LogLine(r));
    }

    static std::string ErrorBytes(const Reply& r) {
        const std::string body = ErrorBody(r.status);
        return "HTTP/1.1 " + body.substr(0, body.size() - 1) +
               "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

    // The next moment a connection's clock runs out, if any.
    long long MillisToNextDeadline(Clock::time_point now) const {
        long long best = -1;
        for (const Connection* c : order) {
            const Clock::time_point at = c->expired    ? c->cutOff
                                         : c->headDone ? Clock::time_point::max()
                                                       : c->deadline;
            if (at == Clock::time_point::max()) continue;
            const long long ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(at - now).count() + 1;
            best = best < 0 ? std::max(ms, 0LL) : std::min(best, std::max(ms, 0LL));
        }
        return best;
    }

    void CheckDeadlines() {
        const auto now = Clock::now();
        for (Connection* c : order) {
            if (c->expired && now >= c->cutOff)
                shutdown(c->fd, SHUT_RDWR);
            else if (!c->expired && !c->headDone && now >= c->deadline)
                Expire(*c);
        }
    }
};

namespace {

void OnConnection(void* cls, MHD_Connection* mhd, void** context,
                  MHD_ConnectionNotificationCode code) {
    auto& s = *static_cast<Server::Impl*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        auto* c = new Connection();
        c->mhd = mhd;
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(mhd, MHD_CONNECTION_INFO_CONNECTION_FD);
        c->fd = info ? info->connect_fd : -1;
        c->deadline = Clock::now() + s.options.requestTimeout;
        c->order = s.order.insert(s.order.end(), c);
        c->inOrder = true;
        *context = c;
        // At the cap the oldest makes room: the library sees its end at its next read.
        if (s.order.size() > s.options.maxConnections) {
            Connection* oldest = s.order.front();
            shutdown(oldest->fd, SHUT_RDWR);
            s.Forget(*oldest);
        }
        return;
    }
    auto* c = static_cast<Connection*>(*context);
    if (!c) return;
    s.Forget(*c);
    delete c;
    *context = nullptr;
}

void* OnUri(void*, const char* uri, MHD_Connection*) {
    return new Request{uri ? uri : "", uri};
}

void OnCompleted(void*, MHD_Connection*, void** requestContext, MHD_RequestTerminationCode) {
    delete static_cast<Request*>(*requestContext);
    *requestContext = nullptr;
}

// The head's size as sent, near enough: the request line and each header line.
size_t HeadBytes(MHD_Connection* c, const char* method, const Request& r, const char* version) {
    size_t bytes = std::strlen(method) + r.target.size() + std::strlen(version) + 4;
    MHD_get_connection_values(
        c, MHD_HEADER_KIND,
        [](void* total, MHD_ValueKind, const char* key, const char* value) {
            *static_cast<size_t*>(total) += std::strlen(key) + std::strlen(value) + 4;
            return MHD_YES;
        },
        &bytes);
    return bytes + 2;
}

MHD_Result Queue(MHD_Connection* c, const Reply& r, MHD_Response* response) {
    if (!response) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE,
                            r.status == 200 ? r.contentType.c_str() : "text/plain");
    if (r.status == 405) MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
    const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(r.status), response);
    MHD_destroy_response(response);
    return queued;
}

MHD_Result OnRequest(void* cls, MHD_Connection* mhd, const char*, const char* method,
                     const char* version, const char*, size_t* uploadSize, void** requestContext) {
    auto& s = *static_cast<Server::Impl*>(cls);
    auto* request = static_cast<Request*>(*requestContext);
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(mhd, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    auto* c = info ? static_cast<Connection*>(info->socket_context) : nullptr;
    if (c && c->expired) return MHD_NO;  // answered 408 already
    if (c) c->headDone = true;
    // A body (of a POST) is not read: the answer says the method is not allowed and closes.
    *uploadSize = 0;
    Reply r;
    if (!request || !WholeRequestLine(method, *request, version))
        r = ErrorReply(400, method && *method ? method : "-", request ? request->target : "");
    else if (HeadBytes(mhd, method, *request, version) > kMaxHeadBytes)
        r = ErrorReply(431, method, request->target);
    else
        r = Answer(s.root, method, request->target, version);
    MHD_Response* response = nullptr;
    if (r.status == 200) {
        const int fd = open(r.file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            const Reply missing = ErrorReply(404, r.method, r.path);
            const std::string body = ErrorBody(404);
            s.log(LogLine(missing));
            return Queue(mhd, missing,
                         MHD_create_response_from_buffer(
                             body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY));
        }
        response = MHD_create_response_from_fd(r.size, fd);
        if (!response) close(fd);
    } else {
        const std::string body = ErrorBody(r.status);
        response = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()),
                                                   MHD_RESPMEM_MUST_COPY);
    }
    s.log(LogLine(r));
    return Queue(mhd, r, response);
}

}  // namespace

Server::Server(Root root, ServerOptions options, LogSink log) : impl_(std::make_unique<Impl>()) {
    impl_->root = std::move(root);
    impl_->options = options;
    impl_->log = std::move(log);
    impl_->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

Server::~Server() {
    if (impl_->daemon) MHD_stop_daemon(impl_->daemon);
    if (impl_->listener >= 0) close(impl_->listener);
    if (impl_->wake >= 0) close(impl_->wake);
}

int Server::port() const {
    return impl_->port;
}

bool Server::Listen(int port) {
    Impl& s = *impl_;
    s.listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s.listener < 0 || s.wake < 0) return false;
    const int one = 1;
    setsockopt(s.listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The full backlog the system allows: a burst of connections waits there, none is refused.
    if (bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(s.listener, SOMAXCONN) != 0)
        return false;
    socklen_t length = sizeof address;
    if (getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
    s.port = ntohs(address.sin_port);
    const auto idle =
        static_cast<unsigned>(std::max<long long>(1, (s.options.sendTimeout.count() + 999) / 1000));
    // Room over the cap, so the newest is always taken and the oldest let go (the library counts
    // a closed connection until it has cleaned it up, and keeps new ones waiting meanwhile).
    const auto limit =
        static_cast<unsigned>(std::min<size_t>(s.options.maxConnections + 64, UINT_MAX));
    s.daemon = MHD_start_daemon(MHD_USE_EPOLL, 0, nullptr, nullptr, &OnRequest, &s,             //
                                MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(s.listener),  //
                                MHD_OPTION_CONNECTION_LIMIT, limit,                             //
                                MHD_OPTION_CONNECTION_TIMEOUT, idle,                            //
                                MHD_OPTION_CONNECTION_MEMORY_LIMIT,
                                static_cast<size_t>(kMaxHeadBytes + 4096),        //
                                MHD_OPTION_NOTIFY_CONNECTION, &OnConnection, &s,  //
                                MHD_OPTION_URI_LOG_CALLBACK, &OnUri, &s,          //
                                MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, &s,    //
                                MHD_OPTION_END);
    if (!s.daemon) return false;
    s.listener = -1;  // the daemon's now
    return true;
}

void Server::Stop() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(impl_->wake, &one, sizeof one);
}

void Server::Run() {
    Impl& s = *impl_;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(s.daemon, MHD_DAEMON_INFO_EPOLL_FD);
    if (!info) return;
    const int loop = epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = info->epoll_fd;
    epoll_ctl(loop, EPOLL_CTL_ADD, info->epoll_fd, &ev);
    ev.data.fd = s.wake;
    epoll_ctl(loop, EPOLL_CTL_ADD, s.wake, &ev);
    for (;;) {
        long long timeout = -1;
        MHD_UNSIGNED_LONG_LONG library = 0;
        if (MHD_get_timeout(s.daemon, &library) == MHD_YES)
            timeout = static_cast<long long>(std::min<MHD_UNSIGNED_LONG_LONG>(library, INT_MAX));
        const long long deadline = s.MillisToNextDeadline(Clock::now());
        if (deadline >= 0) timeout = timeout < 0 ? deadline : std::min(timeout, deadline);
        epoll_event events[2];
        const int n = epoll_wait(loop, events, 2, static_cast<int>(std::min(timeout, 1LL << 30)));
        if (n < 0 && errno != EINTR) break;
        bool stop = false;
        for (int i = 0; i < n; ++i) stop |= events[i].data.fd == s.wake;
        if (stop) break;
        MHD_run(s.daemon);
        s.CheckDeadlines();
    }
    close(loop);
}

}  // namespace promo
