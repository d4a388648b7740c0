/*
 * Offers a bonus video on the result page and carries its outcome back into the page. Prepare
 * decides whether the offer is open and wires the node to the page and its connection; a click
 * starts the video, and the receiver callbacks either restore the button or ask the server. The
 * server's answer then credits the coins and updates the page. The page's isWaitingRewardedVideo
 * flag guards the whole round, and the daily count lives in both the page and the preferences.
 */
#include "online/result_video_bonus.h"

#include <spdlog/spdlog.h>

#include "economy/coin_effect_controller.h"
#include "economy/free_coins_credit.h"
#include "online/dialog_ended_online.h"
#include "online/online_match_controller.h"
#include "platform/application.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/local_time.h"
#include "shell/prefs_util.h"
#include "shell/ui_build.h"
#include "wire/server_constants.h"

namespace online {

namespace ui = shell::ui;
using shell::PrefsUtil;
using SC = wire::ServerConstants;

namespace {
// The first ten characters must hold just the date, since the result is compared as text to tell
// one local day from the next.
std::string TodayVideoDate() { return shell::FormatLeaveTime(shell::LocalNow()).substr(0, 10); }
}  // namespace

// The button and the loading image share the same place, so the code shows one and hides the
// other.
ResultVideoBonus::ResultVideoBonus() {
    btnRewardedVideo =
        ui::AddButton(*this, "btnRewardedVideo", "btn_green_s", {0, 0}, {160, 64});
    ui::AddSprite(*btnRewardedVideo, "imgRewardedVideoIcon", "btn_icon_video", {-52, 0}, {48, 48});
    lblRewardedVideoLeft = ui::AddLabel(*btnRewardedVideo, "lblRewardedVideoLeft", "", 22,
                                        {22, 0}, {100, 56});
    lblRewardedVideoLeft->valign = platform::TextVAlign::Middle;
    imgRewardedVideoLoading = ui::AddSprite(*this, "imgRewardedVideoLoading", "loading", {0, 0},
                                            {56, 56});
    imgRewardedVideoLoading->SetActive(false);
    btnRewardedVideo->AddClickListener([this] { BtnRewardedVideoClicked(); });
}

void ResultVideoBonus::Prepare(DialogEndedOnline& page) {
    shell::GameUtil& util = shell::GameUtil::GetInstance();
    if (!util.currentRoomGroup || util.currentRoomGroup->serverName != kZone) return;
    // On a new day the date and a zero count are saved together; saving the date alone would carry
    // yesterday's count into today.
    if (PrefsUtil::GetString(PrefsUtil::LastViewRewardedForResultPageDate, "", false) !=
        TodayVideoDate()) {
        PrefsUtil::SaveValue(PrefsUtil::LastViewRewardedForResultPageDate, TodayVideoDate(), false);
        PrefsUtil::SaveValue(PrefsUtil::ViewRewardedCountForResultPage, std::int32_t{0}, false);
        page.viewRewardedCount = 0;
    } else {
        page.viewRewardedCount =
            PrefsUtil::GetInt(PrefsUtil::ViewRewardedCountForResultPage, 0, false);
    }
    int limit = util.GetRemoteConfigValue("result_rewarded_max_count", kDefaultMaxCount);
    if (page.viewRewardedCount >= limit) return;
    // A page prepared again reuses its existing node, so no second button is stacked on the first.
    auto* bonus = Of(page);
    if (!bonus) bonus = page.panRewardedVideo->Add<ResultVideoBonus>("ResultVideoBonus");
    bonus->page = &page;
    OnlineMatchController* controller = page.onlineMatchController;
    // The controller is captured by value and may be null; sending then reports false, just as a
    // failed request does.
    bonus->send = [controller](const std::string& cmd, const wire::Object& params) {
        return controller && controller->SendZoneRequest(cmd, params);
    };
    // The label shows what is left: a limit of 5 with 2 taken puts 3 in place of '#'.
    bonus->lblRewardedVideoLeft->SetText(
        ui::ReplaceAll(ui::Text("rv_result_left"), '#', std::to_string(limit - page.viewRewardedCount)));
    bonus->ResetRewardVideoButton();
    page.panRewardedVideo->SetActive(true);
    // Moves the total aside while the panel is shown; a successful bonus sets it back to 0.
    page.lblTotalCoins->position.x = kTotalCoinsShiftedX;
}

// Finds the node by name and type, so the page needs no member for it; a missing child gives
// nullptr through the cast.
ResultVideoBonus* ResultVideoBonus::Of(DialogEndedOnline& page) {
    return page.panRewardedVideo
               ? dynamic_cast<ResultVideoBonus*>(page.panRewardedVideo->FindChild("ResultVideoBonus"))
               : nullptr;
}

// Ends a round without a reward. Clearing the flag matters as much as showing the button, because
// a click is ignored while it is set.
void ResultVideoBonus::ResetRewardVideoButton() {
    btnRewardedVideo->SetActive(true);
    imgRewardedVideoLoading->SetActive(false);
    if (page) page->isWaitingRewardedVideo = false;
}

void ResultVideoBonus::BtnRewardedVideoClicked() {
    if (!page || page->isWaitingRewardedVideo) return;  // once until reset
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    page->isWaitingRewardedVideo = true;
    btnRewardedVideo->SetActive(false);
    imgRewardedVideoLoading->SetActive(true);
    shell::GameUtil::GetInstance().TrackEvent("resultPage_viewRewarded");
    // Passing this node as the receiver brings the outcome back through the overrides below.
    economy::AdsUtil::GetInstance().PlayRewardedVideoFor(economy::RewardVideoType::ResultPage,
                                                         *this);
}

void ResultVideoBonus::MuteBGMusic() {}

void ResultVideoBonus::VideoClosedWithoutReward() {
    // The button returns after 0.1 s through the scheduler, or at once when there is no
    // application to schedule with.
    if (platform::Application* app = App())
        app->Tasks().After(Life(), 0.1, [this] { ResetRewardVideoButton(); });
    else
        ResetRewardVideoButton();
}

void ResultVideoBonus::RewardedVideoFailedToLoad(const std::string&) {
    ResetRewardVideoButton();
    if (platform::Application* app = App()) economy::TellNoRewardedVideo(*app);
}

// The reward is earned: the server is asked, and once more 5 s later if it has not answered.
void ResultVideoBonus::AfterWatchedRewardedVideo() {
    // The waiting flag stays set and the button hidden through both requests, so the player cannot
    // start another video before the answer.
    AskServer();
    if (platform::Application* app = App())
        askAgain = app->Tasks().After(Life(), kAskAgainAfter, [this] { AskServer(); });
}

void ResultVideoBonus::AskServer() {
    wire::Object m;
    m.PutUtfString(SC::GAME_TYPE, "rve");
    m.PutInt(SC::COINS, kAskedCoins);
    // A request that cannot be sent is only logged; when it is the first one, the scheduled second
    // request still gets its turn.
    if (!send || !send(std::string(SC::ADD_FREE_COINS), m))
        spdlog::info("result page: not connected; the video bonus is not asked for");
}

void ResultVideoBonus::AfterAddedRewardedVideoCoins(bool isSuccess, int coins,
                                                    std::optional<std::int64_t> balance) {
    if (!page || !page->IsActive()) return;
    // The pending repeat is cancelled first, so an answer within 5 s leaves just one request sent.
    if (platform::Application* app = App()) app->Tasks().Cancel(askAgain);
    // Credited now rather than in the delayed step, which reads the saved balance to show the new
    // total.
    if (isSuccess) economy::CreditServerCoins(coins, balance);
    platform::Application* app = App();
    // Captures the result by value because it normally runs 0.2 s later, after this method has
    // returned.
    auto finish = [this, isSuccess, coins] {
        page->panRewardedVideo->SetActive(false);
        page->isWaitingRewardedVideo = false;
        if (!isSuccess) return;
        page->lblTotalCoins->SetText(ui::Text("total_coins") +
                                     shell::CoinBook::GetCoinsStr(shell::CoinBook::GetCoinsFromSave(), false));
        page->lblTotalCoins->position.x = 0;
        // Only a paid bonus counts towards the daily limit; a video that was closed early or
        // failed to load uses up nothing.
        page->viewRewardedCount += 1;
        PrefsUtil::SaveValue(PrefsUtil::ViewRewardedCountForResultPage,
                             static_cast<std::int32_t>(page->viewRewardedCount), false);
        if (auto* effect = dynamic_cast<economy::CoinEffectController*>(
                page->Root()->Find("CoinEffectController", true)))
            effect->Play(coins);
    };
    if (app)
        app->Tasks().After(Life(), 0.2, finish);
    else
        finish();
}

}  // namespace online
