/*
 * Drives Application through its frames and checks the fixed steps, frame and pause listeners,
 * quitting, URL opening and the queue that carries work from other threads to the main one. Nearly
 * all tests use a VirtualClock, so time moves only when the test says so and the counts are exact;
 * one test runs on the RealClock. Time advances in two ways: clock.Advance() followed by
 * app.Step() makes one frame of a chosen length, while app.Advance() splits a span into frames
 * itself. Listeners are tied to a Lifetime, which has to stay in scope for as long as they should
 * be called.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "app_fixture.h"

namespace platform::test {

namespace {

// ---- Fixed steps ------------------------------------------------------------------------

struct FixedStepCase {
    const char* name;
    std::vector<double> frames;  // frame lengths in seconds
    std::uint64_t steps;         // fixed steps expected after all frames
};

class FixedStepTest : public ::testing::TestWithParam<FixedStepCase> {};

// Checks the count after each frame, not only at the end, so a step that comes early and is evened
// out later still fails. For the case "uneven" the elapsed time runs 0.013, 0.026, 0.039, 0.040,
// 0.080 and the expected count 0, 1, 1, 2, 4. The 1e-9 keeps a sum that lands a hair under a whole
// step, through rounding, from being floored to one step less.
TEST_P(FixedStepTest, WholeStepsPerElapsedTimeWithRemainderCarried) {
    VirtualClock clock;
    Application app(clock);
    Lifetime owner;
    std::uint64_t counted = 0;
    app.OnFixedStep(owner, [&] { ++counted; });
    double elapsed = 0;
    for (double dt : GetParam().frames) {
        clock.Advance(dt);
        app.Step();
        elapsed += dt;
        // After every frame: floor(elapsed / 0.02) steps, never more, never fewer.
        EXPECT_EQ(app.FixedStepCount(),
                  static_cast<std::uint64_t>(std::floor(elapsed / 0.02 + 1e-9)))
            << "after " << elapsed << " s";
    }
    // The listener's own count has to agree with FixedStepCount(), so each counted step was also
    // delivered.
    EXPECT_EQ(counted, GetParam().steps);
    EXPECT_EQ(app.FixedStepCount(), GetParam().steps);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FixedStepTest,
    ::testing::Values(FixedStepCase{"sixty_hertz_one_second", std::vector<double>(60, 1.0 / 60),
                                    50},
                      FixedStepCase{"exact_steps", std::vector<double>(50, 0.02), 50},
                      FixedStepCase{"short_frames_carry", std::vector<double>(10, 0.005), 2},
                      FixedStepCase{"one_long_frame", {0.1}, 5},
                      FixedStepCase{"uneven", {0.013, 0.013, 0.013, 0.001, 0.04}, 4},
                      FixedStepCase{"just_short_of_a_step", {0.0199}, 0},
                      FixedStepCase{"thirty_hertz", std::vector<double>(30, 1.0 / 30), 50}),
    [](const auto& info) { return std::string(info.param.name); });

// Ten seconds pass on the clock but a single Step() is made, so both Time() and the fixed steps
// must follow the cut length instead of the real gap. Without the cut, one stall would set off 500
// fixed steps in one frame.
TEST(MainLoop, AStalledFrameIsCutToTheLongestFrame) {
    VirtualClock clock;
    Application app(clock);
    clock.Advance(10);
    app.Step();
    EXPECT_DOUBLE_EQ(app.Time(), Application::kMaxFrameTime);
    EXPECT_EQ(app.FixedStepCount(),
              static_cast<std::uint64_t>(Application::kMaxFrameTime / 0.02 + 1e-9));
}

// Advance() moves the virtual clock by itself. 2.5 s makes 2.5 * 60 = 150 frames and 2.5 / 0.02 =
// 125 fixed steps. 0.025 s makes one frame of 0.01667 s and a last one of 0.00833 s.
TEST(MainLoop, AdvanceRunsSixtiethFramesThenTheRest) {
    VirtualClock clock;
    Application app(clock);
    std::vector<float> frames;
    Lifetime owner;
    app.OnFrame(owner, [&](float dt) { frames.push_back(dt); });
    app.Advance(2.5);
    EXPECT_EQ(frames.size(), 150u);
    EXPECT_NEAR(app.Time(), 2.5, 1e-9);
    EXPECT_EQ(app.FixedStepCount(), 125u);
    frames.clear();
    app.Advance(0.025);  // one whole frame and a short one
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_NEAR(frames[0], 1.0 / 60, 1e-6);
    EXPECT_NEAR(frames[1], 0.025 - 1.0 / 60, 1e-6);
    EXPECT_NEAR(app.Time(), 2.525, 1e-9);
}

TEST(MainLoop, ListenersDieWithTheirOwner) {
    VirtualClock clock;
    Application app(clock);
    int frames = 0, fixed = 0;
    {
        Lifetime owner;
        app.OnFrame(owner, [&](float) { ++frames; });
        app.OnFixedStep(owner, [&] { ++fixed; });
        app.Advance(0.1);
    }
    // The owner is gone by now. The counts are kept to show that the same span of time, which
    // called both listeners before, no longer reaches them; a late call would also hold a dead
    // owner's captures.
    int framesBefore = frames, fixedBefore = fixed;
    EXPECT_GT(framesBefore, 0);
    EXPECT_GT(fixedBefore, 0);
    app.Advance(0.1);
    EXPECT_EQ(frames, framesBefore);
    EXPECT_EQ(fixed, fixedBefore);
}

TEST(MainLoop, PauseAndQuitReachTheirListeners) {
    VirtualClock clock;
    Application app(clock);
    Lifetime owner;
    std::vector<bool> pauses;
    app.OnPause(owner, [&](bool paused) { pauses.push_back(paused); });
    app.NotifyPause(true);
    app.NotifyPause(false);
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    app.Quit();
    EXPECT_TRUE(app.QuitRequested());
    app.Advance(1);  // a quit run does not advance further
    EXPECT_EQ(app.FrameCount(), 0u);
}

TEST(MainLoop, RealTimeRunStepsUntilThePumpStopsThenSaysQuit) {
    RealClock clock;
    Application app(clock);
    app.targetFrameRate = 1000;  // keep the test short; the pacing itself is not checked
    Lifetime owner;
    int pumps = 0, quits = 0;
    app.OnQuit(owner, [&] { ++quits; });
    // The pump returns true four times and false on the fifth call, and a false pump makes no
    // frame, hence 4 frames.
    app.Run([&] { return ++pumps < 5; });
    EXPECT_EQ(app.FrameCount(), 4u);
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(app.IsHeadless());
    // Quit() from inside a frame ends the run after that frame.
    app.OnFrame(owner, [&](float) {
        // FrameCount() goes on from the first run and already includes the frame in progress, so
        // the second run makes frames 5 and 6. The pump here returns true without end, which
        // leaves Quit() as the only way out.
        if (app.FrameCount() == 6) app.Quit();
    });
    app.Run([] { return true; });
    EXPECT_EQ(app.FrameCount(), 6u);
    EXPECT_EQ(quits, 2);
}

TEST(MainLoop, UrlsGoToTheOpenerAndAreRecorded) {
    VirtualClock clock;
    Application app(clock);
    EXPECT_FALSE(app.OpenUrl("mailto:support@example.org"));  // no opener: recorded only
    std::vector<std::string> opened;
    app.SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return url.rfind("https://", 0) == 0;
    });
    EXPECT_TRUE(app.OpenUrl("https://example.org/privacy"));
    EXPECT_FALSE(app.OpenUrl("market://details"));
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://example.org/privacy", "market://details"}));
    // Three requests are recorded, including the one made before an opener was set and the one the
    // opener refused. The result of OpenUrl() is the opener's answer.
    EXPECT_EQ(app.OpenedUrls().size(), 3u);
}

// ---- Post queue -------------------------------------------------------------------------

TEST(PostQueue, WorkFromOtherThreadsRunsOnTheMainThreadInPostingOrder) {
    VirtualClock clock;
    Application app(clock);
    const auto mainThread = std::this_thread::get_id();
    constexpr int kThreads = 4, kEach = 200;
    std::vector<int> order;        // touched on the main thread only
    std::vector<int> postedOrder;  // the order in which posts entered the queue
    std::mutex postedMutex;
    std::atomic<bool> offMain{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run. The other
        // captures are references to locals, which stay valid because the threads are joined
        // below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                int value = t * kEach + i;
                // Record and post under one lock so that the record is the posting order.
                std::lock_guard lock(postedMutex);
                postedOrder.push_back(value);
                app.Posts().Post([&, value] {
                    if (std::this_thread::get_id() != mainThread) offMain = true;
                    order.push_back(value);
                });
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_TRUE(order.empty());  // nothing runs until the main loop drains
    app.Advance(1.0 / 60);
    EXPECT_FALSE(offMain);
    EXPECT_EQ(order, postedOrder);
    // Each thread's own posts stay in their order too.
    std::vector<int> last(kThreads, -1);
    // Takes a value apart again: 405 is thread 405 / 200 = 2 and its post number 405 % 200 = 5.
    // Starting from -1 lets post number 0 pass the check.
    for (int v : order) {
        EXPECT_GT(v % kEach, last[v / kEach]);
        last[v / kEach] = v % kEach;
    }
}

// Work that posts itself again would otherwise keep one drain going forever. The outer post runs
// in frame 1 and the inner one in frame 2.
TEST(PostQueue, WorkPostedWhileDrainingWaitsForTheNextFrame) {
    VirtualClock clock;
    Application app(clock);
    std::vector<std::uint64_t> ranIn;
    app.Posts().Post([&] {
        ranIn.push_back(app.FrameCount());
        app.Posts().Post([&] { ranIn.push_back(app.FrameCount()); });
    });
    app.Advance(2.0 / 60);
    EXPECT_EQ(ranIn, (std::vector<std::uint64_t>{1, 2}));
}

// A loop asleep between frames is woken once for the posts that wait, from any thread, and
// again only after it drained them.
TEST(PostQueue, TheWakerIsCalledOncePerDrain) {
    PostQueue queue;
    std::atomic<int> wakes{0};
    queue.SetWaker([&] { ++wakes; });
    std::thread other([&] {
        for (int i = 0; i < 3; ++i) queue.Post([] {});
    });
    other.join();
    queue.Post([] {});
    // Four posts, three from another thread and one from this one, share a single wake because
    // nothing was drained in between.
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(queue.Drain(), 4u);
    queue.Post([] {});
    EXPECT_EQ(wakes, 2);
    queue.SetWaker({});
    // Empties the queue first, since a post after a drain is the one that would wake. The count
    // staying at 2 therefore shows that the waker is really gone, while the post itself is still
    // kept and drained.
    queue.Drain();
    queue.Post([] {});
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(queue.Drain(), 1u);
}

}  // namespace

}  // namespace platform::test
