#pragma once
// The main-menu scene's pages of the player's profile: the settings page, the privacy
// page, the settings page's message dialog, the choose-a-nickname dialog and the ranking
// page, and the photo change of the main menu's and the settings page's photo (the photo
// picker, then the upload), wired to the main menu. Added by the client after the scene's
// own objects, when it has a web API.

namespace platform {
class Node;
}

namespace profile {

void AddProfileNodes(platform::Node& sceneRoot);

// The match scene's part: the rate prompt the online result hands over to after a win.
void AddMatchSceneProfileNodes(platform::Node& sceneRoot);

}  // namespace profile
