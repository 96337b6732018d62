// The scheduler: timed calls by name and routines, and when each is due.
#include "platform/core/world.h"

#include <algorithm>
#include <iterator>

#include "platform/core/log.h"
#include "platform/core/reflect.h"

namespace engine {

// ---- timed calls ----

bool World::CallBefore(int32_t a, int32_t b) const {
    // Equal due times fall back to seq, so calls due at the same moment run in the order they were
    // scheduled: two calls due at 2.0 with seq 7 and 9 run 7 first.
    const TimedCall& x = callSlots_[static_cast<size_t>(a)];
    const TimedCall& y = callSlots_[static_cast<size_t>(b)];
    return x.due != y.due ? x.due < y.due : x.seq < y.seq;
}

// The slot is held aside while later parents drop into the gap, and is written once at the end.
// Every entry that moves gets its heapPos updated, because HeapRemove goes straight to that index
// without searching.
void World::HeapSiftUp(std::vector<int32_t>& heap, size_t i) {
    const int32_t slot = heap[i];
    while (i > 0) {
        const size_t parent = (i - 1) / 2;
        if (!CallBefore(slot, heap[parent])) break;
        heap[i] = heap[parent];
        callSlots_[static_cast<size_t>(heap[i])].heapPos = static_cast<int32_t>(i);
        i = parent;
    }
    heap[i] = slot;
    callSlots_[static_cast<size_t>(slot)].heapPos = static_cast<int32_t>(i);
}

void World::HeapSiftDown(std::vector<int32_t>& heap, size_t i) {
    const int32_t slot = heap[i];
    const size_t n = heap.size();
    for (;;) {
        size_t child = 2 * i + 1;
        if (child >= n) break;
        // Picks the earlier child. With 4 entries, i = 1 has only child 3, and the bounds test
        // keeps index 4 from being read.
        if (child + 1 < n && CallBefore(heap[child + 1], heap[child])) ++child;
        if (!CallBefore(heap[child], slot)) break;
        heap[i] = heap[child];
        callSlots_[static_cast<size_t>(heap[i])].heapPos = static_cast<int32_t>(i);
        i = child;
    }
    heap[i] = slot;
    callSlots_[static_cast<size_t>(slot)].heapPos = static_cast<int32_t>(i);
}

// The realtime flag chooses the heap here and again in HeapRemove, so it must not change while the
// call is queued.
void World::HeapPush(int32_t slot) {
    auto& heap = callHeaps_[callSlots_[static_cast<size_t>(slot)].realtime ? 1 : 0];
    heap.push_back(slot);
    HeapSiftUp(heap, heap.size() - 1);
}

void World::HeapRemove(int32_t slot) {
    TimedCall& c = callSlots_[static_cast<size_t>(slot)];
    auto& heap = callHeaps_[c.realtime ? 1 : 0];
    const auto i = static_cast<size_t>(c.heapPos);
    // -1 means "in no heap"; FreeCall tests for it so that a call already taken out is not removed
    // twice.
    c.heapPos = -1;
    const int32_t last = heap.back();
    heap.pop_back();
    // The removed entry was the last one, so there is no hole to fill and index i no longer
    // exists.
    if (i == heap.size()) return;
    heap[i] = last;
    callSlots_[static_cast<size_t>(last)].heapPos = static_cast<int32_t>(i);
    // The entry that fills the hole may come from another branch, so it can belong above or below
    // i. One comparison with the parent decides which way to sift.
    if (i > 0 && CallBefore(last, heap[(i - 1) / 2]))
        HeapSiftUp(heap, i);
    else
        HeapSiftDown(heap, i);
}

// Calls are kept in reusable slots and referred to by index, since references break when
// callSlots_ grows. A negative repeat makes a one-shot call; zero or more makes a repeating one.
void World::ScheduleCall(Behaviour* b, const MethodInfo* m, float delay, float repeat,
                         bool realtime) {
    const double now = realtime ? clock.unscaledTime : clock.time;
    int32_t slot;
    if (!freeCallSlots_.empty()) {
        slot = freeCallSlots_.back();
        freeCallSlots_.pop_back();
    } else {
        slot = static_cast<int32_t>(callSlots_.size());
        callSlots_.emplace_back();
    }
    // Bound only after the slot exists, because emplace_back may move the whole array.
    TimedCall& c = callSlots_[static_cast<size_t>(slot)];
    c = TimedCall{};
    c.target = b->handle();
    c.owner = b;
    c.method = m;
    // A negative delay counts as 0, which makes the call due at the next RunCalls.
    c.due = now + std::max(0.f, delay);
    c.repeat = repeat;
    c.realtime = realtime;
    c.seq = ++callSeq_;
    // Goes in at the head of the owner's list, which lets CancelCalls and HasCalls visit just this
    // owner's calls.
    c.nextOfOwner = b->firstCall_;
    if (b->firstCall_ >= 0) callSlots_[static_cast<size_t>(b->firstCall_)].prevOfOwner = slot;
    b->firstCall_ = slot;
    ++liveCalls_;
    HeapPush(slot);
}

// Works for a queued call and for one RunCalls has already taken off its heap. Removing the head
// of the list writes through owner, so that pointer must still be valid here.
void World::FreeCall(int32_t slot) {
    TimedCall& c = callSlots_[static_cast<size_t>(slot)];
    if (c.heapPos >= 0) HeapRemove(slot);
    if (c.prevOfOwner >= 0)
        callSlots_[static_cast<size_t>(c.prevOfOwner)].nextOfOwner = c.nextOfOwner;
    else
        c.owner->firstCall_ = c.nextOfOwner;
    if (c.nextOfOwner >= 0)
        callSlots_[static_cast<size_t>(c.nextOfOwner)].prevOfOwner = c.prevOfOwner;
    c = TimedCall{};
    freeCallSlots_.push_back(slot);
    --liveCalls_;
}

void World::CancelCalls(const Behaviour* b, std::string_view method) {
    for (int32_t slot = b->firstCall_; slot >= 0;) {
        const TimedCall& c = callSlots_[static_cast<size_t>(slot)];
        // Read before FreeCall, which resets the slot and its links.
        const int32_t next = c.nextOfOwner;
        if (method.empty() || c.method->name == method) FreeCall(slot);
        slot = next;
    }
}

bool World::HasCalls(const Behaviour* b, std::string_view method) const {
    for (int32_t slot = b->firstCall_; slot >= 0;) {
        const TimedCall& c = callSlots_[static_cast<size_t>(slot)];
        if (method.empty() || c.method->name == method) return true;
        slot = c.nextOfOwner;
    }
    return false;
}

void World::RunCalls() {
    // What is due when the pass begins, in (due, seq) order across both clocks; what the calls
    // schedule, or a repeating call's next turn, waits for a later frame.
    std::vector<DueCall> due;
    // Borrows the member's storage to avoid allocating each frame. A nested RunCalls would find
    // dueCalls_ empty and work on its own list.
    due.swap(dueCalls_);
    due.clear();
    for (int k = 0; k < 2; ++k) {
        auto& heap = callHeaps_[k];
        // The small margin absorbs rounding in summed times, so a call due exactly now does not
        // slip a frame.
        const double now = (k ? clock.unscaledTime : clock.time) + 1e-9;
        while (!heap.empty()) {
            const int32_t top = heap.front();
            const TimedCall& c = callSlots_[static_cast<size_t>(top)];
            if (c.due > now) break;
            due.push_back({c.due, c.seq, top});
            HeapRemove(top);
        }
    }
    // Each heap drains in order, but the second heap's calls were appended after the first's, so
    // the two runs still have to be merged.
    if (due.size() > 1)
        std::sort(due.begin(), due.end(), [](const DueCall& a, const DueCall& b) {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
    for (const DueCall& d : due) {
        TimedCall& c = callSlots_[static_cast<size_t>(d.slot)];
        if (c.seq != d.seq) continue;  // cancelled by an earlier call
        // Copied out because FreeCall resets the slot, and the method called below may schedule
        // more and move callSlots_.
        const Handle target = c.target;
        const MethodInfo* method = c.method;
        // Requeued before the method runs, so the method can cancel its own repetition. Due at 1.0
        // with repeat 0.5: at now = 1.2 the next turn is 1.5; at now = 3.0 it becomes 3.0, so
        // missed turns are dropped rather than made up.
        if (c.repeat >= 0) {
            const double now = c.realtime ? clock.unscaledTime : clock.time;
            // At most once a frame, even when frames are long or the rate is 0.
            c.due = std::max(c.due + std::max(c.repeat, 1e-4f), now);
            HeapPush(d.slot);
        } else {
            FreeCall(d.slot);
        }
        // The target may have been destroyed since scheduling; the handle then resolves to null
        // and the call is skipped.
        if (Object* o = Object::Resolve(target)) method->call(o, {});
    }
    due.clear();
    if (dueCalls_.empty()) dueCalls_.swap(due);
}

// ---- routines ----

namespace {
// How many routine resumes are on the stack. RunRoutines frees records only at 0, since an outer
// resume still holds references to them.
uint64_t g_routineDepth = 0;
}

// Runs the routine at once up to its first suspension, before returning. The record is linked to
// its owner and stored first, so the body can already be found, stopped or awaited by id.
Coroutine World::StartRoutine(Behaviour* owner, Routine r, std::string name) {
    if (!r) return {};
    if (!owner->gameObject()->activeInHierarchy()) {
        Debug::LogError(
            fmt::format("Coroutine couldn't be started because the game object '{}' is inactive!",
                        owner->gameObject()->name));
        return {};
    }
    auto rec = std::make_unique<RoutineRecord>();
    // Ids only grow and records are appended, which keeps routines_ sorted for the binary search
    // in FindRoutine.
    rec->id = ++routineSeq_;
    rec->owner = owner->handle();
    rec->name = std::move(name);
    // The record now owns the coroutine frame; FinishRoutine destroys it.
    rec->coro = r.release();
    rec->coro.promise().record = rec.get();
    rec->linked = true;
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
    StopAwaiting(r);
    // While running is set, FinishRoutine leaves the frame alone, so a routine that stops itself
    // does not destroy the frame it is executing in. The stopped check after the resume finishes
    // that job.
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
    if (r.stopped || r.coro.done()) {
        FinishRoutine(r);
        return;
    }
    r.suspendFrame = clock.frameCount;
    const RoutineWait& wait = r.coro.promise().wait;
    if (wait.kind != RoutineWait::Kind::Routine) return;
    // Waits in the chain of the routine it awaits; one that is gone or never was readies it.
    RoutineRecord* target = FindRoutine(wait.routine);
    // With awaited left null, RoutineReady lets the routine continue in a later frame.
    if (!target || target->done) return;
    r.awaited = target;
    r.nextWaiter = target->firstWaiter;
    if (target->firstWaiter) target->firstWaiter->prevWaiter = &r;
    target->firstWaiter = &r;
}

void World::StopAwaiting(RoutineRecord& r) {
    RoutineRecord* target = r.awaited;
    if (!target) return;
    if (r.prevWaiter)
        r.prevWaiter->nextWaiter = r.nextWaiter;
    else
        target->firstWaiter = r.nextWaiter;
    if (r.nextWaiter) r.nextWaiter->prevWaiter = r.prevWaiter;
    r.awaited = r.prevWaiter = r.nextWaiter = nullptr;
}

RoutineRecord* World::FindRoutine(uint64_t id) const {
    auto it = std::lower_bound(
        routines_.begin(), routines_.end(), id,
        [](const std::unique_ptr<RoutineRecord>& r, uint64_t want) { return r->id < want; });
    return it != routines_.end() && (*it)->id == id ? it->get() : nullptr;
}

void World::UnlinkRoutine(RoutineRecord& r) {
    if (!r.linked) return;
    r.linked = false;
    // Resolved by handle because the owner may be gone; then only the neighbouring records are
    // patched.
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
    // Set before anything else: destroying the frame runs destructors, and one that stops this
    // routine again must find it done.
    r.done = true;
    UnlinkRoutine(r);
    StopAwaiting(r);
    // Waiters are only detached here, not resumed; a later RunRoutines sees awaited null and
    // continues them.
    for (RoutineRecord* w = r.firstWaiter; w;) {
        RoutineRecord* next = w->nextWaiter;
        w->awaited = w->prevWaiter = w->nextWaiter = nullptr;
        w = next;
    }
    r.firstWaiter = nullptr;
    if (!r.running && r.coro) {
        r.coro.destroy();
        r.coro = {};
    }
}

void World::StopRoutine(uint64_t id) {
    if (RoutineRecord* r = FindRoutine(id); r && !r->done) {
        r->stopped = true;
        FinishRoutine(*r);
    }
}

void World::StopRoutinesOf(const Behaviour* owner, std::string_view name) {
    if (!owner->firstRoutine_) return;
    // Taken first: ending one runs its frame's destructors, which may stop or start others.
    // Records are freed only by the routine pass, so the pointers hold meanwhile.
    RoutineRecord* few[8];
    // Used only beyond eight matches, to spare the usual case an allocation. With 10 matches,
    // index 9 reads many[1].
    std::vector<RoutineRecord*> many;
    size_t n = 0;
    for (RoutineRecord* r = owner->firstRoutine_; r; r = r->nextOfOwner) {
        if (!name.empty() && r->name != name) continue;
        if (n < std::size(few))
            few[n] = r;
        else
            many.push_back(r);
        ++n;
    }
    for (size_t i = 0; i < n; ++i) {
        RoutineRecord* r = i < std::size(few) ? few[i] : many[i - std::size(few)];
        if (!r->done) {
            r->stopped = true;
            FinishRoutine(*r);
        }
    }
}

bool World::IsRoutineRunning(uint64_t id) const {
    const RoutineRecord* r = FindRoutine(id);
    return r && !r->done;
}

bool World::RoutineReady(const RoutineRecord& r, bool endOfFrame) const {
    if (r.done || r.running || !r.coro) return false;
    const RoutineWait& w = r.coro.promise().wait;
    // Tested before the frame stamp, so a routine that suspends mid-frame can still get its
    // end-of-frame turn in the same frame.
    if (endOfFrame) return w.kind == RoutineWait::Kind::EndOfFrame;
    if (w.kind == RoutineWait::Kind::EndOfFrame) return false;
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
            return !r.awaited;
        case RoutineWait::Kind::Until:
            // An empty condition counts as met.
            return !w.ready || w.ready();
        case RoutineWait::Kind::EndOfFrame:
            return false;
    }
    return false;
}

void World::RunRoutines(bool endOfFrame) {
    // Records are only freed by the sweep below, so the pointers stay valid for the pass.
    std::vector<RoutineRecord*> ready;
    ready.swap(readyRoutines_);
    ready.clear();
    for (auto& r : routines_)
        if (RoutineReady(*r, endOfFrame)) ready.push_back(r.get());
    for (RoutineRecord* r : ready) {
        // Re-checked: an earlier routine of this pass may have stopped it.
        if (r->done || r->running || !r->coro) continue;
        // A routine whose owner was destroyed is ended instead of resumed.
        if (!Object::Resolve(r->owner))
            FinishRoutine(*r);
        else
            ResumeRoutine(*r);
    }
    // Erasing keeps the remaining records in id order, as FindRoutine needs.
    if (g_routineDepth == 0)
        std::erase_if(routines_, [](const std::unique_ptr<RoutineRecord>& r) {
            return r->done && !r->running;
        });
    ready.clear();
    if (readyRoutines_.empty()) readyRoutines_.swap(ready);
}

}  // namespace engine
