#pragma once
// The scenes of the client, registered by name with the application.

namespace platform {
class Application;
}

namespace app {

// "MainMenu" always; "Game" when the match layer is built in.
void RegisterScenes(platform::Application& application);
bool HasGameScene();

}  // namespace app
