// The daily reward's month rules: the server's date, the calendar places, the run of
// consecutive days, where the next gift falls, the re-sign gift and the gift contents;
// and the month cache, which never keeps a reply that does not read.

#include "economy/daily_reward_month.h"

#include <gtest/gtest.h>

#include <string>

#include "economy/daily_reward_util.h"

namespace economy {
namespace {

// The marks of `days` days that begin with `start`, the rest unsigned.
std::string Record(std::string start, std::size_t days) {
    // The start must not be longer than the month: the subtraction is unsigned, so it would wrap
    // to a huge count and append would throw.
    start.append(days - start.size(), '0');
    return start;
}

// One date text and what it must read as. For a refused text the numbers are fillers, since the
// test returns before it looks at them.
struct DateCase {
    const char* dt;
    bool ok;
    int year, month, day, daysInMonth;
};

class ServerDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(ServerDateTest, MonthsCountFromZeroAndOnlyRealDaysRead) {
    const DateCase& c = GetParam();
    std::optional<MonthDate> d = ParseServerDate(c.dt);
    // An assertion that stops the test, because the lines below dereference the optional.
    ASSERT_EQ(d.has_value(), c.ok) << c.dt;
    if (!c.ok) return;
    EXPECT_EQ(d->year, c.year);
    EXPECT_EQ(d->month, c.month);
    EXPECT_EQ(d->day, c.day);
    EXPECT_EQ(DaysInMonth(d->year, d->month), c.daysInMonth);
}

// The day is checked against the month after the shift by one: "2026-1-29" is 29 February of a
// common year and is refused, while "2000-1-29" passes because 2000 divides by 400. Month 12 would
// be a thirteenth month. The last cases show that the whole text has to match: a missing or extra
// part, a trailing letter or a leading space is enough to refuse it.
INSTANTIATE_TEST_SUITE_P(
    Dates, ServerDateTest,
    ::testing::Values(
        DateCase{"2026-11-25", true, 2026, 12, 25, 31},  // 11 is December
        DateCase{"2026-0-1", true, 2026, 1, 1, 31},      // 0 is January
        DateCase{"2024-1-29", true, 2024, 2, 29, 29},    // a leap February
        DateCase{"2100-1-28", true, 2100, 2, 28, 28},    // a century, not leap
        DateCase{"2000-1-29", true, 2000, 2, 29, 29}, DateCase{"2026-1-29", false, 0, 0, 0, 0},
        DateCase{"2026-12-1", false, 0, 0, 0, 0},
        DateCase{"2026-3-31", false, 0, 0, 0, 0},  // April has 30 days
        DateCase{"2026--1-1", false, 0, 0, 0, 0}, DateCase{"2026-0-0", false, 0, 0, 0, 0},
        DateCase{"2026-0", false, 0, 0, 0, 0}, DateCase{"2026-0-1-1", false, 0, 0, 0, 0},
        DateCase{"2026-0-1x", false, 0, 0, 0, 0}, DateCase{" 2026-0-1", false, 0, 0, 0, 0},
        DateCase{"", false, 0, 0, 0, 0}, DateCase{"--", false, 0, 0, 0, 0}));

TEST(CalendarPlaceTest, ColumnsAreWeekdaysFromSundayAndRowsEndOnSaturday) {
    // December 2026 begins on a Tuesday.
    EXPECT_EQ(WeekdayOf(2026, 12, 1), 2);
    // The row follows from the weekday of the 1st: (day - 1 + that weekday) / 7, rounded down. For
    // 31 December 2026 that is (30 + 2) / 7 = 4, and for 31 August 2026, with the 1st on weekday
    // 6, it is (30 + 6) / 7 = 5.
    EXPECT_EQ(PlaceOfDay(2026, 12, 1).column, 2);
    EXPECT_EQ(PlaceOfDay(2026, 12, 1).row, 0);
    EXPECT_EQ(PlaceOfDay(2026, 12, 5).row, 0);  // Saturday, the end of the first row
    EXPECT_EQ(PlaceOfDay(2026, 12, 6).column, 0);
    EXPECT_EQ(PlaceOfDay(2026, 12, 6).row, 1);
    EXPECT_EQ(PlaceOfDay(2026, 12, 31).row, 4);
    // February 2026 begins on a Sunday and fills exactly four rows.
    EXPECT_EQ(PlaceOfDay(2026, 2, 1).column, 0);
    EXPECT_EQ(PlaceOfDay(2026, 2, 28).row, 3);
    EXPECT_EQ(PlaceOfDay(2026, 2, 28).column, 6);
    // A month that needs six rows: August 2026 begins on a Saturday.
    EXPECT_EQ(PlaceOfDay(2026, 8, 31).row, 5);
}

TEST(RecordTest, OneMarkADayOfZeroOrOne) {
    EXPECT_TRUE(IsValidRecord(std::string(31, '0'), 31));
    EXPECT_TRUE(IsValidRecord(Record("1", 30), 30));
    EXPECT_FALSE(IsValidRecord(std::string(30, '0'), 31));
    EXPECT_FALSE(IsValidRecord(std::string(32, '0'), 31));
    EXPECT_FALSE(IsValidRecord(Record("2", 30), 30));
    // The length matches the zero days asked for, yet an empty record is still invalid.
    EXPECT_FALSE(IsValidRecord("", 0));
}

// A record with the day it is seen on and the highest gift level taken so far, -1 for none. Levels
// 0, 1 and 2 stand for runs of 5, 10 and 15 days, and level 3 for the whole month. The run ends
// today if today is signed, otherwise yesterday.
struct GiftCase {
    const char* what;
    std::string record;  // days 1.. of a 30-day month
    int today, giftTaken;
    int run;
    int targetDay, targetLevel;
};

// Fixes the length at 30, which has to agree with the number of days the test passes to
// NextGiftTarget.
std::string Month(const std::string& start) {
    return Record(start, 30);
}

class NextGiftTest : public ::testing::TestWithParam<GiftCase> {};

TEST_P(NextGiftTest, TheMarkerFallsWhereARunFromTheNextUnsignedDayEarnsTheGift) {
    const GiftCase& c = GetParam();
    EXPECT_EQ(ConsecutiveDays(c.record, c.today).count, c.run) << c.what;
    // The target day is the next unsigned day plus the days still lacking, less one. With "110" on
    // day 3 the run is 2, so 3 + (5 - 2) - 1 = 5. With "11" on day 2 today is signed already, so
    // counting starts at day 3 and again gives 5.
    GiftTarget t = NextGiftTarget(c.record, c.today, 30, c.giftTaken);
    EXPECT_EQ(t.day, c.targetDay) << c.what;
    EXPECT_EQ(t.level, c.targetLevel) << c.what;
}

// The edges are the end of the month and gifts passed over. An empty record on day 27 would need
// 27 + 5 - 1 = 31, one day too many, so there is no gift; 25 signed days on day 26 give 26 + 5 - 1
// = 30, which just fits. A gift whose run was completed earlier but never taken falls on today,
// even with a current run of 0. A gift taken does not restart the run: five signed days count
// towards the ten.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextGiftTest,
    ::testing::Values(
        GiftCase{"day 3 after two signed days", Month("110"), 3, -1, 2, 5, 0},
        GiftCase{"day 5 after four signed days: today earns it", Month("1111"), 5, -1, 4, 5, 0},
        GiftCase{"days 6 and 7 missed: the missed 5-day gift falls on today", Month("11111"), 8, -1,
                 0, 8, 0},
        GiftCase{"today signed: the run goes on from tomorrow", Month("11"), 2, -1, 2, 5, 0},
        GiftCase{"the 10-day gift after the 5-day one", Month("11111"), 6, 0, 5, 10, 1},
        GiftCase{"too few days left for 5 in a row", Month(""), 27, -1, 0, kNoGift, kNoGift},
        GiftCase{"a run that reached 5 days earlier is a missed gift", Month("011111"), 9, -1, 0, 9,
                 0},
        GiftCase{"just enough days left", Month(std::string(25, '1').append("0")), 26, 2, 25, 30,
                 3},
        GiftCase{"full month with a day missed", Month("1101"), 5, 2, 1, kNoGift, kNoGift},
        GiftCase{"full month when nothing was missed", Month("1111"), 5, 2, 4, 30, 3},
        GiftCase{"every gift taken", Month("11111"), 6, 3, 5, kNoGift, kNoGift}));

// The target is the record with the re-signed day already marked, and the gift taken is the
// highest level before it, -1 for none.
struct ReSignCase {
    std::string target;
    int day, giftTaken, level;
};

class ReSignGiftTest : public ::testing::TestWithParam<ReSignCase> {};

TEST_P(ReSignGiftTest, TheRunThroughTheReSignedDayNamesTheGift) {
    const ReSignCase& c = GetParam();
    // The run is counted on both sides of the day, unlike ConsecutiveDays, which looks back from
    // today. Day 6 among days 1 to 9 therefore has a run of 9, enough for level 0 but not for
    // level 1.
    EXPECT_EQ(ReSignGiftLevel(c.target, c.day, c.giftTaken), c.level) << c.target;
}

// When one re-sign completes more than one gift, the higher level is named: a run of 10 with
// nothing taken gives 1, not 0. In "10111" day 3 belongs to a run of three, because the gap on day
// 2 cuts off day 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReSignGiftTest,
    ::testing::Values(ReSignCase{Month("111111111"), 6, -1, 0},       // days 1-9: a run of 9
                      ReSignCase{Month("111111111"), 6, 0, kNoGift},  // 5 days taken already
                      ReSignCase{Month("1111111111"), 3, -1, 1},
                      ReSignCase{Month("1111111111"), 3, 0, 1},
                      ReSignCase{Month(std::string(15, '1')), 15, 1, 2},
                      ReSignCase{std::string(30, '1'), 12, 2, 3},  // the whole month
                      ReSignCase{Month("1111"), 2, -1, kNoGift},
                      ReSignCase{Month("10111"), 3, -1, kNoGift}));

TEST(GiftContentsTest, FourGroupsOfIdAndCountPairs) {
    // Semicolons part the four gift levels and commas part the numbers inside one. The pairs are
    // id then count, and id 0 is coins, so the third group holds 3000 coins and two of item 7.
    std::optional<GiftContents> g = ParseGiftContents("0,1000;0,2000;0,3000,7,2;0,10000");
    ASSERT_TRUE(g);
    EXPECT_EQ(GiftCoins(*g, 0), 1000);
    EXPECT_EQ(GiftCoins(*g, 2), 3000) << "id 7 carries no coins";
    ASSERT_EQ((*g)[2].size(), 2u);
    EXPECT_EQ((*g)[2][1].ToRewardString("coins"), "");
    EXPECT_EQ((*g)[3][0].ToRewardString("coins"), "10,000 coins");  // as every coin text
    // Levels outside 0 to 3 give zero coins, so a caller need not check the range first.
    EXPECT_EQ(GiftCoins(*g, 4), 0);
    EXPECT_EQ(GiftCoins(*g, -1), 0);
}

TEST(GiftContentsTest, ShortOrBrokenContentsGiveWhatTheyCan) {
    EXPECT_FALSE(ParseGiftContents("0,1000;0,2000;0,3000")) << "three groups";
    EXPECT_FALSE(ParseGiftContents("")) << "nothing";
    // One unreadable number refuses the whole text, whereas the incomplete groups below lose just
    // the part that has no partner.
    EXPECT_FALSE(ParseGiftContents("0,1000;0,x;0,3000;0,1")) << "a number that does not read";
    // Still four groups, since the empty one between the two semicolons counts; without it the
    // text would be refused like the three-group one.
    std::optional<GiftContents> g = ParseGiftContents("0;0,2000,5;;0,10000");
    ASSERT_TRUE(g);
    EXPECT_TRUE((*g)[0].empty()) << "a group of one number is skipped";
    EXPECT_EQ((*g)[1].size(), 1u) << "the odd last number is ignored";
    EXPECT_TRUE((*g)[2].empty());
    EXPECT_EQ(GiftCoins(*g, 3), 10000);
}

// The cache is one shared instance, so it is reset on both sides of a test to keep a stored month
// from leaking into the next.
class MonthCacheTest : public ::testing::Test {
protected:
    void SetUp() override { DailyRewardUtil::ResetInstance(); }
    void TearDown() override { DailyRewardUtil::ResetInstance(); }
    // Builds a reply in the server's form: the marks, the date with its month from zero, the gift
    // taken and the gift contents. The contents are fixed and readable, so a refusal in these
    // tests comes from the marks or the date.
    static wire::Object Reply(const std::string& ds, const std::string& dt, int16_t gt) {
        wire::Object o;
        o.PutUtfString("ds", ds).PutUtfString("dt", dt).PutShort("gt", gt);
        o.PutUtfString("bs", "0,1000;0,2000;0,3000;0,10000");
        return o;
    }
};

TEST_F(MonthCacheTest, AGoodReplyIsKeptWithTheLocalDate) {
    DailyRewardUtil& util = DailyRewardUtil::GetInstance();
    ASSERT_TRUE(util.Store(Reply(Record("11", 31), "2026-11-3", 0), "2026-12-03"));
    EXPECT_TRUE(util.HasData());
    EXPECT_EQ(util.drConsecutiveSignGiftTaken, 0);
    EXPECT_EQ(util.drLocalLastGetDRDataDate, "2026-12-03");
    EXPECT_FALSE(util.drNeedToResetData);
    // Cleaning returns the gift taken to -1, meaning none, rather than 0, which would say the
    // 5-day gift had been taken.
    util.CleanDailyRewardCachedData();
    EXPECT_FALSE(util.HasData());
    EXPECT_EQ(util.drConsecutiveSignGiftTaken, -1);
    EXPECT_TRUE(util.drNeedToResetData);
    EXPECT_EQ(util.drLocalLastGetDRDataDate, "");
}

struct BrokenCase {
    const char* what;
    std::string ds, dt;
};

// MonthCacheTest is already a test class, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class BrokenMonthTest : public MonthCacheTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenMonthTest, ABrokenReplyLeavesTheCacheAsItWasAndAsksAgain) {
    DailyRewardUtil& util = DailyRewardUtil::GetInstance();
    const std::string good = Record("1", 31);
    // A good month goes in first. The broken reply then differs in gift level and local date as
    // well, so a store that wrote some fields before it found the fault would show up below.
    ASSERT_TRUE(util.Store(Reply(good, "2026-11-2", 1), "2026-12-02"));
    EXPECT_FALSE(util.Store(Reply(GetParam().ds, GetParam().dt, 3), "2026-12-03"))
        << GetParam().what;
    EXPECT_EQ(util.drRewardDataStr, good);
    EXPECT_EQ(util.drDateStr, "2026-11-2");
    EXPECT_EQ(util.drConsecutiveSignGiftTaken, 1);
    EXPECT_EQ(util.drLocalLastGetDRDataDate, "2026-12-02");
    EXPECT_TRUE(util.drNeedToResetData) << "the next showing asks the server again";
}

// Month 10 in the text is November, which has no 31st. The last three cases have a readable date
// in December, so they fail on the marks, which must be 31 zeros or ones.
INSTANTIATE_TEST_SUITE_P(
    Replies, BrokenMonthTest,
    ::testing::Values(
        BrokenCase{"a date that is not three numbers", std::string(31, '0'), "2026-11"},
        BrokenCase{"a day the month does not have", std::string(31, '0'), "2026-10-31"},
        BrokenCase{"a mark for each day but one", std::string(30, '0'), "2026-11-3"},
        BrokenCase{"a mark that is not 0 or 1", Record("2", 31), "2026-11-3"},
        BrokenCase{"no marks at all", "", "2026-11-3"}));

}  // namespace
}  // namespace economy
