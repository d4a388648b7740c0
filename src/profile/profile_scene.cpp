#include "profile/profile_scene.h"

#include "profile/api_util.h"
#include "profile/gui_ranking.h"
#include "shell/android_common_plugins.h"
#include "shell/dialog_loading.h"
#include "shell/gui_main_menu.h"
#include "shell/image_path_receiver.h"
#include "shell/main_menu_scene.h"

namespace profile {

namespace {

// Receives the picture the player chose for the main menu's photo.
class PhotoChanger : public platform::Node, public shell::ImagePathReceiver {
public:
    static constexpr const char* kName = "PhotoChanger";
    PhotoChanger() : Node(kName) {}
    shell::GUIMainMenu* menu = nullptr;
    void OnImagePathReceived(const std::string& path) override {
        if (path.empty() || !menu) return;
        APIUtil::GetInstance().LoadPhotoFromFileWithRealPath(menu->imgPlayerPhoto, path);
    }
};

template <class T>
T* FindChild(platform::Node& root, const char* name) {
    for (auto& child : root.Children())
        if (child->name == name)
            if (auto* t = dynamic_cast<T*>(child.get())) return t;
    return nullptr;
}

}  // namespace

void AddProfileNodes(platform::Node& root) {
    auto* menu = FindChild<shell::GUIMainMenu>(root, "GUIMainMenu");
    if (!menu) return;
    auto* ranking = root.Add<GUIRanking>("GUIRanking");
    ranking->depth = shell::kPageDepth;
    ranking->SetActive(false);
    ranking->guiMainMenu = platform::NodeRef(menu);
    ranking->dialogLoading = menu->dialogLoading;
    menu->guiRanking = platform::NodeRef(ranking);

    auto* changer = root.Add<PhotoChanger>(PhotoChanger::kName);
    changer->menu = menu;
    menu->changePhoto = [] {
        shell::AndroidCommonPlugins::GetInstance().BrowsePhoto(PhotoChanger::kName);
    };
}

}  // namespace profile
