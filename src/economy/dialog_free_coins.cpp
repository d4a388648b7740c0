/*
 * Drives the screen where a player earns coins. A tap asks AdsUtil for a video, the video
 * callbacks come back to this dialog, a watched video leads to a request to the server, and
 * AddFreeCoinsToServerResult books the answer and redraws. The isSubmitting flag keeps a second
 * video or relief attempt from starting while one is under way, and
 * isRewardedVideoForBankruptRedeem decides which of the two offers a finished video counts for.
 * Much of the work is handed to Later, so a handler usually returns before its effect is visible.
 * RefreshButtons fills in the changing texts of both offers.
 */
#include "economy/dialog_free_coins.h"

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
#include "shell/gui_game_selection.h"
#include "shell/gui_main_menu.h"
#include "shell/gui_rooms.h"
#include "shell/prefs_util.h"
#include "shell/ui_build.h"

namespace economy {

namespace ui = shell::ui;
using shell::PrefsUtil;

namespace {

// Puts a number into a translated text at its placeholder: callers use '%' for an amount and '#'
// for a count. A text "# left" with "3" becomes "3 left".
std::string Replaced(std::string_view text, char mark, const std::string& by) {
    return ui::ReplaceAll(text, mark, by);
}

// The label starts empty. Apart from the relief title, which the constructor sets once, the texts
// come from RefreshButtons.
platform::Label* AddInk(platform::Node& parent, const char* name, float fontSize, platform::Vec2 at,
                        platform::Vec2 size) {
    platform::Label* label = ui::AddLabel(parent, name, "", fontSize, at, size);
    label->color = ui::kDialogInk;
    label->valign = platform::TextVAlign::Middle;
    return label;
}

}  // namespace

DialogFreeCoins::DialogFreeCoins(std::string name) : DialogBase(std::move(name)) {
    size = {640, 900};
    ui::AddSprite(*this, "imgFrame", "dialog_frame", {0, 0}, size);
    ui::AddLabel(*this, "lblTitle", ui::Text("free_coin"), 40, {0, 385}, {500, 60});
    btnClose = ui::AddButton(*this, "btnClose", "btn_icon_close", {270, 390}, {76, 76});
    btnClose->AddClickListener([this] { BtnCloseClicked(); });

    // A video for coins.
    btnWatchRewardedVideo =
        ui::AddButton(*this, "btnWatchRewardedVideo", "panel_small", {0, 220}, {560, 170});
    btnWatchRewardedVideo->AddClickListener([this] { BtnWatchRewardedVideoClicked(); });
    goVideoContent = btnWatchRewardedVideo->Add<platform::Node>("goVideoContent");
    ui::AddSprite(*goVideoContent, "imgVideoIcon", "btn_icon_video", {-215, 0}, {90, 90});
    lblVideoDesc = AddInk(*goVideoContent, "lblVideoDesc", 28, {50, 30}, {420, 80});
    lblVideoRemain = AddInk(*goVideoContent, "lblVideoRemain", 24, {50, -45}, {420, 40});
    // The spinner is a child of the button and not of goVideoContent, so hiding the content leaves
    // the spinner visible. The relief button below is built the same way.
    imgVideoLoading =
        ui::AddSprite(*btnWatchRewardedVideo, "imgVideoLoading", "loading", {0, 0}, {90, 90});
    imgVideoLoading->SetActive(false);

    // The bankruptcy relief.
    btnBankrupt = ui::AddButton(*this, "btnBankrupt", "panel_small", {0, 30}, {560, 190});
    btnBankrupt->AddClickListener([this] { BtnBankruptClicked(); });
    goBankruptContent = btnBankrupt->Add<platform::Node>("goBankruptContent");
    AddInk(*goBankruptContent, "lblBankruptTitle", 30, {50, 60}, {420, 44})
        ->SetText(ui::Text("fc_bankrupt_help") + "  +" +
                  shell::CoinBook::FormatCoins(RewardedVideoUtil::kBankruptCoins));
    imgBankruptVideo = ui::AddSprite(*goBankruptContent, "imgBankruptVideo", "btn_icon_video",
                                     {-215, 0}, {90, 90});
    lblBankruptDesc = AddInk(*goBankruptContent, "lblBankruptDesc", 24, {50, 5}, {420, 66});
    lblBankruptCount = AddInk(*goBankruptContent, "lblBankruptCount", 26, {-215, -70}, {110, 40});
    lblBankruptRemain = AddInk(*goBankruptContent, "lblBankruptRemain", 24, {50, -60}, {420, 40});
    imgBankruptLoading =
        ui::AddSprite(*btnBankrupt, "imgBankruptLoading", "loading", {0, 0}, {90, 90});
    imgBankruptLoading->SetActive(false);

    // The daily reward and the Facebook page.
    btnDailyAward = ui::AddButton(*this, "btnDailyAward", "btn_gold_l", {0, -160}, {520, 110},
                                  ui::Text("fc_daily_award"));
    btnDailyAward->AddClickListener([this] { BtnDailyAwardClicked(); });
    btnLikeFacebook = ui::AddButton(*this, "btnLikeFacebook", "btn_blue_l", {0, -300}, {520, 110},
                                    ui::Text("fc_like_fb"));
    btnLikeFacebook->AddClickListener([this] { BtnLikeFacebookClicked(); });
}

// Without an application there is nothing to show the box on, so the message is dropped silently;
// callers must not rely on the player having seen it.
void DialogFreeCoins::Tell(const std::string& titleKey, const std::string& messageKey) {
    platform::Application* app = App();
    if (!app) return;
    platform::MessageBoxRequest request;
    request.caption = ui::Text(titleKey);
    request.message = ui::Wrap(ui::Text(messageKey), 28, 540);
    request.buttons = {ui::Text("ok")};
    platform::MessageBox::Show(*app, std::move(request), nullptr);
}

// ---- Showing ------------------------------------------------------------------------------

void DialogFreeCoins::OnEntrance() {
    // A video left pending by an earlier showing must not lock the buttons of this one.
    isSubmitting = false;
    AdsUtil& ads = AdsUtil::GetInstance();
    ads.autoPlayRewardBasedVideo = false;
    bankruptBtnClickedCount = 0;
    // The setting is read once per showing, so the relief keeps the same texts and video rule
    // until the dialog is opened again.
    needShowRewardedVideoOnBankruptRedeem = ads.displayAds;
    // Comes before RefreshButtons, which reads the amounts and limits from the same object.
    RewardedVideoUtil::GetInstance().ApplyRemoteConfig();
    hasBeenShown = true;
    RefreshButtons(0.1);
}

// Restores both offers at once, whichever of them was waiting; ShowVideoLoading below switches
// only one.
void DialogFreeCoins::ShowNormalContent() {
    goVideoContent->SetActive(true);
    imgVideoLoading->SetActive(false);
    goBankruptContent->SetActive(true);
    imgBankruptLoading->SetActive(false);
}

void DialogFreeCoins::ShowVideoLoading(bool relief) {
    (relief ? goBankruptContent : goVideoContent)->SetActive(false);
    (relief ? imgBankruptLoading : imgVideoLoading)->SetActive(true);
}

// The video offer drops its spinner at once, while its texts and the whole relief offer follow
// after the delay. Values are read when the delay ends, so a counter saved right after this call
// is still picked up.
void DialogFreeCoins::RefreshButtons(double delay) {
    goVideoContent->SetActive(true);
    imgVideoLoading->SetActive(false);
    Later(delay, [this] {
        RewardedVideoUtil& rv = RewardedVideoUtil::GetInstance();
        // Must come before the remaining count is read: this call also rolls the count over on a
        // new day, and without it yesterday's count could be shown.
        int amount = rv.GetCoinRewardAmountForRewardVideo();
        // The 28 and 420 repeat the font size and width lblVideoDesc was created with, so change
        // them together or the lines break in the wrong place. The relief texts do the same with
        // 24 and 420.
        lblVideoDesc->SetText(
            ui::Wrap(Replaced(ui::Text("fc_video_desc_3"), '%', std::to_string(amount)), 28, 420));
        lblVideoRemain->SetText(
            Replaced(ui::Text("fc_videos_left"), '#',
                     std::to_string(rv.GetWatchRewardedToGet60CoinsTimesRemain())));

        goBankruptContent->SetActive(true);
        imgBankruptLoading->SetActive(false);
        // Only the look changes here. A dimmed relief button still takes taps, and
        // BtnBankruptClicked then explains the refusal.
        bool poor = shell::CoinBook::GetCoinsFromSave() < RewardedVideoUtil::kBankruptBelow;
        btnBankrupt->opacity = poor ? 1 : 0.5f;
        bool needShow = needShowRewardedVideoOnBankruptRedeem;
        if (!rv.RefreshBankruptRedemptionStatus(needShow)) {  // none left today
            lblBankruptRemain->SetText("");
            lblBankruptCount->SetText("");
            lblBankruptDesc->SetText(ui::Wrap(ui::Text("fc_bankrupt_help_desc"), 24, 420));
            btnBankrupt->opacity = 0.5f;
            return;
        }
        std::string progress = rv.GetBankruptWatchAdsTimesStr(needShow);
        // The plain text without icon or counts appears only when ads are off and a single step is
        // needed ("1/1"). With ads off and a progress such as "0/2" the player still sees the
        // video text and the counts.
        if (needShow || progress != "1/1") {
            imgBankruptVideo->SetActive(true);
            lblBankruptDesc->SetText(ui::Wrap(ui::Text("fc_bankrupt_desc_v"), 24, 420));
            lblBankruptCount->SetText(progress);
            lblBankruptRemain->SetText(
                Replaced(ui::Text("watch_cnt_get_reward"), '#',
                         std::to_string(rv.remainWatchAdsCountToGetBankruptRedemption)));
        } else {
            lblBankruptCount->SetText("");
            lblBankruptRemain->SetText("");
            lblBankruptDesc->SetText(ui::Wrap(ui::Text("fc_bankrupt_help_desc"), 24, 420));
            imgBankruptVideo->SetActive(false);
        }
    });
}

// ---- Buttons ------------------------------------------------------------------------------

void DialogFreeCoins::BtnWatchRewardedVideoClicked() {
    if (!IsActive()) return;
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    isRewardedVideoForBankruptRedeem = false;
    RewardedVideoUtil& rv = RewardedVideoUtil::GetInstance();
    rv.GetCoinRewardAmountForRewardVideo();  // rolls the day's count over first
    // The limit is tested before isSubmitting, so a player who has used up the day gets the
    // message and no spinner.
    if (rv.ExceedRewarded60CoinsViewCount()) {
        Tell("free_coin", "fc_rvideo_exceed");
        return;
    }
    if (!isSubmitting) {
        ShowVideoLoading(false);
        isSubmitting = true;
        Later(platform::kClickActionDelay, [this] {
            AdsUtil::GetInstance().PlayRewardedVideoFor(RewardVideoType::FreeCoinsDialog, *this);
        });
    }
    shell::GameUtil::GetInstance().TrackEvent("watch_reward_free60");
}

void DialogFreeCoins::BtnBankruptClicked() {
    // The flag is set before the delay starts, so a quick second tap cannot queue a second
    // attempt.
    if (!IsActive() || isSubmitting) return;
    isSubmitting = true;
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    Later(platform::kClickActionDelay, [this] {
        RewardedVideoUtil& rv = RewardedVideoUtil::GetInstance();
        int status = rv.GetBankruptRedemptionStatus();
        // Only status 1 lets the relief go on. Here -1 means the player has too many coins, and
        // other values are reported as the daily limit. The flag is released because no video or
        // answer will follow to do it.
        if (status != 1) {
            Tell("fc_bankrupt_help",
                 status == -1 ? "fc_bankrupt_too_many_coins" : "fc_bankrupt_2_per_day");
            isSubmitting = false;
            return;
        }
        ShowVideoLoading(true);
        btnBankrupt->opacity = 0.5f;
        ++bankruptBtnClickedCount;
        rv.RefreshBankruptRedemptionStatus(needShowRewardedVideoOnBankruptRedeem);
        int watched = PrefsUtil::GetInt(PrefsUtil::BankruptRedeemWatchedAdsTimes, 0, false);
        // When the saved count already meets the requirement no video is requested, and control
        // falls through to AddReliefStep.
        if (!rv.HasReachedCurrentBKRedemptionRequiredWatchTimes(watched)) {
            shell::GameUtil& util = shell::GameUtil::GetInstance();
            // Limits how long a player is held up when no video can be had. Taps 1 to 4 each
            // request one; if none is watched or closed early, the fifth skips the video and
            // counts as a step. The count returns to 0 on opening the dialog, on a completed step
            // and on an early close.
            if (bankruptBtnClickedCount < 5) {
                isRewardedVideoForBankruptRedeem = true;
                util.TrackEvent("bk_rewarded_watch");
                Later(platform::kClickActionDelay, [this] {
                    AdsUtil::GetInstance().PlayRewardedVideoFor(RewardVideoType::Bankrupt, *this);
                });
                return;
            }
            util.TrackEvent("bk_rewarded_nofill");
        }
        AddReliefStep();
    });
}

// One watched video toward the relief; the last one needed asks the server for it.
void DialogFreeCoins::AddReliefStep() {
    bankruptBtnClickedCount = 0;
    RewardedVideoUtil& rv = RewardedVideoUtil::GetInstance();
    int watched = PrefsUtil::GetInt(PrefsUtil::BankruptRedeemWatchedAdsTimes, 0, false);
    isRewardedVideoForBankruptRedeem = false;
    // The step just earned is included in the test. If two are needed, the first call tests 1,
    // saves 1 and redraws; the second tests 2, saves 0 and sends the request.
    if (rv.HasReachedCurrentBKRedemptionRequiredWatchTimes(watched + 1)) {
        // The next relief starts again from zero steps. This path does not clear isSubmitting
        // itself: when it is reached straight from the button, taps wait for the server's answer.
        PrefsUtil::SaveValue(PrefsUtil::BankruptRedeemWatchedAdsTimes, std::int32_t{0}, false);
        SendFreeCoins("bkr", RewardedVideoUtil::kBankruptCoins);
        btnBankrupt->opacity = 0.5f;
        return;
    }
    PrefsUtil::SaveValue(PrefsUtil::BankruptRedeemWatchedAdsTimes,
                         static_cast<std::int32_t>(watched + 1), false);
    RefreshButtons(0.1);
    isSubmitting = false;
}

void DialogFreeCoins::BtnDailyAwardClicked() {
    if (!IsActive()) return;
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    Later(platform::kClickActionDelay, [this] {
        // Tries the wired dialog first, then the callback, then a "coming soon" box. The cast
        // gives null both for an empty reference and for a node that is no dialog, so either case
        // moves on to the next choice.
        if (auto* daily = dynamic_cast<shell::DialogBase*>(dialogDailyReward.Get()))
            daily->ShowDialog();
        else if (showDailyReward)
            showDailyReward();
        else if (platform::Application* app = App()) {
            platform::MessageBoxRequest request;
            request.caption = ui::Text("free_coin");
            request.message = ui::Text("coming_soon");
            request.buttons = {ui::Text("ok")};
            platform::MessageBox::Show(*app, std::move(request), nullptr);
        }
        shell::GameUtil::GetInstance().TrackEvent("free_coins_btn", "type",
                                                  std::string("daily_reward"));
    });
}

void DialogFreeCoins::BtnLikeFacebookClicked() {
    if (!IsActive()) return;
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    Later(platform::kClickActionDelay, [this] {
        if (platform::Application* app = App()) app->OpenUrl(facebookPageUrl);
        // The claim goes out one second after the page is opened and does not depend on what the
        // player does there.
        Later(1, [this] {
            SendFreeCoins("fbl", RewardedVideoUtil::kBankruptCoins);
            shell::GameUtil::GetInstance().TrackEvent("free_coins_btn", "type",
                                                      std::string("facebook_like"));
        });
    });
}

void DialogFreeCoins::BtnCloseClicked() {
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    Later(platform::kClickActionDelay, [this] { HideDialog(false); });
}

void DialogFreeCoins::OnBackKey() {
    if (IsActive()) BtnCloseClicked();
}

// The amount is only what is asked for. The saved coins stay as they are until
// AddFreeCoinsToServerResult reports success.
void DialogFreeCoins::SendFreeCoins(const std::string& type, int coins) {
    if (accountRequests)
        accountRequests->AddFreeCoins(true, type, coins);
    else
        spdlog::info("free coins: no connection to ask for \"{}\"", type);
}

// ---- Rewarded video events ------------------------------------------------------------------

void DialogFreeCoins::WaitToShowRewardedVideo() {
    if (IsActive()) ShowVideoLoading(isRewardedVideoForBankruptRedeem);
}

void DialogFreeCoins::RewardedVideoLoaded() {
    if (!IsActive()) return;
    // The check above runs when the video arrives, the reset a tenth of a second later. Clearing
    // isSubmitting here lets the buttons take taps again before the video's outcome is known.
    Later(0.1, [this] {
        ShowNormalContent();
        imgBankruptVideo->SetActive(needShowRewardedVideoOnBankruptRedeem);
        isSubmitting = false;
    });
}

// No video came: the buttons work again at once.
void DialogFreeCoins::RewardedVideoFailedToLoad(const std::string&) {
    // The flags are cleared even when the dialog is closed. bankruptBtnClickedCount is kept,
    // unlike after an early close, so that failed loads add up to the fifth tap that needs no
    // video.
    isSubmitting = false;
    isRewardedVideoForBankruptRedeem = false;
    if (!IsActive()) return;
    RefreshButtons(0.1);
    Tell("free_coin", "ad_no_video");
}

void DialogFreeCoins::MuteBGMusic() {
    if (!IsActive()) return;
    Later(0, [this] { StopMenuMusic(guiMainMenu.Get()); });
}

// Turns a finished video into either a relief step or a coin request. For coins, if the amount now
// reads 59 after the counter was raised, 60 is asked for, as the button had promised.
void DialogFreeCoins::AddCoinsAfterPlayedVideo() {
    if (isRewardedVideoForBankruptRedeem) {
        AddReliefStep();
    } else {
        // The counter was raised already, so +1 is the amount shown before the video.
        int amount = RewardedVideoUtil::GetInstance().GetCoinRewardAmountForRewardVideo() + 1;
        SendFreeCoins("rwf", amount);
    }
    isSubmitting = false;
    ResumeMenuMusic(guiMainMenu.Get());
}

// An early close earns nothing: no relief step is saved and no request is sent. Flags and music
// are restored even if the dialog is no longer active.
void DialogFreeCoins::VideoClosedWithoutReward() {
    isSubmitting = false;
    isRewardedVideoForBankruptRedeem = false;
    bankruptBtnClickedCount = 0;
    ResumeMenuMusic(guiMainMenu.Get());
    if (IsActive()) RefreshButtons(0.2);
}

// ---- The server's answer ----------------------------------------------------------------------

void DialogFreeCoins::RefreshCoinDisplays() {
    // Screens that are not in the active hierarchy are skipped. Each value is read from the save,
    // so the credit has to be booked before this runs.
    if (auto* menu = dynamic_cast<shell::GUIMainMenu*>(guiMainMenu.Get());
        menu && menu->ActiveInHierarchy())
        menu->LoadCoinsFromSave();
    std::string coins = shell::CoinBook::GetCoinsStr(shell::CoinBook::GetCoinsFromSave(), false);
    if (auto* rooms = dynamic_cast<shell::GUIRooms*>(guiRooms.Get());
        rooms && rooms->ActiveInHierarchy())
        rooms->lblCoins->SetText(coins);
    if (auto* selection = dynamic_cast<shell::GUIGameSelection*>(guiGameSelection.Get());
        selection && selection->ActiveInHierarchy())
        selection->lblCoins->SetText(coins);
}

// Books the server's answer. The credit comes first because the redraws after it read the saved
// coins, for instance to decide whether the relief button is dimmed.
void DialogFreeCoins::AddFreeCoinsToServerResult(const std::string& type, int coins, bool isSuccess,
                                                 std::optional<std::int64_t> balance) {
    if (isSuccess) {
        CreditServerCoins(coins, balance);
        // A relief counts against the daily limit only once the server has paid it. Date and count
        // are saved before RefreshButtons, which then shows what is left.
        if (type == "bkr") {
            PrefsUtil::SaveValue(PrefsUtil::BankruptRedeemDate,
                                 RewardedVideoUtil::TodayReliefDate(), false);
            PrefsUtil::SaveValue(
                PrefsUtil::BankruptRedeemTimes,
                static_cast<std::int32_t>(
                    PrefsUtil::GetInt(PrefsUtil::BankruptRedeemTimes, 0, false) + 1),
                false);
        }
        // Saved here and in the failure branch alike, so the visit is marked as done whether or
        // not it was paid.
        if (type == "fbl") PrefsUtil::SaveValue(PrefsUtil::LikedFacebook, true, true);
        if (type == "daw" || type == "bkr" || type == "rwf") RefreshButtons(0.1);
        if (IsActive()) {
            // The labels change first and the coin effect follows a tenth of a second later.
            Later(0.1, [this] { RefreshCoinDisplays(); });
            Later(0.2, [this, coins] {
                if (auto* effect = dynamic_cast<CoinEffectController*>(coinEffect.Get()))
                    effect->Play(coins);
            });
        }
        shell::GameUtil::GetInstance().TrackEvent("free_coins_got", "type", type);
    } else {
        if (type == "fbl") PrefsUtil::SaveValue(PrefsUtil::LikedFacebook, true, true);
        // Nothing is credited, but the redraw takes away the spinner and brings the offer back.
        if (type == "bkr" || type == "daw" || type == "rwf") RefreshButtons(0.1);
    }
    isSubmitting = false;
}

}  // namespace economy
