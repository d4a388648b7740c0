// The web API's ranking refresh: the four boards and every account's coin rank computed
// from a database of N accounts (bench/web_fill.sql's shape, scaled to N).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "server/rankings.h"
#include "server/sqlite_storage.h"
#include "server/web_store.h"

namespace {

// Each run needs a fresh file, so a database left by an earlier run is deleted first. The inserts
// fill tables that are not created here, which is why both stores are opened on the path before
// the raw connection runs its SQL.
std::string MakeDatabase(int64_t accounts) {
    auto path = (std::filesystem::temp_directory_path() /
                 ("hanvel-web-bench-" + std::to_string(accounts) + ".db"))
                    .string();
    std::filesystem::remove(path);
    std::string error;
    auto storage = server::SqliteStorage::Open(path, error);
    auto web = server::WebStore::Open(path, error);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    std::string n = std::to_string(accounts), matches = std::to_string(accounts / 5);
    // Both statements count with a recursive query. For N = 10000 the first adds accounts 100001
    // to 110000 and the second adds 10000 / 5 = 2000 matches. Players are drawn as 100001 + random
    // % N, so every match names existing accounts, and winner falls on -1, 0 or 1.
    std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n +
        ") INSERT INTO accounts (player_id, secret_hash, nickname, coins, wins, draws, losses) "
        "SELECT 100000 + i, 'x', 'Player' || (100000 + i), abs(random()) % 1000000, "
        "abs(random()) % 200, abs(random()) % 20, abs(random()) % 200 FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        matches +
        ") INSERT INTO match_records (zone, red_player, black_player, winner, stake) "
        "SELECT 'NR1', 100001 + abs(random()) % " +
        n + ", 100001 + abs(random()) % " + n + ", abs(random()) % 3 - 1, 50 FROM n;";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

// The database is built once, outside the timed loop, so the time covers computing and releasing
// the snapshot but not filling the tables.
void BM_RankingRefresh(benchmark::State& state) {
    std::string path = MakeDatabase(state.range(0));
    std::string error;
    sqlite3* db = server::OpenReadConnection(path, error);
    size_t ranked = 0;
    for (auto _ : state) {
        auto snap = server::ComputeRankings(db, {50, 10});
        ranked = snap ? snap->coinRank.size() : 0;
        benchmark::DoNotOptimize(snap);
    }
    // The counter shows the coin ranks of the last pass, not the requested N, so a refresh that
    // returned nothing reads as 0.
    state.counters["accounts"] = double(ranked);
    sqlite3_close(db);
    // The connection is closed before its file goes. The -wal and -shm files are SQLite's
    // write-ahead log companions, and removing one that does not exist is no error.
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
}
BENCHMARK(BM_RankingRefresh)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The 50 entries are made before timing starts, so a pass measures only the JSON. Ids run from
// 100000 to 100049, and the last field of the first entry is "100000_1".
void BM_BoardJson(benchmark::State& state) {
    std::vector<server::RankEntry> entries(50);
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = {std::to_string(100000 + i),
                      "Player" + std::to_string(100000 + i),
                      120,
                      3,
                      80,
                      987654,
                      std::to_string(100000 + i) + "_1"};
    for (auto _ : state) benchmark::DoNotOptimize(server::BoardJson(entries, 0));
}
BENCHMARK(BM_BoardJson);

}  // namespace
