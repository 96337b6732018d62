#pragma once
// Hook lists and the subscriptions that keep a hook in its list.
//
// A hook stays in its list while its Subscription lives; destroying (or Reset) the subscription
// takes it out. Removing during a walk is safe, also a hook removing itself or one not yet
// reached: a removed hook is not called again, and its callable is kept until the walk ends.
// Hooks added during a walk run from the next walk on. The list may go first: its
// subscriptions then hold nothing, and ending them does nothing.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
class HookSource {
  public:
    virtual ~HookSource() = default;
    virtual void Remove(uint64_t id) = 0;
};
}  // namespace detail

class [[nodiscard]] Subscription {
  public:
    Subscription() = default;
    Subscription(Subscription&& o) noexcept
        : source_(std::move(o.source_)), id_(std::exchange(o.id_, 0)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            source_ = std::move(o.source_);
            id_ = std::exchange(o.id_, 0);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    // Takes the hook out now.
    void Reset() {
        if (auto s = source_.lock()) s->Remove(id_);
        source_.reset();
        id_ = 0;
    }
    // In a list that still exists.
    bool active() const { return !source_.expired(); }

  private:
    template <class...>
    friend class HookList;
    Subscription(std::weak_ptr<detail::HookSource> source, uint64_t id)
        : source_(std::move(source)), id_(id) {}

    std::weak_ptr<detail::HookSource> source_;
    uint64_t id_ = 0;
};

template <class... Args>
class HookList {
  public:
    using Hook = std::function<void(Args...)>;

    HookList() : core_(std::make_shared<Core>()) {}
    HookList(HookList&&) noexcept = default;  // a moved-from list is only destroyed
    HookList& operator=(HookList&&) noexcept = default;
    HookList(const HookList&) = delete;
    HookList& operator=(const HookList&) = delete;

    [[nodiscard]] Subscription Add(Hook f) {
        const uint64_t id = ++core_->lastId;
        core_->entries.push_back(std::make_unique<Entry>(Entry{id, std::move(f), false}));
        return Subscription(core_, id);
    }

    // Calls the hooks present now, in the order they were added.
    void Run(Args... args) {
        // The walk keeps the core: a hook may destroy the object that holds this list.
        const std::shared_ptr<Core> core = core_;
        Walk walk{*core};
        const size_t n = core->entries.size();
        for (size_t i = 0; i < n; ++i) {
            // By index, and entries are boxed: a hook added now may move the vector, not them.
            Entry& e = *core->entries[i];
            if (!e.removed) e.f(args...);
        }
    }

    // Takes every hook out, as if each subscription had ended (safe during a walk too).
    void Clear() {
        if (core_->walking == 0) {
            core_->entries.clear();
            core_->removed = 0;
            return;
        }
        for (auto& e : core_->entries)
            if (!e->removed) {
                e->removed = true;
                ++core_->removed;
            }
    }

    size_t size() const { return core_->entries.size() - core_->removed; }

  private:
    struct Entry {
        uint64_t id;
        Hook f;
        bool removed;
    };
    struct Core final : detail::HookSource {
        std::vector<std::unique_ptr<Entry>> entries;
        uint64_t lastId = 0;
        int walking = 0;
        size_t removed = 0;  // marked during a walk, erased after it

        void Remove(uint64_t id) override {
            auto it = std::find_if(entries.begin(), entries.end(),
                                   [id](const auto& e) { return e->id == id; });
            if (it == entries.end() || (*it)->removed) return;
            if (walking > 0) {
                (*it)->removed = true;
                ++removed;
            } else {
                entries.erase(it);
            }
        }
    };
    struct Walk {
        Core& core;
        explicit Walk(Core& c) : core(c) { ++core.walking; }
        ~Walk() {
            if (--core.walking > 0 || core.removed == 0) return;
            std::erase_if(core.entries, [](const auto& e) { return e->removed; });
            core.removed = 0;
        }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
    };

    std::shared_ptr<Core> core_;
};

}  // namespace engine
