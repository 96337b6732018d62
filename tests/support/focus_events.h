#pragma once
// Window tests on a shared display: other tests' windows move the focus about at their own
// times. With SDL_SetEventFilter(OnlyOwnFocusEvents, nullptr) the focus, minimise, restore and
// hide events that reach a window are only those the test pushes itself (PushOwnWindowEvent);
// every other event passes as usual.

#include <SDL.h>

namespace testing_support {

inline constexpr Sint32 kOwnWindowEventMark = 0x5eed;

inline int OnlyOwnFocusEvents(void*, SDL_Event* e) {
    if (e->type != SDL_WINDOWEVENT) return 1;
    switch (e->window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_HIDDEN:
            return e->window.data1 == kOwnWindowEventMark;
        default:
            return 1;
    }
}

// A window event as the system would send it, marked as the test's own.
inline void PushOwnWindowEvent(Uint32 windowId, SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId;
    e.window.event = what;
    e.window.data1 = kOwnWindowEventMark;
    SDL_PushEvent(&e);
}

}  // namespace testing_support
