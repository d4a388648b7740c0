// The settlement of a finished match: the coin rule as a table, then real matches between
// raw protocol clients of a real server, checked in the server's SQLite file: balances,
// records, ledger rows, the match's record, the "rsl" both players get, coins conserved up
// to the charge, and a kill in the middle leaving the match settled once or not at all.

#include "server/settlement.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <random>

#include "support/raw_match.h"

namespace {

using server::Settle;
using server::SettlementInput;
using testing_support::Seat;
using testing_support::Table;
using testing_support::TestServer;

struct CoinCase {
    const char* name;
    int64_t base;
    int32_t ratio;
    bool draw;
    int winner;
    int64_t balance0, balance1;
    int64_t stake, change0, change1, charge;
    bool bankrupt0, bankrupt1;
};

TEST(SettleTest, CoinsOfEveryKindOfEnd) {
    const CoinCase cases[] = {
        // The loser cannot pay 4 x 1000: it pays its 3000, the winner gains 2700.
        {"bankrupt loser", 1000, 4, false, 0, 10000, 3000, 4000, 2700, -3000, 300, false, true},
        {"same, other winner", 1000, 4, false, 1, 3000, 10000, 4000, -3000, 2700, 300, true, false},
        {"exactly the stake is not bankrupt", 1000, 4, false, 0, 0, 4000, 4000, 3600, -4000, 400,
         false, false},
        {"ratio 3 at base 333", 333, 3, false, 0, 5000, 5000, 999, 899, -999, 100, false, false},
        {"gain 22.5 goes to 22", 25, 1, false, 0, 100, 100, 25, 22, -25, 3, false, false},
        {"gain 31.5 goes to 32", 35, 1, false, 1, 100, 100, 35, -35, 32, 3, false, false},
        {"gain 4.5 goes to 4", 5, 1, false, 0, 100, 100, 5, 4, -5, 1, false, false},
        {"draw costs each the base, ratio ignored", 500, 8, true, -1, 900, 2000, 500, -500, -500,
         1000, false, false},
        {"draw with a balance at the base", 500, 1, true, -1, 500, 300, 500, -500, -300, 800, true,
         true},
        {"no zone: base 0", 0, 4, false, 0, 100, 100, 0, 0, 0, 0, false, false},
        {"no zone draw", 0, 1, true, -1, 100, 0, 0, 0, 0, 0, false, false},
        {"empty loser", 50, 1, false, 1, 0, 100, 50, 0, 0, 0, true, false},
        {"large stake is exact", 3000000000LL, 16, false, 0, 100000000000LL, 100000000000LL,
         48000000000LL, 43200000000LL, -48000000000LL, 4800000000LL, false, false},
    };
    for (const CoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        SettlementInput in;
        in.coinsBase = c.base;
        in.betRatio = c.ratio;
        in.draw = c.draw;
        in.winner = c.winner;
        in.balances = {c.balance0, c.balance1};
        auto s = Settle(in);
        EXPECT_EQ(s.stake, c.stake);
        EXPECT_EQ(s.change[0], c.change0);
        EXPECT_EQ(s.change[1], c.change1);
        EXPECT_EQ(s.charge, c.charge);
        EXPECT_EQ(s.bankrupt[0], c.bankrupt0);
        EXPECT_EQ(s.bankrupt[1], c.bankrupt1);
        // Conserved: the balances fall by exactly the charge, none below 0.
        EXPECT_EQ(s.change[0] + s.change[1], -s.charge);
        EXPECT_GE(c.balance0 + s.change[0], 0);
        EXPECT_GE(c.balance1 + s.change[1], 0);
    }
}

TEST(SettleTest, HalvesGoToTheEvenNeighbour) {
    struct {
        int64_t n, d, want;
    } cases[] = {{225, 10, 22}, {315, 10, 32}, {45, 10, 4},     {55, 10, 6}, {44, 10, 4},
                 {46, 10, 5},   {0, 10, 0},    {8991, 10, 899}, {15, 10, 2}};
    for (auto c : cases) EXPECT_EQ(server::DivideHalfEven(c.n, c.d), c.want) << c.n << "/" << c.d;
}

// The server's file, read and written beside the running server.
class Db {
public:
    explicit Db(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        sqlite3_busy_timeout(db_, 5000);
    }
    ~Db() { sqlite3_close(db_); }
    // Each row's columns joined by "|".
    std::vector<std::string> Rows(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                if (i) row += "|";
                auto* t = sqlite3_column_text(s, i);
                row += t ? reinterpret_cast<const char*>(t) : "NULL";
            }
            out.push_back(row);
        }
        sqlite3_finalize(s);
        return out;
    }
    int64_t Int(const std::string& sql) {
        auto r = Rows(sql);
        return r.empty() ? -999 : std::stoll(r[0]);
    }
    void Exec(const std::string& sql) {
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }

private:
    sqlite3* db_ = nullptr;
};

struct Account {
    int64_t coins, wins, draws, losses;
    bool operator==(const Account&) const = default;
};

// Zones of these tests: "NR1" base 50, "BK1" base 1000 (entry 100, so a balance can be
// too small for the stake), "OC1" casual, "RT1" a ratio zone of base 50.
nlohmann::json Zones() {
    return testing_support::MatchSettings(R"({"zones": [
        "1#NR1#a#a#100#50#N#T#N", "7#BK1#b#b#100#1000#N#T#N", "8#OC1#c#c#0#40#O#T#N",
        "9#RT1#d#d#100#50#R#T#N"]})");
}

class SettlementTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()) << server.Log(); }

    Account Of(const std::string& id) {
        Db db(server.DbPath());
        auto r = db.Rows("SELECT coins, wins, draws, losses FROM accounts WHERE player_id = '" +
                         id + "'");
        if (r.size() != 1) return {-1, -1, -1, -1};
        Account a{};
        std::sscanf(r[0].c_str(), "%ld|%ld|%ld|%ld", &a.coins, &a.wins, &a.draws, &a.losses);
        return a;
    }
    void SetCoins(const std::string& id, int64_t coins) {
        Db(server.DbPath())
            .Exec("UPDATE accounts SET coins = " + std::to_string(coins) + " WHERE player_id = '" +
                  id + "'");
    }
    std::vector<std::string> Ledger(const std::string& id) {
        return Db(server.DbPath())
            .Rows("SELECT amount, balance FROM coin_ledger WHERE type = 'match' AND player_id = '" +
                  id + "' ORDER BY id");
    }
    int64_t Sum(const Table& t) { return Of(t.a.name).coins + Of(t.b.name).coins; }
    // Until the file holds this many started, unsettled matches (written off the strand).
    bool WaitPending(int64_t n) {
        for (int wait = 0; wait < 300; ++wait) {
            if (Db(server.DbPath()).Int("SELECT COUNT(*) FROM match_pending") == n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The "rsl" a seat got, maybe met already while it waited for the last move's relay.
    static std::optional<wire::Object> Result(Seat& s) {
        for (auto& [cmd, p] : s.seen)
            if (cmd == "rsl") return p;
        return s.Response("rsl");
    }

    // Both players get the same "rsl", carrying the balances the file now holds.
    void ExpectResult(Table& t, const std::array<int64_t, 2>& change) {
        auto ra = Result(t.a);
        auto rb = Result(t.b);
        ASSERT_TRUE(ra && rb) << server.Log();
        EXPECT_TRUE(*ra == *rb);
        for (Seat* s : {t.first, t.second}) {
            const size_t k = s == t.first ? 0 : 1;
            EXPECT_EQ(ra->GetLong("con" + s->name), Of(s->name).coins) << s->name;
            EXPECT_EQ(ra->GetLong("cc" + s->name), change[k]) << s->name;
        }
    }

    TestServer server{Zones()};
};

// Plays honest moves until a king is captured; the index of the winner, or -1.
int PlayToKingCapture(Table& t, int seed) {
    std::mt19937 rng(seed);
    for (int n = 1; n <= 400; ++n) {
        rules::Move m = t.match->Pick(rng);
        const int mover = rules::Index(t.match->state.currentPlayer);
        rules::MoveOutcome outcome;
        if (!t.Play(m, &outcome)) return -1;
        if (outcome.result == rules::MoveResult::KingCaptured) return mover;
        if (outcome.result != rules::MoveResult::Continue) return -1;
    }
    return -1;
}

TEST_F(SettlementTest, AKingCaptureWithABankruptLoserMovesTheCoinsOnce) {
    for (int attempt = 0; attempt < 6; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        Table t(server.Port(), "BK1", "king" + std::to_string(attempt));
        // Both can enter (100), neither can pay the 1000 stake in full.
        SetCoins(t.a.name, 300);
        SetCoins(t.b.name, 700);
        ASSERT_TRUE(t.Pair());
        ASSERT_TRUE(t.Start(rules::Variant::Hanvel, 200 + attempt));
        const Account first0 = Of(t.first->name), second0 = Of(t.second->name);
        const int winner = PlayToKingCapture(t, attempt);
        if (winner < 0) continue;  // a limit ended it first: another seed
        Seat* win = winner == 0 ? t.first : t.second;
        Seat* lose = winner == 0 ? t.second : t.first;
        const Account w0 = winner == 0 ? first0 : second0, l0 = winner == 0 ? second0 : first0;
        const int64_t paid = l0.coins, gain = (paid * 9) / 10;  // 300 or 700: no halves
        std::array<int64_t, 2> change{};
        change[size_t(winner)] = gain;
        change[size_t(1 - winner)] = -paid;
        ExpectResult(t, change);
        EXPECT_EQ(Of(win->name), (Account{w0.coins + gain, w0.wins + 1, w0.draws, w0.losses}));
        EXPECT_EQ(Of(lose->name), (Account{0, l0.wins, l0.draws, l0.losses + 1}));
        EXPECT_EQ(Ledger(win->name), (std::vector<std::string>{std::to_string(gain) + "|" +
                                                               std::to_string(w0.coins + gain)}));
        EXPECT_EQ(Ledger(lose->name), (std::vector<std::string>{std::to_string(-paid) + "|0"}));
        Db db(server.DbPath());
        auto rec = db.Rows(
            "SELECT zone, red_player, black_player, winner, stake, variant, bet_ratio, coins_base, "
            "end_type, red_change, black_change, charge, counted, length(match_id), "
            "length(moves) - length(replace(moves, ';', '')) + 1, "
            "length(layout) - length(replace(layout, ',', '')) + 1 FROM match_records");
        ASSERT_EQ(rec.size(), 1u);
        EXPECT_EQ(rec[0], "BK1|" + t.first->name + "|" + t.second->name + "|" +
                              std::to_string(winner) + "|1000|hidden|1|1000|king captured|" +
                              std::to_string(change[0]) + "|" + std::to_string(change[1]) + "|" +
                              std::to_string(paid - gain) + "|1|32|" +
                              std::to_string(t.match->moves) + "|32");
        // Nothing more is settled for the same match: a late resignation is refused.
        t.first->Ext("game.rs", wire::Object().PutInt("wi", 1));
        EXPECT_TRUE(testing_support::LogShows(server, "the match is over"));
        EXPECT_EQ(db.Int("SELECT COUNT(*) FROM coin_ledger WHERE type = 'match'"), 2);
        return;
    }
    FAIL() << "no seed reached a king capture";
}

TEST_F(SettlementTest, AResignationAClaimInOnesOwnFavourAndADraw) {
    Table t(server.Port(), "NR1", "resign");
    ASSERT_TRUE(t.Pair());
    ASSERT_TRUE(t.Start(rules::Variant::Hanvel, 7));
    std::mt19937 rng(3);
    ASSERT_TRUE(t.Play(t.match->Pick(rng)));
    const int64_t before = Sum(t);
    const Account f0 = Of(t.first->name), s0 = Of(t.second->name);
    // The first mover "resigns" naming itself the winner: refused, no coin moves.
    t.first->Ext("game.rs", wire::Object().PutInt("wi", 0));
    EXPECT_TRUE(testing_support::LogShows(server, "\"wi\" must be the opponent's index"));
    t.first->Drain();
    EXPECT_EQ(Of(t.first->name), f0);
    EXPECT_EQ(Of(t.second->name), s0);
    // The second mover resigns for real: the first gains 45 of the 50 base.
    t.second->Ext("game.rs", wire::Object().PutInt("wi", 0));
    ExpectResult(t, {45, -50});
    EXPECT_EQ(Of(t.first->name), (Account{f0.coins + 45, f0.wins + 1, f0.draws, f0.losses}));
    EXPECT_EQ(Of(t.second->name), (Account{s0.coins - 50, s0.wins, s0.draws, s0.losses + 1}));
    EXPECT_EQ(Sum(t), before - 5);
    EXPECT_EQ(Db(server.DbPath()).Rows("SELECT end_type, winner, charge FROM match_records"),
              (std::vector<std::string>{"resigned|0|5"}));

    // A new match at the same table ends in an accepted draw: each pays the base.
    Table d(server.Port(), "NR1", "draw");
    ASSERT_TRUE(d.Pair());
    ASSERT_TRUE(d.Start(rules::Variant::Hanvel, 8));
    ASSERT_TRUE(d.Play(d.match->Pick(rng)));
    const Account df = Of(d.first->name), ds = Of(d.second->name);
    // Answering an offer nobody made does not end the match.
    d.first->Ext("game.dy", wire::Object().PutBool("dyr", true));
    EXPECT_TRUE(testing_support::LogShows(server, "no draw offer of the opponent to answer"));
    d.first->Ext("game.dr", wire::Object());
    ASSERT_TRUE(d.second->Response("dr"));
    d.second->Ext("game.dy", wire::Object().PutBool("dyr", true));
    ExpectResult(d, {-50, -50});
    EXPECT_EQ(Of(d.first->name), (Account{df.coins - 50, df.wins, df.draws + 1, df.losses}));
    EXPECT_EQ(Of(d.second->name), (Account{ds.coins - 50, ds.wins, ds.draws + 1, ds.losses}));
}

// A raw client claims what it did not earn, one way per row: each claim is refused with its
// log line and never reaches the honest player, the match goes on, and when the cheat then
// really resigns the coins move by the server's own record (its bet ratio, the honest
// player as winner) and the match has one record.
TEST_F(SettlementTest, ClaimsACheatDidNotEarnMoveNothing) {
    // The cheat is the first mover (index 0); `ratio` is the server's bet ratio of the match.
    using Send = std::function<void(Table&, Seat&, int self, int32_t ratio)>;
    auto ext = [](const char* cmd, wire::Object params) {
        return [cmd, params](Table&, Seat& cheat, int, int32_t) { cheat.Ext(cmd, params); };
    };
    struct Case {
        const char* name;
        const char* group;
        Send send;
        const char* refusal;  // in the log once per refused claim
        int refused;
        std::vector<std::string> notRelayed;
    } cases[] = {
        {"a false \"wi\" on a move",
         "NR1",
         [](Table& t, Seat& cheat, int self, int32_t) {
             for (const rules::Move& m : t.match->LegalMoves()) {
                 const rules::Chess* victim = t.match->state.board.GetChessInGrid(m.to);
                 if (victim && victim->type == rules::ChessType::King) continue;
                 cheat.Ext("game.mc", t.match->Request(m).PutInt("wi", self));
                 return;
             }
         },
         "on a move that captures no king",
         1,
         {"mc"}},
        {"a resignation naming itself the winner",
         "NR1",
         [](Table&, Seat& cheat, int self, int32_t) {
             cheat.Ext("game.rs", wire::Object().PutInt("wi", self));
         },
         "\"wi\" must be the opponent's index",
         1,
         {"rs"}},
        {"a chasing claim in its own favour",
         "NR1",
         [](Table&, Seat& cheat, int self, int32_t) {
             cheat.Ext("game.fr", wire::Object().PutInt("wi", self).PutUtfString("ty", "cc"));
         },
         "\"wi\" must be the opponent's index",
         1,
         {"fr"}},
        {"\"game.sb\" with a higher ratio",
         "RT1",
         [](Table&, Seat& cheat, int, int32_t ratio) {
             cheat.Ext("game.sb", wire::Object().PutInt("br", ratio * 2));
         },
         "is not the match's bet ratio",
         1,
         {"sb"}},
        {"a forced draw before the limit",
         "NR1",
         [](Table&, Seat& cheat, int, int32_t) {
             cheat.Ext("game.dr", wire::Object().PutBool("drf", true));
             cheat.Ext("game.dy", wire::Object().PutBool("dyr", true).PutBool("drf", true));
         },
         "a forced draw the rules did not reach",
         2,
         {"dr", "dy"}},
        {"a draw accepted with no offer",
         "NR1",
         ext("game.dy", wire::Object().PutBool("dyr", true)),
         "no draw offer of the opponent to answer",
         1,
         {"dy"}},
        {"a fourth draw offer",
         "NR1",
         [](Table& t, Seat& cheat, int, int32_t) {
             Seat& honest = &cheat == t.first ? *t.second : *t.first;
             for (int offer = 0; offer < 3; ++offer) {
                 cheat.Ext("game.dr", wire::Object());
                 ASSERT_TRUE(honest.Response("dr")) << "offer " << offer;
                 honest.Ext("game.dy", wire::Object().PutBool("dyr", false));
                 ASSERT_TRUE(cheat.Response("dy")) << "offer " << offer;
             }
             honest.Drain();
             cheat.Ext("game.dr", wire::Object());
         },
         "no draw offer left: 3 a match",
         1,
         {"dr"}},
    };
    int tag = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table t(server.Port(), c.group, "cheat" + std::to_string(tag++));
        ASSERT_TRUE(t.Pair());
        ASSERT_TRUE(t.Start(rules::Variant::Hanvel, uint64_t(40 + tag)));
        // Two honest moves: the ratio of a ratio zone is fixed, and the first mover moves.
        std::mt19937 rng(tag);
        int32_t ratio = 1;
        for (int i = 0; i < 2; ++i) {
            auto mc = t.Play(t.match->Pick(rng));
            ASSERT_TRUE(mc);
            if (std::string(c.group) == "RT1") ratio *= mc->GetIntOr("br", 1);
        }
        Seat& cheat = *t.first;
        Seat& honest = *t.second;
        const Account cheat0 = Of(cheat.name), honest0 = Of(honest.name);
        const int before = testing_support::Count(server.Log(), c.refusal);
        c.send(t, cheat, 0, ratio);
        for (int wait = 0; wait < 300; ++wait) {
            if (testing_support::Count(server.Log(), c.refusal) >= before + c.refused) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(testing_support::Count(server.Log(), c.refusal), before + c.refused)
            << server.Log();
        for (const std::string& cmd : honest.Drain())
            for (const std::string& bad : c.notRelayed) EXPECT_NE(cmd, bad);
        EXPECT_EQ(Of(cheat.name), cheat0);
        EXPECT_EQ(Of(honest.name), honest0);

        // The match went on: the cheat now resigns for real and pays the server's stake.
        cheat.Ext("game.rs", wire::Object().PutInt("wi", 1));
        const int64_t stake = 50 * ratio, gain = server::DivideHalfEven(stake * 9, 10);
        ExpectResult(t, {-stake, gain});
        EXPECT_EQ(Of(cheat.name),
                  (Account{cheat0.coins - stake, cheat0.wins, cheat0.draws, cheat0.losses + 1}));
        EXPECT_EQ(Of(honest.name),
                  (Account{honest0.coins + gain, honest0.wins + 1, honest0.draws, honest0.losses}));
        EXPECT_EQ(Db(server.DbPath())
                      .Rows("SELECT end_type, winner, bet_ratio, stake FROM match_records WHERE "
                            "red_player = '" +
                            cheat.name + "'"),
                  (std::vector<std::string>{"resigned|1|" + std::to_string(ratio) + "|" +
                                            std::to_string(stake)}));
    }
}

TEST_F(SettlementTest, CasualAndFriendMatchesLeaveTheRecords) {
    struct {
        const char* group;
        int64_t loss, gain;
        const char* counted;
    } cases[] = {{"OC1", -40, 36, "0"}, {"FD", 0, 0, "0"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.group);
        Table t(server.Port(), c.group, std::string("casual") + c.group);
        ASSERT_TRUE(t.Pair());
        ASSERT_TRUE(t.Start(rules::Variant::Hanvel, 9));
        std::mt19937 rng(5);
        ASSERT_TRUE(t.Play(t.match->Pick(rng)));
        const Account f0 = Of(t.first->name), s0 = Of(t.second->name);
        t.first->Ext("game.rs", wire::Object().PutInt("wi", 1));
        ExpectResult(t, {c.loss, c.gain});
        EXPECT_EQ(Of(t.first->name), (Account{f0.coins + c.loss, f0.wins, f0.draws, f0.losses}));
        EXPECT_EQ(Of(t.second->name), (Account{s0.coins + c.gain, s0.wins, s0.draws, s0.losses}));
        EXPECT_EQ(Db(server.DbPath())
                      .Rows(std::string("SELECT counted FROM match_records WHERE zone = '") +
                            c.group + "'"),
                  (std::vector<std::string>{c.counted}));
    }
}

// A kill at the end of a match: after the restart the match is either settled whole
// (its record, both ledger rows, both balances and records) or recorded as interrupted
// with no coin moved, never twice.
TEST_F(SettlementTest, AKillRightAfterTheEndSettlesOnceOrRecordsItInterrupted) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Table t(server.Port(), "NR1", "kill" + std::to_string(round));
        ASSERT_TRUE(t.Pair());
        ASSERT_TRUE(t.Start(rules::Variant::Hanvel, 11 + round));
        std::mt19937 rng(round);
        ASSERT_TRUE(t.Play(t.match->Pick(rng)));
        ASSERT_TRUE(WaitPending(1));
        const Account f0 = Of(t.first->name), s0 = Of(t.second->name);
        const int64_t records = Db(server.DbPath()).Int("SELECT COUNT(*) FROM match_records");
        t.first->Ext("game.rs", wire::Object().PutInt("wi", 1));
        // Round 0 kills at once, the others once the result has gone out.
        if (round > 0) {
            ASSERT_TRUE(t.first->Response("rsl"));
        }
        server.Kill();
        ASSERT_TRUE(server.Restart()) << server.Log();
        Db db(server.DbPath());
        EXPECT_EQ(db.Int("SELECT COUNT(*) FROM match_records"), records + 1);
        const std::string end =
            db.Rows("SELECT end_type FROM match_records ORDER BY id DESC LIMIT 1").at(0);
        const Account f1 = Of(t.first->name), s1 = Of(t.second->name);
        const auto lf = Ledger(t.first->name), ls = Ledger(t.second->name);
        if (end == "interrupted") {
            EXPECT_EQ(round, 0) << "the result went out before the write";
            EXPECT_EQ(f1, f0);
            EXPECT_EQ(s1, s0);
            EXPECT_TRUE(lf.empty() && ls.empty());
        } else {
            EXPECT_EQ(end, "resigned");
            EXPECT_EQ(f1, (Account{f0.coins - 50, f0.wins, f0.draws, f0.losses + 1}));
            EXPECT_EQ(s1, (Account{s0.coins + 45, s0.wins + 1, s0.draws, s0.losses}));
            EXPECT_EQ(lf, (std::vector<std::string>{"-50|" + std::to_string(f1.coins)}));
            EXPECT_EQ(ls, (std::vector<std::string>{"45|" + std::to_string(s1.coins)}));
        }
        EXPECT_EQ(db.Int("SELECT COUNT(DISTINCT match_id) = COUNT(*) FROM match_records"), 1);
    }
}

// SIGKILL at a random moment of a burst of endings: after the restart every match of the
// burst is there exactly once, either settled whole (its record, a ledger row for each
// player, both balances and records) or, when the kill came before its commit, recorded as
// interrupted with no coin moved and nothing counted. The file passes its integrity check.
TEST_F(SettlementTest, AKillDuringABurstOfEndingsSettlesEachMatchOnceOrRecordsItInterrupted) {
    constexpr int kTables = 8;
    std::mt19937 rng(2027);
    int settledSeen = 0, interruptedSeen = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::unique_ptr<Table>> tables;
        for (int i = 0; i < kTables; ++i) {
            auto t = std::make_unique<Table>(server.Port(), "NR1",
                                             "burst" + std::to_string(round * 100 + i));
            ASSERT_TRUE(t->Pair());
            ASSERT_TRUE(t->Start(rules::Variant::Hanvel, uint64_t(round * 100 + i)));
            ASSERT_TRUE(t->Play(t->match->Pick(rng)));
            tables.push_back(std::move(t));
        }
        // Every match of the burst is pending in the file before it ends.
        ASSERT_TRUE(WaitPending(kTables));
        std::vector<Account> first0, second0;
        for (auto& t : tables) {
            first0.push_back(Of(t->first->name));
            second0.push_back(Of(t->second->name));
        }
        const int64_t recordsBefore = Db(server.DbPath()).Int("SELECT COUNT(*) FROM match_records");
        // Every first mover resigns at once; the kill lands somewhere in the burst.
        for (auto& t : tables) t->first->Ext("game.rs", wire::Object().PutInt("wi", 1));
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 4000));
        server.Kill();
        ASSERT_TRUE(server.Restart()) << server.Log();

        Db db(server.DbPath());
        EXPECT_EQ(db.Rows("PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
        EXPECT_EQ(db.Int("SELECT COUNT(*) FROM match_pending"), 0);
        EXPECT_EQ(db.Int("SELECT COUNT(*) FROM match_records"), recordsBefore + kTables);
        EXPECT_EQ(db.Int("SELECT COUNT(DISTINCT match_id) = COUNT(*) FROM match_records"), 1);
        for (size_t i = 0; i < tables.size(); ++i) {
            const Table& t = *tables[i];
            const std::string pair =
                "red_player = '" + t.first->name + "' AND black_player = '" + t.second->name + "'";
            auto rows = db.Rows(
                "SELECT end_type, winner, red_change, black_change, charge, "
                "counted FROM match_records WHERE " +
                pair);
            ASSERT_EQ(rows.size(), 1u) << "table " << i;
            const Account f1 = Of(t.first->name), s1 = Of(t.second->name);
            const auto lf = Ledger(t.first->name), ls = Ledger(t.second->name);
            if (rows[0] == "resigned|1|-50|45|5|1") {
                ++settledSeen;
                EXPECT_EQ(f1, (Account{first0[i].coins - 50, first0[i].wins, first0[i].draws,
                                       first0[i].losses + 1}));
                EXPECT_EQ(s1, (Account{second0[i].coins + 45, second0[i].wins + 1, second0[i].draws,
                                       second0[i].losses}));
                EXPECT_EQ(lf, (std::vector<std::string>{"-50|" + std::to_string(f1.coins)}));
                EXPECT_EQ(ls, (std::vector<std::string>{"45|" + std::to_string(s1.coins)}));
            } else {
                ++interruptedSeen;
                EXPECT_EQ(rows[0], "interrupted|-1|0|0|0|0") << "table " << i;
                EXPECT_EQ(f1, first0[i]);
                EXPECT_EQ(s1, second0[i]);
                EXPECT_TRUE(lf.empty() && ls.empty());
            }
        }
    }
    // Which side of the commit each kill fell on varies; the count shows what was met.
    std::printf("burst kills: %d matches settled, %d recorded interrupted\n", settledSeen,
                interruptedSeen);
}

}  // namespace
