#pragma once
// The daily reward's month as the server sends it, and the calendar rules the dialog shows
// it by: the date "dt" (month counted from 0), the signed-days text "ds" (one '0' or '1' a
// day), the gift contents "bs", the run of consecutive signed days and the day the next
// consecutive-sign gift falls on. Pure functions, no state.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace economy {

// ---- Gift levels --------------------------------------------------------------------------
// 0: 5 consecutive days, 1: 10, 2: 15, 3: every day of the month; -1 none.
inline constexpr int kNoGift = -1;
inline constexpr int kGiftLevels = 4;
inline constexpr std::array<int, 3> kGiftRunDays = {5, 10, 15};
inline constexpr int kSignCoins = 1000;  // what a signed day pays

// ---- The server's date ----------------------------------------------------------------------
struct MonthDate {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to the days of the month
};

// "yyyy-m-d" with the month counted from 0 (January is 0). Nothing unless it is exactly three
// numbers that name a real day.
std::optional<MonthDate> ParseServerDate(std::string_view dt);
int DaysInMonth(int year, int month);
int WeekdayOf(int year, int month, int day);  // Sunday 0 ... Saturday 6

// Where a day sits on the calendar: its weekday column and its week row (row 0 is the week
// of day 1; a row ends after each Saturday).
struct CellPlace {
    int column = 0;
    int row = 0;
};
CellPlace PlaceOfDay(int year, int month, int day);

// ---- The signed-days text -------------------------------------------------------------------
// Exactly one '0' or '1' for each day of the month.
bool IsValidRecord(std::string_view record, int daysInMonth);
inline bool IsSigned(std::string_view record, int day) {
    return day >= 1 && static_cast<std::size_t>(day) <= record.size() && record[day - 1] == '1';
}

// The run of signed days walked from day 1 to today: a signed day adds one, an unsigned
// day other than today starts again from 0. The result ends today or, while today is
// unsigned, yesterday. reached[i]: some run up to today reached kGiftRunDays[i].
struct RunOfDays {
    int count = 0;
    std::array<bool, 3> reached{};
};
RunOfDays ConsecutiveDays(std::string_view record, int today);

// Where the next consecutive-sign gift falls for giftTaken (the highest level taken): the
// day on which signing from the next unsigned day on earns it, or a gift missed earlier that
// the next sign pays. day is kNoGift when no day of this month can earn one; it may lie after
// the month's last day (a missed gift found once the last day is signed).
struct GiftTarget {
    int day = kNoGift;
    int level = kNoGift;
};
GiftTarget NextGiftTarget(std::string_view record, int today, int daysInMonth, int giftTaken);

// The gift a re-sign of `day` earns, from the signed-days text as it will be: the run of
// signed days through that day; kNoGift when that level is not above giftTaken.
int ReSignGiftLevel(std::string_view targetRecord, int day, int giftTaken);

// ---- Gift contents ("bs") -------------------------------------------------------------------
// One reward of a gift: id 0 is coins (count of them); other ids carry nothing here.
struct DailyRewardReward {
    int ID = 0;
    long long Count = 0;
    long long GetCoinsToReward() const { return ID == 0 ? Count : 0; }
    // "count coin" for coins (coinWord is the localized "coin"), else empty.
    std::string ToRewardString(const std::string& coinWord) const;
};
using GiftContents = std::array<std::vector<DailyRewardReward>, kGiftLevels>;

// Four ";"-separated groups of ","-separated numbers read in pairs (id, count). Fewer than
// four groups or a number that does not read gives nothing; a group of fewer than two
// numbers is left empty; an odd last number is ignored.
std::optional<GiftContents> ParseGiftContents(std::string_view bs);
long long GiftCoins(const GiftContents& gifts, int level);  // 0 for a level out of range

// The text with one day's character set to '1'.
std::string WithDaySigned(std::string record, int day);

}  // namespace economy
