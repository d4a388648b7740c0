// The computer opponent of casual quick play, seen from a real headless client: alone in a
// casual zone of a real hanvel-server, the player gets the computer after the configured
// wait, sees it named on the player panel in its own language, plays a whole match
// through the match page, and the server's file shows nothing settled.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "integration/online_players.h"
#include "support/sqlite_query.h"

namespace {

using testing_support::ChooseMove;
using testing_support::EnterZone;
using testing_support::OnlinePlayer;
using testing_support::PositionOf;
using testing_support::QueryInt;
using testing_support::TestServer;

bool ShowsText(const nlohmann::json& dump, const std::string& text) {
    if (!dump.contains("labels")) return false;
    for (const auto& [key, value] : dump["labels"].items())
        if (value == text) return true;
    return false;
}

struct BotCase {
    const char* name;
    bool chineseChess;
    const char* language;
    const char* computer;  // what the panel calls the computer in that language
    unsigned seed;
};

class OnlineBot : public ::testing::TestWithParam<BotCase> {};

TEST_P(OnlineBot, ALonePlayerPlaysAWholeMatchAgainstTheComputerAndNothingIsSettled) {
    const BotCase& c = GetParam();
    TestServer server(nlohmann::json::parse(R"({
        "zones": ["8#OC1#休閒場#休闲场#0#40#O#T#N"],
        "bot": {"enabled": true, "waitSeconds": 2.0, "level": 2, "moveSeconds": 0.3,
                "chineseChess": true}})"));
    ASSERT_TRUE(server.Start()) << server.Log();
    OnlinePlayer me("127.0.0.1:" + std::to_string(server.Port()), "", c.language);
    EnterZone(me, c.chineseChess, "0");
    nlohmann::json d = me.Poll([](const auto& x) { return x["scene"] == "Game"; }, 20);
    ASSERT_EQ(d["scene"], "Game") << d << me.client.Stderr() << server.Log();
    d = me.Poll([](const auto& x) { return x.contains("isPlaying") && x["isPlaying"] == true; },
                30);
    ASSERT_EQ(d["isPlaying"], true) << d << me.client.Stderr();
    ASSERT_EQ(d["online"]["variant"], c.chineseChess ? "standard" : "hidden");
    // Named as the computer in the player's language, with no coins of its own.
    EXPECT_TRUE(ShowsText(d, c.computer)) << d;
    EXPECT_TRUE(!d["labels"].contains("lblCoins2") || d["labels"]["lblCoins2"] == "") << d;
    // Screenshots of the match for a person to look at, when asked for.
    const char* shots = std::getenv("HANVEL_SCREENSHOT_DIR");
    auto screenshot = [&](const std::string& what) {
        if (shots) me.Send("screenshot " + std::string(shots) + "/online_bot_" + c.name + what);
    };

    const int me0 = d["online"]["myIndex"].get<int>();
    std::mt19937 rng(c.seed);
    int lastMi = 0;
    for (int n = 0; n < 300; ++n) {
        d = me.Poll(
            [&](const auto& x) {
                return x["online"]["ended"] == true ||
                       (x["online"]["currentPlayerIndex"] == me0 &&
                        x["online"]["canAction"] == true && x["online"]["isCountingDown"] == true);
            },
            20);
        if (d["online"]["ended"] == true) break;
        ASSERT_EQ(d["online"]["currentPlayerIndex"], me0) << "no turn came back: " << d;
        // The computer's piece finishes sliding before the player looks and taps: a wait in
        // which no move comes in (under a heavy load the computer's move can land late).
        for (int settle = 0; settle < 10; ++settle) {
            const int seen = d["online"]["lastMessageId"].get<int>();
            me.Send("wait-real 0.4");
            d = me.Dump();
            if (d["online"]["ended"] == true || d["online"]["lastMessageId"] == seen) break;
        }
        if (d["online"]["ended"] == true) break;
        ASSERT_EQ(d["online"]["currentPlayerIndex"], me0) << "the turn went away: " << d;
        ASSERT_EQ(d["online"]["canAction"], true) << d;
        rules::MatchState state = PositionOf(d, c.chineseChess);
        state.currentPlayer = me0 == 0 ? rules::Side::Red : rules::Side::Black;
        std::optional<rules::Move> move = ChooseMove(state, rng);
        ASSERT_TRUE(move) << d;
        lastMi = d["online"]["lastMessageId"].get<int>();
        me.Send("tap-grid " + std::to_string(move->from.x) + " " + std::to_string(move->from.y));
        me.Send("wait 0.05");
        me.Send("tap-grid " + std::to_string(move->to.x) + " " + std::to_string(move->to.y));
        // (A king the computer has just taken shows a moment before the match ends.)
        d = me.Poll(
            [&](const auto& x) {
                return x["online"]["lastMessageId"] > lastMi || x["online"]["ended"] == true;
            },
            10);
        if (d["online"]["ended"] == true) break;
        ASSERT_GT(d["online"]["lastMessageId"].get<int>(), lastMi)
            << "the move was not taken: " << d << me.client.Stderr();
        if (n == 3) screenshot(".png");
    }
    ASSERT_EQ(d["online"]["ended"], true) << d;
    EXPECT_GT(d["online"]["lastMessageId"].get<int>(), 2);
    me.Send("wait-real 1");
    screenshot("_end.png");

    const std::string db = server.DbPath();
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM match_records"), 0);
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM match_pending"), 0);
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM coin_ledger WHERE type = 'match'"), 0);
    EXPECT_EQ(QueryInt(db, "SELECT SUM(wins + draws + losses) FROM accounts"), 0);
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM accounts WHERE coins != 1000"), 0);
    EXPECT_NE(server.Log().find("against the computer: nothing settled or recorded"),
              std::string::npos)
        << server.Log();
}

INSTANTIATE_TEST_SUITE_P(Variants, OnlineBot,
                         ::testing::Values(BotCase{"hidden", false, "TraditionalChinese", "電腦",
                                                   21},
                                           BotCase{"standard", true, "vi", "Máy tính", 22}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
