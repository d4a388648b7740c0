/*
 * Builds the bankrupt dialog, decides when it is due and puts it into the current scene.
 * BankruptNotice polls until the player is logged in, asks BankruptNoticeDue, then calls
 * ShowBankruptAfterMatch, which finds or creates the dialog. The last two share a process-wide
 * match count, which limits the notice to one a match. The confirm button and the back key leave
 * by the same path.
 */
#include "economy/dialog_bankrupt.h"

#include "economy/ads_util.h"
#include "economy/rewarded_video_util.h"
#include "platform/application.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/main_menu_scene.h"
#include "shell/ui_build.h"

namespace economy {

namespace ui = shell::ui;

namespace {
// Holds playedOnlineGameTimes as it stood at the last notice, not a tally of notices: if the first
// one comes after match 3, this goes from 0 to 3.
int& NoticedMatches() {  // the online matches whose bankrupt notice was shown
    static int count = 0;
    return count;
}
}  // namespace

DialogBankrupt::DialogBankrupt(std::string name) : DialogBase(std::move(name)) {
    size = {600, 420};
    ui::AddSprite(*this, "imgFrame", "dialog_frame_small", {0, 0}, size);
    ui::AddLabel(*this, "lblTitle", ui::Text("fc_bankrupt_help"), 36, {0, 150}, {520, 56});
    lblMessage = ui::AddDialogText(*this, "lblMessage", "", 28, {0, 20}, {520, 150});
    lblMessage->valign = platform::TextVAlign::Middle;
    btnConfirm =
        ui::AddButton(*this, "btnConfirm", "btn_green_m", {0, -140}, {260, 88}, ui::Text("ok"));
    btnConfirm->AddClickListener([this] { BtnConfirmClicked(); });
}

void DialogBankrupt::SetMessage() {
    std::string coins = std::to_string(shell::CoinBook::GetCoinsFromSave());
    ui::SetDialogText(*lblMessage, ui::ReplaceAll(ui::Text("bankrupt_msg"), '#', coins));
}

void DialogBankrupt::BtnConfirmClicked() {
    if (!IsActive()) return;
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    platform::Application* app = App();
    if (!app) return;
    app->Tasks().After(Life(), platform::kClickActionDelay, [this, app] {
        shell::GameUtil& util = shell::GameUtil::GetInstance();
        if (util.needDisplayInterstitial) {
            // Cleared before the call, so one due interstitial is shown once, whichever exit below
            // is taken.
            util.needDisplayInterstitial = false;
            AdsUtil::GetInstance().DisplayInterstitial();
        }
        // An unset reference, or a node that is not a dialog, gives null here and falls through to
        // the scene check.
        if (auto* freeCoins = dynamic_cast<shell::DialogBase*>(dialogFreeCoins.Get())) {
            freeCoins->ShowDialog();  // one dialog at a time: this one goes
            return;
        }
        if (app->Scenes().ActiveScene() != shell::GameUtil::SCENE_MAIN_MENU) {
            app->Scenes().Load(std::string(shell::GameUtil::SCENE_MAIN_MENU));
            return;
        }
        HideDialog(false);
    });
}

void DialogBankrupt::OnBackKey() {
    BtnConfirmClicked();
}

bool BankruptNoticeDue() {
    shell::GameUtil& util = shell::GameUtil::GetInstance();
    return util.playedOnlineGameTimes > NoticedMatches() &&
           shell::CoinBook::GetCoinsFromSave() < RewardedVideoUtil::kBankruptBelow;
}

DialogBankrupt* ShowBankruptAfterMatch(platform::Node& sceneRoot, int depth) {
    shell::GameUtil& util = shell::GameUtil::GetInstance();
    // Tests the match count alone; the balance is left to the caller, as BankruptNotice does
    // through BankruptNoticeDue.
    if (util.playedOnlineGameTimes <= NoticedMatches()) return nullptr;
    NoticedMatches() = util.playedOnlineGameTimes;
    auto* dialog = dynamic_cast<DialogBankrupt*>(sceneRoot.Find("DialogBankrupt", true));
    if (!dialog) {
        platform::Button* bg = ui::AddDialogBackground(sceneRoot, "DialogBankruptBackground",
                                                       shell::kDialogBackgroundDepth);
        dialog = sceneRoot.Add<DialogBankrupt>("DialogBankrupt");
        dialog->depth = shell::kDialogDepth;
        dialog->imgBackground = platform::NodeRef(bg);
        // Starts inactive, so a new dialog and one found in the scene are both opened by the
        // ShowDialog call below.
        dialog->SetActive(false);
    }
    dialog->depth = depth;
    if (platform::Node* bg = dialog->imgBackground.Get()) bg->depth = depth - 1;
    dialog->ShowDialog();
    return dialog;
}

// Once logged in (the balance is the server's then), after the page's own start.
void BankruptNotice::Start() {
    platform::Application* app = App();
    if (!app) return;
    app->Tasks().Repeat(Life(), kFirstCheck, [this]() -> platform::TaskResult {
        shell::GameUtil& util = shell::GameUtil::GetInstance();
        if (!util.isLoggedIn) return platform::TaskResult::Again(kFirstCheck);
        if (!BankruptNoticeDue()) return platform::TaskResult::Finish();
        // Ends without touching NoticedMatches, so the same match can still give its notice when a
        // later BankruptNotice starts.
        if (util.CurrentGamePage() == shell::GamePage::Lobby)  // a rematch is on its way
            return platform::TaskResult::Finish();
        if (platform::Node* root = Parent()) ShowBankruptAfterMatch(*root);
        return platform::TaskResult::Finish();
    });
}

}  // namespace economy
