// Coins are conserved over a few hundred matches: loadgen players play to every kind of
// end (king captures, the rules' limits, resignations, conceded chasing losses, accepted
// draws) in normal, ratio, casual and high-stake zones of a real server, then the server's
// SQLite file is checked: the balances together fell by exactly the charges of the match
// records, each player's balance is its start plus its ledger, no balance was ever below 0.
// Bounded: HANVEL_SOAK_SECONDS of play (default 20; thousands of matches on this machine).

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/test_server.h"

namespace {

constexpr int64_t kStartCoins = 20000;

// The file's rows for one query, each row's columns joined by "|".
std::vector<std::string> Rows(const std::string& path, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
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

int64_t Int(const std::string& path, const std::string& sql) {
    auto r = Rows(path, sql);
    return r.empty() || r[0] == "NULL" ? 0 : std::stoll(r[0]);
}

TEST(CoinsSoakTest, TheBalancesFallByExactlyTheChargesAndNeverBelowZero) {
    const char* env = std::getenv("HANVEL_SOAK_SECONDS");
    const int seconds = env ? std::min(300, std::max(5, std::atoi(env))) : 20;
    // "HB1" stakes 5000 of the 20000 every player starts with and lets anyone in, so
    // players go bankrupt and keep playing with what is left, down to 0.
    testing_support::TestServer server(nlohmann::json::parse(R"({
        "account": {"startCoins": 20000},
        "limits": {"maxRequestsPerSecond": 1000000},
        "match": {"maxCommandsPerSecond": 100000, "commandBurst": 100000},
        "zones": ["1#NR1#a#a#100#50#N#T#N", "2#RT1#b#b#100#70#R#T#N",
                  "3#HB1#c#c#0#5000#N#T#N", "4#OC1#d#d#0#40#O#T#N"]})"));
    ASSERT_TRUE(server.Start()) << server.Log();

    const std::string cmd = std::string(HANVEL_BIN_DIR) + "/hanvel-loadgen --port " +
                            std::to_string(server.Port()) +
                            " --matches 24 --end-mix --zones NR1,RT1,HB1,OC1,CN1 --warmup 0 "
                            "--run soak --duration " +
                            std::to_string(seconds) + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    auto report = nlohmann::json::parse(out.substr(out.find('{')));
    EXPECT_EQ(report["errors"], 0);
    EXPECT_EQ(report["matches_timed_out"], 0);
    // The players left with the last matches still running: once their connections are
    // past the resume window the rooms end those (the player to move loses).
    const std::string db = server.DbPath();
    for (int wait = 0; wait < 1500 && Int(db, "SELECT COUNT(*) FROM match_pending") > 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Int(db, "SELECT COUNT(*) FROM match_pending"), 0);
    server.Stop();
    for (int wait = 0;
         wait < 500 && server.Log().find("hanvel-server stopped") == std::string::npos; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    EXPECT_EQ(Rows(db, "PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
    const int64_t accounts = Int(db, "SELECT COUNT(*) FROM accounts");
    const int64_t settled = Int(db, "SELECT COUNT(*) FROM match_records");
    const int64_t charges = Int(db, "SELECT SUM(charge) FROM match_records");
    const int64_t sum = Int(db, "SELECT SUM(coins) FROM accounts");
    EXPECT_EQ(accounts, 48);
    EXPECT_GE(settled, 200) << "a few hundred matches";
    // Nothing but matches moved coins, and the balances fell by exactly the charges.
    EXPECT_EQ(Rows(db, "SELECT DISTINCT type FROM coin_ledger"),
              (std::vector<std::string>{"match"}));
    EXPECT_EQ(sum, accounts * kStartCoins - charges);
    EXPECT_EQ(Int(db, "SELECT SUM(amount) FROM coin_ledger"), -charges);
    // Per match and per player: the changes add up, the ledger explains every balance.
    EXPECT_EQ(Int(db,
                  "SELECT COUNT(*) FROM match_records WHERE red_change + black_change != "
                  "-charge OR charge < 0"),
              0);
    EXPECT_EQ(Int(db, "SELECT COUNT(*) FROM coin_ledger"), 2 * settled);
    EXPECT_EQ(
        Int(db, "SELECT COUNT(*) FROM accounts a WHERE coins != " + std::to_string(kStartCoins) +
                    " + (SELECT COALESCE(SUM(amount), 0) FROM coin_ledger l WHERE "
                    "l.player_id = a.player_id)"),
        0);
    // Never below 0: neither now nor after any settlement.
    EXPECT_GE(Int(db, "SELECT MIN(coins) FROM accounts"), 0);
    EXPECT_GE(Int(db, "SELECT MIN(balance) FROM coin_ledger"), 0);
    EXPECT_EQ(Int(db, "SELECT COUNT(DISTINCT match_id) FROM match_records"), settled);
    const auto ends = Rows(db, "SELECT end_type, COUNT(*) FROM match_records GROUP BY end_type");
    for (const char* end : {"king captured", "resigned", "chase limit", "draw"}) {
        bool met = false;
        for (const auto& row : ends) met = met || row.rfind(std::string(end) + "|", 0) == 0;
        EXPECT_TRUE(met) << end;
    }
    std::string endsText;
    for (const auto& row : ends) endsText += " " + row;
    std::printf(
        "coins soak: %lld matches settled in %d s, ends:%s; charges %lld; balances %lld -> "
        "%lld; bankrupt payments %lld; zero balances now %lld\n",
        (long long)settled, seconds, endsText.c_str(), (long long)charges,
        (long long)(accounts * kStartCoins), (long long)sum,
        (long long)Int(db, "SELECT COUNT(*) FROM coin_ledger WHERE balance = 0 AND amount < 0"),
        (long long)Int(db, "SELECT COUNT(*) FROM accounts WHERE coins = 0"));
    std::printf("loadgen: %s\n", report.dump().c_str());
}

}  // namespace
