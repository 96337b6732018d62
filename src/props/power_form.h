#pragma once
// Whether the hero is in its transformed power form right now. The combat layer, which owns
// the power modes and sits above this folder, fills the hook at start-up; unfilled, the hero is
// never transformed.

#include <functional>

namespace props {

struct PowerForm {
    static std::function<bool()> isTransformed;
    static bool Active() { return isTransformed && isTransformed(); }
};

}  // namespace props
