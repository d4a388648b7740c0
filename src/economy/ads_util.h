#pragma once
// AdsUtil: the game's advertising state over the advertising provider (platform/
// ads_provider.h): the match banner, the interstitial after online matches, rewarded
// videos and the rewarded interstitial of a free match. It routes every rewarded-video
// event to the dialogs registered as receivers (SetRefrencesForRewardVideo replaces all
// of them at once), so a dialog that did not ask never hears of a video. One instance for
// the run; main thread only. The provider delivers its events in a later frame, which is
// the deferral the game relies on.
//
// A rewarded video: the asking dialog registers, sets autoPlayRewardBasedVideo and calls
// ShowRewardBasedVideo(type). Watched to the end it pays out once (the receiver's
// AddCoinsAfterPlayedVideo or AfterWatchedRewardedVideo); closed early, or failing to
// show, it is undone (VideoClosedWithoutReward); failing to load, the receiver is told
// (RewardedVideoFailedToLoad), so its buttons never stay waiting.

#include <cstdint>
#include <functional>
#include <string>

#include "match/game_controller.h"
#include "platform/ads_provider.h"
#include "platform/input.h"
#include "platform/lifetime.h"

namespace platform {
class Application;
}

namespace economy {

// Who asked for a rewarded video.
enum class RewardVideoType : int {
    General = 1,
    DailyReward = 2,
    ResultPage = 3,
    Cover = 4,  // the main menu's offer dialog
    FreeCoinsDialog = 5,
    Bankrupt = 6,
};
const char* RewardVideoTypeName(RewardVideoType type);

// What a page that asks for rewarded videos hears of them; each call comes only while it
// is a registered receiver.
class RewardedVideoReceiver {
public:
    virtual ~RewardedVideoReceiver() = default;
    virtual void WaitToShowRewardedVideo() {}  // requested, not loaded yet
    virtual void RewardedVideoLoaded() {}
    virtual void RewardedVideoFailedToLoad(const std::string& /*error*/) {}
    virtual void MuteBGMusic() {}
    virtual void AddCoinsAfterPlayedVideo() {}   // free coins, offer: the reward is earned
    virtual void AfterWatchedRewardedVideo() {}  // result page, daily reward: the same
    virtual void VideoClosedWithoutReward() {}   // closed early or not shown: nothing earned
};

// The advert units (deployment settings): phone and tablet units where the format has two.
struct AdUnits {
    std::string banner = "hanvel-banner", bannerTablet = "hanvel-banner-tablet";
    std::string interstitial = "hanvel-interstitial",
                interstitialTablet = "hanvel-interstitial-tablet";
    std::string rewardedGeneral = "hanvel-rewarded",
                rewardedGeneralTablet = "hanvel-rewarded-tablet";
    std::string rewardedDailyReward = "hanvel-rewarded-daily",
                rewardedResultPage = "hanvel-rewarded-result",
                rewardedCover = "hanvel-rewarded-cover",
                rewardedFreeCoins = "hanvel-rewarded-free-coins",
                rewardedBankrupt = "hanvel-rewarded-bankrupt";
    std::string rewardedInterstitial = "hanvel-rewarded-interstitial";
    std::string exitAds = "hanvel-exit", exitAdsTablet = "hanvel-exit-tablet";
};

class AdsUtil {
public:
    AdsUtil() = default;
    ~AdsUtil();
    AdsUtil(const AdsUtil&) = delete;
    AdsUtil& operator=(const AdsUtil&) = delete;
    static AdsUtil& GetInstance();
    // Ends the instance (tests, and the app before its provider goes): its adverts are
    // destroyed with it.
    static void ResetInstance();
    // The run's provider and application (the app installs them at start-up); without a
    // provider every request is logged and nothing is shown.
    static void Install(platform::Application* app, platform::AdsProvider* provider);

    // ---- State -----------------------------------------------------------------------------
    bool displayAds = true;  // banners, interstitials and the exit advert are shown
    bool hasAdsSdkInited = false;
    bool hasBannerAdsInited = false;
    bool isTablet = false;
    bool isIPhoneXRatio = false;
    platform::AdId bannerView = 0, interstitialAd = 0, rewardBasedVideo = 0,
                   rewardedInterstitialAd = 0;
    bool autoPlayRewardBasedVideo = false;
    bool hasViewedRewardVideo = false;
    bool hasRewardedVideoClosed = false;
    RewardVideoType rewardVideoType = RewardVideoType::General;
    bool hasObtainedRewardedInterstitialReward = false;
    platform::NodeRef dialogFreeCoins, dialogWatchRewardedVideo, dialogDailyReward,
        dialogEndedOnline;
    AdUnits units;
    std::string lastOutcome;  // "paid Cover", "undone FreeCoinsDialog", "no fill Bankrupt"

    bool IsTablet() const { return isTablet; }
    bool IsIPhoneXRatio() const { return isIPhoneXRatio; }
    platform::AdsProvider* Provider() const { return provider; }

    // ---- Banner and interstitial -------------------------------------------------------------
    void InitMobileAds();
    void DisplayBannerAds();
    void CreateBannerAds();
    void ShowBannerAds();
    void HideBannerAds();
    void DestroyBannerAds();
    void CacheInterstitial();
    void DisplayInterstitial();

    // ---- Rewarded video ----------------------------------------------------------------------
    // Replaces all four receivers (nullptr: none).
    void SetRefrencesForRewardVideo(platform::Node* freeCoins, platform::Node* watchRewardedVideo,
                                    platform::Node* dailyReward, platform::Node* endedOnline);
    // The asking page's whole request: `receiver` becomes the only receiver of the type's
    // events, and the video plays as soon as it has loaded.
    void PlayRewardedVideoFor(RewardVideoType type, platform::Node& receiver);
    void ShowRewardBasedVideo(RewardVideoType type);
    void RequestRewardBasedVideo(RewardVideoType type);
    void TakeRewarodedCoinsAfterWatchingRewardVideo();

    // ---- Rewarded interstitial for a free match ------------------------------------------------
    // finished(true): the advert was watched (or could not be shown): play the free match;
    // finished(false): closed without reward. A failed load calls nothing (the dialog keeps
    // its loading panel until the player closes it). The call is dropped once `owner` ends.
    void StartShowRewardInterstitialForFreePlay(const platform::Lifetime& owner,
                                                std::function<void(bool watched)> finished);

private:
    RewardedVideoReceiver* Receiver(const platform::NodeRef& ref) const;
    // The receivers a type's events go to: the result page, the daily reward, or the
    // free coins and offer dialogs.
    template <class F>
    void ForReceivers(RewardVideoType type, F call);
    const std::string& RewardedUnit(RewardVideoType type) const;
    void OnVideoLoaded(platform::AdId id);
    void OnVideoFailedToLoad(platform::AdId id, const std::string& error);
    void OnVideoRewarded(platform::AdId id);
    void OnVideoClosed(platform::AdId id);
    void AfterViewedAdsToHaveFreeGame();

    platform::Application* app = nullptr;
    platform::AdsProvider* provider = nullptr;
    platform::Lifetime life;
    bool bannerShown = false;  // the banner is wanted on screen (it may still be loading)
    platform::LifeToken freePlayOwner;
    std::function<void(bool)> freePlayFinished;
};

// Tells the player in the native message box that no video came ("ad_no_video"); the asking
// page has already given its buttons back.
void TellNoRewardedVideo(platform::Application& app);

// AdsExitUtil: the medium rectangle of the exit dialog.
class AdsExitUtil {
public:
    static AdsExitUtil& GetInstance();
    static void ResetInstance();  // tests

    platform::AdId bannerView = 0;
    bool hasBannerAdsInited = false;

    void InitAds();         // create it once, hidden
    void DisplayAds();      // create it if needed and show it
    void HideBannerAds();   // the exit dialog closed
    void DestroyExitAds();  // the player leaves

private:
    void CreateBannerAds();
    void ShowIfExitDialogShown();
};

// The match's banner (match::BannerAds) over AdsUtil: shown when adverts are on and the
// zone is not one without adverts (GameUtil.currentRoomGroup's showAds).
class MatchBannerAds : public match::BannerAds {
public:
    static MatchBannerAds& Get();
    bool DisplayAds() const override;
    bool IsNoAdsRoom() const override;
    void HideBanner() override;
    void ShowBanner() override;
};

// Fills in shell::AdsHooks, so the shell's pages (exit dialog, start-up, match) reach these.
void InstallAdsHooks();

}  // namespace economy
