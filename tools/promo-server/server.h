#pragma once
// The promotion server's event loop: one thread, non-blocking sockets on epoll, so a client
// that is slow or idle holds only its own connection, never a worker another client waits for.
// What a connection may hold is bounded: its head must be complete within the request time-out
// of its accept, a response that makes no progress for the send time-out is dropped, and at the
// connection cap the oldest connection makes room for the new one.

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "request.h"

namespace promo {

struct ServerOptions {
    std::chrono::milliseconds requestTimeout{10000};  // accept to the head's end
    std::chrono::milliseconds sendTimeout{10000};     // without a byte sent
    std::chrono::milliseconds lingerTimeout{2000};    // reading out what follows a response
    size_t maxConnections = 4096;
};

class Server {
  public:
    using LogSink = std::function<void(std::string_view line)>;

    Server(Root root, ServerOptions options, LogSink log);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds 127.0.0.1:`port` (0: any free port); false when it cannot.
    [[nodiscard]] bool Listen(int port);
    int port() const { return port_; }
    // Serves until Stop().
    void Run();
    // Safe from a signal handler and from another thread.
    void Stop();

  private:
    enum class State { kReading, kSending, kLingering };
    struct Connection {
        int fd = -1;
        State state = State::kReading;
        std::string in;
        std::string out;
        size_t outSent = 0;
        int file = -1;
        long long fileOffset = 0;
        unsigned long long fileLeft = 0;
        std::chrono::steady_clock::time_point deadline;
        std::list<std::unique_ptr<Connection>>::iterator order;
        bool closed = false;
    };

    void Accept();
    void OnReadable(Connection& c);
    void Respond(Connection& c, Reply reply);
    void Send(Connection& c);
    void Linger(Connection& c);
    void Expire();
    void Close(Connection& c);
    void Watch(Connection& c, unsigned events);

    Root root_;
    ServerOptions options_;
    LogSink log_;
    int listener_ = -1;
    int epoll_ = -1;
    int wake_ = -1;
    int port_ = 0;
    // Oldest first: the order the cap evicts in.
    std::list<std::unique_ptr<Connection>> connections_;
    // Closed during one batch of events, freed after it (later events may still name them).
    std::vector<std::unique_ptr<Connection>> closed_;
};

}  // namespace promo
