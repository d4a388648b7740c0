/*
 * Keeps two daily allowances in the preferences, one for coin videos and one for relief, and
 * mirrors their counts in fields. GetCoinRewardAmountForRewardVideo loads the video count and
 * RefreshBankruptRedemptionStatus the relief count, each handling a change of day, so call them
 * before the methods that only read the fields. ApplyRemoteConfig replaces the default limits. The
 * relief date is only read here, so the relief reset repeats on each call until the saved date
 * reaches today.
 */
#include "economy/rewarded_video_util.h"

#include <charconv>
#include <memory>

#include "shell/game_util.h"
#include "shell/local_time.h"
#include "shell/prefs_util.h"

namespace economy {

namespace {

using shell::PrefsUtil;

std::unique_ptr<RewardedVideoUtil>& Instance() {
    static std::unique_ptr<RewardedVideoUtil> instance;
    return instance;
}

// The whole text must be a number: "12x", an empty part or a value too large for int gives 0.
int ParseIntOrZero(std::string_view text) {
    int value = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() ? value : 0;
}

constexpr int kReliefVideos[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

}  // namespace

RewardedVideoUtil& RewardedVideoUtil::GetInstance() {
    if (!Instance()) Instance() = std::make_unique<RewardedVideoUtil>();
    return *Instance();
}

void RewardedVideoUtil::ResetInstance() {
    Instance().reset();
}

void RewardedVideoUtil::SetRewarded60Configs(const std::string& configStr) {
    if (configStr.size() < 3) return;
    std::size_t semi = configStr.find(';');
    if (semi == std::string::npos) return;
    std::string_view first(configStr.data(), semi);
    std::string_view rest(configStr.data() + semi + 1, configStr.size() - semi - 1);
    // Without a second semicolon find gives npos and substr takes the whole rest; with one, what
    // follows it is ignored, so "30;10;5" reads as 30 and 10.
    std::string_view second = rest.substr(0, rest.find(';'));
    maxCoinsForViewRewardedToGetFreeCoins = ParseIntOrZero(first);
    maxViewRewards60CoinsCount = ParseIntOrZero(second);
}

void RewardedVideoUtil::SetBankruptRedemptionConfigs(int maxCount) {
    if (maxCount >= 1 && maxCount <= 9) maxBankruptRedemptionTimes = maxCount;
}

void RewardedVideoUtil::ApplyRemoteConfig() {
    shell::GameUtil& util = shell::GameUtil::GetInstance();
    SetRewarded60Configs(util.GetRemoteConfigValue("rewarded60coins", std::string("30;10")));
    SetBankruptRedemptionConfigs(util.GetRemoteConfigValue("bk_redeem_max_times", 1));
}

std::string RewardedVideoUtil::TodayVideoDate() {
    return shell::FormatLeaveTime(shell::LocalNow()).substr(0, 10);
}

std::string RewardedVideoUtil::TodayReliefDate() {
    return shell::FormatDate(shell::LocalNow());
}

int RewardedVideoUtil::GetCoinRewardAmountForRewardVideo() {
    if (PrefsUtil::GetString(PrefsUtil::LastViewRewardVideoDate, "", false) == TodayVideoDate()) {
        rewarded60CoinsViewedTimes = PrefsUtil::GetInt(PrefsUtil::ViewedRewardVideoCount, 0, false);
    } else {
        // A saved date that merely differs, even a later one, starts a new day, so the date and
        // the zero count are saved together.
        PrefsUtil::SaveValue(PrefsUtil::LastViewRewardVideoDate, TodayVideoDate(), false);
        PrefsUtil::SaveValue(PrefsUtil::ViewedRewardVideoCount, std::int32_t{0}, false);
        rewarded60CoinsViewedTimes = 0;
    }
    // With 30 as the first value, no videos give 30, nine give 21, and from twenty on the floor of
    // 10 holds.
    int amount = maxCoinsForViewRewardedToGetFreeCoins - rewarded60CoinsViewedTimes;
    return amount <= kMinVideoCoins ? kMinVideoCoins : amount;
}

bool RewardedVideoUtil::ExceedRewarded60CoinsViewCount() const {
    return rewarded60CoinsViewedTimes >= maxViewRewards60CoinsCount;
}

void RewardedVideoUtil::AddFree60CoinsWatchedCount() {
    // Counts up from the field, not the saved value, so the day's count must be loaded first or
    // the save would overwrite it with a smaller one.
    ++rewarded60CoinsViewedTimes;
    PrefsUtil::SaveValue(PrefsUtil::ViewedRewardVideoCount,
                         static_cast<std::int32_t>(rewarded60CoinsViewedTimes), false);
}

int RewardedVideoUtil::GetWatchRewardedToGet60CoinsTimesRemain() const {
    int left = maxViewRewards60CoinsCount - rewarded60CoinsViewedTimes;
    return left < 0 ? 0 : left;
}

namespace {
// Whole days from the saved relief day to today; a day that cannot be read is "never".
std::int64_t DaysSinceRelief() {
    std::string saved =
        PrefsUtil::GetString(PrefsUtil::BankruptRedeemDate, PrefsUtil::DefaultDate, false);
    auto day = shell::ParseDate(saved);
    if (!day) day = shell::ParseDate(PrefsUtil::DefaultDate);
    // Yesterday gives 1 and today 0; a saved day in the future gives a negative number, which the
    // callers treat like today.
    return shell::LocalNow().Days() - day->Days();
}
}  // namespace

int RewardedVideoUtil::GetBankruptRedemptionStatus() {
    if (shell::GameUtil::GetCoinsFromSave() >= kBankruptBelow) return -1;
    if (DaysSinceRelief() >= 1) {
        PrefsUtil::SaveValue(PrefsUtil::BankruptRedeemTimes, std::int32_t{0}, false);
        return 1;
    }
    if (PrefsUtil::GetInt(PrefsUtil::BankruptRedeemTimes, 0, false) < maxBankruptRedemptionTimes)
        return 1;
    return -2;
}

bool RewardedVideoUtil::RefreshBankruptRedemptionStatus(bool needShow) {
    if (DaysSinceRelief() >= 1) {
        PrefsUtil::SaveValue(PrefsUtil::BankruptRedeemTimes, std::int32_t{0}, false);
        bankruptRedeemedTimes = 0;
        // Without adverts the day's first relief needs no video.
        PrefsUtil::SaveValue(PrefsUtil::BankruptRedeemWatchedAdsTimes,
                             std::int32_t{needShow ? 0 : 1}, false);
    } else {
        bankruptRedeemedTimes = PrefsUtil::GetInt(PrefsUtil::BankruptRedeemTimes, 0, false);
    }
    return bankruptRedeemedTimes < maxBankruptRedemptionTimes;
}

int RewardedVideoUtil::GetBankruptRedemptionWatchTimesNeededForCurrentRedemptionLevel() const {
    // Guards the table index; SetBankruptRedemptionConfigs caps the limit at 9, so the levels it
    // allows, 0 to 8, lie inside the ten entries.
    if (bankruptRedeemedTimes < 0 ||
        bankruptRedeemedTimes >= static_cast<int>(std::size(kReliefVideos)))
        return 1;
    return kReliefVideos[bankruptRedeemedTimes];
}

bool RewardedVideoUtil::HasReachedCurrentBKRedemptionRequiredWatchTimes(int watchedTimes) const {
    return watchedTimes >= GetBankruptRedemptionWatchTimesNeededForCurrentRedemptionLevel();
}

std::string RewardedVideoUtil::GetBankruptWatchAdsTimesStr(bool needShow) {
    int watched = PrefsUtil::GetInt(PrefsUtil::BankruptRedeemWatchedAdsTimes, 0, false);
    // Covers a saved count still at 0 after a rollover with adverts on; saving 1 lets the first
    // relief go ahead without a video.
    if (watched == 0 && bankruptRedeemedTimes == 0 && !needShow) {
        watched = 1;
        PrefsUtil::SaveValue(PrefsUtil::BankruptRedeemWatchedAdsTimes, std::int32_t{1}, false);
    }
    int needed = GetBankruptRedemptionWatchTimesNeededForCurrentRedemptionLevel();
    // On the second relief, with one of two videos watched, this is 1 and the text is "1/2".
    remainWatchAdsCountToGetBankruptRedemption = needed - watched;
    return std::to_string(watched) + "/" + std::to_string(needed);
}

}  // namespace economy
