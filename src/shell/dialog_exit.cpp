/*
 * Asks before quitting and drives the exit advert through the AdsHooks callbacks. The entrance
 * shows the advert; each way out then deals with it: Yes destroys it before quitting, while No and
 * removal by another dialog hide the banner and tell the main menu through CancelExitDialog.
 */
#include "shell/dialog_exit.h"

#include "platform/application.h"
#include "shell/ads_hooks.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/gui_main_menu.h"
#include "shell/main_controller.h"
#include "shell/ui_build.h"

namespace shell {

DialogExit::DialogExit(std::string name) : DialogBase(std::move(name)) {
    size = {600, 380};
    transContainer = Add("transContainer");
    transContainer->size = size;
    ui::AddSprite(*transContainer, "imgFrame", "dialog_frame_small", {0, 0}, size);
    ui::AddDialogTitle(*transContainer, ui::Text("alert_title"), size);
    lblMessage = ui::AddDialogText(*transContainer, "lblMessage", ui::Text("exit_game"), 32,
                                   {0, 10}, {520, 160});
    btnYes = ui::AddButton(*transContainer, "btnYes", "btn_red_m", {-150, -110}, {260, 88},
                           ui::Text("ok"));
    btnNo = ui::AddButton(*transContainer, "btnNo", "btn_green_m", {150, -110}, {260, 88},
                          ui::Text("cancel"));
    btnYes->AddClickListener([this] { BtnYesClicked(); });
    btnNo->AddClickListener([this] { BtnNoClicked(); });
}

// Moves the inner container, not the dialog, because the base entrance animates the dialog's own
// position.y. On a tablet with adverts the box sits 280 lower; without adverts it returns to the
// centre, undoing an earlier shift.
void DialogExit::OnEntrance() {
    AdsHooks& ads = AdsHooks::Get();
    if (!ads.DisplayAds()) {
        transContainer->position = {0, 0, 0};
        return;
    }
    AdsHooks::Call(ads.displayExitAds, "exit advert");
    if (ads.IsTablet()) transContainer->position = {0, -280, 0};
}

// Does what No does except for HideDialog: the base has already deactivated the dialog and cleared
// its flags.
void DialogExit::OnRemovedByAnother() {
    if (auto* menu = dynamic_cast<GUIMainMenu*>(guiMainMenu.Get())) menu->CancelExitDialog();
    AdsHooks::Call(AdsHooks::Get().hideExitBanner, "hide exit banner");
}

void DialogExit::BtnYesClicked() {
    // The advert goes first and Quit comes last, so the controller's quit handling runs while the
    // application is still up.
    AdsHooks::Call(AdsHooks::Get().destroyExitAds, "remove exit advert");
    if (MainController* controller = GameUtil::GetInstance().GetMainController())
        controller->DoSomethingOnQuitApp();
    if (platform::Application* app = App()) app->Quit();
}

void DialogExit::BtnNoClicked() {
    AudioUtil::GetInstance().PlayButtonClickSound();
    platform::Application* app = App();
    if (!app) return;
    app->Tasks().After(Life(), platform::kClickActionDelay, [this] {
        // The cast gives null when the menu is gone or not set; the dialog still closes.
        if (auto* menu = dynamic_cast<GUIMainMenu*>(guiMainMenu.Get())) menu->CancelExitDialog();
        AdsHooks::Call(AdsHooks::Get().hideExitBanner, "hide exit banner");
        HideDialog(false);
    });
}

}  // namespace shell
