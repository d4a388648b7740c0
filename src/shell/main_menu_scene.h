#pragma once
// The main-menu scene "MainMenu": the application controller (kept for the run), the main
// menu page, its dialogs (exit, two-button message, busy indicator) and the toast.

namespace platform {
class Node;
}

namespace shell {

// Depths of the scene's layers: pages below dialogs, dialogs below the toast.
inline constexpr int kPageDepth = 0;
inline constexpr int kDialogBackgroundDepth = 99;
inline constexpr int kDialogDepth = 100;
inline constexpr int kToastDepth = 200;

// The builder registered for "MainMenu".
void BuildMainMenuScene(platform::Node& sceneRoot);

}  // namespace shell
