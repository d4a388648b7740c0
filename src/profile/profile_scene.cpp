#include "profile/profile_scene.h"

#include "profile/dialog_update_name.h"
#include "profile/gui_privacy.h"
#include "profile/gui_settings.h"
#include "shell/dialog_loading.h"
#include "shell/dialog_menu_message.h"
#include "shell/dialog_message2.h"
#include "shell/gui_main_menu.h"
#include "shell/main_menu_scene.h"

namespace profile {

void AddProfileNodes(platform::Node& root) {
    auto* menu = shell::FindSceneChild<shell::GUIMainMenu>(root, "GUIMainMenu");
    if (!menu) return;
    auto* settings = root.Add<GUISettings>("GUISettings");
    settings->depth = shell::kPageDepth;
    settings->SetActive(false);
    settings->guiMainMenu = menu;
    settings->dialogLoading = menu->dialogLoading;
    settings->dialogMessage = menu->dialogMessage;
    settings->dialogTutorialRatio = platform::NodeRef(root.FindChild("DialogTutorialRatio"));
    menu->guiSettings = platform::NodeRef(settings);

    auto* privacy = root.Add<GUIPrivacy>("GUIPrivacy");
    privacy->depth = shell::kPageDepth;
    privacy->SetActive(false);
    privacy->guiSettings = platform::NodeRef(settings);
    settings->guiPrivacy = platform::NodeRef(privacy);

    auto* message = shell::AddDialog<shell::DialogMenuMessage>(root, "DialogMenuMessage");
    message->guiSettings = settings;
    settings->dialogMenuMessage = message;

    auto* name = shell::AddDialog<DialogUpdateName>(root, "DialogUpdateName");
    name->guiMainMenu = menu;
    name->dialogMenuMessage = message;
    name->dialogLoading = menu->dialogLoading;
    menu->dialogUpdateName = platform::NodeRef(name);
}

}  // namespace profile
