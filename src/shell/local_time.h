#pragma once
// The phone's local date and time, as the save tags "lvt" and "dad" store it. The source
// can be replaced (tests, headless runs that must not depend on the wall clock).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

struct LocalDateTime {
    int year = 1, month = 1, day = 1;  // month 1-12, day 1-31
    int hour = 0, minute = 0, second = 0;

    // Seconds since 0001-01-01 00:00:00 of the same local calendar (no zone shifts).
    std::int64_t Seconds() const;
    std::int64_t Days() const;  // whole days since 0001-01-01
    static LocalDateTime Earliest() { return {}; }
    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

// Now, from the installed source (default: the system's local time).
LocalDateTime LocalNow();
void SetLocalTimeSource(std::function<LocalDateTime()> source);  // empty: the system's
// Moves the local clock on by that many seconds on top of its source: the time a
// scripted trip to the background takes while the game's own clock stands still.
void AdvanceLocalTime(std::int64_t seconds);
LocalDateTime FromSeconds(std::int64_t secondsSinceOrigin);  // the inverse of Seconds()

// "MM/dd/yyyy HH:mm:ss", independent of any culture setting.
std::string FormatLeaveTime(const LocalDateTime& t);
// Exactly that form, with a valid calendar date and time; nothing otherwise.
std::optional<LocalDateTime> ParseLeaveTime(std::string_view text);
// "yyyy-MM-dd".
std::string FormatDate(const LocalDateTime& t);
std::optional<LocalDateTime> ParseDate(std::string_view text);

}  // namespace shell
