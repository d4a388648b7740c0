#pragma once
// What the web client adds to the main-menu scene: the ranking page (opened by the main
// menu's ranking button) and the photo change of the main menu's photo (the photo
// picker, then the upload).

namespace platform {
class Node;
}

namespace profile {

void AddProfileNodes(platform::Node& sceneRoot);

}  // namespace profile
