// One match's settlement as the settlement writer runs it: the balances read, both
// balances, records and ledger rows written and the match's record (100 moves) stored, in
// one transaction on a WAL file in the temporary directory; then bursts in one transaction.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <vector>

#include "server/coin_store.h"
#include "server/settlement_store.h"
#include "server/sqlite_storage.h"

namespace {

// Times the storing of finished matches in an SQLite file, singly and in batches. Both benchmarks
// delete any old database, open three stores on a new one, add two accounts through a plain
// connection, then settle matches of 100 moves under fresh ids. BM_SettleOneMatch calls Settle
// once per iteration; BM_SettleABatch calls Begin for each match with the clock stopped, then
// times one Write of them all. The order matters: the accounts table can exist only after the
// stores have opened the new file, and the files are deleted only after the stores are destroyed.
void BM_SettleOneMatch(benchmark::State& state) {
    auto path = (std::filesystem::temp_directory_path() / "hanvel-settlement-bench.db").string();
    // SQLite keeps -wal and -shm files beside a database in WAL mode; all three names are removed,
    // so nothing is carried over from an interrupted run.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    std::string error;
    auto storage = server::SqliteStorage::Open(path, error);
    auto coins = server::CoinStore::Open(path, error);  // the ledger's table
    auto store = server::SettlementStore::Open(path, error);
    if (!storage || !coins || !store) {
        state.SkipWithError(error.c_str());
        return;
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "INSERT INTO accounts (player_id, secret_hash, coins) VALUES "
                 "('100001', 'x', 1000000000), ('100002', 'x', 1000000000)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    server::MatchRecord match;
    match.zone = "NR1";
    match.playerIds = {"100001", "100002"};
    match.end = server::MatchEnd::KingCaptured;
    for (int i = 0; i < 100; ++i)
        match.moves.push_back({i + 1, i % 2, {1, 2}, {1, 3}, 3, -1, rules::ChessType::Soldier, int64_t(i) * 900});
    server::MatchZone zone;
    zone.known = true;
    zone.kind = "N";
    zone.coinsBase = 50;
    int64_t n = 0;
    for (auto _ : state) {
        match.matchId = "bench" + std::to_string(n++);
        // n was already raised by the line above, so bench0 gets winner 1, bench1 winner 0, and so
        // on in turn.
        match.winner = int(n % 2);
        auto settled = store->Settle(match, zone);
        if (!settled) state.SkipWithError("settlement failed");
        benchmark::DoNotOptimize(settled);
    }
    // Without the explicit resets these locals would live until the return, after the files had
    // been deleted.
    store.reset();
    coins.reset();
    storage.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}
BENCHMARK(BM_SettleOneMatch)->Unit(benchmark::kMicrosecond);

// What the settlement writer does with a burst: N ended matches (each with its pending row
// written before) in one transaction, a savepoint each. Time per match.
void BM_SettleABatch(benchmark::State& state) {
    const auto batch = static_cast<size_t>(state.range(0));
    auto path = (std::filesystem::temp_directory_path() / "hanvel-settlement-batch.db").string();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    std::string error;
    auto storage = server::SqliteStorage::Open(path, error);
    auto coins = server::CoinStore::Open(path, error);
    auto store = server::SettlementStore::Open(path, error);
    if (!storage || !coins || !store) {
        state.SkipWithError(error.c_str());
        return;
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "INSERT INTO accounts (player_id, secret_hash, coins) VALUES "
                 "('10000001', 'x', 1000000000), ('10000002', 'x', 1000000000)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    server::MatchZone zone;
    zone.known = true;
    zone.kind = "N";
    zone.coinsBase = 50;
    // Built once and reused: the loop changes only matchId and winner, so filling in 100 moves for
    // each match is not timed.
    std::vector<server::MatchWrite> writes(batch);
    for (auto& w : writes) {
        w.zone = zone;
        w.match.zone = "NR1";
        w.match.playerIds = {"10000001", "10000002"};
        w.match.end = server::MatchEnd::KingCaptured;
        for (int i = 0; i < 100; ++i)
            w.match.moves.push_back({i + 1, i % 2, {1, 2}, {1, 3}, 3, -1,
                                     rules::ChessType::Soldier, int64_t(i) * 900});
    }
    int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& w : writes) {
            w.match.matchId = "batch" + std::to_string(n++);
            w.match.winner = int(n % 2);
            store->Begin(w.match);
        }
        state.ResumeTiming();
        auto results = store->Write(writes);
        if (!results.back()) state.SkipWithError("settlement failed");
        benchmark::DoNotOptimize(results);
    }
    // The time column covers a whole batch; this adds the rate per match. For example, 10
    // iterations of 16 count as 160 matches.
    state.SetItemsProcessed(state.iterations() * int64_t(batch));
    store.reset();
    coins.reset();
    storage.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}
BENCHMARK(BM_SettleABatch)->Arg(1)->Arg(16)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace

// Expands to main(), so an executable can link only one source with this line.
BENCHMARK_MAIN();
