/*
 * Checks when scheduled work runs and how it is cancelled, on a virtual 60 Hz clock that makes
 * frame numbers exact. A test queues tasks under a Lifetime, calls Advance to run frames, and in
 * most cases compares a log that pairs a label with the frame it ran in. A wait of 0.1 seconds
 * queued before the first frame ends in frame 6. Ending the lifetime or cancelling a handle drops
 * what has not run yet.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app_fixture.h"

namespace platform::test {

namespace {

constexpr double kFrame = 1.0 / 60;

class SchedulerTest : public AppTest {
protected:
    Lifetime owner;
    std::vector<std::string> log;
    // Returns a closure and logs nothing itself, so the frame count is read when the task runs.
    // what is copied because the closure outlives this call.
    auto Note(std::string what) {
        return [this, what] { log.push_back(what + "@" + std::to_string(app.FrameCount())); };
    }
};

// ---- Timing -----------------------------------------------------------------------------

struct WaitCase {
    const char* name;
    double seconds;
    std::uint64_t frame;  // the 60 Hz frame it runs in, counted from 1
};

class WaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitTest, RunsInTheFirstFrameAtOrAfterItsTime) {
    VirtualClock clock;
    Application app(clock);
    Lifetime owner;
    std::uint64_t ranIn = 0;
    int runs = 0;
    app.Tasks().After(owner, GetParam().seconds, [&] {
        ranIn = app.FrameCount();
        ++runs;
    });
    // These 60 frames go past the longest wait, which ends in frame 30, so a second run would show
    // in runs.
    app.Advance(1.0);
    EXPECT_EQ(ranIn, GetParam().frame);
    EXPECT_EQ(runs, 1);
}

INSTANTIATE_TEST_SUITE_P(Seconds, WaitTest,
                         ::testing::Values(WaitCase{"zero_is_one_frame", 0, 1},
                                           WaitCase{"negative_is_one_frame", -1, 1},
                                           WaitCase{"exactly_one_frame", kFrame, 1},
                                           WaitCase{"under_one_frame", 0.001, 1},
                                           WaitCase{"six_frames", 0.1, 6},
                                           WaitCase{"just_over_six_frames", 0.101, 7},
                                           WaitCase{"half_a_second", 0.5, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, NeverRunsInTheFrameThatScheduledIt) {
    app.Tasks().NextFrame(owner, [&] {
        Note("a")();
        app.Tasks().NextFrame(owner, Note("b"));
        app.Tasks().After(owner, 0.0001, Note("c"));
    });
    app.Advance(3 * kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"a@1", "b@2", "c@2"}));
}

TEST_F(SchedulerTest, TasksDueInOneFrameRunInSchedulingOrder) {
    // All due in frame 6, scheduled with different waits in this order.
    app.Tasks().After(owner, 0.1, Note("first"));
    // 0.09 is 5.4 frames and 0.085 is 5.1, so both round up to 6. Sorting by exact due time would
    // reverse the three.
    app.Tasks().After(owner, 0.09, Note("second"));
    app.Tasks().After(owner, 0.085, Note("third"));
    app.Tasks().NextFrame(owner, Note("next"));
    app.Advance(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"next@1", "first@6", "second@6", "third@6"}));
}

TEST_F(SchedulerTest, RepeatRunsUntilItFinishes) {
    int runs = 0;
    app.Tasks().Repeat(owner, 0.1, [&] {
        Note("tick")();
        // The third run makes runs 3 and finishes; Again counts 6 frames from the tick that
        // returned it.
        return ++runs < 3 ? TaskResult::Again(0.1) : TaskResult::Finish();
    });
    app.Advance(1);
    EXPECT_EQ(log, (std::vector<std::string>{"tick@6", "tick@12", "tick@18"}));
    EXPECT_EQ(app.Tasks().PendingCount(), 0u);
}

// ---- Cancelling -------------------------------------------------------------------------

TEST_F(SchedulerTest, EndingTheOwnerDropsItsTasks) {
    auto other = std::make_unique<Lifetime>();
    app.Tasks().After(*other, 0.1, Note("other"));
    app.Tasks().After(owner, 0.1, Note("kept"));
    // Would log in frame 3, but its lifetime ends after frame 1.
    app.Tasks().Sequence(*other).Wait(0.05).Then(Note("seq")).Start();
    app.Advance(kFrame);
    other.reset();
    app.Advance(0.2);
    EXPECT_EQ(log, (std::vector<std::string>{"kept@6"}));
    EXPECT_EQ(app.Tasks().PendingCount(), 0u);
}

TEST_F(SchedulerTest, DestroyingANodeCancelsItsTasksAtOnce) {
    Node* page = app.World().Add("Page");
    app.Tasks().After(page->Life(), 0.1, Note("late"));
    // Runs in frame 3, ahead of the page's own task in frame 6.
    app.Tasks().After(owner, 0.05, [&] { page->Destroy(); });
    app.Advance(0.2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(app.World().FindChild("Page"), nullptr);
}

TEST_F(SchedulerTest, CancellingFromInsideACallbackIsSafe) {
    // Declared first because the callbacks capture them by reference; both are assigned before
    // Advance runs anything.
    TaskHandle second, self;
    app.Tasks().After(owner, 0.1, [&] {
        Note("first")();
        app.Tasks().Cancel(second);  // due in the same frame, not yet run
        // This covers the owner's running task too, which still finishes its body and can queue
        // new work, due 6 frames on in frame 12.
        app.Tasks().CancelAll(owner);
        app.Tasks().After(owner, 0.1, Note("after"));  // scheduled after the cancel: runs
    });
    second = app.Tasks().After(owner, 0.1, Note("second"));
    self = app.Tasks().Repeat(owner, 0.05, [&] {
        Note("repeat")();
        app.Tasks().Cancel(self);
        return TaskResult::Again(0.05);  // ignored: it was cancelled
    });
    app.Advance(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"repeat@3", "first@6", "after@12"}));
}

TEST_F(SchedulerTest, HandlesReportPending) {
    TaskHandle h = app.Tasks().After(owner, 0.1, Note("x"));
    EXPECT_TRUE(app.Tasks().IsPending(h));
    app.Tasks().Cancel(h);
    EXPECT_FALSE(app.Tasks().IsPending(h));
    app.Advance(0.2);
    EXPECT_TRUE(log.empty());
}

// ---- Sequences --------------------------------------------------------------------------

TEST_F(SchedulerTest, SequenceRunsStepsWithWaits) {
    bool ready = false;
    app.Tasks()
        .Sequence(owner)
        .Then(Note("start"))
        .Wait(0.1)
        .Then(Note("a"))
        .Then(Note("b"))
        .WaitFrame()
        .Then(Note("c"))
        .WaitUntil([&] { return ready; })
        .Then(Note("d"))
        .Start();
    EXPECT_EQ(log, (std::vector<std::string>{"start@0"}));  // before the first wait: at once
    app.Advance(0.2);
    // Runs in frame 13, after the sequence has already polled there and seen false, so d comes in
    // frame 14.
    app.Tasks().After(owner, 0, [&] { ready = true; });
    app.Advance(2 * kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"start@0", "a@6", "b@6", "c@7", "d@14"}));
}

TEST_F(SchedulerTest, CancelledSequenceStopsBeforeItsNextStep) {
    TaskHandle h =
        app.Tasks().Sequence(owner).Wait(0.1).Then(Note("a")).Wait(0.1).Then(Note("b")).Start();
    app.Advance(0.15);
    // After 9 frames a has run and b is due in frame 12; the handle from Start still stands for
    // the whole sequence.
    app.Tasks().Cancel(h);
    app.Advance(0.2);
    EXPECT_EQ(log, (std::vector<std::string>{"a@6"}));
}

TEST_F(SchedulerTest, SequenceWithoutWaitsFinishesInsideStart) {
    TaskHandle h = app.Tasks().Sequence(owner).Then(Note("a")).Then(Note("b")).Start();
    // Nothing is left to wait for or cancel, so Start returns an invalid handle.
    EXPECT_FALSE(h.Valid());
    EXPECT_EQ(log, (std::vector<std::string>{"a@0", "b@0"}));
}

}  // namespace

}  // namespace platform::test
