/*
 * Reads and writes the saved coin balance, turns coins and match records into display text, and
 * decides whether the daily reward is due. It holds no state of its own, so each call works on the
 * stored preferences or its arguments.
 */
#include "shell/game_util_coins.h"

#include "platform/localization.h"
#include "shell/local_time.h"
#include "shell/prefs_util.h"

namespace shell {

std::int64_t CoinBook::GetCoinsFromSave() {
    return PrefsUtil::GetLong(PrefsUtil::Coins, 0, false);
}

void CoinBook::SaveCoins(std::int64_t coins) {
    PrefsUtil::SaveValue(PrefsUtil::Coins, coins, false);
}

void CoinBook::AddCoins(std::int64_t coinsToAdd) {
    // A negative amount subtracts: a balance of 100 with -150 added is saved as -50.
    SaveCoins(GetCoinsFromSave() + coinsToAdd);
}

std::string CoinBook::FormatCoins(std::int64_t coins) {
    bool negative = coins < 0;
    // The magnitude as unsigned, so the lowest 64-bit value formats too.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(coins) : static_cast<std::uint64_t>(coins);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three: "1234567"
        // gets one before the 2 and one before the 5.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string CoinBook::GetCoinsStr(std::int64_t coins, bool withUnit) {
    std::string text = FormatCoins(coins);
    return withUnit ? platform::Localization::Shared().Text("coin_e") + text : text;
}

std::string CoinBook::RecordsText(int wins, int draws, int losses) {
    auto& loc = platform::Localization::Shared();
    // Losses are printed before draws, although the parameters come as wins, draws, losses.
    return std::to_string(wins) + loc.Text("win") + " " + std::to_string(losses) +
           loc.Text("lose") + " " + std::to_string(draws) + loc.Text("draw");
}

bool CoinBook::HasDailyReward() {
    std::string saved =
        PrefsUtil::GetString(PrefsUtil::DailyAwardRedeemDate, PrefsUtil::DefaultDate, false);
    // An unreadable date counts as the earliest one, so the reward is due rather than blocked.
    LocalDateTime last = ParseDate(saved).value_or(LocalDateTime::Earliest());
    return LocalNow().Days() - last.Days() >= 1;
}

}  // namespace shell
