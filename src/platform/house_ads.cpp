/*
 * Plays the part of an advert service on top of the application's task queue and node tree. Load
 * makes an entry in the ads map and a timer marks it loaded; Show then builds an overlay, hands it
 * to the World and keeps a reference to it. The overlay runs its own countdown and reports back
 * through onFinished and onClose, which the provider turns into listener events. Callbacks and
 * tasks carry the advert's id and look the entry up again, so an advert destroyed in between is
 * simply not found.
 */
#include "platform/house_ads.h"

#include <spdlog/spdlog.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/application.h"
#include "platform/button.h"
#include "platform/json_file.h"
#include "platform/label.h"
#include "platform/localization.h"
#include "platform/sprite.h"

namespace platform {

// ---- Formats -----------------------------------------------------------------------------

const char* AdFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return "banner";
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::RewardedVideo:
            return "rewarded_video";
        case AdFormat::RewardedInterstitial:
            return "rewarded_interstitial";
        case AdFormat::MediumRectangle:
            return "medium_rectangle";
    }
    // Reached only by a value outside the enumerators.
    return "unknown";
}

// Defined by exclusion: a format added later counts as full-screen unless it is listed here.
bool IsFullScreen(AdFormat format) {
    return format != AdFormat::Banner && format != AdFormat::MediumRectangle;
}

bool IsRewarded(AdFormat format) {
    return format == AdFormat::RewardedVideo || format == AdFormat::RewardedInterstitial;
}

// ---- Settings ----------------------------------------------------------------------------

bool LoadHouseAdsSettings(const std::filesystem::path& file, HouseAdsSettings& settings,
                          std::string* error) {
    std::optional<nlohmann::json> j = ReadJsonObjectFile(file, error);
    if (!j) return false;
    auto fail = [&](const std::string& why) { return RefuseJsonFile(file, why, error); };
    // Values go into a copy that replaces settings only after the last key has passed, so a
    // refused file changes nothing.
    HouseAdsSettings read = settings;
    for (auto& [key, value] : j->items()) {
        if (key == "fill" || key == "failToShow") {
            if (!value.is_boolean()) return fail("\"" + key + "\" must be true or false");
            (key == "fill" ? read.fill : read.failToShow) = value.get<bool>();
            continue;
        }
        // Picks the field a key writes to; null marks an unknown key, so a misspelt name is
        // refused instead of being ignored.
        double* seconds = key == "loadSeconds"         ? &read.loadSeconds
                          : key == "videoSeconds"      ? &read.videoSeconds
                          : key == "closeAfterSeconds" ? &read.closeAfterSeconds
                                                       : nullptr;
        if (!seconds) return fail("unknown key \"" + key + "\"");
        // The type is tested first because get<double>() throws on a value that is not a number.
        // Both 0 and 3600 are accepted.
        if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0 ||
            value.get<double>() > 3600)
            return fail("\"" + key + "\" must be a number of seconds from 0 to 3600");
        *seconds = value.get<double>();
    }
    settings = read;
    return true;
}

// ---- Overlay -----------------------------------------------------------------------------

namespace {

constexpr Color kShade{0.08f, 0.05f, 0.04f, 1};  // a full-screen advert hides the game
constexpr Color kPoster{0.55f, 0.12f, 0.1f, 1}, kBoard{0.96f, 0.88f, 0.7f, 1};
constexpr Color kCream{1, 0.95f, 0.82f, 1}, kInk{0.25f, 0.13f, 0.06f, 1};
constexpr Color kRedInk{0.75f, 0.1f, 0.08f, 1}, kBlackInk{0.1f, 0.08f, 0.06f, 1};

std::string Text(std::string_view textKey) {
    return Localization::Shared().Text(textKey);
}

// Puts the whole seconds left in place of every "#" of the localized text.
std::string WithSeconds(std::string_view textKey, double seconds) {
    // Rounding up keeps 1 on display until the count really ends: 4.2 shows 5 and 0.3 shows 1. The
    // small subtraction stops a rounding error just above 5 from showing 6.
    std::string n = std::to_string(static_cast<int>(std::ceil(seconds - 1e-9)));
    std::string out;
    for (char c : Text(textKey))
        if (c == '#')
            out += n;
        else
            out += c;
    return out;
}

Label* AddText(Node& parent, const char* name, std::string text, float fontSize, Vec2 at, Vec2 size,
               Color color) {
    auto* label = parent.Add<Label>(name, std::move(text), fontSize);
    label->position = {at.x, at.y, 0};
    label->size = size;
    label->color = color;
    label->valign = TextVAlign::Middle;
    return label;
}

ColorRect* AddRect(Node& parent, const char* name, Color color, Vec2 at, Vec2 size) {
    auto* rect = parent.Add<ColorRect>(name, color);
    rect->position = {at.x, at.y, 0};
    rect->size = size;
    return rect;
}

}  // namespace

// A strip or box ignores the countdown and holds 0. A full-screen advert given 0 seconds still
// starts unfinished; its first Update ends the count.
HouseAdOverlay::HouseAdOverlay(AdFormat f, double countdownSeconds)
    : format(f), secondsLeft(IsFullScreen(f) ? countdownSeconds : 0) {
    depth = kDepth;
    modal = IsFullScreen(f);
    // A full-screen advert stays while the game changes scenes below it; a banner or a box
    // belongs to the page it was shown on and goes with its scene.
    dontDestroy = IsFullScreen(f);
    Build();
}

// An interstitial must finish its count first, a rewarded advert need not. The close button and
// the back key both ask here, so the rule has one home.
bool HouseAdOverlay::CanClose() const {
    return IsFullScreen(format) && (IsRewarded(format) || finished);
}

// A house advert for the game itself: the two kings on a board-coloured panel.
void HouseAdOverlay::Build() {
    if (format == AdFormat::Banner) {
        size = {kCanvasWidth, kBannerHeight};
        // World y points up from the centre: -640 + 50 = -590, so the strip covers -640 to -540,
        // flush with the bottom edge.
        position.y = -kCanvasHeight / 2 + kBannerHeight / 2;
        AddRect(*this, "imgAdBanner", kPoster, {0, 0}, size);
        AddText(*this, "lblAdTag", Text("ad_tag"), 20, {-320, 28}, {60, 30}, kCream);
        AddText(*this, "lblAdKings", "帥 將", 44, {-240, -4}, {120, 60}, kCream);
        AddText(*this, "lblAdBanner", Text("ad_house_banner"), 26, {80, -4}, {520, 80}, kCream);
        return;
    }
    if (format == AdFormat::MediumRectangle) {
        // Under the exit dialog (a 380-high box at the centre), never over its buttons.
        size = {500, 380};
        // The box spans -610 to -230, which leaves 40 pixels below the dialog's lower edge at
        // -190.
        position.y = -420;
        AddRect(*this, "imgAdFrame", kPoster, {0, 0}, size);
        AddRect(*this, "imgAdBoard", kBoard, {0, 0}, {470, 350});
        AddText(*this, "lblAdTag", Text("ad_tag"), 20, {-210, 155}, {60, 30}, kInk);
        AddText(*this, "lblAdRedKing", "帥", 90, {-90, 75}, {120, 110}, kRedInk);
        AddText(*this, "lblAdBlackKing", "將", 90, {90, 75}, {120, 110}, kBlackInk);
        AddText(*this, "lblAdTitle", Text("ad_house_title"), 30, {0, -40}, {440, 80}, kInk);
        AddText(*this, "lblAdText", Text("ad_house_text"), 22, {0, -125}, {440, 70}, kInk);
        return;
    }
    size = {kCanvasWidth, kCanvasHeight};
    AddRect(*this, "imgAdShade", kShade, {0, 0}, size);
    AddRect(*this, "imgAdFrame", kPoster, {0, 0}, {640, 900});
    AddRect(*this, "imgAdBoard", kBoard, {0, -10}, {600, 840});
    AddText(*this, "lblAdTag", Text("ad_tag"), 24, {-250, 385}, {80, 36}, kInk);
    AddText(*this, "lblAdRedKing", "帥", 150, {-130, 200}, {200, 200}, kRedInk);
    AddText(*this, "lblAdBlackKing", "將", 150, {130, 200}, {200, 200}, kBlackInk);
    AddText(*this, "lblAdTitle", Text("ad_house_title"), 40, {0, -30}, {560, 110}, kInk);
    AddText(*this, "lblAdText", Text("ad_house_text"), 30, {0, -190}, {540, 120}, kInk);
    // Only the full-screen page sets these two pointers; for a strip or a box they stay null.
    lblAdCountdown = AddText(*this, "lblAdCountdown", "", 30, {0, -520}, {600, 50}, kCream);
    btnAdClose = Add<Button>("btnAdClose", "btn_icon_close");
    btnAdClose->position = {300, 560, 0};
    btnAdClose->size = {80, 80};
    // onClose is read at the click, not here, because the owner assigns it after the constructor
    // has run.
    btnAdClose->AddClickListener([this] {
        if (CanClose() && onClose) onClose();
    });
    btnAdClose->SetActive(IsRewarded(format));
    // Fills the label now; it would otherwise stay blank until the first Update.
    RefreshCountdown();
}

void HouseAdOverlay::RefreshCountdown() {
    if (!lblAdCountdown) return;
    if (IsRewarded(format))
        lblAdCountdown->SetText(finished ? Text("ad_reward_earned")
                                         : WithSeconds("ad_reward_in", secondsLeft));
    else
        lblAdCountdown->SetText(finished ? "" : WithSeconds("ad_close_in", secondsLeft));
}

// Counts down once. After the end the early return keeps onFinished from firing again.
void HouseAdOverlay::Update(float dt) {
    if (!IsFullScreen(format) || finished) return;
    secondsLeft -= dt;
    // Repeated subtraction of frame times can leave a tiny remainder; the tolerance keeps it from
    // costing one more frame.
    if (secondsLeft <= 1e-6) {
        secondsLeft = 0;
        finished = true;
        if (btnAdClose) btnAdClose->SetActive(true);
        RefreshCountdown();
        // Called last, when finished, the button and the label already show the final state, so
        // the callback sees a closable advert.
        if (onFinished) onFinished();
        return;
    }
    RefreshCountdown();
}

// While an interstitial still counts, the key is swallowed without closing anything. A strip or
// box lets it through to the page.
bool HouseAdOverlay::OnBack() {
    if (!IsFullScreen(format)) return false;
    if (CanClose() && onClose) onClose();
    return true;  // a full-screen advert keeps the key from the page below
}

// ---- Provider ----------------------------------------------------------------------------

HouseAdsProvider::HouseAdsProvider(Application& a, HouseAdsSettings s) : app(a), settings(s) {}

HouseAdsProvider::~HouseAdsProvider() {
    // Tasks queued by Load and Deliver capture this and are tied to life, so life ends before the
    // rest is torn down.
    life.End();
    // The World owns the overlays, so they would outlive the provider, with callbacks that still
    // point to it.
    for (auto& [id, ad] : ads)
        if (Node* overlay = ad.overlay.Get()) overlay->Destroy();
}

void HouseAdsProvider::Initialize() {
    if (initialized) return;
    initialized = true;
    spdlog::info("adverts: house adverts ready (fill {}, show failures {})", settings.fill,
                 settings.failToShow);
}

// The pointer is good only until the entry is erased; code that runs later keeps the id instead.
HouseAdsProvider::Ad* HouseAdsProvider::Find(AdId id) {
    auto it = ads.find(id);
    return it == ads.end() ? nullptr : &it->second;
}

// Every event goes out in a later frame, and only while the advert still exists. The
// listener runs from a copy, so that it may destroy its own advert.
void HouseAdsProvider::Deliver(AdId id, const char* event,
                               std::function<void(const AdListener&)> call) {
    app.Tasks().NextFrame(life, [this, id, event, call = std::move(call)] {
        Ad* ad = Find(id);
        if (!ad) return;
        // Recorded on delivery, not when the event was queued, so an event dropped with its advert
        // leaves no trace.
        record.lastEvent = std::string(AdFormatName(ad->format)) + " " + event;
        const AdListener listener = ad->listener;
        call(listener);
    });
}

AdId HouseAdsProvider::Load(AdFormat format, const std::string& unit, AdListener listener) {
    // Ids count up and are not reused after Destroy, so a late task cannot hit a newer advert by
    // mistake.
    AdId id = nextId++;
    ads.emplace(id, Ad{.format = format, .unit = unit, .listener = std::move(listener)});
    record.lastRequest = std::string(AdFormatName(format)) + " " + unit;
    ++record.loads;
    // The outcome is fixed at the request: changing the settings during a load affects only later
    // loads.
    bool fill = settings.fill;
    app.Tasks().After(life, settings.loadSeconds, [this, id, fill] {
        Ad* ad = Find(id);
        if (!ad) return;
        // Set before the event goes out, so IsLoaded can already be true while the listener has
        // yet to hear of it.
        ad->loaded = fill;
        if (fill)
            Deliver(id, "loaded", [](const AdListener& a) {
                if (a.loaded) a.loaded();
            });
        else
            Deliver(id, "failed_to_load", [](const AdListener& a) {
                if (a.failedToLoad) a.failedToLoad("no fill");
            });
    });
    return id;
}

bool HouseAdsProvider::IsLoaded(AdId id) const {
    auto it = ads.find(id);
    return it != ads.end() && it->second.loaded;
}

// True means the request was accepted, not that the advert is visible: a forced failure also
// returns true and is reported through failedToShow.
bool HouseAdsProvider::Show(AdId id) {
    Ad* ad = Find(id);
    if (!ad || !ad->loaded) return false;
    // Showing again only reactivates the overlay; it counts no new show and sends no event.
    // Full-screen adverts never get here, as their first show clears loaded.
    if (Node* shown = ad->overlay.Get()) {  // a banner or box shown again
        shown->SetActive(true);
        return true;
    }
    if (IsFullScreen(ad->format) && settings.failToShow) {
        ad->loaded = false;  // a full-screen advert is good for one show
        Deliver(id, "failed_to_show", [](const AdListener& a) {
            if (a.failedToShow) a.failedToShow("the advert could not be shown");
        });
        return true;
    }
    // Strips and boxes get closeAfterSeconds as well, but their overlay discards it.
    double countdown = IsRewarded(ad->format) ? settings.videoSeconds : settings.closeAfterSeconds;
    auto overlay = std::make_unique<HouseAdOverlay>(ad->format, countdown);
    overlay->name = std::string("HouseAd_") + AdFormatName(ad->format);
    overlay->onFinished = [this, id] { Finished(id); };
    overlay->onClose = [this, id] { Closed(id); };
    // Ownership passes to the World; the entry keeps only a NodeRef, which is tested for null
    // before each use.
    ad->overlay = NodeRef(app.World().AddChild(std::move(overlay)));
    // A strip or box stays loaded, so that it can be hidden and shown again; a full-screen advert
    // needs a new Load.
    if (IsFullScreen(ad->format)) ad->loaded = false;
    record.lastShown = std::string(AdFormatName(ad->format)) + " " + ad->unit;
    ++record.shows;
    Deliver(id, "shown", [](const AdListener& a) {
        if (a.shown) a.shown();
    });
    return true;
}

// Interstitials report the end of their count too and are filtered out here. The rewarded flag
// allows one payment per advert.
void HouseAdsProvider::Finished(AdId id) {
    Ad* ad = Find(id);
    if (!ad || !IsRewarded(ad->format) || ad->rewarded) return;
    ad->rewarded = true;
    ++record.rewards;
    Deliver(id, "rewarded", [](const AdListener& a) {
        if (a.rewarded) a.rewarded();
    });
}

// The entry stays in the map, since Deliver must still find it to send "closed"; the owner removes
// it with Destroy.
void HouseAdsProvider::Closed(AdId id) {
    Ad* ad = Find(id);
    if (!ad) return;
    if (Node* overlay = ad->overlay.Get()) overlay->Destroy();
    ad->overlay = NodeRef();
    Deliver(id, "closed", [](const AdListener& a) {
        if (a.closed) a.closed();
    });
}

// Keeps the overlay, inactive, for a later Show; before the first show there is none and nothing
// happens.
void HouseAdsProvider::Hide(AdId id) {
    if (Ad* ad = Find(id))
        if (Node* overlay = ad->overlay.Get()) overlay->SetActive(false);
}

// Erasing the entry also silences events still queued for it, "closed" included, because Deliver
// no longer finds the id.
void HouseAdsProvider::Destroy(AdId id) {
    Ad* ad = Find(id);
    if (!ad) return;
    if (Node* overlay = ad->overlay.Get()) overlay->Destroy();
    ads.erase(id);
}

// Rebuilds onScreen and secondsLeft on each call, while the other fields are kept up to date as
// things happen. The returned reference is to the provider's own record, so a later call changes
// what it shows.
const HouseAdsRecord& HouseAdsProvider::Record() {
    record.onScreen.clear();
    record.secondsLeft = 0;
    for (auto& [id, ad] : ads) {
        Node* overlay = ad.overlay.Get();
        // An overlay under an inactive parent is left out too, not just one hidden through Hide.
        if (!overlay || !overlay->ActiveInHierarchy()) continue;
        record.onScreen.push_back(AdFormatName(ad.format));
        if (auto* page = dynamic_cast<HouseAdOverlay*>(overlay); page && IsFullScreen(ad.format))
            record.secondsLeft = page->SecondsLeft();
    }
    return record;
}

}  // namespace platform
