#pragma once
// What the client needs to be seen and heard: the fonts, the code-drawn sprites, the
// renderer behind `screenshot`, and in window mode the window and the sound output.
//
// Sprites are drawn on first use: headless runs draw nothing until a script asks for a
// screenshot, and the window draws the sprites of a page when it first shows it.

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/geometry.h"

namespace platform {
class Application;
class OffscreenRenderer;
class SdlWindow;
class TextRasterizer;
struct WindowOptions;
}  // namespace platform

namespace app {

class Presentation {
public:
    Presentation(platform::Application& application, std::filesystem::path assetsDir);
    ~Presentation();
    Presentation(const Presentation&) = delete;
    Presentation& operator=(const Presentation&) = delete;

    // Opens the fonts, gives the catalogue every sprite's recipe (drawn on first use) and
    // makes labels measure with the fonts. Once; later calls return the first result.
    bool PrepareArt(std::string* error);
    // Draws the next page's slowest sprites on a worker thread (after the first frame).
    void DrawAheadInBackground();

    // ---- Headless -----------------------------------------------------------------------
    // `screenshot FILE` through the off-screen renderer.
    void InstallOffscreenScreenshots();
    // Prepares on first use; false with a reason.
    bool OffscreenScreenshot(const std::string& file, std::string* error);

    // ---- Window -------------------------------------------------------------------------
    // Opens the window (art first); `screenshot FILE` then captures the window.
    bool OpenWindow(const platform::WindowOptions& options, std::string* error);
    platform::SdlWindow* Window() { return window.get(); }

private:
    bool OpenFonts(std::string* error);

    platform::Application& app;
    std::filesystem::path assets;
    std::unique_ptr<platform::TextRasterizer> text;
    std::unique_ptr<platform::OffscreenRenderer> offscreen;
    std::unique_ptr<platform::SdlWindow> window;
    std::thread ahead;
    bool prepared = false;
    std::string prepareError;
};

}  // namespace app
