#pragma once
// The desktop window: SDL2 backend of the platform.
//
//   auto window = SdlWindow::Open(options, text, &error);
//   window->Run(app);                 // frames at app.targetFrameRate until quit
//
// - A resizable window (default 540 x 960) showing the 720 x 1280 canvas, scaled to fit
//   and letterboxed; the canvas keeps its proportions at every window size.
// - Mouse buttons and touches become canvas pointer presses, moves and releases; Escape
//   (and the Android back key) is the back key; typed text and Backspace/Enter go to the
//   focused input; closing the window quits; minimizing pauses the game.
// - A frame is drawn and presented only when it differs from the one on the screen
//   (frame_diff.h), and only the part that changed when the window keeps its pixels
//   (software drawing). Frames are stepped as often as what moves needs (frame_pacer.h):
//   60 a second at most (app.targetFrameRate caps it), a few for slow loops, 20 when
//   nothing moves. Between frames the loop waits for events: input and work posted from
//   other threads wake it at once; it never spins. While minimized it draws nothing and
//   wakes ten times a second.
// - When a scene is loaded, the sprites the old scene showed and the new one does not are
//   let go once the new scene's first frame is up (SpriteCatalogue::ForgetUnshown).
// - The renderer: SDL_RENDER_DRIVER when set; else a GPU renderer with vsync where the
//   display has a GPU, and SDL's software renderer into the window's shared-memory image
//   where it has none (an X server without DRI, as Xvfb: GL would run on the CPU there).
// - Scripted input goes through SDL's own event queue (PushClick, PushBackKey), so a test
//   exercises the same path as a person with a mouse.
// - A file dropped on the window goes to OnFileDropped (the photo picker's path).
//
// The header includes no SDL header; the layers above use only this class.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/draw_list.h"
#include "platform/geometry.h"
#include "platform/image.h"

namespace platform {

class Application;
class TextRasterizer;
struct Viewport;

struct WindowOptions {
    int width = 540;
    int height = 960;
    std::string title = "Hanvel";
    bool vsync = true;
};

class SdlWindow {
public:
    // Null with a reason in *error when there is no display or SDL cannot open a window.
    static std::unique_ptr<SdlWindow> Open(const WindowOptions& options, TextRasterizer* text,
                                           std::string* error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // ---- Main loop ----------------------------------------------------------------------
    // Frames until the app quits or the window is closed: events, app.Step(), `afterStep`
    // (may be empty), drawing and presenting what changed, waiting for the next frame time
    // or an event.
    void Run(Application& app, const std::function<void()>& afterStep = {});
    // The same loop for `seconds` of real time at most; false once the window was closed
    // (the app is then told to quit).
    bool RunFor(Application& app, double seconds, const std::function<void()>& afterStep = {});
    // One frame of the loop above without the wait; false once the window was closed.
    bool Frame(Application& app, const std::function<void()>& afterStep = {});
    // Draws and presents what differs from the frame on the screen; false when nothing did.
    bool ShowChanges(Application& app);
    // Moves SDL's pending events into the app's input; false when the window was closed.
    bool PumpEvents(Application& app);
    // Draws the app's whole tree and presents it.
    void Present(Application& app);

    // ---- Links --------------------------------------------------------------------------
    // Opens a link or a "mailto:" address with the desktop's handler (SDL_OpenURL, which
    // hands the address over as one argument, never through a shell); false on failure.
    static bool OpenUrl(const std::string& url);

    // ---- Pixels -------------------------------------------------------------------------
    // Draws the tree and reads the canvas part of the window back, scaled to 720 x 1280 when
    // the window shows it at another size; the frame is then presented.
    Image Capture(Application& app);
    bool Screenshot(Application& app, const std::string& path, std::string* error);
    // What the window shows now, as Capture scales it, without drawing: meaningful where the
    // window keeps its pixels between frames (KeepsPixels: software drawing).
    Image ReadScreen();
    bool KeepsPixels() const;

    // ---- Scripted input through SDL's event queue ---------------------------------------
    void PushClick(Vec2 canvas);                 // left button down and up at a canvas point
    void PushBackKey();                          // Escape pressed and released
    void PushQuit();                             // as if the window were closed
    void PushFileDrop(const std::string& path);  // as if the file were dropped on the window

    // ---- Files dropped on the window ----------------------------------------------------
    // Called on the main thread, inside PumpEvents, with the path of each file dropped on
    // the window (the desktop's photo picker). Dropped texts are ignored.
    void OnFileDropped(std::function<void(const std::string& path)> handler) {
        fileDropped = std::move(handler);
    }

    // ---- Geometry -----------------------------------------------------------------------
    Vec2 CanvasToWindow(Vec2 canvas) const;  // window coordinates (what mouse events use)
    Vec2 WindowToCanvas(Vec2 window) const;
    int Width() const;  // window size in window coordinates
    int Height() const;
    std::string RendererName() const;
    std::uint64_t FramesPresented() const { return framesPresented; }
    // Called once, right after the first frame was presented.
    void OnFirstFrame(std::function<void()> callback) { firstFrame = std::move(callback); }

private:
    struct Impl;
    explicit SdlWindow(std::unique_ptr<Impl> impl);
    Viewport WindowViewport() const;
    Viewport OutputViewport() const;
    void Draw(Application& app);
    void PresentNow();
    void WaitUntil(std::chrono::steady_clock::time_point when);
    Image ReadOutput();
    void FreeUnshownSprites(Application& app);

    std::unique_ptr<Impl> impl;
    std::uint64_t framesPresented = 0;
    std::function<void()> firstFrame;
    std::function<void(const std::string& path)> fileDropped;
    bool minimized = false;
};

}  // namespace platform
