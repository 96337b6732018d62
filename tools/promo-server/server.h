#pragma once
// The promotion server on libmicrohttpd: one thread, the library's epoll mode under a small loop
// of ours, so a client that is slow or idle holds only its own connection. What a connection may
// hold is bounded: its head must be complete within the request time-out of its accept (then it
// is answered 408), a connection that makes no progress for the send time-out is dropped, and at
// the connection cap the oldest connection makes room for the new one.

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "request.h"

namespace promo {

struct ServerOptions {
    std::chrono::milliseconds requestTimeout{10000};  // accept to the head's end
    std::chrono::milliseconds sendTimeout{10000};     // without progress (whole seconds)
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
    int port() const;
    // Serves until Stop().
    void Run();
    // Safe from a signal handler and from another thread.
    void Stop();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace promo
