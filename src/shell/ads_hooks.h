#pragma once
// What the pages and dialogs of the shell ask of the advertising services (the exit
// advert, the banner). The advertising layer fills these in; while it is absent adverts
// count as disabled and every request is logged and skipped.

#include <functional>

namespace shell {

struct AdsHooks {
    std::function<bool()> displayAds;      // AdsUtil.displayAds
    std::function<bool()> isTablet;        // AdsUtil.isTablet
    std::function<void()> initExitAds;     // AdsExitUtil.InitAds
    std::function<void()> displayExitAds;  // AdsExitUtil.DisplayAds
    std::function<void()> destroyExitAds;  // AdsExitUtil.DestroyExitAds
    std::function<void()> hideExitBanner;  // AdsExitUtil.HideBannerAds
    std::function<void()> hideBannerAds;   // the match banner (AdsUtil)

    static AdsHooks& Get();
    bool DisplayAds() const { return displayAds && displayAds(); }
    bool IsTablet() const { return isTablet && isTablet(); }
    // Calls the hook, or logs that the advert service is absent.
    static void Call(const std::function<void()>& hook, const char* what);
};

}  // namespace shell
