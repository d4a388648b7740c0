// The HanvelKordo room as the match's authority, between raw protocol clients of a real
// server: one side honest, the other sending what an honest client never sends. Each
// refusal must leave a log line with its reason, relay nothing, and let the match go on.

#include <gtest/gtest.h>

#include <random>

#include "support/raw_match.h"

namespace {

using testing_support::LogShows;
using testing_support::Seat;
using testing_support::Table;
using testing_support::TestServer;
using wire::MessageKind;

// Plays matches between two raw clients on a real server and checks what the server relays, what
// it refuses and when it ends a match by itself. A Table seats two clients; Pair comes first, then
// the bidding in a zone that has it, then Start for the board and the start message, then Play for
// each move. The table's local match follows the game, so tests pick legal moves and build
// requests from it. ExpectRefused covers the dishonest requests, while the clock tests use
// shortened times.
bool HasCmd(const std::vector<std::string>& cmds, const std::string& cmd) {
    return std::find(cmds.begin(), cmds.end(), cmd) != cmds.end();
}

class MatchAuthorityTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()) << server.Log(); }

    // Sends a request from `who`, then checks the server refused it with `reason` and
    // relayed nothing of it to either player.
    void ExpectRefused(Table& t, Seat& who, const std::string& cmd, const wire::Object& params,
                       const std::string& reason, int32_t room = -2) {
        // The same reason may already be in the log from an earlier case, such as "cannot stand on
        // start index", which two board cases share. LogShows alone would then pass on the old
        // line, so the count has to grow.
        int before = testing_support::Count(server.Log(), reason);
        who.Ext(cmd, params, room);
        EXPECT_TRUE(LogShows(server, reason)) << cmd << ": no log line \"" << reason << "\"\n"
                                              << server.Log();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // The line is written by another process, so the log is polled for up to 3 seconds.
        while (testing_support::Count(server.Log(), reason) <= before &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GT(testing_support::Count(server.Log(), reason), before) << reason;
        // Drained after the log line has appeared, when the server has dealt with the request.
        // Callers must have read all earlier relays first: a leftover "mc" or "bi" would be taken
        // for a relay of the refused request.
        for (Seat* s : {&t.a, &t.b}) {
            auto got = s->Drain();
            for (const char* relay : {"mc", "bi", "sg", "fe", "bf", "rs", "ak"})
                EXPECT_FALSE(HasCmd(got, relay)) << cmd << " (" << reason << ") relayed " << relay;
        }
    }

    TestServer server{testing_support::MatchSettings()};
};

// Refusals must leave no trace in the match. After a dozen of them the honest move 2 still goes
// through with id 2, and so does move 3 after its own refused attempt.
TEST_F(MatchAuthorityTest, MovesTheRulesOrTheClaimsRefuseAreDroppedAndTheMatchGoesOn) {
    Table t(server.Port(), "NR1", "refuse");
    ASSERT_TRUE(t.Pair());
    ASSERT_TRUE(t.Start(rules::Variant::Hanvel, 7));
    std::mt19937 rng(1);

    // Move 1 is the first mover's; the second mover may not move yet.
    rules::Move honest = t.match->Pick(rng);
    // Built for the first mover but sent by the second. Setting "si" to the sender's own index
    // leaves the turn as the one thing wrong.
    wire::Object early = t.match->Request(honest);
    early.PutInt("si", 1);
    ExpectRefused(t, *t.second, "game.mc", early, "out of turn: player 0 moves");
    ASSERT_TRUE(t.Play(honest));

    // Move 2: the second mover tries everything an honest client never sends.
    rules::Move legal = t.match->Pick(rng);
    // A legal request for move 2 that serves as the template. Each edit works on a copy and
    // changes one key, so the refusal can be traced to that key.
    const wire::Object good = t.match->Request(legal);
    auto with = [&](auto edit) {
        wire::Object o = good;
        edit(o);
        return o;
    };
    rules::Move forbidden{};
    // Looks for a black piece whose move is surely illegal. The target differs from the start in
    // both coordinates: a piece on (0, 9) aims at (4, 5), one on (4, 5) at (0, 9).
    for (const rules::Chess& c : t.match->state.board.Chesses()) {
        if (c.owner != rules::Side::Black || c.isEaten || c.type == rules::ChessType::King)
            continue;
        // A piece of the second mover jumping to its own far corner is never legal.
        rules::Point far{c.grid.x == 4 ? 0 : 4, c.grid.y == 5 ? 9 : 5};
        // The local state confirms that the move is illegal, and the target must be empty so that
        // the refusal is not about an occupied point.
        if (!t.match->state.IsLegalMove(c.grid, far) && !t.match->state.board.GetChessInGrid(far)) {
            forbidden = {c.grid, far};
            break;
        }
    }
    ASSERT_TRUE(forbidden.from.OnBoard());
    // The request is built from a move to the same point, which supplies the index, the message id
    // and "br"; the four coordinates are then replaced. They go out mirrored because the second
    // mover sends points as seen from its own side.
    wire::Object jump = t.match->Request({forbidden.from, forbidden.from});
    jump.PutInt("gx", forbidden.from.Mirrored().x)
        .PutInt("gy", forbidden.from.Mirrored().y)
        .PutInt("tgx", forbidden.to.Mirrored().x)
        .PutInt("tgy", forbidden.to.Mirrored().y);
    struct Case {
        const char* name;
        wire::Object request;
        const char* reason;
    } cases[] = {
        {"a move the rules forbid", jump, "the rules do not let"},
        {"a false wi", with([](wire::Object& o) { o.PutInt("wi", 1); }),
         "\"wi\" 1 on a move that captures no king"},
        {"a wrong br", with([](wire::Object& o) { o.PutInt("br", 5); }), "\"br\" 5, but the ratio"},
        {"no br in the second move",
         [&] {
             // Copies the six other keys one by one, which leaves out "br".
             wire::Object o;
             for (const char* k : {"gx", "gy", "tgx", "tgy", "si", "mi"})
                 o.PutInt(k, *good.GetInt(k));
             return o;
         }(),
         "no \"br\" in move 2"},
        {"another player's index", with([](wire::Object& o) { o.PutInt("si", 0); }),
         "\"si\" 0 is not the sender's index 1"},
        {"a message id gap", with([](wire::Object& o) { o.PutInt("mi", 5); }),
         "message id 5, expected 2"},
        {"an old message id", with([](wire::Object& o) { o.PutInt("mi", 1); }),
         "old message id 1 (last 1)"},
        {"a point off the board", with([](wire::Object& o) { o.PutInt("tgy", 10); }),
         "off the board"},
        {"a key of the wrong type", with([](wire::Object& o) { o.PutUtfString("gx", "1"); }),
         "\"gx\" missing or not an int"},
    };
    // The cases can share one table because a refusal does not advance the match: the server still
    // expects id 2 from player 1 each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(t, *t.second, "game.mc", c.request, c.reason);
    }
    // The first mover's acknowledgement of its own move is refused too.
    ExpectRefused(t, *t.first, "game.ak", wire::Object().PutInt("mi", 1),
                  "a player does not acknowledge its own move");
    // A player outside the room cannot reach it.
    Seat outsider(server.Port(), "secret-of-an-outsider");
    // The request itself is valid and names the table's room explicitly, so the sender's absence
    // from that room is what gets it refused.
    ExpectRefused(t, outsider, "game.mc", good,
                  "from " + outsider.name + " for room " + std::to_string(t.a.room) +
                      " that it is not in, refused",
                  t.a.room);

    // The honest move 2 still goes through with the next id.
    auto relayed = t.Play(legal);
    ASSERT_TRUE(relayed);
    EXPECT_EQ(relayed->GetInt("mi"), 2);
    // "pi" names who moves next: after player 1's move that is player 0.
    EXPECT_EQ(relayed->GetInt("pi"), 0);
    // GetInt returns an optional, so this asks that "tm" is present, whatever its value.
    EXPECT_TRUE(relayed->GetInt("tm"));

    // From move 3 on "br" is no longer part of a move.
    rules::Move third = t.match->Pick(rng);
    // Request does not advance the local match, so the same move can be sent correctly just below.
    ExpectRefused(t, *t.first, "game.mc", t.match->Request(third).PutInt("br", 1),
                  "\"br\" after the second move");
    ASSERT_TRUE(t.Play(third));
}

// A mover whose relay got lost may repeat its request. The server answers an identical one with
// the identical relay, but an old id must not be a way to change a move already made.
TEST_F(MatchAuthorityTest, AnExactResendIsRelayedAgainAndNothingElseWithAnOldId) {
    Table t(server.Port(), "NR1", "resend");
    ASSERT_TRUE(t.Pair());
    ASSERT_TRUE(t.Start(rules::Variant::Hanvel, 11));
    std::mt19937 rng(2);
    rules::Move m = t.match->Pick(rng);
    wire::Object request = t.match->Request(m);
    auto first = t.Play(m);
    ASSERT_TRUE(first);
    // The mover saw no acknowledgement and sends the same move again: the same relay.
    t.first->Ext("game.mc", request);
    auto again = t.second->Response("mc");
    ASSERT_TRUE(again);
    // Compares whole objects, "tm" included, so the resend must bring the first relay again and
    // not one with a newer time.
    EXPECT_EQ(*again, *first);
    // The mover gets its copy too. Reading it here keeps it from counting as a relay in
    // ExpectRefused below.
    ASSERT_TRUE(t.first->Response("mc"));
    // The same id with another move is refused.
    wire::Object other = request;
    // Picks a row that surely differs and is on the board: 4 becomes 5, anything else becomes 4.
    other.PutInt("tgy", *request.GetInt("tgy") == 4 ? 5 : 4);
    ExpectRefused(t, *t.first, "game.mc", other, "old message id 1 (last 1)");
}

// Goes through the opening in order: bad boards, the right board from the wrong player, steps
// taken too early, the accepted board, then attempts to replace it or to start from the wrong
// side.
TEST_F(MatchAuthorityTest, ABoardThatIsNotAValidLayoutIsRefused) {
    Table t(server.Port(), "NR1", "board");
    ASSERT_TRUE(t.Pair());
    Seat& first = *t.position[0];
    Seat& second = *t.position[1];
    std::vector<int32_t> valid(32);
    for (int i = 0; i < 32; ++i) valid[i] = i;
    std::swap(valid[0], valid[9]);  // a soldier and a chariot exchange start points
    // Each case edits its own copy, so valid stays as it is for the board that is accepted later.
    auto edited = [&](auto edit) {
        auto v = valid;
        edit(v);
        return v;
    };
    struct Case {
        const char* name;
        std::vector<int32_t> chl;
        const char* reason;
    } cases[] = {
        {"31 entries", edited([](auto& v) { v.pop_back(); }),
         "not a valid layout: expected 32 original indexes, got 31"},
        {"an index twice", edited([](auto& v) { v[1] = v[2]; }), "appears twice"},
        {"a piece on the other side's point", edited([](auto& v) { std::swap(v[3], v[20]); }),
         "cannot stand on start index"},
        {"a king off its point", edited([](auto& v) { std::swap(v[14], v[15]); }),
         "cannot stand on start index"},
        {"an index outside 0 to 31", edited([](auto& v) { v[4] = 40; }), "is outside 0 to 31"},
        {"one 0, as in standard chess", {0},
         "not a valid layout: expected 32 original indexes, got 1"},
    };
    // These run before any board is accepted, because afterwards a different board is refused for
    // being different and not for its layout.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(t, first, "init.bi", wire::Object().PutIntArray("chl", c.chl),
                      c.reason);
    }
    // The layout is the valid one, so the refusal rests on the sender.
    ExpectRefused(t, second, "init.bi", wire::Object().PutIntArray("chl", valid),
                  "only the first mover sends the board");
    ExpectRefused(t, second, "init.sg", wire::Object(), "the board has not been laid out");
    // An empty request is enough: the stage of the match is checked before the keys of the move.
    ExpectRefused(t, first, "game.mc", wire::Object(), "the match has not started");

    first.Ext("init.bi", wire::Object().PutIntArray("chl", valid));
    // The sender gets the board back as well, so both clients lay out what the server accepted.
    for (Seat* s : {&first, &second}) {
        auto bi = s->Response("bi");
        ASSERT_TRUE(bi);
        EXPECT_EQ(*bi->GetIntArray("chl"), valid);
        EXPECT_EQ(bi->GetBool("sp"), false);  // no bidding: position 0 moves first
    }
    // Swapping the two entries back gives 0 to 31 in order, a valid layout in itself. It is
    // refused because a board once accepted is final.
    ExpectRefused(t, first, "init.bi",
                  wire::Object().PutIntArray("chl", edited([](auto& v) { std::swap(v[0], v[9]); })),
                  "a different board after the first one");
    ExpectRefused(t, first, "init.sg", wire::Object(), "only the second mover starts the match");
    second.Ext("init.sg", wire::Object());
    for (Seat* s : {&first, &second}) {
        auto sg = s->Response("sg");
        ASSERT_TRUE(sg);
        EXPECT_EQ(sg->GetInt("pi"), 0);
        // The time starts from 0 with the start message.
        EXPECT_EQ(sg->GetInt("tm"), 0);
    }
}

// The 32 values are simply 0 to 31 in order, which a Hanvel zone accepts as a board, so it is
// their number that is refused here.
TEST_F(MatchAuthorityTest, StandardChessTakesOnlyItsOneZero) {
    Table t(server.Port(), "CN1", "std");
    ASSERT_TRUE(t.Pair());
    std::vector<int32_t> shuffled(32);
    for (int i = 0; i < 32; ++i) shuffled[i] = i;
    ExpectRefused(t, *t.position[0], "init.bi", wire::Object().PutIntArray("chl", shuffled),
                  "standard chess sends one 0 in \"chl\", not 32 values");
    ASSERT_TRUE(t.Start(rules::Variant::ChineseChess, 0));
    // Every piece stands face up on its own point: the first mover's chariot moves as one.
    ASSERT_TRUE(t.Play({{0, 0}, {0, 2}}));
}

// A whole match to a king capture through the server, in each variant: every relayed move
// is the same on both sides, carries the next id, who moves next and the server's time.
class FullMatchTest : public MatchAuthorityTest,
                      public ::testing::WithParamInterface<const char*> {};

TEST_P(FullMatchTest, TwoRawClientsPlayToAKingCapture) {
    const std::string zone = GetParam();
    const rules::Variant variant =
        zone == "CN1" ? rules::Variant::ChineseChess : rules::Variant::Hanvel;
    // Random play may hit one of the rules' limits before a king falls, so up to six matches are
    // tried and one capture is enough.
    bool captured = false;
    for (int attempt = 0; attempt < 6 && !captured; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        Table t(server.Port(), zone, "full" + std::to_string(attempt));
        ASSERT_TRUE(t.Pair());
        ASSERT_TRUE(t.Start(variant, 100 + attempt));
        // Seeded with the attempt number, so the moves picked do not vary by chance from run to
        // run.
        std::mt19937 rng(attempt);
        for (int n = 1; n <= 400; ++n) {
            rules::Move m = t.match->Pick(rng);
            // Read before Play, which hands the turn to the other side in the local state.
            const int mover = rules::Index(t.match->state.currentPlayer);
            rules::MoveOutcome outcome;
            auto mc = t.Play(m, &outcome);
            ASSERT_TRUE(mc) << "move " << n;
            EXPECT_EQ(mc->GetInt("mi"), n);
            EXPECT_EQ(mc->GetInt("si"), mover);
            EXPECT_EQ(mc->GetInt("pi"), 1 - mover);
            EXPECT_TRUE(mc->GetInt("tm"));
            // "br" belongs to moves 1 and 2 and must be absent from move 3 on.
            EXPECT_EQ(mc->GetInt("br").has_value(), n <= 2);
            if (outcome.result == rules::MoveResult::KingCaptured) {
                // The player who captures the king wins, so "wi" is the mover's index; on all
                // other moves the key is absent.
                EXPECT_EQ(mc->GetInt("wi"), mover);
                EXPECT_TRUE(LogShows(server, "king captured, winner " + std::to_string(mover)));
                // Nothing moves after the end.
                ExpectRefused(t, t.Waiting(), "game.mc", t.match->Request(m), "the match is over");
                captured = true;
                break;
            }
            EXPECT_FALSE(mc->GetInt("wi"));
            if (outcome.result != rules::MoveResult::Continue) break;  // a limit: try again
        }
    }
    EXPECT_TRUE(captured);
}

INSTANTIATE_TEST_SUITE_P(Variants, FullMatchTest, ::testing::Values("NR1", "CN1"));

// The bidding for the first move in a zone with it (WR1: ratio zone, bidding).
TEST_F(MatchAuthorityTest, TheBiddingDecidesTheFirstMoverAndTheRatio) {
    // Each claim doubles the ratio, which starts at 1, and the last to claim moves first. Claim,
    // claim, decline gives 1 x 2 x 2 = 4 with position 1 first, and a third claim gives 8 with
    // position 0 first. If both decline, position 0 moves first at ratio 1.
    struct Case {
        const char* name;
        std::vector<bool> decisions;  // by position 0, 1, 0
        int firstPosition;
        int ratio;
    } cases[] = {
        {"claim, claim, decline: position 1 first", {true, true, false}, 1, 4},
        {"claim, claim, claim: position 0 first", {true, true, true}, 0, 8},
        {"both decline: position 0 first", {false, false}, 0, 1},
        {"only position 1 claims", {false, true}, 1, 2},
        {"only position 0 claims", {true, false}, 0, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table t(server.Port(), "WR1", "bid" + std::to_string(n++));
        ASSERT_TRUE(t.Pair());
        // Position 1 may not decide first.
        ExpectRefused(t, *t.position[1], "init.bf",
                      wire::Object().PutInt("si", 1).PutBool("bfv", true),
                      "position 0 decides now");
        for (size_t i = 0; i < c.decisions.size(); ++i) {
            // Positions alternate from 0, so a third decision belongs to position 0 again.
            const int pos = static_cast<int>(i % 2);
            t.position[pos]->Ext("init.bf",
                                 wire::Object().PutInt("si", pos).PutBool("bfv", c.decisions[i]));
            // Both players see each decision, the one who made it included. Reading both copies
            // also leaves nothing behind for ExpectRefused.
            for (Seat* s : {&t.a, &t.b}) {
                auto bf = s->Response("bf");
                ASSERT_TRUE(bf);
                EXPECT_EQ(bf->GetInt("si"), pos);
                EXPECT_EQ(bf->GetBool("bfv"), c.decisions[i]);
            }
        }
        EXPECT_TRUE(LogShows(server, t.position[c.firstPosition]->name +
                                         " moves first (bet ratio " + std::to_string(c.ratio) +
                                         ")"));
        // The sender is checked before the layout, so a single 0 will do as the board here.
        ExpectRefused(t, *t.position[1 - c.firstPosition], "init.bi",
                      wire::Object().PutIntArray("chl", {0}),
                      "only the first mover sends the board");
        // The local match has to know who won the bidding, since position 0 is not the first mover
        // in every case.
        ASSERT_TRUE(t.Start(rules::Variant::Hanvel, 5, c.firstPosition));
        std::mt19937 rng(3);
        ASSERT_TRUE(t.Play(t.match->Pick(rng)));
    }
}

// Times shortened so the clock's decisions come quickly.
class MatchClockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()) << server.Log(); }
    // With these times a claim holds from 1.5 - 0.3 = 1.2 s into the turn, and the server ends a
    // silent turn at 1.5 + 0.7 = 2.2 s. The waits and bounds in the tests below follow from these
    // two numbers.
    TestServer server{testing_support::MatchSettings(R"({"match": {
        "turnSeconds": 1.5, "timeUpToleranceSeconds": 0.3, "silentGraceSeconds": 0.7,
        "decisionSeconds": 0.6, "decisionGraceSeconds": 0.3, "startSeconds": 1.0}})")};
};

// The player to move reports its own time as up and thereby loses. The claim is refused from the
// opponent and refused when too early, and neither attempt ends the match.
TEST_F(MatchClockTest, TimeUpClaimsHoldOnlyByTheServersClock) {
    Table t(server.Port(), "NR1", "ht");
    ASSERT_TRUE(t.Pair());
    ASSERT_TRUE(t.Start(rules::Variant::Hanvel, 3));
    auto start = std::chrono::steady_clock::now();
    t.second->Ext("game.ht", wire::Object());
    EXPECT_TRUE(LogShows(
        server, "\"game.ht\" from " + t.second->name + " refused: it is the opponent's turn"));
    t.first->Ext("game.ht", wire::Object());
    EXPECT_TRUE(LogShows(server, "ms of the turn are left"));
    // 1.3 s lies past the 1.2 s from which a claim holds and well before the server's own deadline
    // at 2.2 s.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(1300));
    t.first->Ext("game.ht", wire::Object());
    for (Seat* s : {t.first, t.second}) {
        auto fe = s->Response("fe");
        ASSERT_TRUE(fe);
        EXPECT_EQ(fe->GetInt("wi"), 1);
    }
    // Claimed before the grace ran out: by the claim, not by the silent-player deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2100));
    EXPECT_TRUE(LogShows(server, "time out, winner 1"));
}

// A broken connection gains and loses nothing against silence: in both cases the server waits out
// the full turn and the grace before it names the winner.
TEST_F(MatchClockTest, ASilentOrVanishedPlayerLosesOnTheServersClock) {
    struct Case {
        const char* name;
        bool vanish;  // the player to move's connection breaks instead of going quiet
    } cases[] = {{"silent", false}, {"connection lost", true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table t(server.Port(), "NR1", "silent" + std::to_string(n++));
        ASSERT_TRUE(t.Pair());
        ASSERT_TRUE(t.Start(rules::Variant::Hanvel, 4));
        std::mt19937 rng(4);
        ASSERT_TRUE(t.Play(t.match->Pick(rng)));  // the second mover is to move now
        auto start = std::chrono::steady_clock::now();
        if (c.vanish) t.second->c.Abort();
        auto fe = t.first->Response("fe", 4000);
        ASSERT_TRUE(fe);
        EXPECT_EQ(fe->GetInt("wi"), 0);
        auto waited = std::chrono::steady_clock::now() - start;
        // Somewhat below 2.2 s, because the server's clock started before the relay was read and
        // start was taken.
        EXPECT_GE(waited, std::chrono::milliseconds(2000));  // the turn and the grace
        EXPECT_TRUE(LogShows(server, "time out, winner 0"));
    }
}

// Each case halts the opening one step further on, and the server must call the match off with
// "sbf" by itself. In the first two cases nobody sends anything; the deadline alone ends the wait.
TEST_F(MatchClockTest, TheStartStopsWithSbf) {
    struct Case {
        const char* name;
        const char* zone;
        int stage;  // 0: no decision, 1: no board, 2: no start, 3: a player leaves
        const char* reason;
    } cases[] = {
        {"no be-first decision", "WR1", 0, "sent no be-first decision in time"},
        {"no board", "NR1", 1, "no board from the first mover"},
        {"no start", "NR1", 2, "no start from the second mover"},
        {"a player leaves", "NR1", 3, "left before the start"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table t(server.Port(), c.zone, "sbf" + std::to_string(n++));
        ASSERT_TRUE(t.Pair());
        Seat* stays = t.position[0];
        // Lays the board so that the start message is the one thing still missing.
        if (c.stage == 2) {
            std::vector<int32_t> chl(32);
            for (int i = 0; i < 32; ++i) chl[i] = i;
            t.position[0]->Ext("init.bi", wire::Object().PutIntArray("chl", chl));
            ASSERT_TRUE(t.position[0]->Response("bi"));
        }
        if (c.stage == 3) t.position[1]->c.Send(MessageKind::LeaveRoom, wire::Object());
        ASSERT_TRUE(stays->Response("sbf", 3000));
        EXPECT_TRUE(LogShows(server, std::string("\"sbf\": ")));
        EXPECT_TRUE(LogShows(server, c.reason));
        // Nothing of the match is taken after it stopped.
        stays->Ext("init.bi", wire::Object().PutIntArray("chl", {0}));
        EXPECT_TRUE(LogShows(server, "no board is expected now"));
    }
}

TEST(MatchRateTest, MatchCommandsBeyondTheLimitAreDroppedWithOneLogLine) {
    TestServer server;  // the default limit: 10 a second, 20 at once
    ASSERT_TRUE(server.Start()) << server.Log();
    Table t(server.Port(), "NR1", "rate");
    ASSERT_GE(t.a.room, 0);
    for (int i = 0; i < 40; ++i) t.a.Ext("ctz", wire::Object());
    int answered = 0;
    while (t.a.Response("ctz", 500)) ++answered;
    // The burst allowance lets 20 through at once. At 10 a second, 10 more would need a full
    // second of refill, far longer than sending 40 small requests should take, so the count stays
    // under 30.
    EXPECT_GE(answered, 20);
    EXPECT_LT(answered, 30);
    EXPECT_TRUE(LogShows(server, t.a.name + " sends match commands faster than 10 a second"));
    // The partner is not limited by the other's flood.
    t.b.Ext("ctz", wire::Object());
    EXPECT_TRUE(t.b.Response("ctz"));
}

}  // namespace
