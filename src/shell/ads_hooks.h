#pragma once
// What the pages and dialogs of the shell and the match ask of the advertising services
// (the exit advert, the banner, the interstitial, the free-match advert). The advertising
// layer (economy/ads_util.h) fills these in; while it is absent adverts count as disabled
// and every request is logged and skipped.

#include <functional>

#include "platform/lifetime.h"

namespace shell {

struct AdsHooks {
    std::function<bool()> displayAds;           // AdsUtil.displayAds
    std::function<bool()> isTablet;             // AdsUtil.isTablet
    std::function<void()> initExitAds;          // AdsExitUtil.InitAds
    std::function<void()> displayExitAds;       // AdsExitUtil.DisplayAds
    std::function<void()> destroyExitAds;       // AdsExitUtil.DestroyExitAds
    std::function<void()> hideExitBanner;       // AdsExitUtil.HideBannerAds
    std::function<void()> hideBannerAds;        // the match banner (AdsUtil)
    std::function<void()> displayBannerAds;     // AdsUtil.DisplayBannerAds
    std::function<void()> cacheInterstitial;    // AdsUtil.CacheInterstitial
    std::function<void()> displayInterstitial;  // AdsUtil.DisplayInterstitial
    // AdsUtil.StartShowRewardInterstitialForFreePlay: finished(true) when the advert was
    // watched (or could not be shown), finished(false) when it was closed without reward;
    // dropped once owner ends.
    std::function<void(const platform::Lifetime& owner, std::function<void(bool watched)> finished)>
        startFreePlayAdvert;

    static AdsHooks& Get();
    bool DisplayAds() const { return displayAds && displayAds(); }
    bool IsTablet() const { return isTablet && isTablet(); }
    // Calls the hook, or logs that the advert service is absent.
    static void Call(const std::function<void()>& hook, const char* what);
};

}  // namespace shell
