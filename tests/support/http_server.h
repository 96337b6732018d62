#pragma once
// A real HTTP server (cpp-httplib) on 127.0.0.1 in the test process, on its own thread, and
// helpers that step a world until its web requests are done, waiting on their sockets between
// frames instead of sleeping.

#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/world.h"
#include "platform/net/web_request.h"

namespace testing_support {

class LocalHttpServer {
  public:
    LocalHttpServer() = default;
    ~LocalHttpServer() { Stop(); }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    httplib::Server server;

    // Call after adding the handlers.
    void Start() {
        port_ = server.bind_to_any_port("127.0.0.1");
        // One request per connection: a kept-alive one would hold Stop() for its time-out.
        server.set_keep_alive_max_count(1);
        thread_ = std::thread([this] { server.listen_after_bind(); });
        // Stop() before the accept loop runs would be lost.
        while (!server.is_running()) std::this_thread::yield();
    }
    void Stop() {
        if (thread_.joinable()) {
            server.stop();
            thread_.join();
        }
    }
    int port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    int port_ = 0;
    std::thread thread_;
};

// Steps `world` (frame delta `delta`) until `done` holds, at most `maxFrames` frames.
inline bool StepUntil(engine::World& world, float delta, const std::function<bool()>& done,
                      int maxFrames = 3000) {
    auto* net = world.Extension<engine::WebRequests>();
    for (int i = 0; i < maxFrames && !done(); ++i) {
        if (net) net->WaitForActivity(10);
        world.Step(delta);
    }
    return done();
}

// A GET of `url`, stepped until it is done; one that does not end in time fails the test.
inline std::shared_ptr<engine::WebRequest> Fetch(engine::World& world, float delta,
                                                 const std::string& url) {
    auto r = engine::WebRequest::Get(url);
    EXPECT_TRUE(StepUntil(world, delta, [&] { return r->isDone(); })) << url;
    return r;
}

}  // namespace testing_support
