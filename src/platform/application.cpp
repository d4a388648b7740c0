/*
 * Drives the program frame by frame: Step reads the clock, works out the frame length and runs the
 * posts, listeners, world, tasks, tweens, audio and scene change in a fixed order. Advance and Run
 * both go through Step, the first by moving a virtual clock itself, the second by sleeping until
 * the next real deadline. Listeners are stored with a life token: CallAll skips those whose owner
 * has ended, and Sweep erases them near the end of the frame. Quit only raises a flag, which both
 * loops test between frames.
 */
#include "platform/application.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <thread>

namespace platform {

namespace {

// Frame times are sums of floating-point lengths; this much short of a step boundary counts
// as reaching it, so 50 frames of 0.02 s give exactly 50 steps.
constexpr double kStepEpsilon = 1e-9;

// The root of the tree: it knows its application, so every attached node can reach it.
class WorldRoot final : public Node {
public:
    explicit WorldRoot(Application& a) : Node("World"), app(a) {}

protected:
    Application* OwningApp() override { return &app; }

private:
    Application& app;
};

}  // namespace

Application::Application(RealClock& c) : Application(c, nullptr) {}

Application::Application(VirtualClock& c) : Application(c, &c) {}

// Members are built in the order the class declares them, so world must stay declared before
// scenes and input, which receive it here. The root gets a reference to a half-built Application
// and may only store it. Taking lastClock now keeps time before construction out of the first
// frame.
Application::Application(Clock& c, VirtualClock* v)
    : clock(c),
      virtualClock(v),
      audio(std::make_unique<NullAudioDevice>()),
      world(std::make_unique<WorldRoot>(*this)),
      scenes(*world),
      input(*world),
      lastClock(c.Now()) {}

Application::~Application() = default;

void Application::SetAudioDevice(std::unique_ptr<AudioDevice> device) {
    assert(device);
    audio = std::move(device);
}

// ---- Frames -----------------------------------------------------------------------------

void Application::Step() {
    assert(!inFrame && "Step and Advance cannot be called from inside a frame");
    inFrame = true;
    double now = clock.Now();
    // A clock that steps back gives 0, and a stall of 3 s gives 0.25; the other 2.75 s are
    // dropped, not carried over, because lastClock still moves to now.
    double dt = std::clamp(now - lastClock, 0.0, kMaxFrameTime);
    lastClock = now;

    ++frame;
    time += dt;
    deltaTime = static_cast<float>(dt);
    tasks.BeginFrame(time, frame);
    tweens.BeginFrame(frame);
    input.BeginFrame();

    posts.Drain();
    RunFixedSteps();
    CallAll(frameListeners, deltaTime);
    world->RunUpdate(deltaTime);
    tasks.RunDue();
    tweens.Update(dt);
    audio->Update(dt);
    scenes.ApplyPending();
    Sweep();
    input.EndFrame();
    inFrame = false;
}

void Application::RunFixedSteps() {
    // The target is computed from total time, so rounding does not build up: at 0.05 s two steps
    // are due, and at 0.0667 s a third.
    auto due = static_cast<std::uint64_t>(std::floor((time + kStepEpsilon) / kFixedStep));
    while (fixedSteps < due) {
        ++fixedSteps;
        CallAll(fixedListeners);
        world->RunFixedUpdate();
    }
}

void Application::Advance(double seconds) {
    assert(virtualClock && "Advance needs a virtual clock");
    if (!virtualClock || seconds <= 0) return;
    // Advance(0.04) gives 2 whole frames and a last one of about 0.0067 s. The epsilon lets 0.05 s
    // count as exactly 3 frames, and the same margin below suppresses a tiny extra one.
    auto whole = static_cast<std::uint64_t>(std::floor(seconds / kHeadlessFrame + kStepEpsilon));
    double rest = seconds - static_cast<double>(whole) * kHeadlessFrame;
    for (std::uint64_t i = 0; i < whole && !quitRequested; ++i) {
        virtualClock->Advance(kHeadlessFrame);
        Step();
    }
    if (rest > kStepEpsilon && !quitRequested) {
        virtualClock->Advance(rest);
        Step();
    }
}

void Application::Run(const std::function<bool()>& pumpEvents) {
    using namespace std::chrono;
    auto next = steady_clock::now();
    while (!quitRequested) {
        if (pumpEvents && !pumpEvents()) break;
        Step();
        int fps = targetFrameRate > 0 ? targetFrameRate : 60;
        // The deadline moves by whole frame lengths, so time spent in Step shortens the sleep: at
        // 60 fps, 5 ms of work leaves about 11.7 ms.
        next += duration_cast<steady_clock::duration>(duration<double>(1.0 / fps));
        auto now = steady_clock::now();
        if (next < now) next = now;  // late: do not try to catch up
        std::this_thread::sleep_until(next);
    }
    CallAll(quitListeners);
}

void Application::Quit() {
    quitRequested = true;
}

// ---- Listeners --------------------------------------------------------------------------

template <class F, class... Args>
void Application::CallAll(std::vector<Listener<F>>& list, Args&&... args) {
    // Listeners added during the call wait for the next round.
    std::size_t count = list.size();
    // Arguments are passed on without forwarding, since the first listener could otherwise move
    // from a value the later ones need.
    for (std::size_t i = 0; i < count; ++i) {
        if (!list[i].owner.Alive()) continue;
        F call = list[i].call;  // the vector may grow while it runs
        call(args...);
    }
}

void Application::OnFrame(const Lifetime& owner, std::function<void(float)> listener) {
    frameListeners.push_back({owner.Token(), std::move(listener)});
}

void Application::OnFixedStep(const Lifetime& owner, std::function<void()> listener) {
    fixedListeners.push_back({owner.Token(), std::move(listener)});
}

void Application::OnPause(const Lifetime& owner, std::function<void(bool)> listener) {
    pauseListeners.push_back({owner.Token(), std::move(listener)});
}

void Application::OnQuit(const Lifetime& owner, std::function<void()> listener) {
    quitListeners.push_back({owner.Token(), std::move(listener)});
}

void Application::NotifyPause(bool paused) {
    CallAll(pauseListeners, paused);
}

// Must stay outside any CallAll round, whose index loop would skip or overrun entries if the
// vectors shrank.
void Application::Sweep() {
    world->SweepDestroyed();
    tasks.Sweep();
    tweens.Sweep();
    auto dead = [](const auto& l) { return !l.owner.Alive(); };
    std::erase_if(frameListeners, dead);
    std::erase_if(fixedListeners, dead);
    std::erase_if(pauseListeners, dead);
    std::erase_if(quitListeners, dead);
}

// ---- URLs -------------------------------------------------------------------------------

bool Application::OpenUrl(const std::string& url) {
    openedUrls.push_back(url);
    if (!urlOpener) {
        spdlog::info("Open URL (no opener): {}", url);
        return false;
    }
    bool opened = urlOpener(url);
    if (!opened) spdlog::warn("Could not open URL: {}", url);
    return opened;
}

// ---- Click sound ------------------------------------------------------------------------

void Application::PlayClickSound() {
    if (clickSound)
        clickSound();
    else
        audio->PlayOneShot("audio/ButtonClick", 1.0f);
}

}  // namespace platform
