#pragma once
// Web GET requests of text and bytes for http and https addresses, on libcurl's multi
// interface, and reads of the packaged folder by its file addresses. Transfers advance once a frame
// on the main thread (a frame-begin hook of the world's WebRequests extension); no threads of our
// own. A routine waits for one with co_await:
//
//   auto request = WebRequest::Get(url);
//   co_await *request;
//   if (!request->error().empty()) Debug::Log("WWW Error: " + request->error());
//   else Use(request->text());
//
// Limits are settings: "webConnectTimeoutSeconds" [10], "webTimeoutSeconds" [30],
// "webLowSpeedBytesPerSecond" [1] over "webLowSpeedSeconds" [15], "webMaxBodyBytes"
// [33554432], "webMaxRedirects" [5]. An HTTP status of 400 or more is an error like a transport
// failure.
//
// Addresses may come from fetched documents, so Get takes web addresses only: curl allows http
// and https, for the first request and every redirect. GetPackaged alone reads files, and only
// regular files inside the packaged folder (Application::streamingAssetsPath): never a FIFO or a
// device that would hold the frame, never a path that climbs out with "..".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/routine.h"
#include "platform/core/world.h"

namespace engine {

class WebRequest : public std::enable_shared_from_this<WebRequest> {
  public:
    // Starts a request on the current world; with no world it is done at once with an error.
    static std::shared_ptr<WebRequest> Get(std::string url);
    // A packaged file by its file address ("file:///<packaged folder>/name", escapes allowed) or
    // its path; done in the next poll, as a transfer would be.
    static std::shared_ptr<WebRequest> GetPackaged(std::string address);

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& url() const { return url_; }
    bool isDone() const { return done_; }
    // "" while running and after success; the failure's text otherwise.
    const std::string& error() const { return error_; }
    // The body; empty after a failure.
    const std::string& text() const { return body_; }
    std::span<const uint8_t> bytes() const {
        return {reinterpret_cast<const uint8_t*>(body_.data()), body_.size()};
    }
    long responseCode() const { return responseCode_; }

    // Stops the transfer; the request is then done with the error "aborted".
    void Abort();

    // co_await *request: resumes in the routine phase of the frame in which it finished.
    operator WaitUntil() const;

  private:
    friend class WebRequests;
    explicit WebRequest(std::string url) : url_(std::move(url)) {}
    void Finish(std::string error);
    static size_t OnBody(char* data, size_t size, size_t count, void* user);

    std::string url_;
    std::string body_;
    std::string error_;
    long responseCode_ = 0;
    bool done_ = false;
    bool overCap_ = false;
    size_t cap_ = 0;
    void* easy_ = nullptr;  // CURL*
    class WebRequests* owner_ = nullptr;
    std::vector<char> errorBuffer_;
};

// The world's running transfers.
class WebRequests : public WorldExtension {
  public:
    explicit WebRequests(World& world);
    ~WebRequests() override;

    // Advances every transfer without blocking and finishes the ones that ended.
    void Poll();
    // Blocks up to `timeoutMs` for network activity of a running transfer (tests and tools
    // that wait for a local server between frames, instead of sleeping).
    void WaitForActivity(int timeoutMs);
    size_t running() const { return active_.size() + read_.size(); }
    // While the app is paused nothing is polled; on return, unfinished transfers start again.
    void OnApplicationPause(bool paused);
    // For runs on a fixed frame delta (headless, screenshots), which step far faster than real
    // time: each frame first waits for the transfers under way to end (each still ends by its
    // own time-outs), so a result lands in the frame after its request on every run and a run
    // replays from its seed.
    void SetSettleEachFrame(bool on) { settle_ = on; }

  private:
    friend class WebRequest;
    void Start(const std::shared_ptr<WebRequest>& request);
    void Remove(WebRequest* request);

    // Packaged reads are done at once; each waits here for the next poll to finish it.
    std::vector<std::pair<std::shared_ptr<WebRequest>, std::string>> read_;
    void* multi_ = nullptr;  // CURLM*
    bool paused_ = false;
    bool settle_ = false;
    std::vector<std::shared_ptr<WebRequest>> active_;
};

}  // namespace engine
