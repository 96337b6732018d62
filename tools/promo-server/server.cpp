#include "server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace promo {
namespace {

using Clock = std::chrono::steady_clock;

// Events of the listener and the wake-up descriptor carry these instead of a connection.
char kListenerTag;
char kWakeTag;

// Deadlines are checked this often at most, so they hold to about this much.
constexpr std::chrono::milliseconds kTick{100};

}  // namespace

Server::Server(Root root, ServerOptions options, LogSink log)
    : root_(std::move(root)), options_(options), log_(std::move(log)) {
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epoll_ >= 0 && wake_ >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.ptr = &kWakeTag;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
    }
}

Server::~Server() {
    for (auto& c : connections_) {
        if (c->file >= 0) close(c->file);
        close(c->fd);
    }
    if (listener_ >= 0) close(listener_);
    if (wake_ >= 0) close(wake_);
    if (epoll_ >= 0) close(epoll_);
}

bool Server::Listen(int port) {
    if (epoll_ < 0 || wake_ < 0) return false;
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return false;
    const int yes = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The full backlog the system allows: a burst of connections waits there, none is refused.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, SOMAXCONN) != 0) {
        return false;
    }
    socklen_t length = sizeof address;
    if (getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
    port_ = ntohs(address.sin_port);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = &kListenerTag;
    return epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &ev) == 0;
}

void Server::Stop() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake_, &one, sizeof one);
}

void Server::Run() {
    constexpr int kBatch = 256;
    epoll_event events[kBatch];
    auto nextExpiry = Clock::now() + kTick;
    for (;;) {
        const int timeout = connections_.empty() ? -1 : static_cast<int>(kTick.count());
        const int n = epoll_wait(epoll_, events, kBatch, timeout);
        if (n < 0 && errno != EINTR) return;
        for (int i = 0; i < n; ++i) {
            void* tag = events[i].data.ptr;
            if (tag == &kWakeTag) return;
            if (tag == &kListenerTag) {
                Accept();
                continue;
            }
            auto& c = *static_cast<Connection*>(tag);
            if (c.closed) continue;
            const unsigned what = events[i].events;
            if (c.state == State::kReading && (what & (EPOLLIN | EPOLLHUP | EPOLLERR))) {
                OnReadable(c);
            } else if (c.state == State::kSending && (what & (EPOLLOUT | EPOLLHUP | EPOLLERR))) {
                Send(c);
            } else if (c.state == State::kLingering && (what & (EPOLLIN | EPOLLHUP | EPOLLERR))) {
                Linger(c);
            }
        }
        if (Clock::now() >= nextExpiry) {
            Expire();
            nextExpiry = Clock::now() + kTick;
        }
        closed_.clear();
    }
}

void Server::Accept() {
    // A round takes a bounded number, so a flood of new connections cannot starve the open ones
    // (the listener stays ready and is seen again next round).
    for (int round = 0; round < 512; ++round) {
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors: the oldest connection makes room, the next round retries.
            if ((errno == EMFILE || errno == ENFILE) && !connections_.empty())
                Close(*connections_.front());
            return;
        }
        auto owned = std::make_unique<Connection>();
        Connection& c = *owned;
        c.fd = fd;
        c.deadline = Clock::now() + options_.requestTimeout;
        connections_.push_back(std::move(owned));
        c.order = std::prev(connections_.end());
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.ptr = &c;
        if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) {
            Close(c);
            continue;
        }
        // Past the cap the oldest connection makes room: a flood of idle clients cannot keep a
        // new one out, and each of them had its time.
        if (connections_.size() > options_.maxConnections) Close(*connections_.front());
    }
}

void Server::OnReadable(Connection& c) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Gone before its head was complete: nothing to answer.
            Close(c);
            return;
        }
        const size_t before = c.in.size();
        c.in.append(buffer, static_cast<size_t>(n));
        const size_t end = HeadLength(c.in, before);
        if (end > 0 && end <= kMaxHeadBytes) {
            Respond(c, Answer(root_, std::string_view(c.in).substr(0, end)));
            return;
        }
        if (c.in.size() > kMaxHeadBytes) {
            Respond(c, Answer(root_, c.in, true));
            return;
        }
    }
}

void Server::Respond(Connection& c, Reply reply) {
    if (reply.status == 200) {
        // Not blocking: whatever may have been swapped in since the look-up (a FIFO) must not
        // hold the loop; it is refused below.
        c.file = open(reply.file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        struct stat st {};
        if (c.file < 0 || fstat(c.file, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (c.file >= 0) close(c.file);
            c.file = -1;
            // Gone or changed between the look-up and the open.
            reply = ErrorReply(404, std::move(reply.method), std::move(reply.path));
        } else if (reply.sendBody) {
            c.fileLeft = reply.size;
        }
    }
    if (log_) log_(LogLine(reply));
    c.in.clear();
    c.in.shrink_to_fit();
    c.out = std::move(reply.head);
    c.state = State::kSending;
    c.deadline = Clock::now() + options_.sendTimeout;
    Watch(c, EPOLLOUT);
    Send(c);
}

void Server::Send(Connection& c) {
    if (c.closed) return;
    bool progress = false;
    while (c.outSent < c.out.size()) {
        const ssize_t n =
            send(c.fd, c.out.data() + c.outSent, c.out.size() - c.outSent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            Close(c);
            return;
        }
        c.outSent += static_cast<size_t>(n);
        progress = true;
    }
    while (c.outSent == c.out.size() && c.fileLeft > 0) {
        off_t offset = static_cast<off_t>(c.fileOffset);
        const ssize_t n = sendfile(c.fd, c.file, &offset, c.fileLeft);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            // The peer left, or the file shrank under us: the length sent cannot be kept.
            Close(c);
            return;
        }
        c.fileOffset = offset;
        c.fileLeft -= static_cast<unsigned long long>(n);
        progress = true;
    }
    if (progress) c.deadline = Clock::now() + options_.sendTimeout;
    if (c.outSent < c.out.size() || c.fileLeft > 0) return;
    // Done: say so, then read out what the client may still send, so closing with unread
    // bytes does not reset the connection before it has read the answer.
    if (c.file >= 0) close(c.file);
    c.file = -1;
    c.out.clear();
    c.out.shrink_to_fit();
    shutdown(c.fd, SHUT_WR);
    c.state = State::kLingering;
    c.deadline = Clock::now() + options_.lingerTimeout;
    Watch(c, EPOLLIN | EPOLLRDHUP);
    Linger(c);
}

void Server::Linger(Connection& c) {
    if (c.closed) return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            Close(c);
            return;
        }
    }
}

void Server::Expire() {
    const auto now = Clock::now();
    for (auto it = connections_.begin(); it != connections_.end();) {
        Connection& c = **it;
        ++it;
        if (now < c.deadline) continue;
        if (c.state == State::kReading && !c.in.empty()) {
            // Started a request and did not finish it in time: answered, as far as the client
            // takes it, never waited for.
            const Reply timedOut = ErrorReply(408);
            [[maybe_unused]] const ssize_t n =
                send(c.fd, timedOut.head.data(), timedOut.head.size(), MSG_NOSIGNAL);
            if (log_) log_(LogLine(timedOut));
        }
        Close(c);
    }
}

void Server::Close(Connection& c) {
    if (c.closed) return;
    c.closed = true;
    if (c.file >= 0) close(c.file);
    c.file = -1;
    close(c.fd);  // also leaves the epoll set
    closed_.push_back(std::move(*c.order));
    connections_.erase(c.order);
}

void Server::Watch(Connection& c, unsigned events) {
    epoll_event ev{};
    ev.events = events;
    ev.data.ptr = &c;
    if (epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &ev) != 0) Close(c);
}

}  // namespace promo
