#pragma once
// Whether the hero is in its transformed power form right now. The combat layer, which owns
// the power modes and sits above this folder, fills the hook from a static initialiser (a
// plain pointer, so no initialisation order is involved); unfilled, the hero is never
// transformed.

namespace props {

struct PowerForm {
    static inline bool (*isTransformed)() = nullptr;
    static bool Active() { return isTransformed && isTransformed(); }
};

}  // namespace props
