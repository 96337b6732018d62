#pragma once
// The one registry through which the game reaches the world outside this machine's engine:
// the host activity, ad networks, analytics, store links, native dialogs. Each service is an
// interface with a desktop implementation and a recording fake for tests; start-up (or a test)
// provides one of each it needs, and the game asks for it by interface.
//
//   Services::Provide<StoreLinks>(std::make_shared<DesktopStoreLinks>());
//   if (auto* links = Services::Get<StoreLinks>()) links->Open(url);

#include <map>
#include <memory>
#include <typeindex>

namespace engine {

class Services {
  public:
    template <class I>
    static void Provide(std::shared_ptr<I> impl) {
        if (impl)
            table()[typeid(I)] = std::shared_ptr<void>(impl, impl.get());
        else
            table().erase(typeid(I));
    }
    // nullptr when nothing was provided: callers fall back as a missing platform would.
    template <class I>
    static I* Get() {
        auto it = table().find(typeid(I));
        return it == table().end() ? nullptr : static_cast<I*>(it->second.get());
    }
    template <class I>
    static std::shared_ptr<I> Shared() {
        auto it = table().find(typeid(I));
        return it == table().end() ? nullptr : std::static_pointer_cast<I>(it->second);
    }
    static void Reset() { table().clear(); }

  private:
    static std::map<std::type_index, std::shared_ptr<void>>& table();
};

}  // namespace engine
