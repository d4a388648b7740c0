/*
 * Holds the adverts' ids and flags and turns the provider's callbacks into calls on the dialog
 * that asked. A rewarded video goes from PlayRewardedVideoFor to ShowRewardBasedVideo, which shows
 * a loaded one or requests one; OnVideoLoaded comes back to show it, and the end of the video is
 * settled in TakeRewarodedCoinsAfterWatchingRewardVideo. The free-match advert shares
 * hasViewedRewardVideo with that path but answers through a stored callback. The exit box and the
 * match's banner use AdsUtil's provider and settings. Install is to come first, since without a
 * provider nothing is loaded.
 */
#include "economy/ads_util.h"

#include <spdlog/spdlog.h>

#include <memory>

#include "economy/rewarded_video_util.h"
#include "platform/application.h"
#include "platform/message_box.h"
#include "shell/ads_hooks.h"
#include "shell/game_util.h"
#include "shell/ui_build.h"

namespace economy {

namespace {
// Held by pointer so that ResetInstance can destroy the object and the next GetInstance builds a
// fresh one.
std::unique_ptr<AdsUtil>& Instance() {
    static std::unique_ptr<AdsUtil> instance;
    return instance;
}
// The installed application and provider are kept outside AdsUtil, so they can be set before the
// first GetInstance and survive ResetInstance.
platform::Application*& InstalledApp() {
    static platform::Application* app = nullptr;
    return app;
}
platform::AdsProvider*& InstalledProvider() {
    static platform::AdsProvider* provider = nullptr;
    return provider;
}
}  // namespace

const char* RewardVideoTypeName(RewardVideoType type) {
    switch (type) {
        case RewardVideoType::General:
            return "General";
        case RewardVideoType::DailyReward:
            return "DailyReward";
        case RewardVideoType::ResultPage:
            return "ResultPage";
        case RewardVideoType::Cover:
            return "Cover";
        case RewardVideoType::FreeCoinsDialog:
            return "FreeCoinsDialog";
        case RewardVideoType::Bankrupt:
            return "Bankrupt";
    }
    // Reached only by a value that is none of the cases above.
    return "General";
}

AdsUtil& AdsUtil::GetInstance() {
    if (!Instance()) {
        Instance() = std::make_unique<AdsUtil>();
        Instance()->app = InstalledApp();
        Instance()->provider = InstalledProvider();
        // Has to follow the two assignments: without a provider InitMobileAds returns at once.
        Instance()->InitMobileAds();
    }
    return *Instance();
}

void AdsUtil::ResetInstance() {
    Instance().reset();
}

// The provider outlives this object's adverts, so none of them can call back into it.
AdsUtil::~AdsUtil() {
    if (!provider) return;
    // An id of 0 means that no such advert is held.
    for (platform::AdId id : {bannerView, interstitialAd, rewardBasedVideo, rewardedInterstitialAd})
        if (id) provider->Destroy(id);
}

void AdsUtil::Install(platform::Application* app, platform::AdsProvider* provider) {
    InstalledApp() = app;
    InstalledProvider() = provider;
    // An object built earlier gets the new pointers too. Nothing is started here; the next method
    // that calls InitMobileAds does that if it has not been done.
    if (Instance()) {
        Instance()->app = app;
        Instance()->provider = provider;
    }
}

void AdsUtil::InitMobileAds() {
    // Repeated calls do nothing after the first success. Without a provider the flag stays false,
    // so a call after Install tries again.
    if (hasAdsSdkInited || !provider) return;
    provider->Initialize();
    hasAdsSdkInited = true;
}

// ---- Banner and interstitial ---------------------------------------------------------------

void AdsUtil::DisplayBannerAds() {
    if (!displayAds) return;
    if (!hasBannerAdsInited) CreateBannerAds();
    ShowBannerAds();
}

void AdsUtil::CreateBannerAds() {
    InitMobileAds();
    if (!provider) return;
    bannerView =
        provider->Load(platform::AdFormat::Banner, isTablet ? units.bannerTablet : units.banner,
                       {.loaded =
                            [this] {
                                // bannerView is read when the callback runs, by which time Load
                                // has returned the id. A callback made from inside Load finds
                                // hasBannerAdsInited still false and does nothing, and
                                // DisplayBannerAds calls Show right after creation. bannerShown
                                // keeps a banner that was hidden while loading from appearing once
                                // it has loaded.
                                if (hasBannerAdsInited && bannerShown) provider->Show(bannerView);
                            },
                        .failedToLoad =
                            [](const std::string& error) {
                                spdlog::info("banner ad failed to load: {}", error);
                            }});
    hasBannerAdsInited = true;
}

void AdsUtil::ShowBannerAds() {
    bannerShown = true;
    if (provider && bannerView) provider->Show(bannerView);
}

void AdsUtil::HideBannerAds() {
    bannerShown = false;
    if (provider && hasBannerAdsInited) provider->Hide(bannerView);
}

void AdsUtil::DestroyBannerAds() {
    bannerShown = false;
    if (provider && bannerView) provider->Destroy(bannerView);
    bannerView = 0;
    // With the flag cleared, the next DisplayBannerAds loads a new banner instead of showing the
    // destroyed one.
    hasBannerAdsInited = false;
}

void AdsUtil::CacheInterstitial() {
    InitMobileAds();
    if (!displayAds || !provider) return;
    // At most one interstitial is held: a new request destroys the earlier one, loaded or not.
    // DisplayInterstitial never loads one itself, so this has to be called ahead of it.
    if (interstitialAd) provider->Destroy(interstitialAd);
    interstitialAd = provider->Load(
        platform::AdFormat::Interstitial, isTablet ? units.interstitialTablet : units.interstitial,
        {.failedToLoad =
             [](const std::string& error) {
                 spdlog::info("interstitial ad failed to load an ad with error : {}", error);
             },
         .failedToShow =
             [](const std::string& error) { spdlog::info("interstitial not shown: {}", error); }});
}

void AdsUtil::DisplayInterstitial() {
    // When nothing is loaded the call passes without effect: no request, no waiting and no word to
    // the caller.
    if (displayAds && provider && interstitialAd && provider->IsLoaded(interstitialAd))
        provider->Show(interstitialAd);
}

// ---- Rewarded video ----------------------------------------------------------------------------

void AdsUtil::SetRefrencesForRewardVideo(platform::Node* freeCoins, platform::Node* watch,
                                         platform::Node* daily, platform::Node* ended) {
    // All four references are overwritten, and a null argument empties its own, so a dialog left
    // from an earlier request no longer hears about this one.
    dialogFreeCoins = platform::NodeRef(freeCoins);
    dialogWatchRewardedVideo = platform::NodeRef(watch);
    dialogDailyReward = platform::NodeRef(daily);
    dialogEndedOnline = platform::NodeRef(ended);
}

RewardedVideoReceiver* AdsUtil::Receiver(const platform::NodeRef& ref) const {
    // Null both when there is no node and when the node is not a RewardedVideoReceiver, so every
    // caller tests the result.
    return dynamic_cast<RewardedVideoReceiver*>(ref.Get());
}

// Routes a call by type: ResultPage to dialogEndedOnline, DailyReward to dialogDailyReward, the
// other four types to both remaining references. After PlayRewardedVideoFor one of those two is
// null, so a Cover video reaches only the watch dialog and a Bankrupt one only the free-coins
// dialog.
template <class F>
void AdsUtil::ForReceivers(RewardVideoType type, F call) {
    if (type == RewardVideoType::ResultPage) {
        if (auto* r = Receiver(dialogEndedOnline)) call(*r);
        return;
    }
    if (type == RewardVideoType::DailyReward) {
        if (auto* r = Receiver(dialogDailyReward)) call(*r);
        return;
    }
    if (auto* r = Receiver(dialogFreeCoins)) call(*r);
    if (auto* r = Receiver(dialogWatchRewardedVideo)) call(*r);
}

const std::string& AdsUtil::RewardedUnit(RewardVideoType type) const {
    switch (type) {
        case RewardVideoType::DailyReward:
            return units.rewardedDailyReward;
        case RewardVideoType::ResultPage:
            return units.rewardedResultPage;
        case RewardVideoType::Cover:
            return units.rewardedCover;
        case RewardVideoType::FreeCoinsDialog:
            return units.rewardedFreeCoins;
        case RewardVideoType::Bankrupt:
            return units.rewardedBankrupt;
        case RewardVideoType::General:
            break;
    }
    // Only General has separate units for tablet and phone; the other types use one unit on both.
    return isTablet ? units.rewardedGeneralTablet : units.rewardedGeneral;
}

// Makes receiver the sole listener. The reference it is stored in must be one that ForReceivers
// reads for the same type, or the dialog would hear neither the reward nor the failure.
void AdsUtil::PlayRewardedVideoFor(RewardVideoType type, platform::Node& receiver) {
    switch (type) {
        case RewardVideoType::ResultPage:
            SetRefrencesForRewardVideo(nullptr, nullptr, nullptr, &receiver);
            break;
        case RewardVideoType::DailyReward:
            SetRefrencesForRewardVideo(nullptr, nullptr, &receiver, nullptr);
            break;
        case RewardVideoType::Cover:
            SetRefrencesForRewardVideo(nullptr, &receiver, nullptr, nullptr);
            break;
        case RewardVideoType::General:
        case RewardVideoType::FreeCoinsDialog:
        case RewardVideoType::Bankrupt:
            SetRefrencesForRewardVideo(&receiver, nullptr, nullptr, nullptr);
            break;
    }
    // Set before the call below: if no video is loaded yet, OnVideoLoaded shows the new one only
    // while this flag is true. If one is loaded already, ShowRewardBasedVideo clears the flag
    // again.
    autoPlayRewardBasedVideo = true;
    ShowRewardBasedVideo(type);
}

// Only shows a message with one button; AdsUtil's flags and receivers are left as they are.
void TellNoRewardedVideo(platform::Application& app) {
    platform::MessageBoxRequest request;
    request.caption = shell::ui::Text("rewarded_video");
    request.message = shell::ui::Wrap(shell::ui::Text("ad_no_video"), 28, 540);
    request.buttons = {shell::ui::Text("ok")};
    platform::MessageBox::Show(app, std::move(request), nullptr);
}

// With nothing loaded this runs twice for one video: the first call requests it and asks the
// dialogs to wait, the second comes from OnVideoLoaded, finds it loaded and shows it.
void AdsUtil::ShowRewardBasedVideo(RewardVideoType type) {
    rewardVideoType = type;
    if (provider && rewardBasedVideo && provider->IsLoaded(rewardBasedVideo)) {
        ForReceivers(type, [](RewardedVideoReceiver& r) { r.MuteBGMusic(); });
        autoPlayRewardBasedVideo = false;
        // Reset for each showing, so that a reward arriving during the video waits for the close
        // (see OnVideoRewarded).
        hasRewardedVideoClosed = false;
        provider->Show(rewardBasedVideo);
        return;
    }
    RequestRewardBasedVideo(type);
    // The daily-reward and result-page receivers get no waiting call; the other types' receivers
    // do.
    if (type != RewardVideoType::DailyReward && type != RewardVideoType::ResultPage)
        ForReceivers(type, [](RewardedVideoReceiver& r) { r.WaitToShowRewardedVideo(); });
}

// Destroys the held video, even a loaded one, and loads another from the type's own unit. The
// callbacks carry no type: they use rewardVideoType, which is the type asked for last.
void AdsUtil::RequestRewardBasedVideo(RewardVideoType type) {
    rewardVideoType = type;
    InitMobileAds();
    if (!provider) {
        spdlog::info("Rewarded ad failed to load an ad with error : no advertising service");
        OnVideoFailedToLoad(0, "no advertising service");
        return;
    }
    if (rewardBasedVideo) provider->Destroy(rewardBasedVideo);
    rewardBasedVideo = provider->Load(
        platform::AdFormat::RewardedVideo, RewardedUnit(type),
        {.loaded = [this] { OnVideoLoaded(rewardBasedVideo); },
         .failedToLoad = [this](const std::string& e) { OnVideoFailedToLoad(rewardBasedVideo, e); },
         .failedToShow =
             [this](const std::string& e) {
                 spdlog::info("Rewarded ad failed to show: {}", e);
                 // A video that cannot be shown ends like a closed one, so the receiver is not
                 // left waiting: with no reward recorded it gets VideoClosedWithoutReward.
                 OnVideoClosed(rewardBasedVideo);
             },
         .rewarded = [this] { OnVideoRewarded(rewardBasedVideo); },
         .closed = [this] { OnVideoClosed(rewardBasedVideo); }});
}

void AdsUtil::OnVideoLoaded(platform::AdId) {
    // A video loaded while nobody waits for it stays held, ready for a later ShowRewardBasedVideo.
    if (!autoPlayRewardBasedVideo) return;
    // Cleared before showing. Should the provider not report the video as loaded,
    // ShowRewardBasedVideo requests another, and that one is not shown by itself, so loading and
    // showing cannot go round in a loop.
    autoPlayRewardBasedVideo = false;
    // Copied because a receiver called below may ask for another video and change the field.
    // General, Bankrupt and ResultPage get no RewardedVideoLoaded call, but every type goes on to
    // be shown.
    RewardVideoType type = rewardVideoType;
    if (type == RewardVideoType::DailyReward) {
        if (auto* r = Receiver(dialogDailyReward)) r->RewardedVideoLoaded();
    } else if (type == RewardVideoType::FreeCoinsDialog) {
        if (auto* r = Receiver(dialogFreeCoins)) r->RewardedVideoLoaded();
    } else if (type == RewardVideoType::Cover) {
        if (auto* r = Receiver(dialogWatchRewardedVideo)) r->RewardedVideoLoaded();
    }
    ShowRewardBasedVideo(type);
}

// The asking dialog is told, so that its buttons do not stay waiting for a video that will
// not come.
void AdsUtil::OnVideoFailedToLoad(platform::AdId, const std::string& error) {
    spdlog::info("Rewarded ad failed to load an ad with error : {}", error);
    autoPlayRewardBasedVideo = false;
    // For a Cover request this reads "no fill Cover"; the dump prints it as lastOutcome.
    lastOutcome = std::string("no fill ") + RewardVideoTypeName(rewardVideoType);
    ForReceivers(rewardVideoType,
                 [&error](RewardedVideoReceiver& r) { r.RewardedVideoFailedToLoad(error); });
}

// The two end callbacks may come in either order. Reward then close: the flag is only set here and
// OnVideoClosed pays. Close then reward: the close has already reported a video without reward,
// and the late reward is paid from here.
void AdsUtil::OnVideoRewarded(platform::AdId) {
    hasViewedRewardVideo = true;
    if (hasRewardedVideoClosed) TakeRewarodedCoinsAfterWatchingRewardVideo();
}

void AdsUtil::OnVideoClosed(platform::AdId) {
    hasRewardedVideoClosed = true;
    TakeRewarodedCoinsAfterWatchingRewardVideo();
}

void AdsUtil::TakeRewarodedCoinsAfterWatchingRewardVideo() {
    spdlog::info("-- TakeRewarodedCoinsAfterWatchingRewardVideo has reward to take:{}",
                 hasViewedRewardVideo);
    RewardVideoType type = rewardVideoType;
    if (hasViewedRewardVideo) {
        // Cleared before the receivers are called, so that one reward is paid once, even if a
        // receiver leads back here.
        hasViewedRewardVideo = false;
        lastOutcome = std::string("paid ") + RewardVideoTypeName(type);
        if (type == RewardVideoType::ResultPage || type == RewardVideoType::DailyReward) {
            ForReceivers(type, [](RewardedVideoReceiver& r) { r.AfterWatchedRewardedVideo(); });
        } else {
            // Counted before the receivers run, so that they find the new count. Result-page and
            // daily-reward videos take the branch above and are not counted.
            RewardedVideoUtil::GetInstance().AddFree60CoinsWatchedCount();
            ForReceivers(type, [](RewardedVideoReceiver& r) { r.AddCoinsAfterPlayedVideo(); });
        }
    } else {
        lastOutcome = std::string("undone ") + RewardVideoTypeName(type);
        ForReceivers(type, [](RewardedVideoReceiver& r) { r.VideoClosedWithoutReward(); });
    }
    hasViewedRewardVideo = false;
}

// ---- Rewarded interstitial -------------------------------------------------------------------

void AdsUtil::StartShowRewardInterstitialForFreePlay(const platform::Lifetime& owner,
                                                     std::function<void(bool)> finished) {
    // finished gets true when the free match is granted and false when the advert is closed
    // without a reward. It is called only while owner is alive. A missing provider or a failed
    // load just writes to the log, so the caller cannot count on an answer in those cases.
    freePlayOwner = owner.Token();
    freePlayFinished = std::move(finished);
    InitMobileAds();
    hasObtainedRewardedInterstitialReward = false;
    if (!provider) {
        spdlog::info("--X RewardedInterstitialAd load failed, error: no advertising service");
        return;
    }
    if (rewardedInterstitialAd) provider->Destroy(rewardedInterstitialAd);
    // Unlike the rewarded video, this one is shown as soon as it has loaded, with no flag to ask
    // first.
    rewardedInterstitialAd = provider->Load(
        platform::AdFormat::RewardedInterstitial, units.rewardedInterstitial,
        {.loaded = [this] { provider->Show(rewardedInterstitialAd); },
         .failedToLoad =
             [](const std::string& error) {
                 spdlog::info("--X RewardedInterstitialAd load failed, error: {}", error);
             },
         .failedToShow =
             [this](const std::string&) {
                 // The player gets the free match anyway.
                 hasViewedRewardVideo = true;
                 AfterViewedAdsToHaveFreeGame();
                 provider->Destroy(rewardedInterstitialAd);
                 rewardedInterstitialAd = 0;
             },
         .rewarded =
             [this] {
                 hasViewedRewardVideo = true;
                 // Outlives AfterViewedAdsToHaveFreeGame, which clears hasViewedRewardVideo. With
                 // a reward followed by a close, finished(true) is called here, and the close
                 // finds this flag still true and does not send finished(false) after it.
                 hasObtainedRewardedInterstitialReward = true;
                 AfterViewedAdsToHaveFreeGame();
             },
         .closed =
             [this] {
                 // Closed before any reward: both flags are false, and the owner is told that
                 // there is no free match.
                 if (!hasViewedRewardVideo && !hasObtainedRewardedInterstitialReward) {
                     hasViewedRewardVideo = false;
                     AfterViewedAdsToHaveFreeGame();
                 }
                 provider->Destroy(rewardedInterstitialAd);
                 rewardedInterstitialAd = 0;
             }});
}

void AdsUtil::AfterViewedAdsToHaveFreeGame() {
    bool watched = hasViewedRewardVideo;
    // The flag is used up here, because the rewarded video reads the same one and would otherwise
    // pay for this advert.
    hasViewedRewardVideo = false;
    lastOutcome = watched ? "free match" : "no free match";
    if (freePlayFinished && freePlayOwner.Alive()) {
        // Called through a copy: the callback may start another advert, which assigns
        // freePlayFinished while the old function is still running.
        auto finished = freePlayFinished;
        finished(watched);
    }
}

// ---- Exit advert ------------------------------------------------------------------------------

namespace {
std::unique_ptr<AdsExitUtil>& ExitInstance() {
    static std::unique_ptr<AdsExitUtil> instance;
    return instance;
}
}  // namespace

AdsExitUtil& AdsExitUtil::GetInstance() {
    if (!ExitInstance()) ExitInstance() = std::make_unique<AdsExitUtil>();
    return *ExitInstance();
}

void AdsExitUtil::ResetInstance() {
    ExitInstance().reset();
}

void AdsExitUtil::InitAds() {
    // Loads the box ahead of the dialog; further calls do nothing until DestroyExitAds clears the
    // flag.
    if (hasBannerAdsInited) return;
    CreateBannerAds();
}

void AdsExitUtil::CreateBannerAds() {
    AdsUtil& ads = AdsUtil::GetInstance();
    ads.InitMobileAds();
    platform::AdsProvider* provider = ads.Provider();
    if (!provider) return;
    // Loading can end at any time, also after the dialog has closed, so the loaded callback goes
    // through ShowIfExitDialogShown instead of showing the box directly.
    bannerView = provider->Load(platform::AdFormat::MediumRectangle,
                                ads.isTablet ? ads.units.exitAdsTablet : ads.units.exitAds,
                                {.loaded = [this] { ShowIfExitDialogShown(); },
                                 .failedToLoad =
                                     [](const std::string& error) {
                                         spdlog::info("exit advert failed to load: {}", error);
                                     }});
    hasBannerAdsInited = true;
}

// The box belongs to the exit dialog, and never over a match.
void AdsExitUtil::ShowIfExitDialogShown() {
    platform::Application* app = InstalledApp();
    platform::AdsProvider* provider = AdsUtil::GetInstance().Provider();
    if (!app || !provider) return;
    platform::Node* exit = app->World().Find("DialogExit", false);
    platform::Node* game = app->World().Find("Game", false);
    // A missing node counts as inactive. Dialog open and no active "Game": shown. Dialog open over
    // an active "Game", or closed while the box was loading: hidden.
    if (exit && exit->ActiveInHierarchy() && !(game && game->ActiveInHierarchy()))
        provider->Show(bannerView);
    else
        provider->Hide(bannerView);
}

// Shown now when it has loaded, else as soon as it has (while the dialog is still open).
void AdsExitUtil::DisplayAds() {
    // Covers a dialog opened without InitAds, or after DestroyExitAds: the box is then created on
    // demand.
    if (!hasBannerAdsInited) CreateBannerAds();
    if (platform::AdsProvider* provider = AdsUtil::GetInstance().Provider())
        provider->Show(bannerView);
}

void AdsExitUtil::HideBannerAds() {
    if (platform::AdsProvider* provider = AdsUtil::GetInstance().Provider())
        if (hasBannerAdsInited) provider->Hide(bannerView);
}

void AdsExitUtil::DestroyExitAds() {
    if (platform::AdsProvider* provider = AdsUtil::GetInstance().Provider())
        if (bannerView) provider->Destroy(bannerView);
    // Back to the state before InitAds, so that the next InitAds or DisplayAds loads a new box.
    bannerView = 0;
    hasBannerAdsInited = false;
}

// ---- The match's banner -------------------------------------------------------------------------

MatchBannerAds& MatchBannerAds::Get() {
    static MatchBannerAds banner;
    return banner;
}

// Asked of the current AdsUtil on each call, so the answer follows a changed setting or a
// ResetInstance.
bool MatchBannerAds::DisplayAds() const { return AdsUtil::GetInstance().displayAds; }

bool MatchBannerAds::IsNoAdsRoom() const {
    const shell::GameUtil& util = shell::GameUtil::GetInstance();
    // False when playing offline and when no room group is set; only an online room whose group
    // has showAds off gives true.
    return util.isOnline && util.currentRoomGroup && !util.currentRoomGroup->showAds;
}

void MatchBannerAds::HideBanner() { AdsUtil::GetInstance().HideBannerAds(); }
// Goes through DisplayBannerAds rather than ShowBannerAds, so that displayAds is respected and a
// missing banner is created first.
void MatchBannerAds::ShowBanner() { AdsUtil::GetInstance().DisplayBannerAds(); }

// ---- Hooks for the shell
// -------------------------------------------------------------------------

void InstallAdsHooks() {
    // The hooks capture no object: each looks up the instance when it is called, so they stay
    // valid after a ResetInstance, and a call then builds a new instance. One installation is
    // enough.
    shell::AdsHooks& hooks = shell::AdsHooks::Get();
    hooks.displayAds = [] { return AdsUtil::GetInstance().displayAds; };
    hooks.isTablet = [] { return AdsUtil::GetInstance().isTablet; };
    hooks.initExitAds = [] { AdsExitUtil::GetInstance().InitAds(); };
    hooks.displayExitAds = [] { AdsExitUtil::GetInstance().DisplayAds(); };
    hooks.destroyExitAds = [] { AdsExitUtil::GetInstance().DestroyExitAds(); };
    hooks.hideExitBanner = [] { AdsExitUtil::GetInstance().HideBannerAds(); };
    hooks.hideBannerAds = [] { AdsUtil::GetInstance().HideBannerAds(); };
    hooks.displayBannerAds = [] { AdsUtil::GetInstance().DisplayBannerAds(); };
    hooks.cacheInterstitial = [] { AdsUtil::GetInstance().CacheInterstitial(); };
    hooks.displayInterstitial = [] { AdsUtil::GetInstance().DisplayInterstitial(); };
    hooks.startFreePlayAdvert = [](const platform::Lifetime& owner,
                                   std::function<void(bool)> finished) {
        AdsUtil::GetInstance().StartShowRewardInterstitialForFreePlay(owner, std::move(finished));
    };
}

}  // namespace economy
