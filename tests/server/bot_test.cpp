// The computer opponent of casual quick play: a real hanvel-server with bots on, a raw
// protocol client alone in its room. The bot comes after the configured wait, plays a whole
// match through the checked messages, and nothing of that match is settled or recorded.

#include <gtest/gtest.h>

#include <random>

#include "server/be_first.h"
#include "server/board_setup.h"
#include "support/raw_match.h"
#include "support/sqlite_query.h"

namespace {

using testing_support::Count;
using testing_support::HonestMatch;
using testing_support::LogShows;
using testing_support::QueryInt;
using testing_support::RawClient;
using testing_support::Seat;
using testing_support::TestServer;

// Zones: casual without and with bidding, an ordinary one; bots of level 1 after one
// second, with no pause before their moves.
nlohmann::json BotSettings(const std::string& bot = R"({"enabled": true})") {
    nlohmann::json j = testing_support::MatchSettings(R"({"zones": [
        "1#NR1#a#a#100#50#N#T#N", "8#OC1#c#c#0#40#O#T#N", "9#OB1#d#d#0#40#O#T#Y"]})");
    nlohmann::json b = {{"enabled", true},
                        {"waitSeconds", 1.0},
                        {"level", 1},
                        {"moveSeconds", 0.0},
                        {"chineseChess", true}};
    b.merge_patch(nlohmann::json::parse(bot));
    j["bot"] = b;
    return j;
}

// A lone player: creates a room in the group and announces itself; a higher claimed "fpt"
// than the computer's 0 gives the computer the first move.
void WaitAlone(Seat& s, const std::string& group, const std::string& password = "", int fpt = 0) {
    wire::Object room;
    room.PutUtfString(wire::key::Name, group + "_" + s.name)
        .PutUtfString(wire::key::Group, group)
        .PutShort(wire::key::MaxUsers, 2)
        .PutUtfString(wire::key::ExtensionId, std::string(wire::kRoomExtensionId));
    if (!password.empty()) room.PutUtfString(wire::key::Password, password);
    s.c.Send(wire::MessageKind::CreateRoom, room);
    auto joined = s.c.WaitFor(wire::MessageKind::RoomJoin);
    ASSERT_TRUE(joined);
    s.room = *joined->body.GetInt(wire::key::RoomId);
    s.Ext("init.i", wire::Object().PutUtfString("pnn", "me").PutInt("gt", 0).PutInt("fpt", fpt));
}

struct Ended {
    std::string how;  // "king", "draw", "chase", "fe", "rs"
    int winner = -1;  // match index, -1 for a draw
    int moves = 0;
};

// Plays the player's side of the match against the bot to its end: the bidding (always
// declining), the board or the start, honest moves (a king capture, else a capture, else
// any), every bot move followed on the position and acknowledged.
Ended PlayAgainstBot(Seat& me, const wire::Object& ig, rules::Variant variant, bool bidding,
                     unsigned seed) {
    const auto* ids = ig.GetUtfStringArray("id");
    EXPECT_TRUE(ids && ids->size() == 2);
    const int position = (*ids)[0] == me.name ? 0 : 1;
    int firstPosition = 0;
    if (bidding) {
        server::BeFirstNegotiation negotiation;
        while (!negotiation.Result()) {
            if (negotiation.Decider() == position)
                me.Ext("init.bf", wire::Object().PutInt("si", position).PutBool("bfv", false));
            auto bf = me.Response("bf", 5000);
            if (!bf) {
                ADD_FAILURE() << "no decision relayed";
                return {};
            }
            EXPECT_TRUE(negotiation.Decide(*bf->GetInt("si"), *bf->GetBool("bfv")));
        }
        firstPosition = negotiation.Result()->firstMover;
    }
    const int myIndex = position == firstPosition ? 0 : 1;
    HonestMatch match(variant);
    if (myIndex == 0) {
        auto chl = match.Layout(seed);
        me.Ext("init.bi", wire::Object().PutIntArray("chl", chl).PutBool("sp", position == 1));
        if (!me.Response("bi", 5000)) {
            ADD_FAILURE() << "no board relayed";
            return {};
        }
    } else {
        auto bi = me.Response("bi", 5000);
        if (!bi) {
            ADD_FAILURE() << "the computer sent no board";
            return {};
        }
        std::string error;
        auto order = server::ReadLayout(variant, bi->GetIntArray("chl"), error);
        EXPECT_TRUE(order) << error;
        if (!order) return {};
        server::PlaceOpening(match.state.board, *order);
        me.Ext("init.sg",
               wire::Object().PutUtfString("zn", "x").PutUtfString("zt", "O").PutInt("zb", 0));
    }
    if (!me.Response("sg", 5000)) {
        ADD_FAILURE() << "the match did not start";
        return {};
    }
    if (myIndex == 0) {
        // A draw offer at the start, nobody ahead: the computer declines it.
        me.Ext("game.dr", wire::Object().PutInt("pi", 0));
        auto dy = me.Response("dy", 5000);
        EXPECT_TRUE(dy && dy->GetBool("dyr") == false && dy->GetInt("pi") == 1)
            << (dy ? "" : "no answer to the draw offer");
    }
    std::mt19937 rng(seed);
    for (int n = 0; n < 600; ++n) {
        const bool mine = rules::Index(match.state.currentPlayer) == myIndex;
        if (mine) me.Ext("game.mc", match.Request(match.Pick(rng)));
        auto mc = me.Response("mc", 10000);
        if (!mc) {
            for (auto& [cmd, p] : me.seen)
                if (cmd == "fe") return {"fe", p.GetIntOr("wi", -1), match.moves};
            ADD_FAILURE() << "no move after " << match.moves;
            return {};
        }
        const int si = *mc->GetInt("si");
        EXPECT_EQ(si, rules::Index(match.state.currentPlayer));
        EXPECT_EQ(*mc->GetInt("mi"), match.lastMi + 1);
        rules::Point from{*mc->GetInt("gx"), *mc->GetInt("gy")};
        rules::Point to{*mc->GetInt("tgx"), *mc->GetInt("tgy")};
        if (si == 1) {
            from = from.Mirrored();
            to = to.Mirrored();
        }
        const rules::MoveOutcome out = match.Apply({from, to});
        if (out.result == rules::MoveResult::Illegal) {
            ADD_FAILURE() << "an illegal move was relayed";
            return {};
        }
        if (si != myIndex) me.Ext("game.ak", wire::Object().PutInt("mi", match.lastMi));
        switch (out.result) {
            case rules::MoveResult::KingCaptured:
                return {"king", si, match.moves};
            case rules::MoveResult::Draw:
                return {"draw", -1, match.moves};
            case rules::MoveResult::LostByChase:
            case rules::MoveResult::LostByKingChase:
                return {"chase", 1 - si, match.moves};
            default:
                break;
        }
    }
    ADD_FAILURE() << "no end in 600 moves";
    return {};
}

struct BotCase {
    const char* name;
    const char* group;
    rules::Variant variant;
    bool bidding;
    unsigned seed;
    int fpt = 0;  // the player's claimed first moves: 5 lets the computer move first
};

class BotMatch : public ::testing::TestWithParam<BotCase> {};

TEST_P(BotMatch, ALonePlayerGetsTheComputerWhichPlaysAWholeMatchThatIsNeverSettled) {
    const BotCase& c = GetParam();
    TestServer server(BotSettings());
    ASSERT_TRUE(server.Start()) << server.Log();
    Seat me(server.Port(), std::string("secret-of-the-lone-") + c.name);
    ASSERT_FALSE(me.name.empty());
    const std::string db = server.DbPath();
    const std::string account = "FROM accounts WHERE player_id = '" + me.name + "'";
    const int64_t coins = QueryInt(db, "SELECT coins " + account);
    ASSERT_GT(coins, 0);

    WaitAlone(me, c.group, "", c.fpt);
    // Nobody within the wait ...
    EXPECT_FALSE(me.Response("ig", 500));
    // ... then the computer.
    auto ig = me.Response("ig", 5000);
    ASSERT_TRUE(ig) << server.Log();
    const auto* ids = ig->GetUtfStringArray("id");
    const auto* levels = ig->GetIntArray("bl");
    ASSERT_TRUE(ids && levels && ids->size() == 2 && levels->size() == 2);
    const int botPosition = (*ids)[0] == me.name ? 1 : 0;
    EXPECT_EQ((*levels)[static_cast<size_t>(botPosition)], 1);
    EXPECT_EQ((*levels)[static_cast<size_t>(1 - botPosition)], 0);
    EXPECT_EQ((*ig->GetUtfStringArray("pnn"))[static_cast<size_t>(botPosition)], "Computer");
    EXPECT_EQ(botPosition, c.fpt > 0 ? 0 : 1);

    const Ended end = PlayAgainstBot(me, *ig, c.variant, c.bidding, c.seed);
    ASSERT_FALSE(end.how.empty()) << server.Log();
    EXPECT_GT(end.moves, 1);
    EXPECT_TRUE(LogShows(server, "against the computer: nothing settled or recorded", 5000))
        << server.Log();
    // Every request of the bot passed the server's checks.
    EXPECT_EQ(Count(server.Log(), "from computer-"), 0) << server.Log();

    // Nothing moved: the player's coins and records, the ledger, the match records.
    EXPECT_EQ(QueryInt(db, "SELECT coins " + account), coins);
    EXPECT_EQ(QueryInt(db, "SELECT wins + draws + losses " + account), 0);
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM match_records"), 0);
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM match_pending"), 0);
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM coin_ledger WHERE type = 'match'"), 0);
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM accounts WHERE player_id LIKE 'computer%'"), 0);

    // The player leaves; so does the computer, out of the zone.
    me.c.Send(wire::MessageKind::LeaveRoom, wire::Object());
    EXPECT_TRUE(LogShows(server, "computer-1 left the zone", 5000)) << server.Log();
}

INSTANTIATE_TEST_SUITE_P(
    Zones, BotMatch,
    ::testing::Values(BotCase{"hidden", "OC1", rules::Variant::Hanvel, false, 3},
                      BotCase{"hiddenWithBidding", "OB1", rules::Variant::Hanvel, true, 4},
                      BotCase{"standard", "CN1", rules::Variant::ChineseChess, false, 5},
                      BotCase{"hiddenComputerFirst", "OC1", rules::Variant::Hanvel, false, 6, 5},
                      BotCase{"standardComputerFirst", "CN1", rules::Variant::ChineseChess, false,
                              7, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// Where no computer comes: a zone that records results, standard chess unless asked for,
// bots switched off, a room with a password (a play-again or a friend's room).
struct NoBotCase {
    const char* name;
    const char* bot;
    const char* group;
    const char* password;
};

class NoBot : public ::testing::TestWithParam<NoBotCase> {};

TEST_P(NoBot, TheLonePlayerKeepsWaiting) {
    const NoBotCase& c = GetParam();
    TestServer server(BotSettings(c.bot));
    ASSERT_TRUE(server.Start()) << server.Log();
    Seat me(server.Port(), std::string("secret-of-the-waiting-") + c.name);
    WaitAlone(me, c.group, c.password);
    EXPECT_FALSE(me.Response("ig", 2500));
    EXPECT_EQ(server.Log().find("called for its lone player"), std::string::npos) << server.Log();
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, NoBot,
    ::testing::Values(NoBotCase{"ordinaryZone", R"({"enabled": true})", "NR1", ""},
                      NoBotCase{"standardNotAsked", R"({"chineseChess": false})", "CN1", ""},
                      NoBotCase{"switchedOff", R"({"enabled": false})", "OC1", ""},
                      NoBotCase{"password", R"({"enabled": true})", "OC1", "rp1234"}),
    [](const auto& info) { return std::string(info.param.name); });

// A second player within the wait is paired with the first; no computer is called.
TEST(BotWait, APlayerWhoComesInTimeIsPairedInstead) {
    TestServer server(BotSettings());
    ASSERT_TRUE(server.Start()) << server.Log();
    Seat a(server.Port(), "secret-of-the-first-comer"), b(server.Port(), "secret-of-the-second");
    WaitAlone(a, "OC1");
    b.c.Send(wire::MessageKind::JoinRoom, wire::Object().PutInt(wire::key::RoomId, a.room));
    ASSERT_TRUE(b.c.WaitFor(wire::MessageKind::RoomJoin));
    b.room = a.room;
    b.Ext("init.i", wire::Object().PutUtfString("pnn", "b").PutInt("gt", 0));
    auto ig = a.Response("ig", 3000);
    ASSERT_TRUE(ig);
    EXPECT_EQ(*ig->GetIntArray("bl"), (std::vector<int32_t>{0, 0}));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(server.Log().find("called for its lone player"), std::string::npos) << server.Log();
}

// Out-of-range settings stop the server at start with a clear message.
TEST(BotSettingsCheck, OutOfRangeValuesAreRefusedAtStart) {
    for (const char* bad : {R"({"level": 0})", R"({"level": 9})", R"({"threads": 0})",
                            R"({"waitSeconds": -1})", R"({"moveSeconds": 31})"}) {
        TestServer server(BotSettings(bad));
        EXPECT_FALSE(server.Start()) << bad;
        EXPECT_NE(server.Log().find("bot settings out of range"), std::string::npos)
            << bad << server.Log();
    }
}

}  // namespace
