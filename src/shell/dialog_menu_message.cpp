/*
 * Shows a message with one button, whose delayed action optionally returns to the main menu
 * through SettingsPageLink before hiding the dialog.
 */
#include "shell/dialog_menu_message.h"

#include "platform/application.h"
#include "shell/audio_util.h"
#include "shell/ui_build.h"

namespace shell {

DialogMenuMessage::DialogMenuMessage(std::string name) : DialogBase(std::move(name)) {
    size = {600, 380};
    ui::AddSprite(*this, "imgFrame", "dialog_frame_small", {0, 0}, size);
    ui::AddDialogTitle(*this, ui::Text("alert_title"), size);
    lblMessage = ui::AddDialogText(*this, "lblMessage", "", 30, {0, 10}, {520, 180});
    btnYes = ui::AddButton(*this, "btnYes", "btn_green_m", {0, -120}, {260, 88}, ui::Text("ok"));
    btnYes->AddClickListener([this] { BtnYesClicked(); });
}

// Sets text and destination together, so a flag from an earlier message cannot carry over to this
// one.
void DialogMenuMessage::SetMessage(std::string message, bool toMainMenu) {
    ui::SetDialogText(*lblMessage, message);
    goToMainMenu = toMainMenu;
}

void DialogMenuMessage::BtnYesClicked() {
    AudioUtil::GetInstance().PlayButtonClickSound();
    platform::Application* app = App();
    if (!app) return;
    app->Tasks().After(Life(), platform::kClickActionDelay, [this] {
        // guiSettings is a plain pointer, so the page must outlive the dialog or clear it. The
        // flag is read when the task runs, not at the click.
        if (goToMainMenu && guiSettings) guiSettings->BackToMainMenu();
        HideDialog(false);
    });
}

void DialogMenuMessage::OnBackKey() {
    if (IsActive()) BtnYesClicked();
}

}  // namespace shell
