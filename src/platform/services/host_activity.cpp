#include "platform/services/host_activity.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace engine {

void DesktopHostActivity::Call(const std::string& method, const std::vector<std::string>& args) {
    Debug::Log(
        fmt::format("Host activity (none on the desktop): {}({})", method, fmt::join(args, ", ")));
    if (auto it = routes_.find(method); it != routes_.end()) {
        // A copy: the handler may change the routes.
        const Handler handler = it->second;
        handler(args);
        return;
    }
    // The menu's exit hands over to the host and does nothing further: here nothing else would
    // end the app.
    if (method == "ADShowQuit") Application::Quit();
}

void DesktopHostActivity::Route(const std::string& method, Handler handler) {
    if (handler)
        routes_[method] = std::move(handler);
    else
        routes_.erase(method);
}

void RecordingHostActivity::Call(const std::string& method, const std::vector<std::string>& args) {
    calls.push_back({method, args});
    if (std::find(failing.begin(), failing.end(), method) != failing.end())
        throw HostCallError("the host has no method " + method);
}

std::vector<std::string> RecordingHostActivity::Methods() const {
    std::vector<std::string> out;
    for (const Record& r : calls) out.push_back(r.method);
    return out;
}

}  // namespace engine
