#pragma once
// The match scene "Game": the board with its 32 pieces and 180 markers, the status label,
// the player panels, the captured-piece panels, the hints, the check effect, the option bar
// and the local result dialog, all owned by one GameController.

#include "platform/node.h"

namespace match {

class GameController;

inline constexpr const char* kSceneGame = "Game";

// Fills the scene root with the match page; the controller starts the match on its first
// frame (a local match at once).
GameController& BuildGameScene(platform::Node& sceneRoot);

// The match controller of the running scene, or nullptr outside a match.
GameController* FindGameController(platform::Node& root);

}  // namespace match
