/*
 * Stateless helpers over the page they are given. AddCoinsHeader leaves the balance label empty,
 * so the caller passes the returned label to ShowSavedCoins, which reads the save afresh on each
 * call and must be called again after the balance changes.
 */
#include "shell/coins_header.h"

#include "platform/application.h"
#include "shell/audio_util.h"
#include "shell/dialog_base.h"
#include "shell/dialog_loading.h"
#include "shell/game_util.h"
#include "shell/toast_message_controller.h"
#include "shell/ui_build.h"

namespace shell {

platform::Label* AddCoinsHeader(platform::Node& page, std::function<void()> back,
                                std::function<void()> freeCoins) {
    ui::AddSprite(page, "imgCoinsBar", "coins_bar", {130, 570}, {300, 60});
    ui::AddSprite(page, "imgCoin", "coin", {10, 570}, {48, 48});
    platform::Label* lblCoins = ui::AddLabel(page, "lblCoins", "", 28, {150, 570}, {200, 44});
    ui::AddButton(page, "btnFreeCoins", "btn_icon_plus", {300, 570}, {64, 64})
        ->AddClickWithSound(std::move(freeCoins));
    ui::AddButton(page, "btnBack", "btn_icon_back", {-300, 570}, {80, 72})
        ->AddClickWithSound(std::move(back));
    return lblCoins;
}

void ShowSavedCoins(platform::Label& lblCoins) {
    lblCoins.SetText(GameUtil::GetCoinsStr(GameUtil::GetCoinsFromSave(), false));
}

void OpenFreeCoins(const platform::NodeRef& dialogFreeCoins, ToastMessageController* toast) {
    // The cast gives null both for an empty reference and for a node that is not a DialogBase, so
    // either case falls through to the toast.
    if (auto* dialog = dynamic_cast<DialogBase*>(dialogFreeCoins.Get()))
        dialog->ShowDialog();
    else if (toast)
        toast->Display(ui::Text("coming_soon"));
}

void HandleHeaderBackKey(platform::Node& page, const platform::NodeRef& dialogFreeCoins,
                         DialogLoading* dialogLoading, std::function<void()> back) {
    platform::Application* app = page.App();
    if (!app || !app->Input().BackKeyUp()) return;
    auto* freeCoins = dynamic_cast<DialogBase*>(dialogFreeCoins.Get());
    if (freeCoins && freeCoins->IsDisplaying()) return;
    if (dialogLoading && dialogLoading->IsDisplaying()) {
        // One press closes only the busy indicator; the return keeps back from running, so leaving
        // the page takes a second press.
        dialogLoading->HideDialog(true);
        return;
    }
    AudioUtil::GetInstance().PlayButtonClickSound();
    // Tied to the page's life, as the page may go away during the delay.
    app->Tasks().After(page.Life(), platform::kClickActionDelay, std::move(back));
}

}  // namespace shell
