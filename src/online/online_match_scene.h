#pragma once
// The online part of the match scene: the OnlineMatchController (node "Game") with its
// dialogs (DialogBeFirst, DialogNetworkDelay, DialogConnectionRetry,
// DialogWaitingOpponent, DialogMessage), the bet panel (lblBetBase, lblBetRatio) and the
// ratio multiplier (lblBetTimes), wired to the scene's GameController.

namespace platform {
class Node;
}

namespace online {

class OnlineMatchController;

// Adds the nodes to a built match scene.
void AddOnlineMatchNodes(platform::Node& sceneRoot);

// The online controller of the running match scene, or nullptr.
OnlineMatchController* FindOnlineMatchController(platform::Node& root);

}  // namespace online
