/*
 * Keeps one process-wide copy of the month's record, which the daily reward dialog reads and also
 * updates directly after a signing. Store checks the date and the day marks together before it
 * assigns a field, so a refused reply can't leave a mix of old and new data.
 */
#include "economy/daily_reward_util.h"

#include <spdlog/spdlog.h>

#include <memory>

#include "economy/daily_reward_month.h"

namespace economy {

namespace {
// A function-local static exists from its first use, whatever the start-up order. After
// ResetInstance, references taken earlier are dangling.
std::unique_ptr<DailyRewardUtil>& Instance() {
    static std::unique_ptr<DailyRewardUtil> instance;
    return instance;
}
}  // namespace

DailyRewardUtil& DailyRewardUtil::GetInstance() {
    if (!Instance()) Instance() = std::make_unique<DailyRewardUtil>();
    return *Instance();
}

void DailyRewardUtil::ResetInstance() {
    Instance().reset();
}

bool DailyRewardUtil::Store(const wire::Object& reply, const std::string& localDate) {
    std::string ds = reply.GetUtfStringOr("ds", "");
    std::string dt = reply.GetUtfStringOr("dt", "");
    std::optional<MonthDate> date = ParseServerDate(dt);
    // The date is tested first because the record's expected length comes from it: a 30-day month
    // needs 30 marks.
    if (!date || !IsValidRecord(ds, DaysInMonth(date->year, date->month))) {
        spdlog::error(
            "daily reward: the server's month data is broken (date \"{}\", {} day marks); "
            "kept the previous data and will ask again",
            dt.substr(0, 32), ds.size());
        drNeedToResetData = true;
        return false;
    }
    drRewardDataStr = std::move(ds);
    drDateStr = std::move(dt);
    drConsecutiveSignGiftTaken = reply.GetShort("gt").value_or(-1);
    // Levels run from 0 to 3, so a reply of 7 becomes -1, no gift taken.
    if (drConsecutiveSignGiftTaken < -1 || drConsecutiveSignGiftTaken > 3)
        drConsecutiveSignGiftTaken = -1;
    drContinouslySignedBonusStr = reply.GetUtfStringOr("bs", "");
    drLocalLastGetDRDataDate = localDate;
    return true;
}

void DailyRewardUtil::CleanDailyRewardCachedData() {
    drRewardDataStr.clear();
    drDateStr.clear();
    drContinouslySignedBonusStr.clear();
    drConsecutiveSignGiftTaken = -1;
    drNeedToResetData = true;
    drLocalLastGetDRDataDate.clear();
}

}  // namespace economy
