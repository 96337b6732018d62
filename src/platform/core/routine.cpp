/*
 * Turns the operand of a co_await inside a Routine into a RoutineWait, which the returned awaiter
 * moves into the promise on suspension. No waiting happens here: the overloads only fill in a kind
 * and, where it needs one, a deadline, predicate or routine id. The clocks and the starting of a
 * child routine come from World::current().
 */
#include "platform/core/routine.h"

#include "platform/core/world.h"

namespace engine {

using P = Routine::promise_type;
using A = detail::WaitAwaiter<P>;

A P::await_transform(WaitForSeconds w) {
    RoutineWait r;
    r.kind = RoutineWait::Kind::GameTime;
    // The deadline is absolute, fixed when co_await is evaluated: at clock 10.0, waiting 0.5 gives
    // 10.5.
    r.until = World::current().clock.time + static_cast<double>(w.seconds);
    return A{std::move(r)};
}
A P::await_transform(WaitForSecondsRealtime w) {
    RoutineWait r;
    r.kind = RoutineWait::Kind::RealTime;
    r.until = World::current().clock.unscaledTime + static_cast<double>(w.seconds);
    return A{std::move(r)};
}
A P::await_transform(NextFrame) {
    RoutineWait r;
    r.kind = RoutineWait::Kind::NextFrame;
    return A{std::move(r)};
}
A P::await_transform(EndOfFrame) {
    RoutineWait r;
    r.kind = RoutineWait::Kind::EndOfFrame;
    return A{std::move(r)};
}
A P::await_transform(WaitUntil w) {
    RoutineWait r;
    r.kind = RoutineWait::Kind::Until;
    r.ready = std::move(w.predicate);
    return A{std::move(r)};
}
A P::await_transform(Coroutine c) {
    RoutineWait r;
    r.kind = RoutineWait::Kind::Routine;
    r.routine = c.id;
    return A{std::move(r)};
}
A P::await_transform(Routine child) {
    RoutineWait r;
    r.kind = RoutineWait::Kind::Routine;
    World& w = World::current();
    // Without a record, or when its owner no longer resolves to an object, the child is not
    // started and the id stays 0.
    auto* owner = record ? static_cast<Behaviour*>(Object::Resolve(record->owner)) : nullptr;
    if (owner) r.routine = w.StartRoutine(owner, std::move(child), record->name + "/child").id;
    return A{std::move(r)};
}

}  // namespace engine
