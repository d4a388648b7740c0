#pragma once
// DailyRewardUtil: the month data of the daily reward as the server last sent it ("gdr"),
// kept for the whole run so the dialog opens without asking again on the same local date.
// A reply whose date or signed-days text does not read is not kept: the cache stays as it
// was and is marked to be fetched again, so a broken reply never reaches the calendar.

#include <string>

#include "wire/object.h"

namespace economy {

class DailyRewardUtil {
public:
    static DailyRewardUtil& GetInstance();
    static void ResetInstance();  // tests

    std::string drRewardDataStr;              // "ds": one '0' or '1' a day
    std::string drDateStr;                    // "dt": the server's today, month from 0
    int drConsecutiveSignGiftTaken = -1;      // "gt": highest gift level taken, -1 none
    std::string drContinouslySignedBonusStr;  // "bs": the four gifts' contents
    bool drNeedToResetData = false;           // the next showing fetches again
    std::string drLocalLastGetDRDataDate;     // local "yyyy-MM-dd" of the last fetch

    // Stores a "gdr" reply; false (and nothing stored, a fetch marked due) when its "dt" is
    // not a date or its "ds" does not have one '0' or '1' for each day of that month.
    bool Store(const wire::Object& reply, const std::string& localDate);
    bool HasData() const { return !drRewardDataStr.empty() && !drDateStr.empty(); }
    void CleanDailyRewardCachedData();
};

}  // namespace economy
