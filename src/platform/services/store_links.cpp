/*
 * Turns a store link into a browser launch or just a log line, depending on which implementation
 * was provided; failures end in the log and never reach the caller.
 */
#include "platform/services/store_links.h"

#include <SDL.h>

#include "platform/core/log.h"

namespace engine {

void DesktopStoreLinks::Open(const std::string& url) {
    if (url.rfind("https:", 0) != 0) {
        Debug::LogWarning("Store link not opened (only https: links open here): " + url);
        return;
    }
    // Zero means only that the link was handed over, not that a page loaded.
    if (SDL_OpenURL(url.c_str()) != 0) {
        Debug::LogWarning(std::string("Store link not opened: ") + SDL_GetError() + ": " + url);
        return;
    }
    Debug::Log("Store link opened: " + url);
}

void LoggedStoreLinks::Open(const std::string& url) {
    Debug::Log("Store link not opened (headless run): " + url);
}

}  // namespace engine
