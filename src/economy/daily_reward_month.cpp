/*
 * Turns the server's date, signed-days and gift texts into checked values, and works out from them
 * which consecutive-sign gift comes next or is earned by a re-sign. The parsers return nothing on
 * malformed input, so the calendar and gift functions can work with plain numbers. Days count from
 * 1 throughout, while the text is indexed from 0; IsSigned does that shift and its range check.
 */
#include "economy/daily_reward_month.h"

#include <charconv>

#include "shell/game_util_coins.h"

namespace economy {

namespace {

// Keeps empty parts, so "a--b" gives three and an empty text gives one. The parts are views into
// the text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char by) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = text.find(by, from);
        parts.push_back(text.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

template <class T>
bool ReadNumber(std::string_view text, T& out) {
    if (text.empty()) return false;
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    // The end check rejects trailing characters such as "12a"; from_chars itself reports an
    // overflow.
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

std::optional<MonthDate> ParseServerDate(std::string_view dt) {
    std::vector<std::string_view> parts = Split(dt, '-');
    if (parts.size() != 3) return std::nullopt;
    MonthDate d;
    int monthFromZero = -1;
    if (!ReadNumber(parts[0], d.year) || !ReadNumber(parts[1], monthFromZero) ||
        !ReadNumber(parts[2], d.day))
        return std::nullopt;
    d.month = monthFromZero + 1;
    if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12) return std::nullopt;
    // Runs after the month check, since DaysInMonth gives 0 for a bad month. "2024-1-29" is 29
    // February 2024 and passes; "2023-1-29" does not.
    if (d.day < 1 || d.day > DaysInMonth(d.year, d.month)) return std::nullopt;
    return d;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Sakamoto's rule over the proleptic Gregorian calendar.
int WeekdayOf(int year, int month, int day) {
    static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, so a leap day affects only the dates after
    // it.
    if (month < 3) year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

CellPlace PlaceOfDay(int year, int month, int day) {
    int first = WeekdayOf(year, month, 1);
    // Shifting by the weekday of day 1 starts a new row each Sunday: if day 1 is a Friday (5), day
    // 2 is in row (5 + 1) / 7 = 0 and day 3 in row (5 + 2) / 7 = 1.
    return {WeekdayOf(year, month, day), (first + day - 1) / 7};
}

bool IsValidRecord(std::string_view record, int daysInMonth) {
    if (daysInMonth <= 0 || record.size() != static_cast<std::size_t>(daysInMonth)) return false;
    for (char c : record)
        if (c != '0' && c != '1') return false;
    return true;
}

RunOfDays ConsecutiveDays(std::string_view record, int today) {
    RunOfDays run;
    for (int day = 1; day <= today; ++day) {
        if (IsSigned(record, day))
            ++run.count;
        else if (day != today)
            run.count = 0;
        // Checked after each day, so a length once reached stays marked after the run breaks. For
        // "1111100110" with today 10, reached[0] is set on day 5 and the final count is 2.
        for (std::size_t i = 0; i < kGiftRunDays.size(); ++i)
            if (run.count >= kGiftRunDays[i]) run.reached[i] = true;
    }
    return run;
}

GiftTarget NextGiftTarget(std::string_view record, int today, int daysInMonth, int giftTaken) {
    const RunOfDays run = ConsecutiveDays(record, today);
    const bool todaySigned = IsSigned(record, today);
    const int nextToSign = todaySigned ? today + 1 : today;
    const int level = giftTaken + 1;

    // A gift that a run earned but that was never paid: the next sign pays it.
    bool missed = today > 5 && ((giftTaken == 1 && today >= 16 && run.reached[2]) ||
                                (giftTaken == 0 && today > 10 && run.reached[1]) ||
                                (giftTaken == -1 && run.reached[0]));
    // Comes first because the run that earned the gift may be broken by now, and the count below
    // would ask for a new one.
    if (missed) return {nextToSign, level};

    if (giftTaken >= -1 && giftTaken <= 1) {
        const int needed = kGiftRunDays[static_cast<std::size_t>(giftTaken + 1)];
        // The longest run still possible: the current one, the days after today, and today itself
        // if unsigned.
        const int reachable = run.count + (daysInMonth - today) + (todaySigned ? 0 : 1);
        if (reachable < needed) return {};
        // With today 10, a run of 3 and 5 needed, an unsigned today gives day 11 (signing 10 and
        // 11); a signed today gives day 12.
        return {today + needed - run.count - 1 + (todaySigned ? 1 : 0), level};
    }
    // The whole-month gift is lost with a single unsigned day before today; today may still be
    // signed.
    if (giftTaken == 2) {
        for (int day = 1; day < today; ++day)
            if (!IsSigned(record, day)) return {};
        return {daysInMonth, level};
    }
    return {};
}

int ReSignGiftLevel(std::string_view target, int day, int giftTaken) {
    if (!IsSigned(target, day)) return kNoGift;
    // Grows the run both ways from the day, as a re-sign can join two runs: days 3 to 6 and 8 to 9
    // joined by day 7 make 7 days, level 0.
    int first = day, last = day;
    while (first > 1 && IsSigned(target, first - 1)) --first;
    while (static_cast<std::size_t>(last) < target.size() && IsSigned(target, last + 1)) ++last;
    const int run = last - first + 1;
    int level = kNoGift;
    // Tested first, because a full month also satisfies the 15-day test.
    if (static_cast<std::size_t>(run) == target.size())
        level = 3;
    else if (run >= 15)
        level = 2;
    else if (run >= 10)
        level = 1;
    else if (run >= 5)
        level = 0;
    return level > giftTaken ? level : kNoGift;
}

std::string DailyRewardReward::ToRewardString(const std::string& coinWord) const {
    return ID == 0 ? shell::CoinBook::FormatCoins(Count) + " " + coinWord : std::string();
}

// "0,500;0,1000,3,2;;0,900" gives level 0 one reward, level 1 two, level 2 none and level 3 one.
// Groups after the fourth are not read.
std::optional<GiftContents> ParseGiftContents(std::string_view bs) {
    std::vector<std::string_view> groups = Split(bs, ';');
    if (groups.size() < static_cast<std::size_t>(kGiftLevels)) return std::nullopt;
    GiftContents gifts;
    for (int level = 0; level < kGiftLevels; ++level) {
        std::vector<std::string_view> numbers = Split(groups[static_cast<std::size_t>(level)], ',');
        if (numbers.size() < 2) continue;
        for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
            DailyRewardReward r;
            if (!ReadNumber(numbers[i], r.ID) || !ReadNumber(numbers[i + 1], r.Count))
                return std::nullopt;
            gifts[static_cast<std::size_t>(level)].push_back(r);
        }
    }
    return gifts;
}

long long GiftCoins(const GiftContents& gifts, int level) {
    if (level < 0 || level >= kGiftLevels) return 0;
    long long coins = 0;
    // Rewards with another id add 0, so a gift without coins sums to 0 just like an empty one.
    for (const DailyRewardReward& r : gifts[static_cast<std::size_t>(level)])
        coins += r.GetCoinsToReward();
    return coins;
}

std::string WithDaySigned(std::string record, int day) {
    // A day outside the text leaves it unchanged, so its length stays the same.
    if (day >= 1 && static_cast<std::size_t>(day) <= record.size()) record[day - 1] = '1';
    return record;
}

}  // namespace economy
