/*
 * Supplies the current local time from a replaceable source plus an offset, and converts it to and
 * from second counts and two fixed text forms. The source and the offset are function statics
 * shared by the whole process. Parsing checks the length and separators first, then the digits,
 * then the calendar, and returns nothing at the first failure.
 */
#include "shell/local_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace shell {

namespace {

std::function<LocalDateTime()>& Source() {
    static std::function<LocalDateTime()> source;
    return source;
}

std::int64_t& Offset() {
    static std::int64_t offset = 0;
    return offset;
}

LocalDateTime SystemNow() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // std::tm counts years from 1900 and months from 0.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

bool ValidDate(int y, int m, int d) {
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    using namespace std::chrono;
    // ok() knows month lengths and leap years: 29 February passes for 2024 and fails for 2023.
    return year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}}
        .ok();
}

// Reads exactly `width` decimal digits.
bool Digits(std::string_view text, std::size_t at, std::size_t width, int& out) {
    if (at + width > text.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        // Signs and spaces are refused, unlike with the standard number parsers. On failure `out`
        // may hold a partial number, so callers drop the whole result.
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::int64_t LocalDateTime::Days() const {
    using namespace std::chrono;
    sys_days d =
        year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                       std::chrono::day{static_cast<unsigned>(day)}};
    sys_days origin = year_month_day{std::chrono::year{1}, January, std::chrono::day{1}};
    // 0001-01-01 gives 0 and 0001-02-01 gives 31.
    return (d - origin).count();
}

std::int64_t LocalDateTime::Seconds() const {
    return Days() * 86400 + hour * 3600 + minute * 60 + second;
}

LocalDateTime LocalNow() {
    LocalDateTime now = Source() ? Source()() : SystemNow();
    // With no offset the source's value is returned as it is, without the round trip through
    // seconds.
    return Offset() == 0 ? now : FromSeconds(now.Seconds() + Offset());
}

void AdvanceLocalTime(std::int64_t seconds) {
    Offset() += seconds;
}

LocalDateTime FromSeconds(std::int64_t s) {
    using namespace std::chrono;
    // Rounds down for negative counts too, so that `rest` stays within 0 to 86399. For s = -1,
    // days is -(86400 / 86400) = -1 and rest is 86399, which is 23:59:59 on the day before the
    // origin.
    std::int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    std::int64_t rest = s - days * 86400;
    sys_days origin = year_month_day{std::chrono::year{1}, January, std::chrono::day{1}};
    year_month_day ymd{origin + std::chrono::days{days}};
    return {static_cast<int>(ymd.year()),
            static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day())),
            static_cast<int>(rest / 3600),
            static_cast<int>(rest / 60 % 60),
            static_cast<int>(rest % 60)};
}

void SetLocalTimeSource(std::function<LocalDateTime()> source) {
    Source() = std::move(source);
    // Time advanced on the former source does not carry over to the new one.
    Offset() = 0;
}

std::string FormatLeaveTime(const LocalDateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", t.month, t.day, t.year, t.hour,
                  t.minute, t.second);
    return buf;
}

std::optional<LocalDateTime> ParseLeaveTime(std::string_view s) {
    // MM/dd/yyyy HH:mm:ss
    if (s.size() != 19 || s[2] != '/' || s[5] != '/' || s[10] != ' ' || s[13] != ':' ||
        s[16] != ':')
        return std::nullopt;
    LocalDateTime t;
    // The positions are fixed by the zero-padded form, so "1/2/2024" has already failed the length
    // test.
    if (!Digits(s, 0, 2, t.month) || !Digits(s, 3, 2, t.day) || !Digits(s, 6, 4, t.year) ||
        !Digits(s, 11, 2, t.hour) || !Digits(s, 14, 2, t.minute) || !Digits(s, 17, 2, t.second))
        return std::nullopt;
    if (!ValidDate(t.year, t.month, t.day) || t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    return t;
}

std::string FormatDate(const LocalDateTime& t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
    return buf;
}

std::optional<LocalDateTime> ParseDate(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    LocalDateTime t;
    if (!Digits(s, 0, 4, t.year) || !Digits(s, 5, 2, t.month) || !Digits(s, 8, 2, t.day))
        return std::nullopt;
    if (!ValidDate(t.year, t.month, t.day)) return std::nullopt;
    return t;
}

}  // namespace shell
