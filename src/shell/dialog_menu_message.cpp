#include "shell/dialog_menu_message.h"

#include "platform/application.h"
#include "shell/audio_util.h"
#include "shell/ui_build.h"

namespace shell {

DialogMenuMessage::DialogMenuMessage(std::string name) : DialogBase(std::move(name)) {
    size = {600, 380};
    ui::AddSprite(*this, "imgFrame", "dialog_frame_small", {0, 0}, size);
    lblMessage = ui::AddLabel(*this, "lblMessage", "", 30, {0, 50}, {540, 200});
    btnYes = ui::AddButton(*this, "btnYes", "btn_green_m", {0, -120}, {260, 88}, ui::Text("ok"));
    btnYes->AddClickListener([this] { BtnYesClicked(); });
}

void DialogMenuMessage::SetMessage(std::string message, bool toMainMenu) {
    lblMessage->SetText(std::move(message));
    goToMainMenu = toMainMenu;
}

void DialogMenuMessage::BtnYesClicked() {
    AudioUtil::GetInstance().PlayButtonClickSound();
    platform::Application* app = App();
    if (!app) return;
    app->Tasks().After(Life(), platform::kClickActionDelay, [this] {
        if (goToMainMenu && guiSettings) guiSettings->BackToMainMenu();
        HideDialog(false);
    });
}

}  // namespace shell
