#pragma once
// The advertising and free-coin part of the headless dump:
//   ads        the provider's last request and what it shows, and AdsUtil's state
//   freeCoins  DialogFreeCoins, while it is on screen
//   watchVideo DialogWatchRewardedVideo, while it is on screen
//   coinsNotEnough  DialogCoinsNotEnough's free match, while it is on screen

#include <nlohmann/json.hpp>

namespace platform {
class Node;
class HouseAdsProvider;
}  // namespace platform

namespace economy {

// An object of those keys, to merge into the dump.
nlohmann::ordered_json DumpAds(platform::Node& world, platform::HouseAdsProvider* provider);

}  // namespace economy
