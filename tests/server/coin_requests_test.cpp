// The coin requests against a real hanvel-server on a test clock: signing days, the
// consecutive gifts, free coins and the treasure box. The client asks; the server's rules
// and its ledger decide.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>

#include "server/coin_rules.h"
#include "support/test_server.h"

namespace {

using testing_support::RawClient;
using testing_support::TestServer;
using wire::MessageKind;
namespace k = wire::key;

// Used for the first guest login and again for logins under the id the server assigned, so that
// these reach the same account.
const std::string kSecret = "s3cret-of-this-installation-0123456789";

// Seconds from now to noon of the first day of next month, local time.
int64_t OffsetToNextMonth() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // In December this makes month 12, which mktime turns into January of the following year.
    tm.tm_mon += 1;
    tm.tm_mday = 1;
    // Noon leaves hours to spare on both sides, so adding whole days of 86400 seconds lands on the
    // intended date even across a daylight saving change or in a slow run.
    tm.tm_hour = 12;
    tm.tm_min = tm.tm_sec = 0;
    // Lets mktime work out whether daylight saving applies on the target day instead of keeping
    // today's flag.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm)) - now;
}

// Gives each test its own running server and a freshly logged-in guest. Requests go through Ask on
// the client's connection, while the clock and the ledger go through the admin command line and so
// work even after the client has logged out.
class CoinRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start()) << server.Log();
        // The client can only be made here, since the port is taken from the started server; this
        // is why the member is optional.
        client.emplace(server.Port());
        auto reply = client->Login("guest", kSecret);
        ASSERT_TRUE(reply && reply->kind == MessageKind::LoginOk);
        id = *reply->body.GetUtfString(k::UserName);
    }

    // Sends one extension request and returns the params of the first reply that carries replyCmd.
    // The reply's command can differ from the request's: "dr.gdr" is answered by "gdr".
    wire::Object Ask(const std::string& cmd, const wire::Object& params,
                     const std::string& replyCmd) {
        client->Send(MessageKind::ExtensionRequest,
                     wire::Object().PutUtfString(k::Command, cmd).PutObject(k::Params, params));
        // Up to ten responses are read, and those with another command are dropped, so a message
        // that the server sends in between doesn't fail the test. A wait that ends without a
        // message stops the loop at once.
        for (int i = 0; i < 10; ++i) {
            auto m = client->WaitFor(MessageKind::ExtensionResponse);
            if (!m) break;
            if (*m->body.GetUtfString(k::Command) == replyCmd) return *m->body.GetObject(k::Params);
        }
        // A plain failure and not an ASSERT, which can't be used in a function that returns a
        // value. The caller goes on with an empty object.
        ADD_FAILURE() << "no \"" << replyCmd << "\" reply to \"" << cmd << "\"";
        return {};
    }

    // The offset counts in seconds from real time and replaces the one before, so offsets don't
    // add up: SetClock(0) returns to real time.
    void SetClock(int64_t offset) {
        std::string out;
        ASSERT_EQ(server.Admin({"clock-offset", std::to_string(offset)}, &out), 0) << out;
    }

    int64_t Coins() { return *Ask("gm", {}, "gm").GetLong("con"); }

    // The ledger as the admin command line lists it: one "type amount" per row.
    std::vector<std::string> Ledger() {
        std::string out;
        EXPECT_EQ(server.Admin({"ledger", id}, &out), 0) << out;
        std::vector<std::string> rows;
        std::istringstream in(out);
        std::string line;
        std::getline(in, line);  // heading
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::string rowId, type, amount;
            // Keeps the second and third columns and drops the row id. Lines with fewer than three
            // fields are skipped.
            if (f >> rowId >> type >> amount) rows.push_back(type + " " + amount);
        }
        return rows;
    }

    // Writes the cards straight into the server's database while the server is running; the busy
    // timeout waits up to five seconds for a lock instead of failing at once.
    void GiveCards(int cards) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(server.DbPath().c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        std::string sql = "UPDATE accounts SET sign_in_cards = " + std::to_string(cards) +
                          " WHERE player_id = '" + id + "'";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    // Signs a day and returns the reply; record is the client's copy, updated on success.
    wire::Object Sign(std::string& record, int day, bool missed, const std::string& kt = "") {
        // Days count from 1 and the record holds one '0' or '1' per day, so day 2 of "1000" sends
        // "1100". The whole record is sent, not just the day.
        std::string target = record;
        target[size_t(day - 1)] = '1';
        wire::Object p;
        p.PutUtfString("ds", target);
        if (missed) p.PutBool("ir", true);
        if (!kt.empty()) p.PutUtfString("kt", kt);
        // Signing a missed day uses the same request with "ir" set, but the reply comes under
        // another command.
        wire::Object r = Ask("dr.drs", p, missed ? "drr" : "drs");
        // A refused day leaves the record as it was, so the next request doesn't claim a day the
        // server never accepted.
        if (r.GetBoolOr("is", false)) record = target;
        return r;
    }

    // Declared before the client, so the client's connection is torn down first. The lambda runs
    // in place to replace the "economy" section with one that turns the test clock on before the
    // server starts.
    TestServer server{[] {
        auto s = testing_support::QuickSettings();
        s["economy"] = {{"testClock", true}};
        return s;
    }()};
    std::optional<RawClient> client;
    std::string id;
};

TEST_F(CoinRequestsTest, ADaySignsOnceAndTheGiftsComeAtFiveTenFifteenAndTheFullMonth) {
    // A month that hasn't begun has no signed days and can be walked from its first day, whatever
    // today's date is. The base is taken once, so all days are counted from the same noon.
    const int64_t base = OffsetToNextMonth();
    SetClock(base);
    wire::Object month = Ask("dr.gdr", {}, "gdr");
    std::string record = *month.GetUtfString("ds");
    // The shortest month has 28 days, so the gift of the full month can't fall on day 5, 10 or 15.
    ASSERT_GE(record.size(), 28u);
    EXPECT_EQ(record, std::string(record.size(), '0'));
    EXPECT_EQ(month.GetShort("gt"), -1);
    const std::string dt = *month.GetUtfString("dt");
    EXPECT_EQ(dt.substr(dt.size() - 2), "-1") << dt;
    EXPECT_EQ(*month.GetUtfString("bs"), "0,1000;0,2000;0,3000;0,10000");

    int64_t start = Coins();
    std::vector<std::pair<int, int>> gifts;
    const int days = int(record.size());
    for (int day = 1; day <= days; ++day) {
        SetClock(base + int64_t(day - 1) * 86400);
        wire::Object r = Sign(record, day, false);
        ASSERT_TRUE(r.GetBoolOr("is", false)) << "day " << day << ": " << server.Log();
        // "cd" is only read when the reply has it, so the list ends up with just the days that
        // brought a gift.
        if (auto cd = r.GetShort("cd")) gifts.push_back({day, *cd});
        if (day == 3) {
            // The same day again is refused, whatever the client claims.
            std::string again = record;
            // The default is the opposite of the expected answer, so a reply without "is" fails
            // the check too. The other calls of GetBoolOr in these tests follow the same pattern.
            EXPECT_FALSE(Sign(again, day, false).GetBoolOr("is", true));
        }
    }
    EXPECT_EQ(gifts, (std::vector<std::pair<int, int>>{{5, 0}, {10, 1}, {15, 2}, {days, 3}}));
    // Each day pays 1000 and the four gifts add 16000, so a month of 30 days comes to 46000.
    EXPECT_EQ(Coins() - start, int64_t(days) * 1000 + 1000 + 2000 + 3000 + 10000);
    auto ledger = Ledger();
    EXPECT_EQ(std::count(ledger.begin(), ledger.end(), "dr_sign 1000"), days);
    // One row per signed day and one per gift; the refused second signing of day 3 must leave no
    // row.
    EXPECT_EQ(ledger.size(), size_t(days) + 4);
}

TEST_F(CoinRequestsTest, AMissedDayNeedsACardAndTakesIt) {
    const int64_t base = OffsetToNextMonth();
    SetClock(base + 4 * 86400);  // day 5
    std::string record = *Ask("dr.gdr", {}, "gdr").GetUtfString("ds");
    int64_t start = Coins();
    EXPECT_FALSE(Sign(record, 2, true).GetBoolOr("is", true));  // no card
    GiveCards(1);
    EXPECT_TRUE(Sign(record, 2, true).GetBoolOr("is", false));
    EXPECT_FALSE(Sign(record, 3, true).GetBoolOr("is", true));  // the card is gone
    // Has to come before the logout, because the balance is asked for over the client's
    // connection. It is a single signed day: the two refusals pay nothing.
    EXPECT_EQ(Coins() - start, 1000);
    // A fresh login reads the cards from the server.
    client->Send(MessageKind::Logout, {});
    client->WaitClosed(1000);
    RawClient again(server.Port());
    auto reply = again.Login(id, kSecret);
    ASSERT_TRUE(reply && reply->kind == MessageKind::LoginOk);
    EXPECT_EQ(reply->body.GetObject(k::Params)->GetInt("sic"), 0);
    EXPECT_EQ(Ledger(), (std::vector<std::string>{"dr_resign 1000"}));
}

TEST_F(CoinRequestsTest, TheVideoBonusIsTheConfiguredOneWhateverTheClientWrites) {
    SetClock(OffsetToNextMonth());
    std::string record = *Ask("dr.gdr", {}, "gdr").GetUtfString("ds");
    int64_t start = Coins();
    // The claimed million earns no bonus, yet the day itself is signed and pays its 1000.
    ASSERT_TRUE(Sign(record, 1, false, server::SimpleEncrypt("1000000", 3)).GetBoolOr("is", false));
    EXPECT_EQ(Coins() - start, 1000);
    SetClock(OffsetToNextMonth() + 86400);
    ASSERT_TRUE(Sign(record, 2, false, server::SimpleEncrypt("100", 3)).GetBoolOr("is", false));
    // The second day claims 100, which is the configured bonus, so it pays 1100 and the total is
    // 1000 + 1100 = 2100.
    EXPECT_EQ(Coins() - start, 2100);
}

TEST_F(CoinRequestsTest, FreeCoinsGiveTheServersAmountWithinItsAllowances) {
    // Asks for free coins of a type and claims an amount; the reply says in "sc" whether they were
    // granted and in "con" how many.
    auto afc = [&](const std::string& type, int32_t coins) {
        return Ask("afc", wire::Object().PutUtfString("gt", type).PutInt("con", coins), "afc");
    };
    const int64_t start = Coins();  // 1000: not bankrupt
    struct Case {
        const char* type;
        int32_t asked;
        bool granted;
        int32_t coins;
    } cases[] = {
        {"rwf", 1000000, true, 30},   {"rwf", 1000000, true, 29}, {"bkr", 1000, false, 0},
        {"fbl", 1000000, true, 1000}, {"fbl", 1000, false, 0},    {"gift", 1000000, false, 0},
        {"ads", 100, false, 0},  // the balance pays for any cheap zone
    };
    int64_t expected = start;
    // The rows share one account and run in order: the second "rwf" pays 29 because the first paid
    // 30, and the second "fbl" is refused because the first used up its allowance.
    for (const Case& c : cases) {
        wire::Object r = afc(c.type, c.asked);
        EXPECT_EQ(r.GetBoolOr("sc", !c.granted), c.granted) << c.type;
        EXPECT_EQ(r.GetInt("con"), c.coins) << c.type;
        EXPECT_EQ(*r.GetUtfString("gt"), c.type);
        expected += c.coins;
    }
    // i is the number of "rwf" grants already made, and the amount falls by one each time: 30 - 2
    // = 28 here, down to 30 - 9 = 21 for the tenth.
    for (int i = 2; i < 10; ++i) EXPECT_TRUE(afc("rwf", 30).GetBoolOr("sc", false)) << i;
    EXPECT_FALSE(afc("rwf", 30).GetBoolOr("sc", true));  // the eleventh of the day
    expected += 28 + 27 + 26 + 25 + 24 + 23 + 22 + 21;
    EXPECT_EQ(Coins(), expected);

    // Bankrupt: the relief comes once a day, below 300 coins on the server's balance.
    std::string out;
    // Takes away all but 120 coins, which is below the limit of 300, so the relief of 1000 must
    // end at 1120.
    ASSERT_EQ(server.Admin({"coins", id, std::to_string(-(expected - 120))}, &out), 0) << out;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(afc("bkr", 5).GetBoolOr("sc", false));
    EXPECT_FALSE(afc("bkr", 1000).GetBoolOr("sc", true));
    EXPECT_EQ(Coins(), 1120);
    auto ledger = Ledger();
    EXPECT_EQ(ledger.front(), "afc_rwf 30");
    EXPECT_EQ(ledger.back(), "afc_bkr 1000");
    // Ten "rwf" rows, one "fbl" and one "bkr". Refused requests add no row.
    EXPECT_EQ(ledger.size(), 10u + 1 + 1);
}

// The result page's video bonus ("rve") is the server's to give: once for each win of this
// account in "NR1" that ended a moment ago, never for a loss, another zone, another
// player's win or an old match, whatever the client asks for.
TEST_F(CoinRequestsTest, TheResultVideoBonusPaysOncePerRecentWinInItsZone) {
    auto rve = [&](int32_t asked) {
        return Ask("afc", wire::Object().PutUtfString("gt", "rve").PutInt("con", asked), "afc");
    };
    // Inserts a finished match as if it had been played, with the account on one side and a
    // made-up opponent on the other. The age is a modifier for SQLite's datetime, counted back
    // from real time; this test leaves the clock alone, so the server's time agrees with it.
    auto record = [&](const std::string& matchId, const std::string& zone, bool red, int winner,
                      const std::string& age) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(server.DbPath().c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        const std::string other = "10999999";
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db,
                                     "INSERT INTO match_records (zone, red_player, black_player, "
                                     "winner, stake, match_id, ended_at) VALUES (?1, ?2, ?3, ?4, "
                                     "50, ?5, datetime('now', ?6))",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        // SQLITE_TRANSIENT makes SQLite keep its own copy of each text, so the bindings don't
        // depend on how long the strings live.
        sqlite3_bind_text(st, 1, zone.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, (red ? id : other).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, (red ? other : id).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 4, winner);
        sqlite3_bind_text(st, 5, matchId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, age.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(st);
        sqlite3_close(db);
    };
    const int64_t start = Coins();
    EXPECT_FALSE(rve(90).GetBoolOr("sc", true)) << "no match played";
    struct Case {
        const char* what;
        const char* zone;
        bool red;    // the account played red (index 0)
        int winner;  // 0 red, 1 black, -1 a draw
        const char* age;
        bool paid;
        const char* matchId;
    } cases[] = {
        {"a win as red", "NR1", true, 0, "-5 seconds", true, "m1"},
        {"a win as black", "NR1", false, 1, "-1 seconds", true, "m2"},
        {"a loss", "NR1", true, 1, "-1 seconds", false, "m3"},
        {"a draw", "NR1", false, -1, "-1 seconds", false, "m4"},
        {"a win in another zone", "WR1", true, 0, "-1 seconds", false, "m5"},
        {"a win long ago", "NR1", false, 1, "-20 minutes", false, "m6"},
    };
    int64_t expected = start;
    // Matches pile up in the same account, so the order counts: each win is paid and asked for
    // again before the next row. No unpaid win is left when the loss, the draw and the others are
    // tried, and a payment there could only come from the new row.
    for (const Case& c : cases) {
        record(c.matchId, c.zone, c.red, c.winner, c.age);
        wire::Object r = rve(1000000);
        EXPECT_EQ(r.GetBoolOr("sc", !c.paid), c.paid) << c.what;
        EXPECT_EQ(r.GetInt("con"), c.paid ? 90 : 0) << c.what;
        // The page asks again when no answer came in time: that one pays nothing.
        EXPECT_FALSE(rve(90).GetBoolOr("sc", true)) << c.what << ", asked again";
        if (c.paid) expected += 90;
    }
    // Two paid wins of 90 make 180, although each request that was paid had asked for a million.
    EXPECT_EQ(Coins(), expected);
    EXPECT_EQ(Ledger(), (std::vector<std::string>{"afc_rve 90", "afc_rve 90"}));
}

TEST_F(CoinRequestsTest, TheTreasureBoxPaysAfterFourHoursByTheServersClock) {
    // Both helpers return the text in "tbd". For take it is the number of coins, and "0" stands
    // for a box that isn't full as well as for an expired one; the answer of restart tells the two
    // apart.
    auto take = [&] { return *Ask("tb.tt", {}, "tt").GetUtfString("tbd"); };
    auto restart = [&] { return *Ask("tb.tr", {}, "tr").GetUtfString("tbd"); };
    SetClock(0);
    int64_t start = Coins();
    EXPECT_EQ(take(), "0");     // never started: expired
    EXPECT_EQ(restart(), "1");  // starts the count-down
    EXPECT_EQ(take(), "0");     // not full yet
    EXPECT_EQ(restart(), "0");  // nor can a count-down be restarted
    // One minute short of four hours. The count-down began at offset 0 and real time runs on
    // during the test, so the minute is the room left for slow steps.
    SetClock(4 * 3600 - 60);
    EXPECT_EQ(take(), "0");
    // Now 14401 seconds after the offset at which the count-down began, just past the four hours.
    SetClock(4 * 3600 + 1);
    EXPECT_EQ(take(), "500");
    EXPECT_EQ(take(), "0");  // once
    // 28 hours and 2 seconds after the offset of the paid take. The restart that follows succeeds,
    // which it would not do with a count-down still running.
    SetClock(4 * 3600 + 1 + 28 * 3600 + 2);
    EXPECT_EQ(take(), "0");  // left too long: expired
    EXPECT_EQ(restart(), "1");
    EXPECT_EQ(Coins() - start, 500);
    EXPECT_EQ(Ledger(), (std::vector<std::string>{"tb_take 500"}));
    // The login reply carries the server's time of the last take.
    client->Send(MessageKind::Logout, {});
    client->WaitClosed(1000);
    RawClient again(server.Port());
    auto reply = again.Login(id, kSecret);
    ASSERT_TRUE(reply && reply->kind == MessageKind::LoginOk);
    // Only the length of the text is checked, since the time itself differs from run to run.
    EXPECT_EQ(reply->body.GetObject(k::Params)->GetUtfString("tbt")->size(), 19u);
}

}  // namespace
