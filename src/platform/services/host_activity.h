#pragma once
// The host activity: the platform-side code that embeds the game (an Android activity on
// phones). The game calls its methods by name with text arguments and expects no result.
//
//   if (auto* host = Services::Get<HostActivity>()) host->Call("ADShowNative", {});
//
// A call that fails throws HostCallError; each caller decides whether to swallow it.

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

class HostCallError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class HostActivity {
  public:
    virtual ~HostActivity() = default;
    virtual void Call(const std::string& method, const std::vector<std::string>& args) = 0;
};

// Desktop: there is no host, so a call is one log line and nothing else, except that
// "ADShowQuit", after which a host ends the app, asks the app to quit (the app loop stops after
// the frame and writes the store out). A method given a route at start-up runs its handler after
// the line instead (the ad layer routes the ad methods to its manager); a routed "ADShowQuit"
// leaves the quitting to its handler.
class DesktopHostActivity : public HostActivity {
  public:
    using Handler = std::function<void(const std::vector<std::string>& args)>;
    void Call(const std::string& method, const std::vector<std::string>& args) override;
    // An empty handler takes the route away.
    void Route(const std::string& method, Handler handler);

  private:
    std::map<std::string, Handler, std::less<>> routes_;
};

// Tests: records every call; methods listed in `failing` throw HostCallError after being
// recorded, as a host without that method would.
class RecordingHostActivity : public HostActivity {
  public:
    struct Record {
        std::string method;
        std::vector<std::string> args;
        bool operator==(const Record&) const = default;
    };
    void Call(const std::string& method, const std::vector<std::string>& args) override;
    // The method names called, in order.
    std::vector<std::string> Methods() const;

    std::vector<Record> calls;
    std::vector<std::string> failing;
};

}  // namespace engine
