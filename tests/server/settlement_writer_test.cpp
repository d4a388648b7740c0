// The settlement's writes off the rooms' strands, on a real SQLite file: a batch of writes
// in one transaction where a bad write loses nothing of the good ones, a match left pending
// by a dead server recorded once as interrupted with no coin moved, and the writer thread
// settling a burst of endings from several threads exactly once each.

#include "server/settlement_writer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "server/coin_store.h"
#include "server/sqlite_storage.h"
#include "support/test_server.h"

namespace {

using server::MatchEnd;
using server::MatchRecord;
using server::MatchWrite;
using server::MatchZone;
using server::SettledMatch;

class SettlementStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir("settle-store");
        std::string error;
        auto storage = server::SqliteStorage::Open(Path(), error);  // the accounts
        ASSERT_NE(storage, nullptr) << error;
        auto coins = server::CoinStore::Open(Path(), error);  // the ledger
        ASSERT_NE(coins, nullptr) << error;
        Exec(
            "INSERT INTO accounts (player_id, secret_hash, coins) VALUES ('10000001', 'x', "
            "1000), ('10000002', 'x', 1000), ('10000003', 'x', 30), ('10000004', 'x', 500)");
        Open();
    }
    void TearDown() override {
        store.reset();
        std::filesystem::remove_all(dir);
    }
    std::string Path() const { return dir + "/h.db"; }
    void Open() {
        store.reset();
        std::string error;
        store = server::SettlementStore::Open(Path(), error);
        ASSERT_NE(store, nullptr) << error;
    }
    void Exec(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    }
    // Each row's columns joined by "|".
    std::vector<std::string> Rows(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                if (i) row += "|";
                auto* t = sqlite3_column_text(s, i);
                row += t ? reinterpret_cast<const char*>(t) : "NULL";
            }
            out.push_back(row);
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }
    int64_t Sum() { return std::stoll(Rows("SELECT SUM(coins) FROM accounts")[0]); }

    static MatchRecord Match(const std::string& id, const std::string& red,
                             const std::string& black, MatchEnd end, int winner) {
        MatchRecord m;
        m.matchId = id;
        m.zone = "NR1";
        m.playerIds = {red, black};
        m.end = end;
        m.winner = winner;
        for (size_t i = 0; i < m.layout.size(); ++i) m.layout[i] = static_cast<rules::ChessId>(i);
        return m;
    }
    static MatchZone Zone(int64_t base) {
        MatchZone z;
        z.code = "NR1";
        z.known = true;
        z.kind = "N";
        z.coinsBase = base;
        return z;
    }

    std::string dir;
    std::unique_ptr<server::SettlementStore> store;
};

TEST_F(SettlementStoreTest, ABatchKeepsEveryGoodWriteWhenOneFails) {
    const MatchZone zone = Zone(100);
    struct Case {
        const char* name;
        MatchWrite write;
        bool written;
        bool alreadySettled;
    } cases[] = {
        {"a match starts",
         {true, Match("m1", "10000001", "10000002", MatchEnd::None, -1), {}},
         true,
         false},
        {"it ends: red captured the king",
         {false, Match("m1", "10000001", "10000002", MatchEnd::KingCaptured, 0), zone},
         true,
         false},
        {"a player with no account",
         {false, Match("m2", "10000003", "99999999", MatchEnd::Resigned, 0), zone},
         false,
         false},
        {"an end that is no result",
         {false, Match("m3", "10000003", "10000004", MatchEnd::Abandoned, -1), zone},
         false,
         false},
        {"no match id",
         {false, Match("", "10000003", "10000004", MatchEnd::Draw, -1), zone},
         false,
         false},
        {"the same match again",
         {false, Match("m1", "10000001", "10000002", MatchEnd::Resigned, 1), zone},
         true,
         true},
        {"a draw after the failures",
         {false, Match("m4", "10000003", "10000004", MatchEnd::Draw, -1), zone},
         true,
         false},
    };
    std::vector<MatchWrite> writes;
    for (const Case& c : cases) writes.push_back(c.write);
    const int64_t before = Sum();
    auto results = store->Write(writes);
    ASSERT_EQ(results.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_EQ(results[i].has_value(), cases[i].written);
        if (results[i]) {
            EXPECT_EQ(results[i]->alreadySettled, cases[i].alreadySettled);
        }
    }
    // m1: red +90, black -100; m4: each pays the base, 10000003 only its 30.
    EXPECT_EQ(Rows("SELECT player_id, coins, wins, draws, losses FROM accounts ORDER BY id"),
              (std::vector<std::string>{"10000001|1090|1|0|0", "10000002|900|0|0|1",
                                        "10000003|0|0|1|0", "10000004|400|0|1|0"}));
    EXPECT_EQ(Sum(), before - 10 - 130);
    EXPECT_EQ(Rows("SELECT match_id, end_type, charge FROM match_records ORDER BY id"),
              (std::vector<std::string>{"m1|king captured|10", "m4|draw|130"}));
    EXPECT_EQ(Rows("SELECT player_id, amount, balance FROM coin_ledger ORDER BY id"),
              (std::vector<std::string>{"10000001|90|1090", "10000002|-100|900", "10000003|-30|0",
                                        "10000004|-100|400"}));
    EXPECT_TRUE(Rows("SELECT * FROM match_pending").empty());
}

TEST_F(SettlementStoreTest, AMatchLeftPendingIsRecordedAsInterruptedOnce) {
    ASSERT_TRUE(store->Begin(Match("cut", "10000001", "10000002", MatchEnd::None, -1)));
    ASSERT_TRUE(store->Begin(Match("whole", "10000003", "10000004", MatchEnd::None, -1)));
    ASSERT_TRUE(
        store->Settle(Match("whole", "10000003", "10000004", MatchEnd::Resigned, 1), Zone(10)));
    EXPECT_EQ(Rows("SELECT match_id FROM match_pending"), (std::vector<std::string>{"cut"}));
    const auto accounts = Rows("SELECT coins, wins, draws, losses FROM accounts ORDER BY id");

    // The server dies here; the next one opens the file.
    Open();
    EXPECT_EQ(store->Recovered(), 1);
    EXPECT_EQ(Rows("SELECT match_id, red_player, black_player, winner, stake, end_type, "
                   "red_change, black_change, charge, counted, length(layout) > 0 FROM "
                   "match_records ORDER BY id"),
              (std::vector<std::string>{"whole|10000003|10000004|1|10|resigned|-10|9|1|1|1",
                                        "cut|10000001|10000002|-1|0|interrupted|0|0|0|0|1"}));
    EXPECT_EQ(Rows("SELECT coins, wins, draws, losses FROM accounts ORDER BY id"), accounts);
    EXPECT_TRUE(Rows("SELECT * FROM match_pending").empty());

    // Recorded once: a later start finds nothing, and the id is never settled again.
    Open();
    EXPECT_EQ(store->Recovered(), 0);
    auto late =
        store->Settle(Match("cut", "10000001", "10000002", MatchEnd::KingCaptured, 0), Zone(10));
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->alreadySettled);
    EXPECT_EQ(Rows("SELECT coins, wins, draws, losses FROM accounts ORDER BY id"), accounts);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM match_records"), (std::vector<std::string>{"2"}));
}

TEST_F(SettlementStoreTest, TheWriterSettlesABurstFromManyThreadsOnceEach) {
    Exec("UPDATE accounts SET coins = 1000000");
    const int64_t before = Sum();
    const MatchZone zone = Zone(100);
    std::atomic<int> reported{0}, settled{0};
    {
        server::SettlementWriter writer(std::move(store));
        std::vector<std::thread> rooms;
        for (int t = 0; t < 4; ++t)
            rooms.emplace_back([&, t] {
                for (int i = 0; i < 50; ++i) {
                    const std::string id = std::to_string(t * 1000 + i);
                    auto m = Match(id, t % 2 ? "10000001" : "10000003",
                                   t % 2 ? "10000002" : "10000004", MatchEnd::Resigned, i % 2);
                    writer.Started(m);
                    writer.Ended(m, zone, [&](std::optional<SettledMatch> s) {
                        ++reported;
                        if (s && !s->alreadySettled) ++settled;
                    });
                    // Every tenth match is handed in twice, as a resend would.
                    if (i % 10 == 0)
                        writer.Ended(m, zone, [&](std::optional<SettledMatch> s) {
                            ++reported;
                            EXPECT_TRUE(s && s->alreadySettled);
                        });
                }
            });
        for (auto& r : rooms) r.join();
        writer.Stop();  // writes what is still queued
        EXPECT_EQ(reported.load(), 220);
        EXPECT_EQ(settled.load(), 200);
        // Nothing is taken after the stop.
        writer.Ended(Match("late", "10000001", "10000002", MatchEnd::Resigned, 0), zone,
                     [&](std::optional<SettledMatch> s) { EXPECT_FALSE(s); });
    }
    EXPECT_EQ(Rows("SELECT COUNT(*), COUNT(DISTINCT match_id), SUM(charge) FROM match_records"),
              (std::vector<std::string>{"200|200|2000"}));
    EXPECT_EQ(Sum(), before - 2000);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM coin_ledger WHERE type = 'match'"),
              (std::vector<std::string>{"400"}));
    EXPECT_TRUE(Rows("SELECT * FROM match_pending").empty());
}

}  // namespace
