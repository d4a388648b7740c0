#pragma once
// RewardedVideoUtil: the day's limits and counters of the free coins that rewarded videos
// earn, and of the bankruptcy relief. The counters are saved ("vrc"/"lrc" for the videos,
// "bd2"/"bt2"/"bwa" for the relief) and roll over with the phone's local date; the server
// keeps its own counts and decides what it pays, these only decide what the dialogs offer.
// One instance for the run; main thread only.

#include <string>

namespace economy {

class RewardedVideoUtil {
public:
    static constexpr int kBankruptBelow = 300;  // relief only below this balance
    static constexpr int kBankruptCoins = 1000;
    static constexpr int kMinVideoCoins = 10;

    static RewardedVideoUtil& GetInstance();
    static void ResetInstance();  // tests
    void Init() {}

    // ---- Limits (remote configuration) ------------------------------------------------
    int maxViewRewards60CoinsCount = 10;
    int maxCoinsForViewRewardedToGetFreeCoins = 30;
    int rewarded60CoinsViewedTimes = 0;
    int maxBankruptRedemptionTimes = 2;
    int bankruptRedeemedTimes = 0;
    int remainWatchAdsCountToGetBankruptRedemption = 1;

    // "first;count", e.g. "30;10"; a text under 3 characters or without two parts is
    // ignored, a part that is not a number counts 0.
    void SetRewarded60Configs(const std::string& configStr);
    void SetBankruptRedemptionConfigs(int maxCount);  // 1..9, else ignored
    // Reads "rewarded60coins" and "bk_redeem_max_times" from the remote configuration.
    void ApplyRemoteConfig();

    // ---- Video coins --------------------------------------------------------------------
    // The coins the next video is worth: the first of the day's value minus the videos
    // taken today, but 10 at least. Rolls the day's counter over on a new day ("lrc").
    int GetCoinRewardAmountForRewardVideo();
    bool ExceedRewarded60CoinsViewCount() const;
    void AddFree60CoinsWatchedCount();  // saves "vrc"
    int GetWatchRewardedToGet60CoinsTimesRemain() const;

    // ---- Bankruptcy relief --------------------------------------------------------------
    // -1: the saved balance is 300 or more; 1: a relief is open today; -2: none left today.
    int GetBankruptRedemptionStatus();
    // Rolls the relief day over ("bd2" before today: "bt2" and "bwa" restart); true while
    // a relief is left today.
    bool RefreshBankruptRedemptionStatus(bool needShowRewardedVideoOnBankruptRedeem);
    // The n-th relief of a day (from 0) needs n + 1 watched videos.
    int GetBankruptRedemptionWatchTimesNeededForCurrentRedemptionLevel() const;
    bool HasReachedCurrentBKRedemptionRequiredWatchTimes(int watchedTimes) const;
    // "watched/needed", e.g. "0/1"; sets remainWatchAdsCountToGetBankruptRedemption.
    std::string GetBankruptWatchAdsTimesStr(bool needShow);
    int GetWatchAdsTimesToGetBankruptRedemption() const {
        return remainWatchAdsCountToGetBankruptRedemption;
    }

    // Today's local date as the tags store it.
    static std::string TodayVideoDate();   // "MM/dd/yyyy" ("lrc")
    static std::string TodayReliefDate();  // "yyyy-MM-dd" ("bd2")
};

}  // namespace economy
