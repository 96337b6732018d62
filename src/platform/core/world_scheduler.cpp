// The scheduler: timed calls by name and routines, and when each is due.
#include "platform/core/world.h"

#include <algorithm>
#include <iterator>

#include "platform/core/log.h"
#include "platform/core/reflect.h"

namespace engine {

// ---- timed calls ----

void World::ScheduleCall(Behaviour* b, const MethodInfo* m, float delay, float repeat,
                         bool realtime) {
    // The call stays tied to one of the two clocks for life; RunCalls compares its due time with
    // that same clock.
    const double now = realtime ? clock.unscaledTime : clock.time;
    // A negative delay counts as 0. A negative repeat marks a one-shot call, while 0 or more
    // repeats. The sequence number identifies this call and orders calls with equal due times.
    calls_.push_back({b->handle(), m, now + std::max(0.f, delay), repeat, realtime, ++callSeq_});
}

// Batches nest by counting. While one is open, DropCallsOf only sets a flag, so destroying many
// behaviours costs one sweep of the list instead of one for each.
World::DestroyBatch::DestroyBatch(World& world) : w(world) {
    ++w.destroyBatch_;
}

World::DestroyBatch::~DestroyBatch() {
    // Only the outermost batch sweeps, and only if a behaviour asked for it meanwhile.
    if (--w.destroyBatch_ > 0 || !w.callsOfTheGone_) return;
    w.callsOfTheGone_ = false;
    std::erase_if(w.calls_, [](const TimedCall& c) { return !Object::Resolve(c.target); });
}

void World::DropCallsOf(const Behaviour* b) {
    if (destroyBatch_ > 0)
        callsOfTheGone_ = true;
    else
        CancelCalls(b, {});
}

void World::CancelCalls(const Object* b, std::string_view method) {
    // An empty method name matches every call of the target.
    std::erase_if(calls_, [&](const TimedCall& c) {
        return c.target == b->handle() && (method.empty() || c.method->name == method);
    });
}

bool World::HasCalls(const Object* b, std::string_view method) const {
    for (auto& c : calls_)
        if (c.target == b->handle() && (method.empty() || c.method->name == method)) return true;
    return false;
}

void World::RunCalls() {
    struct Due {
        double due;
        uint64_t seq;
    };
    // Due calls are remembered by sequence number, not by pointer or index, because a method run
    // below may schedule or cancel calls and so shift or reallocate the list.
    std::vector<Due> due;
    // The 1e-9 slack keeps a call whose time is reached except for rounding from slipping to the
    // next frame.
    for (auto& c : calls_)
        if (c.due <= (c.realtime ? clock.unscaledTime : clock.time) + 1e-9)
            due.push_back({c.due, c.seq});
    if (due.empty()) return;
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (const Due& d : due) {
        auto it = std::find_if(calls_.begin(), calls_.end(),
                               [&](const TimedCall& c) { return c.seq == d.seq; });
        if (it == calls_.end()) continue;  // cancelled by an earlier call
        // Copied because the method may change the list, which would leave the iterator dangling.
        const TimedCall call = *it;
        if (call.repeat >= 0) {
            // Missed repeats are not made up: with due 1.0, repeat 0.1 and now 1.5, the next due
            // time is 1.5, not 1.1. It runs in the next pass, as this pass's list is already
            // fixed.
            const double now = call.realtime ? clock.unscaledTime : clock.time;
            // At most once a frame, even when frames are long or the rate is 0.
            it->due = std::max(call.due + std::max(call.repeat, 1e-4f), now);
        } else {
            // Removed before it runs, so the method no longer finds itself pending and can
            // schedule itself again.
            calls_.erase(it);
        }
        if (Object* target = Object::Resolve(call.target)) call.method->call(target, {});
    }
}

// ---- routines ----

namespace {
// Counts the routine resumes now on the stack; RunRoutines frees records only when it is 0.
uint64_t g_routineDepth = 0;
}

// The routine's first stretch runs inside this call, so it may already be finished when the id is
// returned.
Coroutine World::StartRoutine(Behaviour* owner, Routine r, std::string name) {
    if (!r) return {};
    if (!owner->gameObject()->activeInHierarchy()) {
        Debug::LogError(
            fmt::format("Coroutine couldn't be started because the game object '{}' is inactive!",
                        owner->gameObject()->name));
        return {};
    }
    auto rec = std::make_unique<RoutineRecord>();
    rec->id = ++routineSeq_;
    rec->owner = owner->handle();
    rec->name = std::move(name);
    rec->coro = r.release();
    // The record lives on the heap, so this back pointer stays valid when the list of routines
    // grows.
    rec->coro.promise().record = rec.get();
    rec->linked = true;
    // Appended at the tail of the owner's own linked list, which lets StopRoutinesOf skip the
    // routines of others.
    rec->prevOfOwner = owner->lastRoutine_;
    (owner->lastRoutine_ ? owner->lastRoutine_->nextOfOwner : owner->firstRoutine_) = rec.get();
    owner->lastRoutine_ = rec.get();
    RoutineRecord& ref = *rec;
    routines_.push_back(std::move(rec));
    const uint64_t id = ref.id;
    ResumeRoutine(ref);
    return Coroutine{id};
}

void World::ResumeRoutine(RoutineRecord& r) {
    // While this is set, FinishRoutine leaves the coroutine frame alone, since a frame must not be
    // destroyed while it executes.
    r.running = true;
    ++g_routineDepth;
    r.coro.resume();
    --g_routineDepth;
    r.running = false;
    if (r.coro.promise().error) {
        try {
            std::rethrow_exception(r.coro.promise().error);
        } catch (const std::exception& e) {
            Log::Loud(fmt::format("Routine {} failed: {}", r.name, e.what()));
        } catch (...) {
            Log::Loud(fmt::format("Routine {} failed", r.name));
        }
        r.coro.promise().error = nullptr;
        FinishRoutine(r);
        return;
    }
    // A routine that stopped itself was marked done during the resume but kept its frame; this
    // second FinishRoutine destroys it.
    if (r.stopped || r.coro.done()) {
        FinishRoutine(r);
        return;
    }
    r.suspendFrame = clock.frameCount;
    r.waitingOn = r.coro.promise().wait.kind == RoutineWait::Kind::Routine
                      ? r.coro.promise().wait.routine
                      : 0;
}

void World::UnlinkRoutine(RoutineRecord& r) {
    if (!r.linked) return;
    r.linked = false;
    // The owner may be gone by now. The neighbours are still joined, and only the owner's head and
    // tail pointers are skipped.
    auto* owner = static_cast<Behaviour*>(Object::Resolve(r.owner));
    if (r.prevOfOwner)
        r.prevOfOwner->nextOfOwner = r.nextOfOwner;
    else if (owner)
        owner->firstRoutine_ = r.nextOfOwner;
    if (r.nextOfOwner)
        r.nextOfOwner->prevOfOwner = r.prevOfOwner;
    else if (owner)
        owner->lastRoutine_ = r.prevOfOwner;
    r.prevOfOwner = r.nextOfOwner = nullptr;
}

void World::FinishRoutine(RoutineRecord& r) {
    // Marked done and unlinked before the frame is destroyed, because destructors in the frame may
    // call back into the scheduler and must find this routine already ended.
    r.done = true;
    UnlinkRoutine(r);
    if (!r.running && r.coro) {
        r.coro.destroy();
        r.coro = {};
    }
}

void World::StopRoutine(uint64_t id) {
    for (auto& r : routines_)
        if (r->id == id && !r->done) {
            r->stopped = true;
            FinishRoutine(*r);
        }
}

void World::StopRoutinesOf(const Behaviour* owner, std::string_view name) {
    if (!owner->firstRoutine_) return;
    // Taken first: ending one runs its frame's destructors, which may stop or start others.
    // Records are freed only by the routine pass, so the pointers hold meanwhile.
    RoutineRecord* few[8];
    std::vector<RoutineRecord*> many;
    size_t n = 0;
    for (RoutineRecord* r = owner->firstRoutine_; r; r = r->nextOfOwner) {
        if (!name.empty() && r->name != name) continue;
        // The first eight matches need no heap memory. With ten, indexes 0 to 7 sit in the array
        // and 8 and 9 become entries 0 and 1 of the vector.
        if (n < std::size(few))
            few[n] = r;
        else
            many.push_back(r);
        ++n;
    }
    for (size_t i = 0; i < n; ++i) {
        RoutineRecord* r = i < std::size(few) ? few[i] : many[i - std::size(few)];
        // Ending an earlier routine may have ended this one too.
        if (!r->done) {
            r->stopped = true;
            FinishRoutine(*r);
        }
    }
}

bool World::IsRoutineRunning(uint64_t id) const {
    for (auto& r : routines_)
        if (r->id == id) return !r->done;
    // An unknown id counts as finished, so waiting on a routine whose record was already freed
    // ends.
    return false;
}

bool World::RoutineReady(const RoutineRecord& r, bool endOfFrame) const {
    if (r.done || r.running || !r.coro) return false;
    const RoutineWait& w = r.coro.promise().wait;
    if (endOfFrame) return w.kind == RoutineWait::Kind::EndOfFrame;
    if (w.kind == RoutineWait::Kind::EndOfFrame) return false;
    // A routine suspended in frame 10 can go on in frame 11 at the earliest.
    if (r.suspendFrame >= clock.frameCount) return false;  // never twice in one frame
    switch (w.kind) {
        case RoutineWait::Kind::None:
        case RoutineWait::Kind::NextFrame:
            return true;
        case RoutineWait::Kind::GameTime:
            return clock.time + 1e-9 >= w.until;
        case RoutineWait::Kind::RealTime:
            return clock.unscaledTime + 1e-9 >= w.until;
        case RoutineWait::Kind::Routine:
            return !IsRoutineRunning(w.routine);
        case RoutineWait::Kind::Until:
            // A wait without a condition counts as met.
            return !w.ready || w.ready();
        case RoutineWait::Kind::EndOfFrame:
            return false;
    }
    return false;
}

void World::RunRoutines(bool endOfFrame) {
    // Records are only freed by the sweep below, so the pointers stay valid for the pass.
    std::vector<RoutineRecord*> ready;
    // Routines started during the pass are not in this list; StartRoutine has already run their
    // first stretch.
    for (auto& r : routines_)
        if (RoutineReady(*r, endOfFrame)) ready.push_back(r.get());
    for (RoutineRecord* r : ready) {
        // Re-checked: an earlier routine of this pass may have stopped it.
        if (r->done || r->running || !r->coro) continue;
        // With the owner gone the routine is ended without running any further.
        if (!Object::Resolve(r->owner))
            FinishRoutine(*r);
        else
            ResumeRoutine(*r);
    }
    // A pass started from inside a routine must not free records that an outer pass or resume
    // still points to.
    if (g_routineDepth == 0)
        std::erase_if(routines_, [](const std::unique_ptr<RoutineRecord>& r) {
            return r->done && !r->running;
        });
}

}  // namespace engine
