#pragma once
// The server's coin rules: the month's sign-in record, the free-coin allowances and the
// treasure box. Pure functions over the account's state and the server's own date and
// time; CoinStore applies their decisions in one transaction. A client's request names
// what it wants; these rules decide what it gets.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace server {

struct EconomySettings {
    int64_t signCoins = 1000;  // every signed day
    // The four consecutive-sign gifts (5, 10, 15 days, the whole month): groups of
    // "id,count" pairs separated by ";", id 0 meaning coins. Sent to clients as "bs".
    std::string giftContents = "0,1000;0,2000;0,3000;0,10000";
    int64_t facebookCoins = 1000;  // "fbl", once per account
    int64_t bankruptCoins = 1000;  // "bkr"
    int64_t bankruptBelow = 300;   // relief only for a balance below this
    int64_t adsMaxCoins = 100;     // "ads": at most this, and only for a balance at most this
    int adsPerDay = 10;
    int64_t resultVideoCoins = 90;  // "rve"
    // "rve" pays once for a win in this zone, asked within this many seconds of its end.
    std::string resultVideoZone = "NR1";
    int resultVideoWindowSeconds = 600;
    int treasurePeriodSeconds = 14400;
    int treasureExpireSeconds = 100800;
    int64_t treasureCoins = 500;
    bool testClock = false;  // honour the "clock-offset" setting (tests only)
};

// The server's calendar day; month 1..12.
struct Day {
    int year = 1970, month = 1, day = 1;
    std::string Iso() const;          // "yyyy-MM-dd"
    std::string MonthKey() const;     // "yyyy-MM"
    std::string WireDate() const;     // year-month-day with the month counted from 0
};
int DaysInMonth(int year, int month);
Day DayOf(int64_t unixSeconds);  // local time
// "yyyy-MM-dd HH:mm:ss" local time, always 19 characters, the treasure box's format; and
// back (-1: no time; a one-digit hour is read too).
std::string TreasureTimeText(int64_t unixSeconds);
int64_t ParseTreasureTime(std::string_view text);

// Gift levels: 0, 1, 2 for runs of 5, 10 and 15 signed days, 3 for the whole month.
constexpr std::array<int, 3> kGiftRuns = {5, 10, 15};
constexpr int kNoGift = -1;
int64_t GiftCoins(const std::string& giftContents, int level);  // coins of one level
bool GiftContentsValid(const std::string& giftContents);

struct SignRequest {
    std::string target;  // "ds": the record as the client expects it after signing
    bool missedDay = false;  // "ir"
    int videoBonus = 0;      // decoded "kt"; 0 when absent or not the configured bonus
};
struct SignState {
    std::string record;  // '1' signed, '0' not, one per day of the month
    int giftTaken = kNoGift;
    int cards = 0;
};
struct SignDecision {
    bool accepted = false;
    const char* refusal = "";  // why not, for the log
    int signedDay = 0;         // 1-based
    SignState after;
    int gift = kNoGift;  // granted with this sign
    int64_t signCoins = 0, giftCoins = 0, bonusCoins = 0;
    int64_t Total() const { return signCoins + giftCoins + bonusCoins; }
};
// The record for a month not seen yet: all days unsigned.
std::string EmptyRecord(const Day& today);
SignDecision DecideSign(const SignState& state, const Day& today, const SignRequest& request,
                        const EconomySettings& settings, int configuredVideoBonus);

// The bonus text "kt": two filler characters, the reversed Base64 of the decimal bonus,
// one filler, "="; empty when it cannot be read.
std::string SimpleDecrypt(std::string_view text);
std::string SimpleEncrypt(std::string_view text, uint32_t fillerSeed);

// Free coins ("afc"). The counters are the account's for the server's day.
struct FreeCoinState {
    int64_t balance = 0;
    int takenToday = 0;       // of this type
    bool facebookTaken = false;
    bool resultBonusDue = false;  // "rve": a recent win in the bonus zone not yet rewarded
};
struct FreeCoinLimits {
    int videoFirstCoins = 30, videoPerDay = 10;  // "rewarded60coins"
    int bankruptPerDay = 1;                      // "bk_redeem_max_times"
    int resultVideosPerDay = 5;                  // "result_rewarded_max_count"
};
struct FreeCoinDecision {
    bool granted = false;
    int64_t coins = 0;
    const char* refusal = "";
};
FreeCoinDecision DecideFreeCoins(std::string_view type, int64_t requested,
                                 const FreeCoinState& state, const EconomySettings& settings,
                                 const FreeCoinLimits& limits);

// Treasure box: seconds since the last take (negative: never taken).
enum class BoxState { CountingDown, Ready, Expired };
BoxState TreasureBoxState(int64_t lastTake, int64_t now, const EconomySettings& settings);

}  // namespace server
