#pragma once
// The `dump` of the headless script: one JSON object describing what the player sees.
//   scene    the active scene ("MainMenu", "Game")
//   page     GameUtil.currentGamePage by name ("MainMenu", "InGame", ...)
//   dialogs  names of the open dialogs (active dialog objects; "NativeMessageBox")
//   labels   name -> shown text of every visible label (active, visible, not fully
//            transparent); where several visible labels share a name, each is keyed by
//            its parent's name and its own ("BtnLocalPlay/Label"), or by its whole path
//            when even that is shared
//   coins    the saved coin balance
// followed by the match's keys when the match layer provides them (pieces, markers, turn,
// isPlaying, isEnd).

#include <nlohmann/json.hpp>

namespace platform {
class Application;
}

namespace app {

nlohmann::ordered_json BuildDump(platform::Application& application);

}  // namespace app
