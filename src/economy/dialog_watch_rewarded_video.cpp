/*
 * Offers a rewarded video on its own small dialog and turns a watched one into coins.
 * BtnWatchClicked checks the day's limit and asks AdsUtil for the video; the callbacks then either
 * request the coins from the server or just make the button usable again, and
 * AddFreeCoinsToServerResult books the payment. The isSubmitting flag blocks further requests in
 * between. Refresh brings the button, the amount and the remaining count up to date, and acts only
 * while the dialog is displayed.
 */
#include "economy/dialog_watch_rewarded_video.h"

#include <spdlog/spdlog.h>

#include "economy/account_requests.h"
#include "economy/coin_effect_controller.h"
#include "economy/free_coins_credit.h"
#include "economy/menu_music.h"
#include "economy/rewarded_video_util.h"
#include "platform/application.h"
#include "platform/message_box.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/gui_main_menu.h"
#include "shell/ui_build.h"

namespace economy {

namespace ui = shell::ui;

DialogWatchRewardedVideo::DialogWatchRewardedVideo(std::string name) : DialogBase(std::move(name)) {
    size = {600, 560};
    ui::AddSprite(*this, "imgFrame", "dialog_frame_small", {0, 0}, size);
    ui::AddLabel(*this, "lblTitle", ui::Text("rewarded_video"), 36, {0, 220}, {480, 56});
    btnClose = ui::AddButton(*this, "btnClose", "btn_icon_close", {250, 225}, {72, 72});
    btnClose->AddClickListener([this] { BtnCloseClicked(); });
    ui::AddSprite(*this, "imgVideo", "btn_icon_video", {-150, 90}, {110, 110});
    ui::AddSprite(*this, "imgCoin", "coin", {40, 90}, {64, 64});
    lblCoins = ui::AddLabel(*this, "lblRewardCoins", "", 48, {150, 90}, {180, 70});
    lblCoins->color = ui::kDialogInk;
    lblRemain = ui::AddLabel(*this, "lblRemain", "", 26, {0, -20}, {520, 44});
    lblRemain->color = ui::kDialogInk;
    btnWatch = ui::AddButton(*this, "btnWatch", "btn_green_l", {0, -150}, {420, 104});
    lblAction = ui::AddLabel(*btnWatch, "lblAction", ui::Text("fc_visit"), 32, {0, 0}, {400, 90});
    lblAction->valign = platform::TextVAlign::Middle;
    // Sits to the left of the action text, so the "loading" text and the spinner can be seen
    // together.
    imgLoading = ui::AddSprite(*btnWatch, "imgLoading", "loading", {-170, 0}, {64, 64});
    imgLoading->SetActive(false);
    btnWatch->AddClickListener([this] { BtnWatchClicked(); });
}

// On first creation the dialog becomes the only receiver of videos.
void DialogWatchRewardedVideo::Start() {
    DialogBase::Start();
    // The registration happens half a second after Start and replaces all four receivers, so one
    // set before that moment is lost.
    Later(0.5, [this] {
        AdsUtil& ads = AdsUtil::GetInstance();
        ads.SetRefrencesForRewardVideo(nullptr, this, nullptr, nullptr);
        ads.autoPlayRewardBasedVideo = false;
    });
}

// Works in two steps, the button first and the texts a tenth of a second later. Each step checks
// again that the dialog is displayed, since it may have closed meanwhile. In that case
// isSubmitting is not cleared here, so handlers that end an attempt clear it themselves.
void DialogWatchRewardedVideo::Refresh() {
    Later(0.1, [this] {
        if (!IsDisplaying()) return;
        imgLoading->SetActive(false);
        lblAction->SetText(ui::Text("fc_visit"));
        isSubmitting = false;
    });
    Later(0.2, [this] {
        if (!IsDisplaying()) return;
        RewardedVideoUtil& rv = RewardedVideoUtil::GetInstance();
        // Configuration first, then the amount, then the remaining count: asking for the amount
        // also rolls the count over on a new day. An amount of 60 is shown as "+60".
        rv.ApplyRemoteConfig();
        std::string coins = std::to_string(rv.GetCoinRewardAmountForRewardVideo());
        coins.insert(coins.begin(), '+');
        lblCoins->SetText(coins);
        lblRemain->SetText(
            ui::ReplaceAll(ui::Text("fc_videos_left"), '#',
                           std::to_string(rv.GetWatchRewardedToGet60CoinsTimesRemain())));
    });
}

void DialogWatchRewardedVideo::BtnWatchClicked() {
    if (!IsActive()) return;
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    RewardedVideoUtil& rv = RewardedVideoUtil::GetInstance();
    rv.GetCoinRewardAmountForRewardVideo();  // rolls the day's count over first
    // Tested before isSubmitting, so the limit message appears even while a request is waiting.
    if (rv.ExceedRewarded60CoinsViewCount()) {
        if (platform::Application* app = App()) {
            platform::MessageBoxRequest request;
            request.caption = ui::Text("free_coin");
            request.message = ui::Wrap(ui::Text("fc_rvideo_exceed"), 28, 540);
            request.buttons = {ui::Text("ok")};
            platform::MessageBox::Show(*app, std::move(request), nullptr);
        }
        return;
    }
    // Taps during a wait end here, before the event, so the event counts started requests and not
    // taps.
    if (isSubmitting) return;
    lblAction->SetText(ui::Text("loading"));
    isSubmitting = true;
    // Switched on for the request made here; Start and the free coins dialog switch it off.
    AdsUtil::GetInstance().autoPlayRewardBasedVideo = true;
    shell::GameUtil::GetInstance().TrackEvent("watch_reward_video_c");
    Later(0.1,
          [this] { AdsUtil::GetInstance().PlayRewardedVideoFor(RewardVideoType::Cover, *this); });
}

void DialogWatchRewardedVideo::BtnCloseClicked() {
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    Later(platform::kClickActionDelay, [this] { HideDialog(false); });
}

void DialogWatchRewardedVideo::OnBackKey() {
    if (IsActive()) BtnCloseClicked();
}

void DialogWatchRewardedVideo::WaitToShowRewardedVideo() {
    // The spinner appears only when the advertising side reports a wait. The tap itself changes
    // just the text.
    if (IsActive()) imgLoading->SetActive(true);
}

void DialogWatchRewardedVideo::RewardedVideoLoaded() {
    if (IsActive()) Refresh();
}

// No video came: the button works again, and the player is told why nothing played.
void DialogWatchRewardedVideo::RewardedVideoFailedToLoad(const std::string&) {
    // Cleared directly because Refresh is not reached when the dialog is inactive.
    isSubmitting = false;
    if (!IsActive()) return;
    Refresh();
    if (platform::Application* app = App()) TellNoRewardedVideo(*app);
}

void DialogWatchRewardedVideo::MuteBGMusic() {
    Later(0, [this] { StopMenuMusic(guiMainMenu.Get()); });
}

// The counterpart of MuteBGMusic, used after a watched video and after an early close; the music
// returns two seconds later.
void DialogWatchRewardedVideo::ResumeMusic() {
    Later(2, [this] { ResumeMenuMusic(guiMainMenu.Get()); });
}

void DialogWatchRewardedVideo::AddCoinsAfterPlayedVideo() {
    // The counter was raised already, so +1 is the amount shown before the video.
    int amount = RewardedVideoUtil::GetInstance().GetCoinRewardAmountForRewardVideo() + 1;
    // The type "rwf2" keeps these requests apart from the "rwf" ones of the free coins dialog. The
    // button is released below without waiting for the server's answer.
    if (accountRequests)
        accountRequests->AddFreeCoins(true, "rwf2", amount);
    else
        spdlog::info("rewarded video: no connection to ask for the coins");
    isSubmitting = false;
    ResumeMusic();
    Refresh();
}

void DialogWatchRewardedVideo::VideoClosedWithoutReward() {
    isSubmitting = false;
    ResumeMusic();
    Refresh();
}

void DialogWatchRewardedVideo::AddFreeCoinsToServerResult(int coins, bool isSuccess,
                                                          std::optional<std::int64_t> balance) {
    spdlog::info("AddFreeCoinsToServerResult");
    if (isSuccess) {
        // Must come before the menu reloads, because the menu takes its figure from the save. On
        // failure nothing is credited and only the flag is cleared.
        CreditServerCoins(coins, balance);
        Refresh();
        if (auto* menu = dynamic_cast<shell::GUIMainMenu*>(guiMainMenu.Get());
            menu && menu->ActiveInHierarchy())
            menu->LoadCoinsFromSave();
        shell::GameUtil::GetInstance().TrackEvent(
            "free_coins_added",
            shell::EventParams{{"amount", coins}, {"type", std::string("rewarded_cover")}});
        if (auto* effect = dynamic_cast<CoinEffectController*>(coinEffect.Get()))
            effect->Play(coins);
    }
    isSubmitting = false;
}

}  // namespace economy
