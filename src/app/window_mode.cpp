/*
 * Plays the game in its window, freely or under a script. Without a script the window runs its own
 * loop; with one, a ScriptDriver calls into WindowTarget, which turns waits into timed frames and
 * input into pushed events.
 */
#include "app/window_mode.h"

#include <iostream>

#include "app/script_driver.h"
#include "platform/application.h"
#include "platform/sdl_window.h"

namespace app {

namespace {

class WindowTarget final : public ScriptTarget {
public:
    WindowTarget(platform::Application& a, platform::SdlWindow& w) : app(a), window(w) {}
    void Wait(double seconds) override { window.RunFor(app, seconds); }
    // One frame delivers the pushed events, as a headless tap acts at once.
    void Tap(platform::Vec2 canvas) override {
        window.PushClick(canvas);
        Deliver();
    }
    void BackKey() override {
        window.PushBackKey();
        Deliver();
    }

private:
    void Deliver() {
        // The ScriptTarget methods return nothing, so a false from Frame, which ends RunInWindow
        // early with 0, is passed on as a quit of the application.
        if (!window.Frame(app)) app.Quit();
    }
    platform::Application& app;
    platform::SdlWindow& window;
};

}  // namespace

int RunInWindow(platform::Application& application, platform::SdlWindow& window,
                std::istream* script) {
    application.SetUrlOpener(&platform::SdlWindow::OpenUrl);
    if (!window.Frame(application)) return 0;  // the first frame before anything else
    if (!script) {
        window.Run(application);
        return 0;
    }
    // Declared before the driver, which keeps a pointer to it.
    WindowTarget target(application, window);
    ScriptDriver driver(application, std::cout, &target);
    return driver.Run(*script, std::cerr);
}

}  // namespace app
