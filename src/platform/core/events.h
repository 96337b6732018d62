#pragma once
// A list of operations called by name, wired in scene files (a button's onClick):
//   "onClick": [ {"target": "/GameManager", "method": "StartGame"},
//                {"target": "/Canvas/Panel", "method": "SetActive", "arg": false} ]
// Code can add listeners too.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/reflect.h"

namespace engine {

struct PersistentCall {
    using ReflectedStruct = PersistentCall;
    Ref<GameObject> target;
    std::string method;
    Arg arg;
};

class Event {
  public:
    std::vector<PersistentCall> calls;
    void AddListener(std::function<void()> f) { listeners_.push_back(std::move(f)); }
    void RemoveAllListeners() { listeners_.clear(); }
    // Runs the wired calls in order, then the listeners. A call whose target is gone or has no
    // such operation is logged and skipped.
    void Invoke() const;
    size_t listenerCount() const { return listeners_.size(); }

  private:
    std::vector<std::function<void()>> listeners_;
};

template <>
struct FieldCodec<Arg> {
    static constexpr const char* kName = "argument";
    [[nodiscard]] static bool Read(Arg& v, const json& j, LoadContext&, std::string& err);
    static json Write(const Arg& v, const SaveContext&);
};

template <>
struct FieldCodec<Event> {
    static constexpr const char* kName = "event";
    [[nodiscard]] static bool Read(Event& v, const json& j, LoadContext& ctx, std::string& err) {
        return FieldCodec<std::vector<PersistentCall>>::Read(v.calls, j, ctx, err);
    }
    static json Write(const Event& v, const SaveContext& ctx) {
        return FieldCodec<std::vector<PersistentCall>>::Write(v.calls, ctx);
    }
};

}  // namespace engine
