#pragma once
// The ad manager's static events. So far only `crossbtn`, raised when the house GIF promo is
// closed; the selection screens subscribe to it.

#include <cstddef>
#include <functional>
#include <vector>

namespace ads {

// A multicast event: handlers run in subscription order, with no sender and no arguments.
class AdEvent {
  public:
    using Handler = std::function<void()>;
    // Returns a token for Unsubscribe.
    size_t Subscribe(Handler h) {
        handlers_.push_back({next_, std::move(h)});
        return next_++;
    }
    void Unsubscribe(size_t token) {
        std::erase_if(handlers_, [&](const Entry& e) { return e.token == token; });
    }
    void Raise() const {
        // A copy: a handler may subscribe or unsubscribe while the event runs.
        const std::vector<Entry> now = handlers_;
        for (const Entry& e : now) e.handler();
    }
    size_t subscriberCount() const { return handlers_.size(); }

  private:
    struct Entry {
        size_t token;
        Handler handler;
    };
    std::vector<Entry> handlers_;
    size_t next_ = 1;
};

struct AdsMainManagerController {
    // Never unsubscribed by the game: its subscribers pile up over a run.
    static AdEvent crossbtn;
    static void raise_fullinster_crossbtn_Event() { crossbtn.Raise(); }
};

}  // namespace ads
