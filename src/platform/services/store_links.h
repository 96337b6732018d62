#pragma once
// Opening a store page (rating, more games, a promoted game) in the platform's store or browser.

#include <string>
#include <vector>

namespace engine {

class StoreLinks {
  public:
    virtual ~StoreLinks() = default;
    // Fire and forget: the game never learns whether a page opened.
    virtual void Open(const std::string& url) = 0;
};

// Desktop: only https: links are opened, by SDL_OpenURL (the desktop's own opener, the link one
// argument, no shell); anything else is logged and dropped.
class DesktopStoreLinks : public StoreLinks {
  public:
    void Open(const std::string& url) override;
};

// Headless runs: nobody would see a browser, so each link is logged and nothing is started.
class LoggedStoreLinks : public StoreLinks {
  public:
    void Open(const std::string& url) override;
};

// Tests: records every link asked for, opens nothing.
class RecordingStoreLinks : public StoreLinks {
  public:
    void Open(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

}  // namespace engine
