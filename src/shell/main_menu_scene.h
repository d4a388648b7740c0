#pragma once
// The main-menu scene "MainMenu": the application controller (kept for the run), the main
// menu page, its dialogs (exit, two-button message, busy indicator) and the toast.

#include <string>
#include <string_view>
#include <utility>

#include "platform/button.h"
#include "platform/input.h"
#include "platform/node.h"
#include "shell/ui_build.h"

namespace shell {

// Depths of the scene's layers: pages below dialogs, dialogs below the toast.
inline constexpr int kPageDepth = 0;
inline constexpr int kDialogBackgroundDepth = 99;
inline constexpr int kDialogDepth = 100;
inline constexpr int kToastDepth = 200;

// The builder registered for "MainMenu".
void BuildMainMenuScene(platform::Node& sceneRoot);

// A dialog of the scene: hidden, at the dialogs' depth, over a dimming background of its own.
template <class D, class... Args>
D* AddDialog(platform::Node& sceneRoot, const char* name, Args&&... args) {
    platform::Button* bg = ui::AddDialogBackground(sceneRoot, std::string(name) + "Background",
                                                   kDialogBackgroundDepth);
    D* dialog = sceneRoot.Add<D>(name, name, std::forward<Args>(args)...);
    dialog->depth = kDialogDepth;
    dialog->imgBackground = platform::NodeRef(bg);
    dialog->SetActive(false);
    return dialog;
}

// A direct child of the scene's root by name and type, or nullptr.
template <class T>
T* FindSceneChild(platform::Node& sceneRoot, std::string_view name) {
    for (auto& child : sceneRoot.Children())
        if (child->name == name)
            if (auto* t = dynamic_cast<T*>(child.get())) return t;
    return nullptr;
}

}  // namespace shell
