/*
 * Shows the application in an SDL window and feeds it the window's input. Open makes the window
 * and picks a renderer; Run and RunFor then loop over Frame, which pumps the events, steps the app
 * and calls ShowChanges, in that order. ShowChanges compares the new draw list `next` with
 * `shown`, redraws what differs and sets `delay`, by which RunFor sleeps in WaitUntil. Window
 * events clear `shownValid` to force a whole redraw. Capture draws afresh and reads the pixels
 * back, and the Push methods queue events that PumpEvents handles like real input.
 */
#include "platform/sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/application.h"
#include "platform/frame_diff.h"
#include "platform/frame_pacer.h"
#include "platform/png.h"
#include "platform/raster.h"
#include "platform/render_sdl.h"

namespace platform {

namespace {
// The longest sleep between frames while minimized: the app still steps, about ten times a second
// when no event arrives.
constexpr int kMinimizedWaitMs = 100;
constexpr std::uint32_t kVideoSystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
using SteadyClock = std::chrono::steady_clock;

// The frame-time report, for benchmarks: with HANVEL_FRAME_TIMES naming a file, one line
// per frame of the window's loop: wall-clock ms (as the log's times), the frame's own work
// in µs (events, the step, drawing and presenting) and the µs since the previous frame began.
std::FILE* FrameTimesFile() {
    // Initialised on the first call only, so the variable is read once, the file is truncated
    // once, and a failed open gives one warning instead of one per frame.
    static std::FILE* file = [] {
        const char* path = std::getenv("HANVEL_FRAME_TIMES");
        std::FILE* f = path && *path ? std::fopen(path, "w") : nullptr;
        if (path && *path && !f) spdlog::warn("Cannot write the frame times to {}", path);
        return f;
    }();
    return file;
}

void ReportFrame(SteadyClock::time_point began, SteadyClock::time_point done,
                 SteadyClock::time_point previous) {
    std::FILE* f = FrameTimesFile();
    if (!f) return;
    using namespace std::chrono;
    const long long wallMs =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // A frame that began at 10.000 s, ended at 10.004 s and followed one begun at 9.984 s gives
    // 4000 and 16000 after the wall-clock time.
    std::fprintf(f, "%lld %lld %lld\n", wallMs,
                 static_cast<long long>(duration_cast<microseconds>(done - began).count()),
                 static_cast<long long>(duration_cast<microseconds>(began - previous).count()));
    // Flushed line by line, so the report is complete up to the last frame even if the process is
    // killed.
    std::fflush(f);
}

// Whether OpenGL in this window would run on a graphics card. An X server without DRI
// (Xvfb, most remote and virtual displays) leaves Mesa to draw GL on the CPU (llvmpipe),
// which costs more CPU than our own software drawing and about 90 MB for the driver.
bool HardwareGl(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL checks this version to know the layout of `info`, so it must be filled in before the
    // call below.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) return true;
    if (info.subsystem != SDL_SYSWM_X11) return true;  // not ours to judge: SDL's choice
    Display* display = info.info.x11.display;
    int opcode = 0, event = 0, error = 0;
    // Any one of these extensions counts as a graphics card behind the display; only when the
    // server offers none of them does Open choose software drawing.
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"})
        if (XQueryExtension(display, extension, &opcode, &event, &error)) return true;
    return false;
}

Uint32 WakeEventType() {
    // Registered once and kept: each SDL_RegisterEvents call reserves a new number, and all
    // wake-ups should share one.
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}
}  // namespace

struct SdlWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<SdlRenderer> renderer;
    bool keepsPixels = false;  // the output keeps its pixels between presents (software)
    DrawList shown;            // what the window shows now
    DrawList next;             // the frame being built; its storage is reused
    bool shownValid = false;   // false: the next frame is drawn whole
    std::string scene;         // the scene the screen shows
    SteadyClock::time_point shownAt;
    double delay = FramePacing::kFastest;  // until the next frame, by what the last changed
    bool videoStarted = false;
    // A press has to be seen here before motion or release reaches the input router, so hovering
    // does not move a pointer that is not down.
    bool leftDown = false;
    SDL_FingerID finger = 0;
    bool fingerDown = false;

    // The order matters: SdlRenderer draws through `sdl`, so it goes first, then the SDL renderer,
    // then its window, and the video subsystem last. Each step is conditional because Open may
    // give up halfway and leave the later members null.
    ~Impl() {
        renderer.reset();
        if (sdl) SDL_DestroyRenderer(sdl);
        if (window) SDL_DestroyWindow(window);
        if (videoStarted) SDL_QuitSubSystem(kVideoSystems);
    }
};

std::unique_ptr<SdlWindow> SdlWindow::Open(const WindowOptions& options, TextRasterizer* text,
                                           std::string* error) {
    // The message is built before `impl` is destroyed on return, so SDL_GetError still tells of
    // the call that failed and not of the clean-up.
    auto fail = [error](const char* what) {
        if (error) *error = std::string(what) + ": " + SDL_GetError();
        return nullptr;
    };
    auto impl = std::make_unique<Impl>();
    if (SDL_InitSubSystem(kVideoSystems) != 0) return fail("cannot start SDL video");
    impl->videoStarted = true;
    // Without a display SDL falls back to drivers that show nothing; a person asking for
    // the window should hear that instead of getting an invisible game.
    const char* driver = SDL_GetCurrentVideoDriver();
    // A driver named in SDL_VIDEODRIVER is accepted even if it shows nothing, which allows runs
    // without a display; only SDL's own fallback to such a driver is refused.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (!asked || !*asked) &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
         std::strcmp(driver, "evdev") == 0)) {
        if (error) *error = "no display to open the window on (DISPLAY is not set)";
        return nullptr;
    }
    // A touch screen reports fingers; we read them ourselves, not as a second mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, options.width, options.height,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl->window) return fail("cannot open the window");
    SDL_SetWindowMinimumSize(impl->window, 180, 320);
    std::uint32_t flags =
        SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    // SDL_RENDER_DRIVER still picks any renderer; otherwise a GPU renderer only where there
    // is a GPU, and else software drawing into the window's shared-memory image.
    const char* forced = SDL_getenv("SDL_RENDER_DRIVER");
    if ((!forced || !*forced) && !HardwareGl(impl->window)) {
        // A value already set in the environment is left to decide; otherwise the window surface
        // is kept off the GPU path too.
        if (!SDL_getenv("SDL_FRAMEBUFFER_ACCELERATION"))
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        flags = SDL_RENDERER_SOFTWARE;
        spdlog::info("No GPU behind this display: drawing in software");
    }
    impl->sdl = SDL_CreateRenderer(impl->window, -1, flags);
    if (!impl->sdl) {
        spdlog::info("No accelerated renderer ({}); drawing in software", SDL_GetError());
        impl->sdl = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!impl->sdl) return fail("cannot make a renderer for the window");
    impl->renderer = std::make_unique<SdlRenderer>(impl->sdl, text);
    SDL_RendererInfo info;
    // Only the renderer named "software" counts as keeping its pixels. ShowChanges may repaint
    // just a part there; with the others the back buffer is undefined after a present, so each
    // frame is drawn whole.
    impl->keepsPixels =
        SDL_GetRendererInfo(impl->sdl, &info) == 0 && std::strcmp(info.name, "software") == 0;
    auto window = std::unique_ptr<SdlWindow>(new SdlWindow(std::move(impl)));
    spdlog::info("Window {}x{}, renderer {}", options.width, options.height,
                 window->RendererName());
    return window;
}

SdlWindow::SdlWindow(std::unique_ptr<Impl> i) : impl(std::move(i)) {}
// Defaulted here, where Impl is a complete type, as unique_ptr needs to delete it.
SdlWindow::~SdlWindow() = default;

std::string SdlWindow::RendererName() const {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(impl->sdl, &info) != 0) return "unknown";
    return info.name;
}

int SdlWindow::Width() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl->window, &w, &h);
    return w;
}

int SdlWindow::Height() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(impl->window, &w, &h);
    return h;
}

Viewport SdlWindow::WindowViewport() const {
    return Viewport::Fit(Width(), Height());
}

// Drawing uses output pixels, while mouse events use window units. On a high-DPI screen a 360x640
// window can have a 720x1280 output, so this viewport must not be used to convert pointer
// positions, nor WindowViewport to draw.
Viewport SdlWindow::OutputViewport() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl->sdl, &w, &h);
    return Viewport::Fit(w, h);
}

Vec2 SdlWindow::CanvasToWindow(Vec2 canvas) const {
    return WindowViewport().CanvasToOutput(canvas);
}

Vec2 SdlWindow::WindowToCanvas(Vec2 window) const {
    return WindowViewport().OutputToCanvas(window);
}

// ---- Events -----------------------------------------------------------------------------

bool SdlWindow::PumpEvents(Application& app) {
    InputRouter& input = app.Input();
    // A close request only clears this flag; the loop goes on until the queue is empty, so events
    // queued behind it are still handled.
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
                // The window's pixels may be lost or resized: the next frame is drawn whole.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESTORED ||
                    e.window.event == SDL_WINDOWEVENT_SHOWN)
                    impl->shownValid = false;
                // The `minimized` test keeps the pause calls paired: the app hears of a change
                // once, even when both RESTORED and SHOWN arrive for the same return.
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !minimized) {
                    minimized = true;
                    app.NotifyPause(true);
                }
                if ((e.window.event == SDL_WINDOWEVENT_RESTORED ||
                     e.window.event == SDL_WINDOWEVENT_SHOWN) &&
                    minimized) {
                    minimized = false;
                    app.NotifyPause(false);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                impl->leftDown = true;
                input.PointerDown(WindowToCanvas({float(e.button.x), float(e.button.y)}));
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID || !impl->leftDown) break;
                input.PointerMove(WindowToCanvas({float(e.motion.x), float(e.motion.y)}));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                    !impl->leftDown)
                    break;
                impl->leftDown = false;
                input.PointerUp(WindowToCanvas({float(e.button.x), float(e.button.y)}));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // One finger at a time, the first one down, as on the phone.
                if (e.type == SDL_FINGERDOWN && !impl->fingerDown) {
                    impl->fingerDown = true;
                    impl->finger = e.tfinger.fingerId;
                } else if (!impl->fingerDown || e.tfinger.fingerId != impl->finger) {
                    // With finger 7 down, a press or move of finger 9 ends here. Once 7 is lifted,
                    // 9 stays ignored until it is pressed anew, since only a press sets `finger`.
                    break;
                }
                // SDL gives finger positions as fractions of the window: 0.5 in a window 360 wide
                // is 180, which then goes through the same conversion as the mouse.
                Vec2 p = WindowToCanvas({e.tfinger.x * Width(), e.tfinger.y * Height()});
                if (e.type == SDL_FINGERDOWN) input.PointerDown(p);
                if (e.type == SDL_FINGERMOTION) input.PointerMove(p);
                if (e.type == SDL_FINGERUP) {
                    impl->fingerDown = false;
                    input.PointerUp(p);
                }
                break;
            }
            case SDL_KEYUP:
                if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK)
                    input.BackKey();
                // Backspace reaches the router twice by different calls: here once on release, and
                // below as a text key on each key-down, which SDL repeats while the key is held.
                if (e.key.keysym.sym == SDLK_BACKSPACE) input.BackspaceKey();
                break;
            case SDL_KEYDOWN:
                if (e.key.keysym.sym == SDLK_BACKSPACE) input.PressTextKey(TextKey::Backspace);
                if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
                    input.PressTextKey(TextKey::Enter);
                break;
            case SDL_TEXTINPUT:
                input.TypeText(e.text.text);
                break;
            case SDL_DROPFILE:
            case SDL_DROPTEXT:
                // SDL hands the dropped path over to us; it must be freed in every case.
                if (e.drop.file) {
                    std::string path = e.drop.file;
                    SDL_free(e.drop.file);
                    if (e.type == SDL_DROPFILE && fileDropped) fileDropped(path);
                }
                break;
            default:
                break;
        }
    }
    return open;
}

void SdlWindow::PushFileDrop(const std::string& path) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    // Copied with SDL's allocator because PumpEvents releases the path with SDL_free.
    e.drop.file = SDL_strdup(path.c_str());
    e.drop.windowID = SDL_GetWindowID(impl->window);
    // Any result but 1 means the event was not queued, so nobody else will free the copy.
    if (SDL_PushEvent(&e) != 1) SDL_free(e.drop.file);
}

void SdlWindow::PushClick(Vec2 canvas) {
    Vec2 w = CanvasToWindow(canvas);
    std::uint32_t id = SDL_GetWindowID(impl->window);
    // The press comes before the release, as PumpEvents drops a release without a press. Both are
    // only queued and take effect at the next PumpEvents.
    for (std::uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = id;
        e.button.which = 0;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<int>(std::lround(w.x));
        e.button.y = static_cast<int>(std::lround(w.y));
        SDL_PushEvent(&e);
    }
}

void SdlWindow::PushBackKey() {
    std::uint32_t id = SDL_GetWindowID(impl->window);
    for (std::uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = id;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = SDLK_ESCAPE;
        e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        SDL_PushEvent(&e);
    }
}

void SdlWindow::PushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// ---- Frames -----------------------------------------------------------------------------

void SdlWindow::Draw(Application& app) {
    // Built straight into `shown`, so the next ShowChanges compares with this frame. The caller
    // must present afterwards for the window to match it.
    BuildDrawList(app.World(), &app.Sprites(), impl->shown);
    impl->renderer->Draw(impl->shown, OutputViewport());
    impl->shownValid = true;
    impl->shownAt = SteadyClock::now();
}

void SdlWindow::PresentNow() {
    SDL_RenderPresent(impl->sdl);
    if (++framesPresented == 1 && firstFrame) firstFrame();
}

void SdlWindow::Present(Application& app) {
    Draw(app);
    PresentNow();
}

bool SdlWindow::ShowChanges(Application& app) {
    SteadyClock::time_point now = SteadyClock::now();
    // A new scene: what it shows from now on is counted apart from what the old one showed.
    bool newScene = app.Scenes().ActiveScene() != impl->scene;
    if (newScene) {
        impl->scene = app.Scenes().ActiveScene();
        app.Sprites().StartPeriod();
    }
    BuildDrawList(app.World(), &app.Sprites(), impl->next);
    FrameDiff diff;
    if (impl->shownValid) {
        diff = CompareFrames(impl->shown, impl->next);
    } else {
        // With no valid earlier frame there is nothing to compare with, so the whole picture
        // counts as changed.
        diff.changed = diff.whole = true;
    }
    Viewport vp = OutputViewport();
    double since = std::chrono::duration<double>(now - impl->shownAt).count();
    // Set before the early return below, so a frame that changes nothing still decides how long
    // RunFor waits.
    impl->delay = NextFrameDelay(diff, since, vp.scale);
    if (!diff.changed) return false;
    if (diff.whole || !impl->keepsPixels)
        impl->renderer->Draw(impl->next, vp);
    else
        impl->renderer->DrawArea(impl->next, vp, diff.area);
    PresentNow();
    // After the swap `next` holds the frame just replaced, and its storage serves the next build.
    std::swap(impl->shown, impl->next);
    impl->shownValid = true;
    impl->shownAt = now;
    if (newScene) FreeUnshownSprites(app);
    return true;
}

// The sprites of the scene left behind, pixels and textures; a page that shows them again
// draws them again.
void SdlWindow::FreeUnshownSprites(Application& app) {
    impl->next.items.clear();  // the old frame's list holds its images
    // Runs after the new scene's first frame has been built, so the sprites that frame uses
    // already count as shown since StartPeriod.
    std::size_t bytes = app.Sprites().ForgetUnshown();
    impl->renderer->DropUnusedTextures();
    if (bytes) spdlog::debug("Scene {}: {} KiB of sprites let go", impl->scene, bytes / 1024);
}

bool SdlWindow::Frame(Application& app, const std::function<void()>& afterStep) {
    // On a close request the app takes no further step and nothing is drawn.
    if (!PumpEvents(app)) return false;
    app.Step();
    if (afterStep) afterStep();
    if (!minimized && !app.QuitRequested()) ShowChanges(app);
    return true;
}

void SdlWindow::Run(Application& app, const std::function<void()>& afterStep) {
    RunFor(app, -1, afterStep);
}

bool SdlWindow::RunFor(Application& app, double seconds, const std::function<void()>& afterStep) {
    SteadyClock::time_point start = SteadyClock::now();
    SteadyClock::time_point end =
        start + std::chrono::duration_cast<SteadyClock::duration>(
                    std::chrono::duration<double>(seconds < 0 ? 0 : seconds));
    // Work posted from other threads wakes the loop as input does.
    app.Posts().SetWaker([] {
        // PumpEvents has no case for this type and passes over it; its only effect is to end the
        // sleep in WaitUntil or the minimized wait. SDL_PushEvent may be called from any thread.
        SDL_Event e{};
        e.type = WakeEventType();
        SDL_PushEvent(&e);
    });
    bool open = true;
    // Static, so a later RunFor reports its first frame against the last one of the earlier run;
    // `start` is used only the first time.
    static SteadyClock::time_point previous = start;
    while (!app.QuitRequested() && (seconds < 0 || SteadyClock::now() < end)) {
        SteadyClock::time_point began = SteadyClock::now();
        if (!Frame(app, afterStep)) {
            app.Quit();
            open = false;
            break;
        }
        ReportFrame(began, SteadyClock::now(), previous);
        previous = began;
        if (minimized) {
            // With a null event pointer SDL leaves the event in the queue, where the next
            // PumpEvents finds it.
            SDL_WaitEventTimeout(nullptr, kMinimizedWaitMs);  // wakes early for any event
            continue;
        }
        int fps = app.targetFrameRate > 0 ? app.targetFrameRate : 60;
        // The frame rate is an upper limit for the pace: at 60 fps the wait is at least 1/60 s
        // from the frame's beginning, and a `delay` of 0.25 stretches it to 0.25 s. An event still
        // ends the wait early.
        double delay = std::max(impl->delay, 1.0 / fps);
        SteadyClock::time_point next = began + std::chrono::duration_cast<SteadyClock::duration>(
                                                   std::chrono::duration<double>(delay));
        // Cut to the end time, so a long delay does not carry a timed run past its limit.
        if (seconds >= 0 && next > end) next = end;
        WaitUntil(next);
    }
    app.Posts().SetWaker({});
    return open;
}

// Sleeps until `when` or until an event arrives, whichever comes first; never spins.
void SdlWindow::WaitUntil(std::chrono::steady_clock::time_point when) {
    for (;;) {
        auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(when - SteadyClock::now());
        if (left.count() <= 0) return;
        // Rounded up to whole milliseconds: 1500 µs gives 2 and 1 µs gives 1. Rounded down, the
        // last fraction would become a timeout of 0 and the loop would spin until `when`.
        int ms = static_cast<int>((left.count() + 999) / 1000);
        if (SDL_WaitEventTimeout(nullptr, ms)) return;  // an event is waiting
    }
}

// ---- Pixels -----------------------------------------------------------------------------

Image SdlWindow::Capture(Application& app) {
    Draw(app);
    // Read before presenting, because the back buffer's content is not defined after a present on
    // renderers that do not keep their pixels.
    Image img = ReadOutput();
    PresentNow();
    return img;
}

Image SdlWindow::ReadScreen() {
    return ReadOutput();
}

bool SdlWindow::KeepsPixels() const {
    return impl->keepsPixels;
}

Image SdlWindow::ReadOutput() {
    Viewport vp = OutputViewport();
    SDL_Rect r;
    // The rectangle covers just the canvas as placed in the output, leaving out the bars beside or
    // above it.
    r.x = static_cast<int>(std::lround(vp.offsetX));
    r.y = static_cast<int>(std::lround(vp.offsetY));
    r.w = static_cast<int>(std::lround(kCanvasWidth * vp.scale));
    r.h = static_cast<int>(std::lround(kCanvasHeight * vp.scale));
    Image img(r.w, r.h);
    if (SDL_RenderReadPixels(impl->sdl, &r, SDL_PIXELFORMAT_RGBA32, img.rgba.data(), r.w * 4) !=
        0) {
        spdlog::warn("Cannot read the window's pixels: {}", SDL_GetError());
        // A failed read may have left some rows filled, so the image is replaced by a new one of
        // the same size.
        img = Image(r.w, r.h);
    }
    // Every fourth byte, from index 3, is alpha in this format; it is set to opaque whatever the
    // renderer left there.
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    int cw = static_cast<int>(kCanvasWidth), ch = static_cast<int>(kCanvasHeight);
    // Brought to canvas size, so captures have the same dimensions whatever the size of the
    // window.
    if (img.width != cw || img.height != ch) img = raster::ScaleBilinear(img, cw, ch);
    return img;
}

bool SdlWindow::Screenshot(Application& app, const std::string& path, std::string* error) {
    return WritePngFile(path, Capture(app), error);
}

bool SdlWindow::OpenUrl(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    spdlog::warn("window: the desktop could not open the link: {}", SDL_GetError());
    return false;
}

}  // namespace platform
