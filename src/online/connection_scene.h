#pragma once
// The connection's part of the main-menu scene: the ConnectionController with its two
// dialogs (DialogServerError, DialogNoInternet) and the message dialog of moderator
// messages, wired to the scene's main menu, busy indicator and toast.

namespace platform {
class Node;
}

namespace online {

// Adds the nodes to a built main-menu scene.
void AddConnectionNodes(platform::Node& sceneRoot);

}  // namespace online
