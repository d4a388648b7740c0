#pragma once
// DialogDailyReward: the month's sign-in calendar. It shows the server's month (fetched
// with "dr.gdr" once per local date, kept in DailyRewardUtil), signs today ("dr.drs"), signs
// a missed day with a sign-in card ("dr.drs" with "ir"), and shows the four consecutive-sign
// gifts and where the next one falls. The server decides every sign and its coins; the
// dialog credits only what a reply agrees to ("is" true; the balance "bal" when sent).
//
// Signing after a rewarded video adds a bonus. The advertising service shows the video
// (showRewardedVideo asks AdsUtil; while it is unset the video button stays hidden) and
// tells this dialog, its receiver, how it went: loaded, watched to the end
// (AfterWatchedRewardedVideo signs with the bonus), or closed early, failed to load or to
// show (ResetRewardVideoButton). A video that never comes is undone by the same reset 10 s
// after the request.
//
// Buttons (named as scripts tap them): BtnSign, BtnSignWithRewardedVideo, BtnDays5,
// BtnDays10, BtnDays15, BtnDaysFull, btnClose, and the day cells "Day1" ... "Day31".

#include <array>
#include <functional>
#include <string>

#include "economy/ads_util.h"
#include "economy/daily_reward_calendar.h"
#include "economy/daily_reward_month.h"
#include "platform/button.h"
#include "platform/label.h"
#include "platform/scheduler.h"
#include "platform/sprite.h"
#include "shell/dialog_base.h"
#include "wire/object.h"

namespace shell {
class DialogMessage2;
class GUIMainMenu;
}  // namespace shell

namespace economy {

class AccountRequests;
class CoinEffectController;

// One consecutive-sign gift: its marker button, the tick once taken, the details panel
// with the gift's contents.
struct DailyRewardConsectiveSignItem {
    platform::Button* button = nullptr;
    platform::Sprite* imgTick = nullptr;
    platform::Node* details = nullptr;
    platform::Label* lblContent = nullptr;  // the gift display's content
};

class DialogDailyReward : public shell::DialogBase, public RewardedVideoReceiver {
public:
    static constexpr double kVideoResetSeconds = 10;
    static constexpr int kDefaultVideoBonus = 100;  // "daily_reward_video"

    explicit DialogDailyReward(std::string name = "DialogDailyReward");

    // ---- Scene wiring -----------------------------------------------------------------
    AccountRequests* accountRequests = nullptr;
    shell::GUIMainMenu* guiMainMenu = nullptr;
    shell::DialogMessage2* dialogMessage = nullptr;
    CoinEffectController* coinEffectController = nullptr;
    platform::NodeRef dialogFreeCoins;        // the way back when opened from there
    std::function<void()> showRewardedVideo;  // the advertising service; unset: no video

    // ---- State ------------------------------------------------------------------------
    int currentDayOfMonth = 1;
    int totalDaysOfCurrentMonth = 30;
    std::string rewardDataStr;
    std::string targetAwardDataStr;
    int todayConsecutiveSignDayID = kNoGift;
    int consecutiveSignGiftTaken = kNoGift;
    int rewardedVideoBonusCoins = 0;
    int dayToReSignIn = -1;
    int consecutiveSignGiftToTakeForReSignIn = kNoGift;
    bool isLoadingDailyRewardData = false;
    bool isWaitingSignResult = false;
    bool needShowDialogFreeCoinsAfterClose = false;
    GiftContents rewardsThisMonth;
    int signButtonsState = 0;  // 0 ready, 1 waiting, 2 signed today
    int consecutiveDays = 0;
    GiftTarget giftMarker;  // where the gift marker sits (day kNoGift: hidden)

    // ---- Widgets ----------------------------------------------------------------------
    CalendarController* calendar = nullptr;
    std::array<DailyRewardConsectiveSignItem, kGiftLevels> consecutiveSignItems;
    platform::Sprite* imgGiftMarker = nullptr;  // on the cell where the next gift falls
    platform::Label* lblCoins = nullptr;
    platform::Label* lblCardCount = nullptr;
    platform::Label* lblConsecutiveDays = nullptr;
    platform::Label* lblRewardText = nullptr;
    platform::Button* btnSign = nullptr;
    platform::Button* btnSignWithRewardedVideo = nullptr;
    platform::Label* lblVideoBonus = nullptr;
    platform::Node* signCover = nullptr;  // over both sign buttons while waiting or done
    platform::Label* lblCover = nullptr;
    platform::Sprite* imgCoverLoading = nullptr;
    platform::Button* btnClose = nullptr;

    // ---- Replies (from the connection) ----------------------------------------------------
    void OnGetDailyAwardDataResponse(const wire::Object* reply);
    void OnGetDailyAwardRewardResponse(const wire::Object* reply, bool isReSignIn,
                                       int rewardedVideoBonus);
    const std::string& TargetAwardDataStr() const { return targetAwardDataStr; }
    // A signing goes out while this dialog is closed (repeated after a login, when the busy
    // dialog had taken its place): it comes back, waiting for the answer.
    void ShowForPendingSign();
    // The connection could not log in for a kept fetch or signing: the request is lost, so
    // the next showing asks again and the sign buttons take taps.
    void OnPendingRequestLost(bool wasFetch);

    // ---- Player actions ---------------------------------------------------------------
    void BtnSignClicked() { SignToday(0); }
    void BtnSignWithRewardedVideo();
    void OnResignInClicked(int day);
    void BtnGiftDetailsClicked(int level);
    void BtnCloseClicked();

    // ---- The rewarded video's callbacks (RewardedVideoReceiver) --------------------------
    void RewardedVideoLoaded() override;
    void RewardedVideoFailedToLoad(const std::string&) override { ResetRewardVideoButton(); }
    void MuteBGMusic() override;
    void AfterWatchedRewardedVideo() override;
    void VideoClosedWithoutReward() override { ResetRewardVideoButton(); }
    void ResetRewardVideoButton();

    // ---- Display ----------------------------------------------------------------------
    void FetchData();
    void BuildDisplay();
    void SetSignButtonsState(int state);
    std::string CardCountText() const;
    // What signing today pays: 1000 coins and, when today earns a gift, its rewards.
    std::string RewardText() const;

    void Start() override;

protected:
    void OnEntrance() override;
    void OnBackKey() override { BtnCloseClicked(); }

private:
    void SignToday(int bonus);
    void SendSign(bool isReSignIn, int bonus);
    void PlaceNextGift(int giftTaken);
    void RefreshConsecutiveDays();
    void FillGiftItems();
    void StartTodayRewardSequence();
    void FadeSignWithoutAdsButton();
    void RefreshCoins();
    void ShowVideoButton();
    platform::TaskHandle videoResetTask;
    std::uint64_t coverSpin = 0;
};

}  // namespace economy
