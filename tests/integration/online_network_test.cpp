// Online matches when the network or a player fails: resends of a move that is not
// acknowledged, time-outs decided by the server's clock, a player who vanishes, and a
// connection that drops and comes back. A real hanvel-server, real headless clients, and
// (for the resends) a raw protocol client in the opponent's seat.

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <random>

#include "integration/online_players.h"
#include "support/cutting_proxy.h"
#include "support/raw_match.h"

namespace {

using testing_support::ChooseMove;
using testing_support::CuttingProxy;
using testing_support::Duo;
using testing_support::EnterZone;
using testing_support::HasDialog;
using testing_support::HonestMatch;
using testing_support::Mirrored;
using testing_support::OnlinePlayer;
using testing_support::PositionOf;
using testing_support::Seat;
using testing_support::TestServer;
using Clock = std::chrono::steady_clock;

std::string Address(uint16_t port) {
    return "127.0.0.1:" + std::to_string(port);
}

class OnlineNetworkTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()) << server.Log(); }
    void TearDown() override {
        if (HasFailure()) std::cerr << "server log:\n" << server.Log();
    }

    // Both in the match, playing; returns the first mover's and the second mover's order.
    void Meet(Duo& duo) {
        EnterZone(duo.a, false, "0");
        nlohmann::json d = duo.a.Poll(
            [](const auto& x) { return x.contains("lobby") && x["lobby"]["room"] != ""; }, 10);
        ASSERT_TRUE(d.contains("lobby") && d["lobby"]["room"] != "") << d;
        EnterZone(duo.b, false, "0");
        ASSERT_TRUE(duo.BothUntil([](const auto& x) { return x["isPlaying"] == true; }, 40))
            << duo.da << "\n"
            << duo.db << "\n"
            << duo.a.client.Stderr() << duo.b.client.Stderr();
    }

    // One move of the side to move in `state`, tapped on its device; waits for both.
    void Move(Duo& duo, OnlinePlayer& first, rules::MatchState& state, std::mt19937& rng, int n,
              double seconds = 10) {
        const bool firstMoves = state.currentPlayer == rules::Side::Red;
        OnlinePlayer& mover = firstMoves ? first : (&first == &duo.a ? duo.b : duo.a);
        std::optional<rules::Move> m = ChooseMove(state, rng);
        ASSERT_TRUE(m);
        const rules::Point from = firstMoves ? m->from : m->from.Mirrored();
        const rules::Point to = firstMoves ? m->to : m->to.Mirrored();
        mover.Send("tap-grid " + std::to_string(from.x) + " " + std::to_string(from.y));
        mover.Send("wait 0.05");
        mover.Send("tap-grid " + std::to_string(to.x) + " " + std::to_string(to.y));
        ASSERT_TRUE(duo.BothUntil([n](const auto& d) { return d["online"]["lastMessageId"] == n; },
                                  seconds))
            << "move " << n << ": " << from.x << "," << from.y << " -> " << to.x << "," << to.y
            << " on " << (firstMoves ? "the first mover" : "the second mover") << "\n"
            << duo.da << "\n"
            << duo.db << "\n"
            << duo.a.client.Stderr() << duo.b.client.Stderr();
        ASSERT_TRUE(Mirrored(duo.da, duo.db));
        state.MoveChess(m->from, m->to);
        state.SwitchPlayer();
        duo.Step(0.4);  // the pieces finish moving before the next tap
    }

    TestServer server{testing_support::MatchSettings(R"({"limits": {"reconnectSeconds": 10}})"),
                      {"--log-level", "debug"}};
};

// The player to move does nothing: 3 s past zero its client claims the time is up and the
// server, whose own clock agrees, ends the match with "fe"; both clients show who won.
// (The second turn: the first one starts behind the start banner, and the server's own
// deadline comes before the claim.)
TEST_F(OnlineNetworkTest, APlayerWhoDoesNotMoveLosesByTheServersTimeOut) {
    OnlinePlayer p1(Address(server.Port())), p2(Address(server.Port()));
    Duo duo{p1, p2, {}, {}};
    Meet(duo);
    const bool oneFirst = duo.da["online"]["isFirstPlayer"] == true;
    OnlinePlayer& first = oneFirst ? p1 : p2;
    OnlinePlayer& second = oneFirst ? p2 : p1;
    rules::MatchState state = PositionOf(oneFirst ? duo.da : duo.db, false);
    std::mt19937 rng(4);
    Move(duo, first, state, rng, 1);
    const auto start = Clock::now();
    ASSERT_TRUE(duo.BothUntil([](const auto& d) { return d["online"]["ended"] == true; }, 45, 0.25))
        << duo.da << "\n"
        << duo.db;
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GT(took, 25) << "not before the turn is over";
    for (const nlohmann::json* d : {&duo.da, &duo.db}) {
        EXPECT_EQ((*d)["online"]["winnerIndex"], 0) << "the first mover wins";
        EXPECT_EQ((*d)["online"]["endType"], "TimesUp");
        EXPECT_TRUE(HasDialog(*d, "DialogEndedOnline"));
    }
    const std::string idle = second.client.Stderr();
    EXPECT_NE(idle.find("my time is up; telling the server"), std::string::npos) << idle;
}

// The player to move vanishes (its process is killed): the server's clock runs on and
// the opponent wins on time.
TEST_F(OnlineNetworkTest, AKilledClientsOpponentWinsOnTime) {
    OnlinePlayer p1(Address(server.Port())), p2(Address(server.Port()));
    Duo duo{p1, p2, {}, {}};
    Meet(duo);
    OnlinePlayer& first = duo.da["online"]["isFirstPlayer"] == true ? p1 : p2;
    OnlinePlayer& second = &first == &p1 ? p2 : p1;
    first.client.Kill();
    nlohmann::json d =
        second.Poll([](const auto& x) { return x["online"]["ended"] == true; }, 50, 0.25);
    ASSERT_EQ(d["online"]["ended"], true) << d << second.client.Stderr();
    EXPECT_EQ(d["online"]["winnerIndex"], 1);
    EXPECT_EQ(d["online"]["myIndex"], 1);
    EXPECT_EQ(d["online"]["endType"], "TimesUp");
}

// A client's connection breaks in the middle of a match and comes back within the
// server's reconnection time: the retry dialog shows meanwhile, the opponent's move made
// during the break reaches it through the resends, and the match goes on.
TEST_F(OnlineNetworkTest, ADroppedConnectionThatComesBackCarriesOnTheMatch) {
    CuttingProxy proxy(server.Port());
    OnlinePlayer p1(Address(proxy.Port()), R"({"resumeSeconds": 8})");
    OnlinePlayer p2(Address(server.Port()));
    Duo duo{p1, p2, {}, {}};
    Meet(duo);
    const bool oneFirst = duo.da["online"]["isFirstPlayer"] == true;
    OnlinePlayer& first = oneFirst ? p1 : p2;
    rules::MatchState state = PositionOf(oneFirst ? duo.da : duo.db, false);
    std::mt19937 rng(5);
    int n = 1;
    if (oneFirst) Move(duo, first, state, rng, n++);  // the cut comes on the opponent's turn

    // The connection of p1 breaks; p2 moves at once, while p1 is away.
    proxy.Cut();
    bool sawRetry = false;
    ASSERT_TRUE(duo.Until(
        [&](const auto& a, const auto&) {
            sawRetry = sawRetry || HasDialog(a, "DialogConnectionRetry");
            return sawRetry;
        },
        10))
        << duo.da << p1.client.Stderr();
    Move(duo, first, state, rng, n++, 25);  // through p2's resends once p1 is back
    EXPECT_FALSE(HasDialog(duo.da, "DialogConnectionRetry")) << "gone when resumed";
    EXPECT_NE(p1.client.Stderr().find("match: connection resumed"), std::string::npos);
    // And the match goes on.
    for (int k = 0; k < 4; ++k) Move(duo, first, state, rng, n++);
    EXPECT_EQ(duo.da["online"]["ended"], false);
    EXPECT_EQ(duo.db["online"]["ended"], false);
}

// The opponent's seat is a raw protocol client that never acknowledges: the headless
// client's move goes out again every 4 s with the same id. The other way round, a move
// the raw client sends twice with one id is applied once and acknowledged each time.
TEST_F(OnlineNetworkTest, AnUnacknowledgedMoveIsSentAgainEveryFourSecondsAndAppliedOnce) {
    Seat raw(server.Port(), "secret-of-the-raw-seat");
    ASSERT_GT(raw.id, 0);
    wire::Object room;
    room.PutUtfString(wire::key::Name, "NR1_raw")
        .PutUtfString(wire::key::Group, "NR1")
        .PutShort(wire::key::MaxUsers, 2)
        .PutUtfString(wire::key::ExtensionId, std::string(wire::kRoomExtensionId));
    raw.c.Send(wire::MessageKind::CreateRoom, room);
    auto joined = raw.c.WaitFor(wire::MessageKind::RoomJoin);
    ASSERT_TRUE(joined);
    raw.room = *joined->body.GetInt(wire::key::RoomId);
    // The lowest first-move claim takes position 0 when the server's own counts tie.
    raw.Ext("init.i",
            wire::Object().PutUtfString("pnn", "raw").PutInt("gt", 0).PutInt("fpt", -1000));

    OnlinePlayer p(Address(server.Port()));
    EnterZone(p, false, "0");
    p.Send("wait-real 3");  // the lobby's balance check, quick join and "init.i"
    auto ig = raw.Response("ig", 15000);
    ASSERT_TRUE(ig) << p.client.Stderr();
    ASSERT_EQ((*ig->GetUtfStringArray("id"))[0], raw.name) << "the raw seat moves first";

    HonestMatch honest(rules::Variant::Hanvel);
    const auto chl = honest.Layout(3);
    raw.Ext("init.bi", wire::Object().PutIntArray("chl", chl).PutBool("sp", false));
    ASSERT_TRUE(raw.Response("bi"));
    p.Send("wait-real 0.5");
    ASSERT_TRUE(raw.Response("sg", 10000)) << p.client.Stderr();
    nlohmann::json d = p.Poll([](const auto& x) { return x["isPlaying"] == true; }, 10);
    ASSERT_EQ(d["isPlaying"], true) << d;

    // Move 1 by the raw seat, sent twice with the same id.
    std::mt19937 rng(9);
    const rules::Move m1 = honest.Pick(rng);
    const wire::Object request = honest.Request(m1);
    raw.Ext("game.mc", request);
    raw.Ext("game.mc", request);
    d = p.Poll([](const auto& x) { return x["online"]["lastMessageId"] == 1; }, 5);
    p.Send("wait-real 0.5");
    d = p.Dump();
    EXPECT_EQ(d["online"]["lastMessageId"], 1);
    honest.Apply(m1);
    rules::MatchState mine = PositionOf(d, false);  // the headless side's view
    for (const rules::Chess& c : honest.state.board.Chesses()) {
        if (c.isEaten) continue;
        const rules::ChessId atMirror = mine.board.ChessIdAt(c.grid.Mirrored());
        EXPECT_EQ(atMirror, honest.state.board.ChessIdAt(c.grid)) << "applied once";
    }
    int acks = 0;
    while (auto ak = raw.Response("ak", 1500))
        if (ak->GetIntOr("mi", 0) == 1) ++acks;
    EXPECT_EQ(acks, 2) << "each copy acknowledged";

    // Move 2 by the headless client; the raw seat never acknowledges it.
    std::optional<rules::Move> m2 = ChooseMove(honest.state, rng);
    ASSERT_TRUE(m2);
    const rules::Point from = m2->from.Mirrored(), to = m2->to.Mirrored();
    p.Send("tap-grid " + std::to_string(from.x) + " " + std::to_string(from.y));
    p.Send("wait 0.05");
    p.Send("tap-grid " + std::to_string(to.x) + " " + std::to_string(to.y));
    p.Send("wait-real 9.5");
    std::vector<double> at;
    std::vector<wire::Object> copies;
    const auto sent = Clock::now();
    while (auto mc = raw.Response("mc", 6000)) {
        at.push_back(std::chrono::duration<double>(Clock::now() - sent).count());
        copies.push_back(*mc);
        if (copies.size() == 3) break;
    }
    ASSERT_EQ(copies.size(), 3u) << p.client.Stderr();
    for (std::size_t i = 0; i < copies.size(); ++i) {
        EXPECT_EQ(copies[i].GetIntOr("mi", 0), 2) << "copy " << i;
        EXPECT_EQ(copies[i].GetIntOr("gx", -1), copies[0].GetIntOr("gx", -2));
        EXPECT_EQ(copies[i].GetIntOr("tgy", -1), copies[0].GetIntOr("tgy", -2));
    }
    EXPECT_NEAR(at[1] - at[0], 4.0, 0.8);
    EXPECT_NEAR(at[2] - at[1], 4.0, 0.8);
    d = p.Dump();
    EXPECT_EQ(d["online"]["lastMessageId"], 2);
    EXPECT_GE(d["online"]["resends"], 2);

    // The acknowledgement ends the resends.
    raw.Ext("game.ak", wire::Object().PutInt("mi", 2));
    p.Send("wait-real 1");
    const int resends = p.Dump()["online"]["resends"].get<int>();
    p.Send("wait-real 5");
    EXPECT_EQ(p.Dump()["online"]["resends"], resends);
}

}  // namespace
