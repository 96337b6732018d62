#pragma once
// A callback borrowed for the length of a call: it refers to the caller's callable instead of
// copying it, so passing a lambda that captures much costs no allocation (as std::function's
// copy would once its captures outgrow its small buffer). Never keep one past the call.

#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

template <class Sig>
class FunctionRef;

template <class R, class... A>
class FunctionRef<R(A...)> {
  public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef> &&
                                                std::is_invocable_r_v<R, F&, A...>>>
    FunctionRef(F&& f)  // NOLINT: converts like std::function does
        : obj_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          call_([](void* o, A... a) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<A>(a)...);
          }) {}
    R operator()(A... a) const { return call_(obj_, std::forward<A>(a)...); }

  private:
    void* obj_;
    R (*call_)(void*, A...);
};

}  // namespace engine
