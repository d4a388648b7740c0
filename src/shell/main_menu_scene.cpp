/*
 * Builds the node tree of the main menu and connects its pages, dialogs and toast to one another.
 * The menu page comes first because the other parts are stored in its fields as they are made.
 * Shared parts, such as the busy indicator and the toast, must exist before the pages that copy
 * their pointers. The other pages and the dialogs start inactive, waiting to be shown.
 */
#include "shell/main_menu_scene.h"

#include "shell/dialog_computer.h"
#include "shell/dialog_exit.h"
#include "shell/dialog_loading.h"
#include "shell/dialog_message2.h"
#include "shell/dialog_new_version_found.h"
#include "shell/dont_destroy.h"
#include "shell/gui_game_selection.h"
#include "shell/gui_htp.h"
#include "shell/gui_main_menu.h"
#include "shell/gui_rooms.h"
#include "shell/main_controller.h"
#include "shell/pan_news.h"
#include "shell/toast_message_controller.h"
#include "shell/ui_build.h"
#include "shell/zone_notes.h"

namespace shell {

void BuildMainMenuScene(platform::Node& root) {
    // The controller of the whole run: the first one is kept, later copies go at once.
    auto* controller = root.Add<MainController>("MainController");
    DontDestroy::Apply(*controller);

    auto* menu = root.Add<GUIMainMenu>("GUIMainMenu");
    menu->depth = kPageDepth;

    menu->dialogComputer = AddDialog<DialogComputer>(root, "DialogComputer");
    menu->dialogExit = AddDialog<DialogExit>(root, "DialogExit");
    menu->dialogExit->guiMainMenu = platform::NodeRef(menu);
    menu->dialogMessage = AddDialog<DialogMessage2>(root, "DialogMessage2");
    auto* message = menu->dialogMessage;
    // The cast relies on AddDialog having put a Button into imgBackground; another node type there
    // would make it invalid.
    static_cast<platform::Button*>(message->imgBackground.Get())->AddClickListener([message] {
        if (message->IsActive()) message->BackgroundClick();
    });
    menu->dialogLoading = AddDialog<DialogLoading>(root, "DialogLoading");
    auto* newVersion = AddDialog<DialogNewVersionFound>(root, "DialogNewVersionFound");
    menu->dialogNewVersionFound = platform::NodeRef(newVersion);
    // The controller passes this dialog to its version check and skips the check without it, so
    // the menu's reference alone is not enough.
    controller->dialogNewVersionFound = platform::NodeRef(newVersion);

    auto* news = root.Add<PanNews>("PanNews");
    // Depth 90 lies above the pages at 0 and below the dialog backgrounds at 99, so a dialog
    // opened over the news dims it as well.
    news->depth = kDialogDepth - 10;
    // The panel hides this button while it is open and shows it again on closing.
    news->btnNews = platform::NodeRef(menu->btnNews);
    news->SetActive(false);
    menu->panNews = platform::NodeRef(news);

    // How to play, over the page and below the dialogs.
    platform::Button* htpBackground =
        ui::AddDialogBackground(root, "GUIHTPBackground", kDialogBackgroundDepth - 20);
    auto* htp = root.Add<GUIHTP>("GUIHTP");
    // The background is at 99 - 20 = 79 and the page at 80, directly above it; both stay under the
    // news at 90.
    htp->depth = kDialogBackgroundDepth - 19;
    htp->DialogBackground = platform::NodeRef(htpBackground);
    htp->SetActive(false);
    menu->guiHTP = platform::NodeRef(htp);

    auto* toast = root.Add<ToastMessageController>("ToastMessageController");
    toast->depth = kToastDepth;
    // Parked at its hidden height, so that it starts from there when first shown.
    toast->position.y = ToastMessageController::kHiddenY;
    toast->SetActive(false);
    menu->toast = toast;

    // Online play: the game selection and the zone list with its notes.
    auto* selection = root.Add<GUIGameSelection>("GUIGameSelection");
    selection->depth = kPageDepth;
    selection->SetActive(false);
    auto* rooms = root.Add<GUIRooms>("GUIRooms");
    rooms->depth = kPageDepth;
    rooms->SetActive(false);
    menu->guiGameSelection = platform::NodeRef(selection);
    menu->guiRooms = platform::NodeRef(rooms);
    // The pages point to each other, so these links are set only after both new pages exist.
    selection->guiMainMenu = platform::NodeRef(menu);
    selection->guiRooms = platform::NodeRef(rooms);
    // The same indicator and toast serve the menu, the selection and the rooms; no page has its
    // own.
    selection->dialogLoading = menu->dialogLoading;
    selection->toast = toast;
    rooms->guiMainMenu = platform::NodeRef(menu);
    rooms->dialogLoading = menu->dialogLoading;
    rooms->toast = toast;
    rooms->dialogZoneNote = AddDialog<DialogZoneNote>(root, "DialogZoneNote");
    // The dialog keeps a plain pointer back to the page, not a NodeRef.
    rooms->dialogZoneNote->guiRooms = rooms;
    rooms->dialogTutorialRatio = AddDialog<DialogTutorialRatio>(root, "DialogTutorialRatio");
    rooms->dialogTutorialRatio->guiRooms = rooms;
    rooms->dialogCoinsNotEnough = AddDialog<DialogCoinsNotEnough>(root, "DialogCoinsNotEnough");
}

}  // namespace shell
