/*
 * Offers a newer version of the app, with a Yes that opens the store and a No that closes the
 * dialog. Display stores the link and the forced flag, and the button handlers read both only when
 * their delayed task runs. The forced flag also decides the text, whether No is visible, and
 * whether leaving the dialog quits the app.
 */
#include "shell/dialog_new_version_found.h"

#include "platform/application.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/ui_build.h"

namespace shell {

DialogNewVersionFound::DialogNewVersionFound(std::string name) : DialogBase(std::move(name)) {
    size = {600, 380};
    ui::AddSprite(*this, "imgFrame", "dialog_frame_small", {0, 0}, size);
    ui::AddDialogTitle(*this, ui::Text("alert_title"), size);
    lblMessage =
        ui::AddDialogText(*this, "lblMessage", ui::Text("new_version"), 32, {0, 30}, {520, 180});
    btnYes = ui::AddButton(*this, "btnYes", "btn_red_m", {kYesXPaired, -110}, {240, 88},
                           ui::Text("yes"));
    btnNo = ui::AddButton(*this, "btnNo", "btn_green_m", {150, -110}, {240, 88}, ui::Text("no"));
    btnYes->AddClickListener([this] { BtnYesClicked(); });
    btnNo->AddClickListener([this] { BtnNoClicked(); });
}

void DialogNewVersionFound::Display(const std::string& storeLink, bool forced) {
    link = storeLink;
    forceUpdate = forced;
    ui::SetDialogText(*lblMessage, ui::Text(forced ? "new_version_f" : "new_version"));
    if (forced) {
        btnNo->SetActive(false);
        btnYes->position.x = kYesXAlone;
    } else if (!btnNo->ActiveSelf()) {
        btnNo->SetActive(true);
        btnYes->position.x = kYesXPaired;
    }
    ShowDialog(false, false, true);
}

void DialogNewVersionFound::BtnYesClicked() {
    AudioUtil::GetInstance().PlayButtonClickSound();
    platform::Application* app = App();
    if (!app) return;
    app->Tasks().After(Life(), platform::kClickActionDelay, [this, app] {
        GameUtil& util = GameUtil::GetInstance();
        // An empty link falls back to the store page kept in GameUtil.
        util.OpenURL(link.empty() ? util.storePage : link);
        HideDialog(true);
        // Quitting comes last, after the link has been handed over.
        if (forceUpdate) app->Quit();
    });
}

void DialogNewVersionFound::BtnNoClicked() {
    AudioUtil::GetInstance().PlayButtonClickSound();
    platform::Application* app = App();
    if (!app) return;
    app->Tasks().After(Life(), platform::kClickActionDelay, [this, app] {
        // No is hidden in a forced update, but a call to this method still quits then, so the
        // update cannot be declined.
        if (forceUpdate)
            app->Quit();
        else
            HideDialog(false);
    });
}

}  // namespace shell
