#pragma once
// Delayed tasks and sequences on the main thread.
//
// Every task belongs to an owner's Lifetime; when the owner ends, its tasks are dropped
// without running. Cancelling only marks a task; the main loop sweeps marked tasks after it
// has run the frame's tasks, so cancelling (even the running task, or every task of an
// owner) is safe from inside a callback.
//
// Timing: a wait of s > 0 seconds runs in the first frame whose time is at least the
// scheduling time + s; a wait of 0 or less ("one frame") runs in the next frame. A task
// never runs in the frame that scheduled it. Tasks due in the same frame run in the order
// they were scheduled (a rescheduled task counts from its last rescheduling).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/lifetime.h"

namespace platform {

// What a repeating task asks for after it ran.
struct TaskResult {
    enum class Kind { Done, After, NextFrame };
    Kind kind = Kind::Done;
    double seconds = 0;
    static TaskResult Finish() { return {}; }
    static TaskResult Again(double s) { return {Kind::After, s}; }
    static TaskResult AgainNextFrame() { return {Kind::NextFrame, 0}; }
};

struct TaskHandle {
    std::uint64_t id = 0;
    bool Valid() const { return id != 0; }
};

class Scheduler;

// A chain of steps that run one after the other with waits between them, e.g.
//   tasks.Sequence(Life()).Wait(0.5).Then(a).WaitFrame().Then(b).Start();
// Steps before the first wait run at once inside Start; steps between two waits run in
// the same frame. Cancelling the sequence's handle (or ending its owner) stops it before
// its next step. A sequence that finished inside Start returns an invalid handle.
class SequenceBuilder {
public:
    SequenceBuilder& Wait(double seconds);
    SequenceBuilder& WaitFrame();
    SequenceBuilder& WaitUntil(std::function<bool()> condition);  // checked once a frame
    SequenceBuilder& Then(std::function<void()> step);
    TaskHandle Start();

private:
    friend class Scheduler;
    struct Step {
        enum class Kind { Wait, Frame, Until, Do } kind;
        double seconds = 0;
        std::function<bool()> condition;
        std::function<void()> action;
    };
    SequenceBuilder(Scheduler& s, LifeToken o) : scheduler(&s), owner(std::move(o)) {}
    Scheduler* scheduler;
    LifeToken owner;
    std::vector<Step> steps;
};

class Scheduler {
public:
    using Task = std::function<void()>;
    using RepeatingTask = std::function<TaskResult()>;

    // Scheduling
    TaskHandle After(const Lifetime& owner, double seconds, Task task);
    TaskHandle NextFrame(const Lifetime& owner, Task task);
    // Runs task first after `seconds`, then as its result asks.
    TaskHandle Repeat(const Lifetime& owner, double seconds, RepeatingTask task);
    SequenceBuilder Sequence(const Lifetime& owner) { return {*this, owner.Token()}; }

    // Cancelling (marks; swept after the frame's tasks)
    void Cancel(TaskHandle handle);
    void CancelAll(const Lifetime& owner);
    bool IsPending(TaskHandle handle) const;  // scheduled, not cancelled, owner alive
    std::size_t PendingCount() const;

    // Main loop: the time and number of the frame now running, then the frame's tasks.
    void BeginFrame(double time, std::uint64_t frame);
    void RunDue();
    void Sweep();

private:
    friend class SequenceBuilder;
    struct Entry {
        std::uint64_t id;
        LifeToken owner;
        RepeatingTask task;
        double due;
        std::uint64_t scheduledFrame;
        std::uint64_t order;
        bool cancelled = false;
        bool Live() const { return !cancelled && owner.Alive(); }
    };
    TaskHandle Add(LifeToken owner, double seconds, RepeatingTask task);
    void Reschedule(Entry& e, double seconds);
    Entry* FindEntry(std::uint64_t id) const;

    std::vector<std::unique_ptr<Entry>> entries;
    double now = 0;
    std::uint64_t frame = 0;
    std::uint64_t nextId = 1;
    std::uint64_t nextOrder = 1;
};

}  // namespace platform
