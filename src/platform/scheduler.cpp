/*
 * Runs callbacks in step with the main loop, which calls BeginFrame, then RunDue, then Sweep.
 * After, NextFrame, Repeat and sequences go through Add, which stores an Entry whose task answers
 * when it wants to run again. RunDue picks the due entries and, by that answer, reschedules them
 * or marks them; Sweep alone erases. SequenceBuilder gathers steps and plays them through one such
 * repeating task.
 */
#include "platform/scheduler.h"

#include <algorithm>
#include <cassert>

namespace platform {

namespace {
// Frame times are sums of floating-point frame lengths; a due time this close counts as due.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

// ---- Scheduling -------------------------------------------------------------------------

TaskHandle Scheduler::After(const Lifetime& owner, double seconds, Task task) {
    assert(task);
    // A one-shot task is a repeating one that answers Finish the first time, so RunDue marks it
    // and Sweep removes it.
    return Add(owner.Token(), seconds, [task = std::move(task)] {
        task();
        return TaskResult::Finish();
    });
}

TaskHandle Scheduler::NextFrame(const Lifetime& owner, Task task) {
    return After(owner, 0, std::move(task));
}

TaskHandle Scheduler::Repeat(const Lifetime& owner, double seconds, RepeatingTask task) {
    assert(task);
    return Add(owner.Token(), seconds, std::move(task));
}

TaskHandle Scheduler::Add(LifeToken owner, double seconds, RepeatingTask task) {
    auto e = std::make_unique<Entry>(Entry{nextId++, std::move(owner), std::move(task), 0, 0, 0});
    Reschedule(*e, seconds);
    TaskHandle handle{e->id};
    entries.push_back(std::move(e));
    return handle;
}

void Scheduler::Reschedule(Entry& e, double seconds) {
    // With now = 2.0, a wait of 0.5 is due at 2.5. A wait of 0 or -1 is due at 2.0, already
    // reached, and only scheduledFrame holds it back until the frame number has risen.
    e.due = seconds > 0 ? now + seconds : now;
    e.scheduledFrame = frame;
    e.order = nextOrder++;
}

// ---- Cancelling -------------------------------------------------------------------------

Scheduler::Entry* Scheduler::FindEntry(std::uint64_t id) const {
    for (auto& e : entries)
        if (e->id == id) return e.get();
    return nullptr;
}

void Scheduler::Cancel(TaskHandle handle) {
    // Ids start at 1, so an empty handle (id 0) finds no entry and cancelling it does nothing, as
    // for a task already swept.
    if (Entry* e = FindEntry(handle.id)) e->cancelled = true;
}

void Scheduler::CancelAll(const Lifetime& owner) {
    for (auto& e : entries)
        if (e->owner.Id() == owner.Id()) e->cancelled = true;
}

bool Scheduler::IsPending(TaskHandle handle) const {
    Entry* e = FindEntry(handle.id);
    return e && e->Live();
}

std::size_t Scheduler::PendingCount() const {
    return std::count_if(entries.begin(), entries.end(), [](auto& e) { return e->Live(); });
}

// ---- Main loop --------------------------------------------------------------------------

void Scheduler::BeginFrame(double time, std::uint64_t frameNumber) {
    now = time;
    frame = frameNumber;
}

void Scheduler::RunDue() {
    std::vector<Entry*> due;
    for (auto& e : entries)
        if (e->Live() && e->scheduledFrame < frame && e->due <= now + kTimeEpsilon)
            due.push_back(e.get());
    std::sort(due.begin(), due.end(), [](Entry* a, Entry* b) { return a->order < b->order; });
    // Entries are heap-allocated and only removed by Sweep, so these pointers stay valid
    // while callbacks schedule and cancel.
    for (Entry* e : due) {
        if (!e->Live()) continue;  // cancelled by an earlier task of this frame
        TaskResult result = e->task();
        // The task may have cancelled itself or ended its owner; its answer is then dropped, so it
        // is not rescheduled.
        if (!e->Live()) continue;
        switch (result.kind) {
            case TaskResult::Kind::Done:
                e->cancelled = true;
                break;
            case TaskResult::Kind::After:
                Reschedule(*e, result.seconds);
                break;
            case TaskResult::Kind::NextFrame:
                Reschedule(*e, 0);
                break;
        }
    }
}

void Scheduler::Sweep() {
    std::erase_if(entries, [](auto& e) { return !e->Live(); });
}

// ---- Sequences --------------------------------------------------------------------------

SequenceBuilder& SequenceBuilder::Wait(double seconds) {
    steps.push_back({Step::Kind::Wait, seconds, {}, {}});
    return *this;
}

SequenceBuilder& SequenceBuilder::WaitFrame() {
    steps.push_back({Step::Kind::Frame, 0, {}, {}});
    return *this;
}

SequenceBuilder& SequenceBuilder::WaitUntil(std::function<bool()> condition) {
    steps.push_back({Step::Kind::Until, 0, std::move(condition), {}});
    return *this;
}

SequenceBuilder& SequenceBuilder::Then(std::function<void()> step) {
    steps.push_back({Step::Kind::Do, 0, {}, std::move(step)});
    return *this;
}

TaskHandle SequenceBuilder::Start() {
    struct State {
        std::vector<Step> steps;
        std::size_t next = 0;
    };
    // std::function copies its callable, so the position lives behind a shared_ptr: every copy of
    // `run` goes on from the same step. The steps are moved out, which leaves the builder empty.
    auto state = std::make_shared<State>(State{std::move(steps), 0});
    // Runs steps until the next wait; the scheduler re-runs it when that wait is over.
    auto run = [state]() -> TaskResult {
        while (state->next < state->steps.size()) {
            Step& s = state->steps[state->next];
            switch (s.kind) {
                case Step::Kind::Do:
                    ++state->next;
                    s.action();
                    break;
                case Step::Kind::Wait:
                    ++state->next;
                    return TaskResult::Again(s.seconds);
                case Step::Kind::Frame:
                    ++state->next;
                    return TaskResult::AgainNextFrame();
                case Step::Kind::Until:
                    // `next` stays on this step while the condition is false, so the following
                    // frame tests it again; once true, the steps after it run in the same call.
                    if (!s.condition()) return TaskResult::AgainNextFrame();
                    ++state->next;
                    break;
            }
        }
        return TaskResult::Finish();
    };
    if (!owner.Alive()) return {};
    // The steps before the first wait run now, as part of Start.
    TaskResult first = run();
    if (first.kind == TaskResult::Kind::Done) return {};
    // A first wait of 0.5 s is handed on as 0.5; a frame wait or an unmet condition becomes 0,
    // which means the next frame.
    return scheduler->Add(owner, first.kind == TaskResult::Kind::After ? first.seconds : 0,
                          std::move(run));
}

}  // namespace platform
