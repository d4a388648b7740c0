#pragma once
// HouseAdsProvider: the desktop's advertising service. It has no network: it "fills" every
// request with one of the game's own house adverts, drawn by code as an overlay above the
// scenes (a strip for a banner, a box for a medium rectangle, a full-screen page for the
// others). A full-screen advert counts down: an interstitial shows its close button when
// the count reaches 0; a rewarded one has its close button from the start, and pays only
// when the count reaches 0 before the player closes it. The back key closes a full-screen
// advert exactly when its close button is shown.
//
// How it behaves is set by HouseAdsSettings (the file "ads.json" of the data folder, so
// that tests can force each failure):
//   { "fill": true,              false: every load fails with "no fill"
//     "failToShow": false,       true: every show of a full-screen advert fails
//     "loadSeconds": 1,          time a load takes
//     "videoSeconds": 15,        length of a rewarded advert
//     "closeAfterSeconds": 5 }   an interstitial's close button appears after this
// Settings() can be changed while the game runs (the `ads` script command does).

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/ads_provider.h"
#include "platform/input.h"
#include "platform/lifetime.h"
#include "platform/node.h"

namespace platform {

class Application;
class Button;
class Label;

struct HouseAdsSettings {
    static constexpr std::string_view kFileName = "ads.json";
    bool fill = true;
    bool failToShow = false;
    double loadSeconds = 1;
    double videoSeconds = 15;
    double closeAfterSeconds = 5;
};

// Reads the file into settings (keys it lacks keep their values). A missing file is no
// error; an unreadable or malformed one, an unknown key or a value out of range (negative
// or over an hour) is, with *error naming the file and the key.
bool LoadHouseAdsSettings(const std::filesystem::path& file, HouseAdsSettings& settings,
                          std::string* error);

// What the provider was last asked and what it shows (the headless dump reads it).
struct HouseAdsRecord {
    std::string lastRequest;            // "rewarded_video UNIT", "" before the first load
    std::string lastShown;              // the last advert put on screen, same form
    std::string lastEvent;              // "loaded", "failed_to_load", "failed_to_show", "shown",
                                        // "rewarded", "closed" (with the format in front)
    std::vector<std::string> onScreen;  // formats shown now
    double secondsLeft = 0;             // of the full-screen advert on screen
    int loads = 0, shows = 0, rewards = 0;
};

// The full-screen page, the strip or the box of one shown advert.
class HouseAdOverlay : public Node {
public:
    static constexpr int kDepth = (1 << 20) - 10;  // above every page, below message boxes
    static constexpr float kBannerHeight = 100;    // the strip at the bottom of the screen

    HouseAdOverlay(AdFormat format, double countdownSeconds);
    AdFormat Format() const { return format; }
    double SecondsLeft() const { return secondsLeft; }
    bool CanClose() const;
    Button* CloseButton() const { return btnAdClose; }

    std::function<void()> onFinished;  // the count reached 0
    std::function<void()> onClose;     // the player closed it

    void Update(float dt) override;
    bool OnBack() override;

private:
    void Build();
    void RefreshCountdown();
    AdFormat format;
    double secondsLeft;
    bool finished = false;
    Label* lblAdCountdown = nullptr;
    Button* btnAdClose = nullptr;
};

class HouseAdsProvider : public AdsProvider {
public:
    HouseAdsProvider(Application& app, HouseAdsSettings settings);
    ~HouseAdsProvider() override;

    void Initialize() override;
    AdId Load(AdFormat format, const std::string& unit, AdListener listener) override;
    bool IsLoaded(AdId id) const override;
    bool Show(AdId id) override;
    void Hide(AdId id) override;
    void Destroy(AdId id) override;

    HouseAdsSettings& Settings() { return settings; }
    const HouseAdsRecord& Record();  // onScreen and secondsLeft as of now
    bool Initialized() const { return initialized; }

private:
    struct Ad {
        AdFormat format;
        std::string unit;
        AdListener listener;
        bool loaded = false;
        bool rewarded = false;
        NodeRef overlay = {};
    };
    void Deliver(AdId id, const char* event, std::function<void(const AdListener&)> call);
    Ad* Find(AdId id);
    void Finished(AdId id);
    void Closed(AdId id);

    Application& app;
    HouseAdsSettings settings;
    Lifetime life;
    std::map<AdId, Ad> ads;
    AdId nextId = 1;
    bool initialized = false;
    HouseAdsRecord record;
};

}  // namespace platform
