#pragma once

#include <cstdint>
// The scenes of the client, registered by name with the application.

namespace platform {
class Application;
}

namespace app {

// "MainMenu" always; "Game" when the match layer is built in. `seed` is the run's seed.
void RegisterScenes(platform::Application& application, std::uint64_t seed);
bool HasGameScene();

}  // namespace app
