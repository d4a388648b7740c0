// The server's coin rules as pure functions: signing, gifts, the video bonus text, free
// coins and the treasure box.

#include "server/coin_rules.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using namespace server;

// Feeds literal states, dates and requests straight into the coin rules, so no server or database
// is involved. A decision takes the stored state and the client's wish and returns a verdict with
// amounts; a sign also returns the following state, which the month test feeds back in. A sign
// record is a string with one character per day, day 1 at index 0. WithDay changes a copy, so one
// base record can serve many cases. It does not check its day, which must lie between 1 and the
// record's length: day 10 writes index 9.
std::string WithDay(std::string record, int day, char c = '1') {
    record[size_t(day - 1)] = c;
    return record;
}

TEST(CoinRules, SignAcceptsExactlyOneNewDayInTheRightPlace) {
    EconomySettings settings;
    Day today{2026, 12, 10};
    std::string record = EmptyRecord(today);  // 31 days
    record = WithDay(WithDay(record, 3), 4);
    struct Case {
        const char* name;
        std::string target;
        bool missed;
        int cards;
        bool accepted;
    };
    // The base record has days 3 and 4 signed and today is day 10. Refused targets mostly differ
    // from an accepted one in a single respect, so a refusal points at one rule.
    const Case cases[] = {
        {"today", WithDay(record, 10), false, 0, true},
        {"a day that is not today", WithDay(record, 11), false, 0, false},
        {"a past day without missed-day flag", WithDay(record, 2), false, 1, false},
        {"nothing new", record, false, 0, false},
        {"two new days", WithDay(WithDay(record, 10), 9), false, 0, false},
        {"a signed day taken back", WithDay(WithDay(record, 10), 3, '0'), false, 0, false},
        {"a record of another month", std::string(30, '0'), false, 0, false},
        {"a missed day with a card", WithDay(record, 2), true, 1, true},
        {"a missed day without a card", WithDay(record, 2), true, 0, false},
        {"today as a missed day", WithDay(record, 10), true, 1, false},
        {"a future day as a missed day", WithDay(record, 12), true, 1, false},
        {"a character that is not 0 or 1", WithDay(record, 10, '2'), false, 0, false},
    };
    for (const Case& c : cases) {
        // The first braces are the stored state, the second the client's wish: the complete new
        // record, the missed-day flag and a claimed bonus of 0.
        SignDecision d = DecideSign({record, kNoGift, c.cards}, today, {c.target, c.missed, 0},
                                    settings, 100);
        EXPECT_EQ(d.accepted, c.accepted) << c.name << ": " << d.refusal;
        if (!d.accepted) continue;
        EXPECT_EQ(d.after.record, c.target) << c.name;
        EXPECT_EQ(d.signCoins, 1000) << c.name;
        // Only a missed day costs a card: signing day 2 with one card leaves 0, while signing
        // today leaves the count as it was.
        EXPECT_EQ(d.after.cards, c.cards - (c.missed ? 1 : 0)) << c.name;
    }
}

TEST(CoinRules, GiftsComeOnceEachInOrderFromTheServersOwnRecord) {
    EconomySettings settings;  // gifts 1000, 2000, 3000, 10000
    Day month{2026, 11, 1};    // 30 days
    SignState state{EmptyRecord(month), kNoGift, 0};
    std::vector<std::pair<int, int>> gifts;  // day, level
    int64_t total = 0;
    for (int day = 1; day <= 30; ++day) {
        Day today{2026, 11, day};
        // The target is built from the state the previous decision returned, so the run grows by
        // one day each round. Starting from the empty record every time would never make a run of
        // five.
        SignDecision d =
            DecideSign(state, today, {WithDay(state.record, day), false, 0}, settings, 100);
        ASSERT_TRUE(d.accepted) << day << ": " << d.refusal;
        if (d.gift != kNoGift) gifts.push_back({day, d.gift});
        total += d.Total();
        state = d.after;
    }
    EXPECT_EQ(gifts, (std::vector<std::pair<int, int>>{{5, 0}, {10, 1}, {15, 2}, {30, 3}}));
    // Thirty signs at 1000 make 30000 and the four gifts add 16000, so the month pays 46000.
    EXPECT_EQ(total, 30 * 1000 + 1000 + 2000 + 3000 + 10000);
}

TEST(CoinRules, AMissedGiftComesWithTheNextSignAndABrokenRunEarnsNothing) {
    EconomySettings settings;
    // Days 1-5 signed but the gift was not taken: the sign on day 8 brings it.
    std::string record = "111110000000000000000000000000";
    // Day 8 stands apart from days 1-5, so the gift must come from a run found anywhere in the
    // record, not just from one that ends today.
    SignDecision late = DecideSign({record, kNoGift, 0}, {2026, 11, 8},
                                   {WithDay(record, 8), false, 0}, settings, 100);
    ASSERT_TRUE(late.accepted);
    EXPECT_EQ(late.gift, 0);
    EXPECT_EQ(late.giftCoins, 1000);
    // Runs of four with gaps never reach five.
    std::string gaps = "111101111011110000000000000000";
    // With day 16 there are 13 signed days but no run longer than 4, which shows that runs count
    // and totals do not.
    SignDecision none = DecideSign({gaps, kNoGift, 0}, {2026, 11, 16},
                                   {WithDay(gaps, 16), false, 0}, settings, 100);
    ASSERT_TRUE(none.accepted);
    EXPECT_EQ(none.gift, kNoGift);
    // Re-signing day 6 joins 1-5 and 7-9 into a run of 9: the 5-day gift, not the 10-day.
    std::string split = "111110111000000000000000000000";
    // The state says level 0 is taken and holds the one card this sign needs.
    SignDecision joined = DecideSign({split, 0, 1}, {2026, 11, 12},
                                     {WithDay(split, 6), true, 0}, settings, 100);
    ASSERT_TRUE(joined.accepted);
    EXPECT_EQ(joined.gift, kNoGift);  // level 0 was taken before
}

TEST(CoinRules, TheVideoBonusIsPaidOnlyAsConfiguredAndOnlyForToday) {
    EconomySettings settings;
    Day today{2026, 12, 1};
    std::string record = EmptyRecord(today);
    struct Case {
        int bonus;
        bool missed;
        // The bonus is all or nothing: 1000000 is not cut down to 100, and 99 earns nothing. The
        // sign itself is accepted in each case.
        int64_t paid;
    } cases[] = {{100, false, 100}, {0, false, 0}, {1000000, false, 0}, {99, false, 0}};
    for (const Case& c : cases) {
        SignDecision d = DecideSign({record, kNoGift, 1}, today,
                                    {WithDay(record, 1), c.missed, c.bonus}, settings, 100);
        ASSERT_TRUE(d.accepted);
        EXPECT_EQ(d.bonusCoins, c.paid) << c.bonus;
    }
    Day later{2026, 12, 3};
    // The amount asked is the configured 100, so the missed day is the sole reason for paying 0.
    SignDecision missed = DecideSign({record, kNoGift, 1}, later,
                                     {WithDay(record, 1), true, 100}, settings, 100);
    ASSERT_TRUE(missed.accepted);
    EXPECT_EQ(missed.bonusCoins, 0);
}

TEST(CoinRules, TheBonusTextRoundTripsAndReadsTheDocumentedForm) {
    std::string kt = SimpleEncrypt("30", 7);
    // Asserted before the next lines because substr(2, 4) throws on a text shorter than two
    // characters and back() needs a nonempty one.
    ASSERT_EQ(kt.size(), 8u);
    EXPECT_EQ(kt.substr(2, 4), "=AzM");
    EXPECT_EQ(kt.back(), '=');
    EXPECT_EQ(SimpleDecrypt(kt), "30");
    EXPECT_EQ(SimpleDecrypt("XY=AzMQ="), "30");
    // Unreadable input gives an empty text instead of an exception, so callers can test for
    // emptiness.
    for (const char* bad : {"", "abcd", "XY!!!!Q=", "XY====Q="}) EXPECT_EQ(SimpleDecrypt(bad), "") << bad;
    EXPECT_EQ(SimpleDecrypt(std::string(5000, 'A')), "");
}

TEST(CoinRules, FreeCoinsAreDecidedByTypeNotByTheAmountAsked) {
    EconomySettings settings;
    FreeCoinLimits limits;  // videos 30;10, one relief a day, five result videos
    struct Case {
        const char* type;
        int64_t asked;
        FreeCoinState state;
        bool granted;
        int64_t coins;
    };
    // The state starts with the balance and the number taken today. A video pays 30 less one per
    // video already taken, so the tenth pays 30 - 9 = 21 and the eleventh is refused. For "bkr" a
    // balance of 299 passes and 300 does not. An "ads" request for 1000000 still pays 100.
    const Case cases[] = {
        {"rwf", 1000000, {5000, 0, false}, true, 30},
        {"rwf", 30, {5000, 9, false}, true, 21},
        {"rwf", 30, {5000, 10, false}, false, 0},
        {"bkr", 1000, {299, 0, false}, true, 1000},
        {"bkr", 1000, {300, 0, false}, false, 0},
        {"bkr", 1000, {0, 1, false}, false, 0},
        {"fbl", 1000, {0, 0, false}, true, 1000},
        {"fbl", 1000, {0, 1, true}, false, 0},
        {"ads", 100, {40, 0, false}, true, 100},
        {"ads", 1000000, {40, 0, false}, true, 100},
        {"ads", 50, {101, 0, false}, false, 0},
        {"ads", -5, {0, 0, false}, false, 0},
        {"rve", 1000000, {0, 4, false, true}, true, 90},
        {"rve", 90, {0, 5, false, true}, false, 0},
        {"rve", 90, {0, 0, false, false}, false, 0},
        {"daw", 1000, {0, 0, false}, false, 0},
        {"rwf2", 30, {0, 0, false}, false, 0},
        {"", 30, {0, 0, false}, false, 0},
    };
    for (const Case& c : cases) {
        FreeCoinDecision d = DecideFreeCoins(c.type, c.asked, c.state, settings, limits);
        EXPECT_EQ(d.granted, c.granted) << c.type << " " << c.state.takenToday;
        EXPECT_EQ(d.coins, c.coins) << c.type << " " << c.state.takenToday;
    }
    // With the configuration 50;3 the day's videos pay 50, 49 and 48.
    FreeCoinLimits three{50, 3, 1, 5};
    // The fourth round, with three videos taken, checks that the count limit stops the payment
    // although 50 - 3 would still be positive.
    for (int taken = 0; taken < 4; ++taken) {
        FreeCoinDecision d = DecideFreeCoins("rwf", 0, {0, taken, false}, settings, three);
        EXPECT_EQ(d.coins, taken < 3 ? 50 - taken : 0) << taken;
    }
}

TEST(CoinRules, TheTreasureBoxFillsAfterFourHoursAndExpiresAfterTwentyEight) {
    EconomySettings settings;
    const int64_t last = 1'000'000;
    // Both edges of the ready span belong to it: 14400 and 100800 seconds are Ready, 100801 is
    // Expired.
    struct Case {
        int64_t elapsed;
        BoxState state;
    } cases[] = {{0, BoxState::CountingDown},
                 {4 * 3600 - 10, BoxState::CountingDown},
                 {4 * 3600, BoxState::Ready},
                 {28 * 3600, BoxState::Ready},
                 {28 * 3600 + 1, BoxState::Expired}};
    for (const Case& c : cases) EXPECT_EQ(TreasureBoxState(last, last + c.elapsed, settings), c.state) << c.elapsed;
    // A last time of -1 is also what ParseTreasureTime returns for unreadable text, so such a text
    // leads to an expired box.
    EXPECT_EQ(TreasureBoxState(-1, last, settings), BoxState::Expired);
    int64_t t = ParseTreasureTime(TreasureTimeText(last));
    EXPECT_EQ(t, last);
    EXPECT_EQ(ParseTreasureTime(""), -1);
    EXPECT_EQ(ParseTreasureTime("yesterday"), -1);
    // Every hour of the day makes the 19 characters a client reads (the hour in two digits).
    std::tm morning{};
    morning.tm_year = 2026 - 1900;
    morning.tm_mon = 0;
    morning.tm_mday = 3;
    // A negative value makes mktime work out itself whether daylight saving applies on that date.
    morning.tm_isdst = -1;
    for (int hour : {0, 9, 10, 23}) {
        // All three time fields are set again in every round because mktime may normalise the
        // structure it is given.
        morning.tm_hour = hour;
        morning.tm_min = 5;
        morning.tm_sec = 7;
        const int64_t at = static_cast<int64_t>(std::mktime(&morning));
        const std::string text = TreasureTimeText(at);
        EXPECT_EQ(text.size(), 19u) << text;
        EXPECT_EQ(ParseTreasureTime(text), at) << text;
    }
    EXPECT_EQ(ParseTreasureTime("2026-01-03 9:05:07"), ParseTreasureTime("2026-01-03 09:05:07"))
        << "a time stored with a one-digit hour still reads";
}

TEST(CoinRules, DatesAndGiftContents) {
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2026, 2), 28);
    EXPECT_EQ(DaysInMonth(2026, 12), 31);
    // The wire form counts months from 0 and does not pad, so December gives 11; the ISO form
    // counts from 1 and pads to two digits.
    EXPECT_EQ((Day{2026, 12, 5}.WireDate()), "2026-11-5");
    EXPECT_EQ((Day{2026, 1, 5}.Iso()), "2026-01-05");
    // Levels are separated by semicolons and counted from 0. Level 1 is "0,2000,7,1", whose second
    // pair adds nothing to the coins.
    EXPECT_EQ(GiftCoins("0,1000;0,2000,7,1;0,3000;0,10000", 1), 2000);
    EXPECT_TRUE(GiftContentsValid("0,1000;0,2000;0,3000;0,10000"));
    // In order: no contents, three levels instead of four, a level without an amount, an amount
    // that is not a number, and a negative amount.
    for (const char* bad : {"", "0,1;0,2;0,3", "0,1;0,2;0,3;0", "0,1;0,x;0,3;0,4", "0,-1;0,2;0,3;0,4"})
        EXPECT_FALSE(GiftContentsValid(bad)) << bad;
}

}  // namespace
