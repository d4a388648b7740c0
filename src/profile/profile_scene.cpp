/*
 * Builds the profile nodes under a scene's root and connects them to the nodes already there
 * through pointers, node references and callbacks. In the main menu, the menu node is the hub:
 * pages get a link to it or its dialogs, and it gets links and callbacks back. Creation order
 * matters, since a node can be linked only once it exists. Callbacks stored in objects that may
 * outlive the scene hold a node reference or nothing at all. The match scene gets a rate dialog
 * behind a hook of the online result page.
 */
#include "profile/profile_scene.h"

#include "online/connection_controller.h"
#include "online/dialog_ended_online.h"
#include "profile/api_util.h"
#include "profile/connect_account_controller.h"
#include "profile/dialog_rate_now.h"
#include "profile/dialog_update_name.h"
#include "profile/gui_privacy.h"
#include "profile/gui_ranking.h"
#include "profile/gui_settings.h"
#include "profile/stand_in_social_login.h"
#include "profile/tmp_setting.h"
#include "shell/android_common_plugins.h"
#include "shell/dialog_loading.h"
#include "shell/dialog_menu_message.h"
#include "shell/dialog_message2.h"
#include "shell/game_util.h"
#include "shell/gui_main_menu.h"
#include "shell/image_path_receiver.h"
#include "shell/main_menu_scene.h"

namespace profile {

namespace {

// Receives the picture the player chose for the main menu's photo.
class PhotoChanger : public platform::Node, public shell::ImagePathReceiver {
public:
    // One constant names the node and is also what BrowsePhoto is given, so the picker's receiver
    // and the node cannot drift apart.
    static constexpr const char* kName = "PhotoChanger";
    shell::GUIMainMenu* menu = nullptr;
    void OnImagePathReceived(const std::string& path) override {
        // An empty path means there is no picture to load, and the current photo stays as it is.
        if (path.empty() || !menu) return;
        APIUtil::GetInstance().LoadPhotoFromFileWithRealPath(menu->imgPlayerPhoto, path);
    }
};

}  // namespace

void AddProfileNodes(platform::Node& root) {
    auto* menu = shell::FindSceneChild<shell::GUIMainMenu>(root, "GUIMainMenu");
    // Everything below is wired to the menu, so a scene without one gets none of these nodes.
    if (!menu) return;
    auto* settings = root.Add<GUISettings>("GUISettings");
    settings->depth = shell::kPageDepth;
    settings->SetActive(false);
    settings->guiMainMenu = menu;
    settings->dialogLoading = menu->dialogLoading;
    settings->dialogMessage = menu->dialogMessage;
    // Looked up by name under the root, so that dialog has to be in the scene before this function
    // runs.
    settings->dialogTutorialRatio = platform::NodeRef(root.FindChild("DialogTutorialRatio"));
    menu->guiSettings = platform::NodeRef(settings);

    auto* privacy = root.Add<GUIPrivacy>("GUIPrivacy");
    privacy->depth = shell::kPageDepth;
    privacy->SetActive(false);
    privacy->guiSettings = platform::NodeRef(settings);
    // The two pages refer to each other, so this half of the link has to wait until the privacy
    // page has been created.
    settings->guiPrivacy = platform::NodeRef(privacy);

    auto* message = shell::AddDialog<shell::DialogMenuMessage>(root, "DialogMenuMessage");
    // The message dialog and the settings page also point at each other; the nickname dialog below
    // then shares this same message dialog.
    message->guiSettings = settings;
    settings->dialogMenuMessage = message;

    auto* name = shell::AddDialog<DialogUpdateName>(root, "DialogUpdateName");
    name->guiMainMenu = menu;
    name->dialogMenuMessage = message;
    name->dialogLoading = menu->dialogLoading;
    menu->dialogUpdateName = platform::NodeRef(name);

    auto* ranking = root.Add<GUIRanking>("GUIRanking");
    ranking->depth = shell::kPageDepth;
    ranking->SetActive(false);
    ranking->guiMainMenu = platform::NodeRef(menu);
    ranking->dialogLoading = menu->dialogLoading;
    menu->guiRanking = platform::NodeRef(ranking);

    // The photo change, from the main menu's photo and the settings page's button.
    auto* changer = root.Add<PhotoChanger>(PhotoChanger::kName);
    changer->menu = menu;
    menu->changePhoto = [] {
        shell::AndroidCommonPlugins::GetInstance().BrowsePhoto(PhotoChanger::kName);
    };
    platform::NodeRef settingsRef(settings);
    // The page is looked up when the picture arrives. If it is gone, a null image is passed on:
    // nothing is shown, but the picture is still scaled and uploaded.
    settings->uploadPhoto = [settingsRef](const std::string& imagePath) {
        auto* page = dynamic_cast<GUISettings*>(settingsRef.Get());
        APIUtil::GetInstance().LoadPhotoFromFileWithRealPath(page ? page->imgPhoto : nullptr,
                                                             imagePath);
    };

    // The quick settings overlay, from the summary bar's settings icon.
    platform::Button* dim = shell::ui::AddDialogBackground(root, "TmpSettingBackground",
                                                           shell::kDialogBackgroundDepth - 30);
    auto* quick = root.Add<TmpSetting>("TmpSetting");
    // The overlay and its dim background sit 20 and 30 below the shared dialog depths, so neither
    // shares a depth with an ordinary dialog or its background.
    quick->depth = shell::kDialogDepth - 20;
    quick->background = platform::NodeRef(dim);
    quick->guiMainMenu = menu;
    quick->dialogMessage = menu->dialogMessage;
    quick->SetActive(false);
    shell::ui::AddButton(*menu, "BtnTmpSetting", "btn_icon_settings", {300, 474}, {56, 56})
        ->AddClickWithSound([quick] { quick->OnTmpSettingClicked(); });

    // Account linking, through the desktop's stand-in social login.
    StandInSocialLogin& social = StandInSocialLogin::GetInstance();
    auto* signIn = shell::AddDialog<DialogSocialSignIn>(root, "DialogSocialSignIn");
    // The provider is a single instance for the whole run, while the form belongs to this scene.
    // Each build of the scene therefore has to point it at the new form.
    social.form = platform::NodeRef(signIn);
    auto* linking = root.Add<ConnectAccountController>("ConnectAccountController");
    linking->provider = &social;
    linking->guiMainMenu = menu;
    // The connection controller is optional. Without it both reconnect callbacks are left
    // untouched, and the rest of the linking is still wired.
    if (auto* connection =
            shell::FindSceneChild<online::ConnectionController>(root, "ConnectionController")) {
        auto reconnect = [connection] { connection->RetryConnection(true, false, false); };
        linking->reconnect = reconnect;
        menu->reconnectFromScratch = reconnect;
    }
    menu->loginWithFacebook = [linking](shell::GUIMainMenu* m) { linking->LoginWithFacebook(m); };
    menu->logoutSocialAccount = [linking](shell::GUIMainMenu* m) {
        linking->LogoutSocialAccount(m);
    };
    // The settings page goes through the menu's own methods instead of calling the linking
    // controller, so both places share one route.
    settings->loginWithFacebook = [menu] { menu->ConnectToFacebook(); };
    settings->logoutFacebook = [menu] { menu->LogoutSocialAccount("F"); };
    // This callback is stored outside the scene, so it captures nothing and asks the provider for
    // the current id at each call.
    shell::GameUtil::GetInstance().socialLoginUserId = [] {
        return StandInSocialLogin::GetInstance().AccessTokenUserId();
    };
}

void AddMatchSceneProfileNodes(platform::Node& root) {
    auto* rate = shell::AddDialog<DialogRateNow>(root, "DialogRateNow");
    platform::NodeRef rateRef(rate);
    // The hook is kept outside the scene too, hence the node reference. Once the dialog is gone
    // the cast gives null and the hook answers false; otherwise the answer is whatever
    // ShowIfNotRated returns.
    online::ResultPageHooks::Get().showRateNow = [rateRef](online::DialogEndedOnline&) {
        auto* dialog = dynamic_cast<DialogRateNow*>(rateRef.Get());
        return dialog && dialog->ShowIfNotRated();
    };
}

}  // namespace profile
