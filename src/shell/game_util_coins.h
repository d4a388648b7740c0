#pragma once
// GameUtil's coins part: the saved balance ("cns"), the coin and record texts, and whether
// the daily reward is due ("dad").

#include <cstdint>
#include <string>

namespace shell {

class CoinBook {
public:
    static std::int64_t GetCoinsFromSave();  // "cns", 0 when missing
    static void SaveCoins(std::int64_t coins);
    static void AddCoins(std::int64_t coinsToAdd);                      // no lower bound
    static std::string FormatCoins(std::int64_t coins);                 // "1,234,567", "-500"
    static std::string GetCoinsStr(std::int64_t coins, bool withUnit);  // "coin_e" in front
    // Wins, then losses, then draws, each followed by its localized word ("win", "lose",
    // "draw"), one space between: "3W 2L 1D" in English.
    static std::string RecordsText(int wins, int draws, int losses);
    // "dad" (default "2022-01-01") at least one whole day before today.
    static bool HasDailyReward();
};

}  // namespace shell
