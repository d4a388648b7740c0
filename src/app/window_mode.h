#pragma once
// The window run of the client: the game on a real clock in the SDL window. With a script
// the same driver as headless plays it, but its waits are real frames and its taps and
// back key go through the window system's event queue, as a mouse's would; the run ends
// with the script.

#include <iosfwd>

namespace platform {
class Application;
class SdlWindow;
}  // namespace platform

namespace app {

// Returns the process exit code.
int RunInWindow(platform::Application& application, platform::SdlWindow& window,
                std::istream* script);

}  // namespace app
