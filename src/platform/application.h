#pragma once
// The main loop and the services it drives. One Application per run, used from the main
// thread only (other threads reach it through Posts()).
//
// A frame, in order:
//   1. time advances by the frame's length (at most kMaxFrameTime);
//   2. work posted from other threads runs, in posting order;
//   3. fixed steps: as many 0.02 s steps as the total elapsed time holds, minus those
//      already run (the remainder carries into the next frame); each step runs the fixed-step
//      listeners, then FixedUpdate of the active nodes;
//   4. frame listeners, then Start (first time) and Update of the active nodes;
//   5. delayed tasks that are due (Scheduler);
//   6. tweens;
//   7. audio device update;
//   8. a requested scene load; destroyed nodes are deleted; cancelled work is swept.
//
// The window drives Run() on a RealClock at the target frame rate. Headless mode and tests
// build the Application on a VirtualClock and call Advance(seconds), which runs frames of
// 1/60 s (the last one shorter) through the same Step().

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/image.h"
#include "platform/sprite_catalogue.h"
#include "platform/input.h"
#include "platform/lifetime.h"
#include "platform/node.h"
#include "platform/post_queue.h"
#include "platform/random.h"
#include "platform/scene_manager.h"
#include "platform/scheduler.h"
#include "platform/tween.h"

namespace platform {

class Application {
public:
    static constexpr double kFixedStep = 0.02;
    static constexpr double kHeadlessFrame = 1.0 / 60;
    static constexpr double kMaxFrameTime = 0.25;  // a stalled frame does not flood fixed steps

    explicit Application(RealClock& clock);
    explicit Application(VirtualClock& clock);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // ---- Services -----------------------------------------------------------------------
    Node& World() { return *world; }  // root of every scene and kept node
    SceneManager& Scenes() { return scenes; }
    Scheduler& Tasks() { return tasks; }
    TweenManager& Tweens() { return tweens; }
    PostQueue& Posts() { return posts; }
    InputRouter& Input() { return input; }
    SpriteCatalogue& Sprites() { return sprites; }
    Random& Rng() { return random; }  // seeded by the headless --seed
    AudioDevice& Audio() { return *audio; }
    void SetAudioDevice(std::unique_ptr<AudioDevice> device);  // before any AudioSource exists
    Lifetime& Life() { return life; }  // for work owned by the application itself

    // ---- Time ---------------------------------------------------------------------------
    double Time() const { return time; }           // start of the current frame, from 0
    float DeltaTime() const { return deltaTime; }  // length of the current frame
    std::uint64_t FrameCount() const { return frame; }
    std::uint64_t FixedStepCount() const { return fixedSteps; }
    bool IsHeadless() const { return virtualClock != nullptr; }

    // ---- Settings -----------------------------------------------------------------------
    int targetFrameRate = 60;
    bool keepScreenOn = false;

    // ---- Frames -------------------------------------------------------------------------
    void Step();                   // one frame up to the clock's current time
    void Advance(double seconds);  // virtual clock only: frames of 1/60 s
    // Real clock: frames at targetFrameRate until Quit() or until pumpEvents returns false.
    // pumpEvents runs at the start of each frame and feeds Input().
    void Run(const std::function<bool()>& pumpEvents);
    void Quit();
    bool QuitRequested() const { return quitRequested; }

    // ---- Listeners (owned by a lifetime, dropped when it ends) ---------------------------
    void OnFrame(const Lifetime& owner, std::function<void(float dt)> listener);
    void OnFixedStep(const Lifetime& owner, std::function<void()> listener);
    void OnPause(const Lifetime& owner, std::function<void(bool paused)> listener);
    void OnQuit(const Lifetime& owner, std::function<void()> listener);
    void NotifyPause(
        bool paused);  // the backend reports the app going to or leaving the background

    // ---- URLs ---------------------------------------------------------------------------
    // Opens a link, a "mailto:" address or a store page with the backend's opener (the
    // window's is the desktop's browser and mail client). Every request is kept in
    // OpenedUrls(); without an opener (headless) that record is all that happens.
    void SetUrlOpener(std::function<bool(const std::string&)> opener) {
        urlOpener = std::move(opener);
    }
    bool OpenUrl(const std::string& url);
    const std::vector<std::string>& OpenedUrls() const { return openedUrls; }

    // ---- Click sound --------------------------------------------------------------------
    // What Button's sounded click plays. Default: "audio/ButtonClick" at volume 1 on the
    // audio device; the game's sound service replaces it to apply its settings.
    void SetClickSound(std::function<void()> play) { clickSound = std::move(play); }
    void PlayClickSound();

private:
    Application(Clock& clock, VirtualClock* virtualClock);
    template <class F>
    struct Listener {
        LifeToken owner;
        F call;
    };
    template <class F, class... Args>
    static void CallAll(std::vector<Listener<F>>& list, Args&&... args);
    void RunFixedSteps();
    void Sweep();

    Clock& clock;
    VirtualClock* virtualClock;
    Lifetime life;
    std::unique_ptr<AudioDevice> audio;
    SpriteCatalogue sprites;
    Random random;
    PostQueue posts;
    Scheduler tasks;
    TweenManager tweens;
    std::unique_ptr<Node> world;
    SceneManager scenes;
    InputRouter input;

    double lastClock;
    double time = 0;
    float deltaTime = 0;
    std::uint64_t frame = 0;
    std::uint64_t fixedSteps = 0;
    bool quitRequested = false;
    bool inFrame = false;

    std::vector<Listener<std::function<void(float)>>> frameListeners;
    std::vector<Listener<std::function<void()>>> fixedListeners;
    std::vector<Listener<std::function<void(bool)>>> pauseListeners;
    std::vector<Listener<std::function<void()>>> quitListeners;
    std::function<void()> clickSound;
    std::function<bool(const std::string&)> urlOpener;
    std::vector<std::string> openedUrls;
};

}  // namespace platform
