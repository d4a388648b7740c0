/*
 * Collects the advert state and the open coin dialogs into one JSON object by reading their public
 * fields. AdsUtil's own state comes first, then the record of the provider passed in, then the
 * video counts, and last one entry for each of three dialogs that is displayed. Reading is not
 * wholly passive: AdsUtil::GetInstance builds the object, and starts its provider, if nobody has
 * used it yet.
 */
#include "economy/ads_dump.h"

#include "economy/ads_util.h"
#include "economy/dialog_free_coins.h"
#include "economy/dialog_watch_rewarded_video.h"
#include "economy/rewarded_video_util.h"
#include "platform/house_ads.h"
#include "shell/zone_notes.h"

namespace economy {

namespace {
// Joins the node names in a fixed order, skipping references that give no node: with only the
// first and third set, the result is their two names with one comma between. No receivers gives an
// empty string.
std::string ReceiverNames(const AdsUtil& ads) {
    std::string names;
    for (const platform::NodeRef* ref : {&ads.dialogFreeCoins, &ads.dialogWatchRewardedVideo,
                                         &ads.dialogDailyReward, &ads.dialogEndedOnline})
        if (platform::Node* n = ref->Get()) names += (names.empty() ? "" : ",") + n->name;
    return names;
}
}  // namespace

nlohmann::ordered_json DumpAds(platform::Node& world, platform::HouseAdsProvider* provider) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    AdsUtil& ads = AdsUtil::GetInstance();
    nlohmann::ordered_json part = {
        {"rewardVideoType", RewardVideoTypeName(ads.rewardVideoType)},
        {"receivers", ReceiverNames(ads)},
        {"autoPlay", ads.autoPlayRewardBasedVideo},
        {"lastOutcome", ads.lastOutcome},
        {"interstitialReady",
         ads.interstitialAd && ads.Provider() && ads.Provider()->IsLoaded(ads.interstitialAd)}};
    // Without a provider these keys are left out rather than written as zeros. interstitialReady
    // above asks AdsUtil's own provider, not this argument.
    if (provider) {
        const platform::HouseAdsRecord& r = provider->Record();
        part["lastRequest"] = r.lastRequest;
        part["lastShown"] = r.lastShown;
        part["lastEvent"] = r.lastEvent;
        part["onScreen"] = r.onScreen;
        part["secondsLeft"] = r.secondsLeft;
        part["loads"] = r.loads;
        part["shows"] = r.shows;
        part["rewards"] = r.rewards;
    }
    RewardedVideoUtil& rv = RewardedVideoUtil::GetInstance();
    part["videosTaken"] = rv.rewarded60CoinsViewedTimes;
    part["videosLeft"] = rv.GetWatchRewardedToGet60CoinsTimesRemain();
    out["ads"] = std::move(part);

    // The cast gives null for a missing node and for one of another class, so the key appears only
    // for a displayed dialog of the right type.
    if (auto* d = dynamic_cast<DialogFreeCoins*>(world.Find("DialogFreeCoins", false));
        d && d->IsDisplaying())
        out["freeCoins"] = {{"active", d->IsActive()},
                            {"isSubmitting", d->isSubmitting},
                            {"forRelief", d->isRewardedVideoForBankruptRedeem},
                            {"reliefTaps", d->bankruptBtnClickedCount},
                            {"videoLoading", d->imgVideoLoading->ActiveSelf()},
                            {"reliefLoading", d->imgBankruptLoading->ActiveSelf()},
                            {"reliefOpacity", d->btnBankrupt->opacity}};
    if (auto* d =
            dynamic_cast<DialogWatchRewardedVideo*>(world.Find("DialogWatchRewardedVideo", false));
        d && d->IsDisplaying())
        out["watchVideo"] = {{"active", d->IsActive()},
                             {"isSubmitting", d->isSubmitting},
                             {"loading", d->imgLoading->ActiveSelf()}};
    if (auto* d =
            dynamic_cast<shell::DialogCoinsNotEnough*>(world.Find("DialogCoinsNotEnough", false));
        d && d->IsDisplaying())
        out["coinsNotEnough"] = {{"isWatchingAds", d->isWatchingAds},
                                 {"countdown", d->isCountingDown ? d->adsCountdown : 0},
                                 {"freeMatchOffered", d->goWatchAds->ActiveSelf()},
                                 {"loading", d->goLoading->ActiveSelf()}};
    return out;
}

}  // namespace economy
