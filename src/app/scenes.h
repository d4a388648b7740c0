#pragma once
// The scenes of the client, registered by name with the application.

namespace platform {
class Application;
}

namespace app {

// "MainMenu" always, with the connection to the game server unless offline; "Game" when
// the match layer is built in.
void RegisterScenes(platform::Application& application, bool withConnection = true);
bool HasGameScene();

}  // namespace app
