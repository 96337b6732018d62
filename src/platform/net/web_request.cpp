/*
 * Runs web GETs and packaged file reads, and hands both back as shared request objects that the
 * caller waits on. Get sets up a curl easy handle and lists the request in active_; GetPackaged
 * reads the file at once but parks the outcome in read_. The frame-begin hook calls Poll, which
 * finishes parked reads first, then lets curl deliver data through OnBody and turns its completion
 * messages into results. Remove takes a request away from curl and the lists, and Finish then
 * records how it ended. A listed request is kept alive by its list, so dropping the caller's
 * pointer does not cancel it.
 */
#include "platform/net/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "platform/core/bounded_read.h"
#include "platform/core/expect.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/settings.h"
#include "platform/core/stop_signal.h"

namespace engine {
namespace {

const bool registered = World::RegisterExtension<WebRequests>(
    [](World& w) { return std::make_unique<WebRequests>(w); });

// curl's global set-up is per process while the extension is per world, so the flag lives here and
// a second world does not repeat it.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

long SecondsSetting(const char* key, double fallback) {
    const double v = Settings::GetNumber(key, fallback);
    // Written as a negated range test so that NaN, which fails every comparison, also takes the
    // default.
    if (!(v > 0 && v <= 86400)) {
        Debug::LogWarning(std::string("Setting \"") + key +
                          "\" is out of range; using the default");
        return static_cast<long>(fallback * 1000);
    }
    return static_cast<long>(v * 1000);
}

// A limit that must stay in [low, high]; anything else gives the default (a negative redirect
// count would mean "unlimited" to curl, a zero cap would refuse every body).
long Limit(const char* key, double fallback, double low, double high) {
    // The result is cut to a whole number: with a range of 0 to 20, 7.9 gives 7 and -1 gives the
    // default.
    const double v = Settings::GetNumber(key, fallback);
    if (!(v >= low && v <= high)) {
        Debug::LogWarning(std::string("Setting \"") + key +
                          "\" is out of range; using the default");
        return static_cast<long>(fallback);
    }
    return static_cast<long>(v);
}

}  // namespace

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path a packaged address names, or "" when it is no file address or leaves the folder.
std::string PackagedPath(const std::string& address, std::string& why) {
    std::string path = address;
    // Only the address form has escapes. A plain path is used as it is, so a percent sign in a
    // file name survives.
    if (path.rfind("file://", 0) == 0) {
        std::string decoded;
        for (size_t i = 7; i < path.size(); ++i) {
            // An escape needs two hex digits inside the string. A cut one such as "%4" at the end,
            // or a wrong one such as "%zz", leaves lo at -1 and is copied literally.
            const int hi = path[i] == '%' && i + 2 < path.size() ? HexValue(path[i + 1]) : -1;
            const int lo = hi >= 0 ? HexValue(path[i + 2]) : -1;
            if (lo >= 0) {
                decoded += static_cast<char>(hi * 16 + lo);
                i += 2;
            } else {
                decoded += path[i];
            }
        }
        path = std::move(decoded);
    }
    namespace fs = std::filesystem;
    // Normalising works on the text alone and comes after decoding, so ".." written as "%2e%2e" is
    // resolved like a plain one.
    const fs::path folder = fs::path(Application::streamingAssetsPath()).lexically_normal();
    const fs::path file = fs::path(path).lexically_normal();
    const fs::path inside = file.lexically_relative(folder);
    // With the folder /app/assets, "/app/assets/../x" normalises to /app/x, which is "../x" from
    // the folder and is refused. "." is the folder itself, and an empty result means no relative
    // path exists. A zero byte, possible through "%00", would end the name early for system calls
    // that take C strings.
    if (path.find('\0') != std::string::npos || !file.is_absolute() || inside.empty() ||
        *inside.begin() == ".." || *inside.begin() == ".") {
        why = "not a file of the packaged folder: " + address;
        return {};
    }
    return file.string();
}

}  // namespace

std::shared_ptr<WebRequest> WebRequest::GetPackaged(std::string address) {
    std::shared_ptr<WebRequest> request(new WebRequest(address));
    World* world = World::currentOrNull();
    WebRequests* requests = world ? world->Extension<WebRequests>() : nullptr;
    if (!requests) {
        request->Finish("no world to run the request");
        return request;
    }
    request->cap_ =
        static_cast<size_t>(Limit("webMaxBodyBytes", 32.0 * 1024 * 1024, 1, 1024.0 * 1024 * 1024));
    std::string why;
    const std::string path = PackagedPath(address, why);
    // Afterwards why is empty only for a successful read; otherwise it holds the refusal from
    // PackagedPath or the wrapped read error. Poll later passes it to Finish, where empty means
    // success.
    if (!path.empty() &&
        ReadBounded(path, request->cap_, ReadKind::RegularOnly, request->body_, why))
        why.clear();
    else if (!path.empty())
        why = "cannot read " + path + " (" + why + ")";
    request->owner_ = requests;
    requests->read_.emplace_back(request, std::move(why));
    return request;
}

// The returned request may already be done, since Start finishes it on the spot when curl cannot
// take it.
std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    std::shared_ptr<WebRequest> request(new WebRequest(std::move(url)));
    World* world = World::currentOrNull();
    WebRequests* requests = world ? world->Extension<WebRequests>() : nullptr;
    if (!requests) {
        request->Finish("no world to run the request");
        return request;
    }
    requests->Start(request);
    return request;
}

// curl's write callback: returning anything but n makes curl end the transfer with a write error.
// With a cap of 100 and 90 bytes held, a chunk of 20 is refused whole.
size_t WebRequest::OnBody(char* data, size_t size, size_t count, void* user) {
    auto* request = static_cast<WebRequest*>(user);
    const size_t n = size * count;
    // A body of unknown length is not stopped by CURLOPT_MAXFILESIZE_LARGE: check here too.
    if (request->body_.size() + n > request->cap_) {
        // Poll looks at this flag before curl's result, so the caller reads about the size and not
        // about a failed write.
        request->overCap_ = true;
        return 0;
    }
    request->body_.append(data, n);
    return n;
}

WebRequest::~WebRequest() {
    if (owner_) owner_->Remove(this);
}

// Remove comes first so that no later Poll can finish the request again. The caller must hold a
// reference, because Remove may drop the list's.
void WebRequest::Abort() {
    if (done_) return;
    if (owner_) owner_->Remove(this);
    Finish("aborted");
}

WebRequest::operator WaitUntil() const {
    // The routine may outlive its last other reference: the predicate keeps the request alive.
    auto self = std::const_pointer_cast<WebRequest>(shared_from_this());
    return WaitUntil([self] { return self->isDone(); });
}

void WebRequest::Finish(std::string error) {
    // A second ending would replace the result a routine may already have read.
    if (!Expect(!done_, "a request finishes once")) return;
    // A partial body or an error page is dropped, but the status stays: a 404 ends with empty
    // text, responseCode 404 and the error "HTTP error 404".
    if (!error.empty()) body_.clear();
    error_ = std::move(error);
    done_ = true;
}

WebRequests::WebRequests(World& world) {
    // curl (and the TLS library under it) is set up at the first request, not at start.
    Keep(world.AddFrameBeginHook([this] {
        // The pause test is needed for the loop to end: Poll does nothing while paused, so active_
        // would never empty. A stop signal also breaks the wait.
        if (settle_)
            while (!active_.empty() && !paused_ && !StopSignalled()) {
                WaitForActivity(100);
                Poll();
            }
        Poll();
    }));
    Keep(world.AddPauseHook([this](bool paused) { OnApplicationPause(paused); }));
}

// Each request loses its owner_ before it is finished or released, so its destructor cannot call
// back into this object. The easy handles leave the multi handle before that is cleaned up, the
// order curl asks for.
WebRequests::~WebRequests() {
    auto read = std::move(read_);
    read_.clear();
    for (auto& entry : read) {
        entry.first->owner_ = nullptr;
        entry.first->Finish("aborted");
    }
    auto active = std::move(active_);
    for (auto& r : active) {
        if (r->easy_) {
            curl_multi_remove_handle(multi_, r->easy_);
            curl_easy_cleanup(r->easy_);
            r->easy_ = nullptr;
        }
        r->owner_ = nullptr;
        if (!r->done_) r->Finish("aborted");
    }
    if (multi_) curl_multi_cleanup(multi_);
}

void WebRequests::Start(const std::shared_ptr<WebRequest>& request) {
    if (!multi_) {
        GlobalInit();
        multi_ = curl_multi_init();
    }
    CURL* easy = multi_ ? curl_easy_init() : nullptr;
    if (!easy) {
        request->Finish("cannot start a request");
        return;
    }
    request->cap_ =
        static_cast<size_t>(Limit("webMaxBodyBytes", 32.0 * 1024 * 1024, 1, 1024.0 * 1024 * 1024));
    // curl writes its message here for as long as the handle lives, so the buffer belongs to the
    // request. It starts as an empty string, which lets Poll tell whether curl wrote anything.
    request->errorBuffer_.assign(CURL_ERROR_SIZE, '\0');
    curl_easy_setopt(easy, CURLOPT_URL, request->url_.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, Limit("webMaxRedirects", 5, 0, 20));
    // Keeps curl from using signals for its time-outs, which do not mix with a program that has
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     SecondsSetting("webConnectTimeoutSeconds", 10));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, SecondsSetting("webTimeoutSeconds", 30));
    // With the defaults, a transfer that stays below 1 byte per second for 15 seconds is ended,
    // even if the overall time-out is longer.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, Limit("webLowSpeedBytesPerSecond", 1, 0, 1e9));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, Limit("webLowSpeedSeconds", 15, 0, 3600));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request->cap_));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequest::OnBody);
    // curl gets plain pointers here and in CURLOPT_PRIVATE. They stay valid because active_ holds
    // the request until Remove has freed the handle.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, request->errorBuffer_.data());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, request.get());
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        request->Finish("cannot start a request");
        return;
    }
    // Set only once curl has accepted the handle, so a request that failed to start has no handle
    // or owner to undo.
    request->easy_ = easy;
    request->owner_ = this;
    active_.push_back(request);
}

void WebRequests::Remove(WebRequest* request) {
    // No easy handle means a packaged read may be parked: taking its entry out stops the next Poll
    // from finishing an aborted request.
    if (!request->easy_) {
        auto it = std::find_if(read_.begin(), read_.end(),
                               [request](const auto& p) { return p.first.get() == request; });
        if (it != read_.end()) {
            auto keep = std::move(it->first);
            read_.erase(it);
        }
    }
    if (request->easy_) {
        curl_multi_remove_handle(multi_, request->easy_);
        curl_easy_cleanup(request->easy_);
        request->easy_ = nullptr;
    }
    // Cleared before the list's reference goes, so a destructor that runs as a result does not
    // enter Remove again.
    request->owner_ = nullptr;
    // Erasing may drop the last reference; the caller still holds `request` or is its destructor.
    auto it = std::find_if(active_.begin(), active_.end(),
                           [request](const auto& p) { return p.get() == request; });
    if (it != active_.end()) {
        auto keep = std::move(*it);
        active_.erase(it);
    }
}

void WebRequests::OnApplicationPause(bool paused) {
    // A repeated call with the same state is ignored; a second resume would otherwise restart
    // healthy transfers.
    if (paused == paused_) return;
    paused_ = paused;
    if (paused) return;
    // curl's time-outs count wall time, and a suspended app is not polled: a transfer that ran
    // across the pause would fail on its first poll. Each one starts afresh instead (GET only,
    // so asking again is safe).
    std::vector<std::shared_ptr<WebRequest>> failed;
    for (auto& r : active_) {
        if (!r->easy_ || r->done_) continue;
        curl_multi_remove_handle(multi_, r->easy_);
        // The new transfer sends the body from its beginning, so 40 bytes kept from before the
        // pause would stand in front of it and count towards the cap.
        r->body_.clear();
        r->overCap_ = false;
        r->responseCode_ = 0;
        // Assigning the same size reuses the vector's storage, so the address curl was given in
        // Start stays valid.
        r->errorBuffer_.assign(CURL_ERROR_SIZE, '\0');
        if (curl_multi_add_handle(multi_, r->easy_) != CURLM_OK) failed.push_back(r);
    }
    // Done after the loop because Remove erases from active_, which the loop above is walking.
    for (auto& r : failed) {
        Remove(r.get());
        r->Finish("cannot start a request");
    }
}

void WebRequests::Poll() {
    if (paused_) return;
    // Finished in the order they were asked for; a finish may ask for more, which wait a poll.
    auto read = std::move(read_);
    read_.clear();
    for (auto& [request, error] : read) {
        request->owner_ = nullptr;
        request->Finish(std::move(error));
    }
    if (active_.empty()) return;
    int still = 0;
    curl_multi_perform(multi_, &still);
    int left = 0;
    // A message is only valid until its handle is cleaned up, so the handle and result are copied
    // out before Remove.
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        const CURLcode result = msg->data.result;
        WebRequest* raw = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
        if (!raw) continue;
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        raw->responseCode_ = code;
        std::string error;
        // The most specific cause wins: the size limit, then curl's detailed message or its
        // general text, then the status. curl counts a 404 as a successful transfer, so the status
        // needs its own test.
        if (raw->overCap_ || result == CURLE_FILESIZE_EXCEEDED) {
            error = "the response is larger than " + std::to_string(raw->cap_) + " bytes";
        } else if (result != CURLE_OK) {
            error = raw->errorBuffer_[0] ? std::string(raw->errorBuffer_.data())
                                         : std::string(curl_easy_strerror(result));
        } else if (code >= 400) {
            error = "HTTP error " + std::to_string(code);
        }
        // Keep it alive through Remove: the extension may hold the last reference.
        std::shared_ptr<WebRequest> keep;
        for (auto& p : active_)
            if (p.get() == raw) keep = p;
        Remove(raw);
        raw->Finish(std::move(error));
    }
}

void WebRequests::WaitForActivity(int timeoutMs) {
    // A listed transfer implies that multi_ exists, so this also keeps a null handle from reaching
    // curl.
    if (active_.empty()) return;
    curl_multi_poll(multi_, nullptr, 0, timeoutMs, nullptr);
}

}  // namespace engine
