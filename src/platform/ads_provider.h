#pragma once
// The advertising service as the game uses it: adverts of five formats, each loaded from
// an advert unit, then shown, hidden and destroyed by the id Load returned. Every event is
// delivered on the main thread, in a later frame than the call that caused it, to the
// listener given to Load; an advert that has been destroyed reports nothing more.
//
// Life of one advert: Load -> loaded | failedToLoad; Show -> (failedToShow | shown ->
// rewarded? -> closed). Only the rewarded formats report rewarded, and only when the
// player watched to the end; a banner or a medium rectangle is shown and hidden as often
// as the caller likes and never closes by itself.

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

enum class AdFormat : int {
    Banner = 0,                // a strip at the bottom of the screen
    Interstitial = 1,          // full screen, closable after a few seconds
    RewardedVideo = 2,         // full screen, pays when watched to the end
    RewardedInterstitial = 3,  // full screen, pays when watched to the end
    MediumRectangle = 4,       // a box in the middle of the screen (the exit dialog's)
};
const char* AdFormatName(AdFormat format);  // "banner", "interstitial", ...
bool IsFullScreen(AdFormat format);
bool IsRewarded(AdFormat format);

using AdId = std::uint64_t;  // 0 is never an advert

struct AdListener {
    std::function<void()> loaded = {};
    std::function<void(const std::string& error)> failedToLoad = {};
    std::function<void(const std::string& error)> failedToShow = {};
    std::function<void()> shown = {};
    std::function<void()> rewarded = {};
    std::function<void()> closed = {};
};

class AdsProvider {
public:
    virtual ~AdsProvider() = default;
    virtual void Initialize() = 0;  // once per run; later calls do nothing
    virtual AdId Load(AdFormat format, const std::string& unit, AdListener listener) = 0;
    virtual bool IsLoaded(AdId id) const = 0;
    // False (and no event) when the advert is unknown or not loaded yet.
    virtual bool Show(AdId id) = 0;
    virtual void Hide(AdId id) = 0;     // banners and medium rectangles
    virtual void Destroy(AdId id) = 0;  // removes it from the screen; no event after this
};

}  // namespace platform
