#include "profile/dialog_rate_now.h"

#include "platform/application.h"
#include "shell/game_util.h"
#include "shell/prefs_util.h"
#include "shell/ui_build.h"

namespace profile {

namespace ui = shell::ui;
using shell::PrefsUtil;

DialogRateNow::DialogRateNow(std::string name) : DialogBase(std::move(name)) {
    size = {600, 380};
    ui::AddSprite(*this, "imgFrame", "dialog_frame_small", {0, 0}, size);
    ui::AddDialogTitle(*this, ui::Text("alert_title"), size);
    ui::AddDialogText(*this, "lblMessage", ui::Text("rate_now_msg"), 30, {0, 40}, {520, 180});
    ui::AddButton(*this, "btnNo", "btn_wood_m", {-140, -120}, {240, 88}, ui::Text("rate_later"))
        ->AddClickWithSound([this] { BtnNoClicked(); });
    ui::AddButton(*this, "btnYes", "btn_green_m", {140, -120}, {240, 88}, ui::Text("rate_yes"))
        ->AddClickWithSound([this] { BtnYesClicked(); });
}

void DialogRateNow::Start() {
    if (platform::Application* app = App())
        app->OnPause(Life(), [this](bool paused) {
            if (!paused && btnYesClicked) LoadMainMenu();
        });
    DialogBase::Start();
}

bool DialogRateNow::ShowIfNotRated() {
    if (PrefsUtil::GetBool(PrefsUtil::HasCommented, false, false)) return false;
    ShowDialog(false, false, true);
    return true;
}

void DialogRateNow::BtnYesClicked() {
    PrefsUtil::SaveValue(PrefsUtil::HasCommented, true, false);
    btnYesClicked = true;
    shell::GameUtil& util = shell::GameUtil::GetInstance();
    util.OpenURL(util.storePage);
}

void DialogRateNow::BtnNoClicked() {
    HideDialog(true);
    LoadMainMenu();
}

bool DialogRateNow::OnBack() {
    BtnNoClicked();
    return true;
}

void DialogRateNow::LoadMainMenu() {
    if (platform::Application* app = App()) app->Scenes().Load(shell::GameUtil::SCENE_MAIN_MENU);
}

}  // namespace profile
