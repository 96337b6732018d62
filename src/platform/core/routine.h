#pragma once
// Resumable routines on C++20 coroutines. A function returning Routine is started with
// Behaviour::StartCoroutine, runs at once up to its first co_await, and is resumed by the world
// in the routine phase of a later frame (or at the end of the frame for EndOfFrame).
//
//   Routine Blink() {
//       for (;;) { icon->SetActive(false); co_await WaitForSeconds(0.5f);
//                  icon->SetActive(true);  co_await WaitForSecondsRealtime(0.5f); }
//   }
//
// A routine belongs to its behaviour: it ends when the behaviour's object is deactivated or
// destroyed, and the scheduler only ever holds the owner's handle.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace engine {

class Routine;
struct RoutineRecord;

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { None, NextFrame, GameTime, RealTime, EndOfFrame, Routine, Until };
    Kind kind = Kind::None;
    double until = 0;             // GameTime: game clock; RealTime: unscaled clock
    uint64_t routine = 0;         // Routine: id of the routine waited on
    std::function<bool()> ready;  // Until: polled once a frame in the routine phase
};

// Returned by StartCoroutine; names a running routine. Can be awaited by another routine.
struct Coroutine {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const Coroutine&) const = default;
};

namespace detail {
template <class P>
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<P> h) noexcept { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Awaitables.
struct WaitForSeconds {
    float seconds;
    explicit WaitForSeconds(float s) : seconds(s) {}
};
struct WaitForSecondsRealtime {
    float seconds;
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
};
struct NextFrame {};
struct EndOfFrame {};
// Resumes in the first routine phase (of a later frame) in which the predicate holds.
struct WaitUntil {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
};

class Routine {
  public:
    struct promise_type {
        RoutineWait wait;
        RoutineRecord* record = nullptr;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        detail::WaitAwaiter<promise_type> await_transform(WaitForSeconds w);
        detail::WaitAwaiter<promise_type> await_transform(WaitForSecondsRealtime w);
        detail::WaitAwaiter<promise_type> await_transform(NextFrame);
        detail::WaitAwaiter<promise_type> await_transform(EndOfFrame);
        detail::WaitAwaiter<promise_type> await_transform(WaitUntil w);
        detail::WaitAwaiter<promise_type> await_transform(Coroutine c);
        // co_await child(): runs the child as a routine of the same behaviour and waits for it.
        detail::WaitAwaiter<promise_type> await_transform(Routine child);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() { reset(); }
    explicit operator bool() const { return static_cast<bool>(h_); }
    Handle release() { return std::exchange(h_, {}); }

  private:
    explicit Routine(Handle h) : h_(h) {}
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

}  // namespace engine
