/*
 * Builds the two alert dialogs for a broken connection and runs their buttons. A click plays the
 * sound at once and leaves the real work to a task queued for platform::kClickActionDelay later,
 * so the choice takes effect only when that task runs. From there the server-error dialog either
 * hands control back to the connection controller for another attempt or closes, while the
 * no-internet dialog just closes. Closing without a retry also swaps a showing lobby page for the
 * main menu, through one shared helper.
 */
#include <spdlog/spdlog.h>

#include "online/connection_controller.h"
#include "online/dialog_no_internet.h"
#include "online/dialog_server_error.h"
#include "platform/application.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/ui_build.h"

namespace online {

namespace {

// When the lobby page is the one showing, the main menu takes its place.
void MainMenuInsteadOfLobby(platform::Node* mainMenu) {
    shell::GameUtil& util = shell::GameUtil::GetInstance();
    // Does nothing on pages other than the lobby or when the main menu is gone, so callers need no
    // check of their own.
    if (util.CurrentGamePage() != shell::GamePage::Lobby || !mainMenu) return;
    util.GoToPage(util.CurrentGamePageObj(), mainMenu, shell::GamePage::MainMenu);
}

}  // namespace

// ---- DialogServerError -------------------------------------------------------------------

DialogServerError::DialogServerError(std::string name) : DialogBase(std::move(name)) {
    size = {600, 400};
    shell::ui::AddSprite(*this, "imgFrame", "dialog_frame_small", {0, 0}, size);
    shell::ui::AddDialogTitle(*this, shell::ui::Text("alert_title"), size);
    lblMessage = shell::ui::AddDialogText(*this, "lblServerError", "", 30, {0, 10}, {520, 180});
    btnYes = shell::ui::AddButton(*this, "BtnServerErrorYes", "btn_green_m", {-140, -120},
                                  {240, 88}, shell::ui::Text("yes"));
    btnNo = shell::ui::AddButton(*this, "BtnServerErrorNo", "btn_wood_m", {140, -120}, {240, 88},
                                 shell::ui::Text("no"));
    btnYes->AddClickListener([this] { BtnYesClicked(); });
    btnNo->AddClickListener([this] { BtnNoClicked(); });
}

// Takes a text key, not finished text; the wording is looked up here. The flag decides what Yes
// does: "fail_to_connect" with true retries, "user_banned" with false only closes.
void DialogServerError::SetMessage(const std::string& key, bool reconnect) {
    messageKey = key;
    reConnect = reconnect;
    shell::ui::SetDialogText(*lblMessage, shell::ui::Text(key));
}

void DialogServerError::BtnYesClicked() {
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    platform::Application* app = App();
    if (!app) return;
    // The task reads reConnect when it runs, not at the click, so a SetMessage call during the
    // delay changes the outcome.
    app->Tasks().After(Life(), platform::kClickActionDelay, [this] {
        if (reConnect) {
            reConnect = true;
            shell::GameUtil::GetInstance().TrackEvent("server_error_recon");
            HideDialog(true);
            // Forces a new connection and starts the game afterwards, without going to the room
            // page. The lobby is left showing on this path.
            if (connectionController) connectionController->RetryConnection(true, true, false);
            return;
        }
        // Back to the resting value, so a refused reconnect does not stick to the dialog after it
        // closes.
        reConnect = true;
        HideDialog(false);
        BackToMainMenuIfInLobby();
    });
}

void DialogServerError::BtnNoClicked() {
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    platform::Application* app = App();
    if (!app) return;
    // No never retries, whatever reConnect says.
    app->Tasks().After(Life(), platform::kClickActionDelay, [this] {
        BackToMainMenuIfInLobby();
        reConnect = true;
        HideDialog(false);
    });
}

// The back key counts as No, with the same sound and delay, and is ignored while the dialog is
// inactive.
void DialogServerError::OnBackKey() {
    if (IsActive()) BtnNoClicked();
}

void DialogServerError::BackToMainMenuIfInLobby() {
    MainMenuInsteadOfLobby(guiMainMenu.Get());
}

// ---- DialogNoInternet --------------------------------------------------------------------

DialogNoInternet::DialogNoInternet(std::string name) : DialogBase(std::move(name)) {
    size = {600, 380};
    shell::ui::AddSprite(*this, "imgFrame", "dialog_frame_small", {0, 0}, size);
    shell::ui::AddDialogTitle(*this, shell::ui::Text("alert_title"), size);
    lblMessage = shell::ui::AddDialogText(*this, "lblNoInternet", shell::ui::Text("no_internet"),
                                          30, {0, 10}, {520, 180});
    btnOk = shell::ui::AddButton(*this, "BtnNoInternetOk", "btn_green_m", {0, -120}, {260, 88},
                                 shell::ui::Text("ok"));
    btnOk->AddClickListener([this] { BtnOkClicked(); });
}

void DialogNoInternet::BtnOkClicked() {
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    platform::Application* app = App();
    if (!app) return;
    app->Tasks().After(Life(), platform::kClickActionDelay, [this] {
        // Leaves the lobby before the dialog hides, as No does in the server-error dialog.
        MainMenuInsteadOfLobby(guiMainMenu.Get());
        HideDialog(false);
    });
}

void DialogNoInternet::OnBackKey() {
    if (IsActive()) BtnOkClicked();
}

}  // namespace online
