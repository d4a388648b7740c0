/*
 * Computes four ranking boards from the database and publishes them as an immutable snapshot with
 * ready-made JSON. Start fills the first snapshot on the caller's thread, then a background thread
 * refreshes it at a fixed pause until Stop. Readers take a shared pointer from Current, so they do
 * not wait for the queries. The mutex guards the current snapshot and the stop flag, not the
 * database handle, which the refreshes use one after another.
 */
#include "server/rankings.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "server/sqlite_statement.h"

namespace server {

namespace {

// The player number decides the last tie: the older account ranks first.
const char* kOrderSql[kBoardCount] = {
    // coins: every account that is not banned
    "SELECT player_id, nickname, wins, draws, losses, coins, photo_id FROM accounts WHERE banned = "
    "0 "
    "AND player_id IS NOT NULL ORDER BY coins DESC, id ASC",
    // today: finished matches since the start of today's UTC day
    "WITH today(p, w, d, l) AS ("
    "  SELECT red_player, winner = 0, winner = -1, winner = 1 FROM match_records"
    "   WHERE ended_at >= date('now') AND counted = 1"
    "  UNION ALL"
    "  SELECT black_player, winner = 1, winner = -1, winner = 0 FROM match_records"
    "   WHERE ended_at >= date('now') AND counted = 1),"
    " sums(p, w, d, l) AS (SELECT p, SUM(w), SUM(d), SUM(l) FROM today GROUP BY p)"
    " SELECT a.player_id, a.nickname, sums.w, sums.d, sums.l, a.coins, a.photo_id FROM sums"
    " JOIN accounts a ON a.player_id = sums.p WHERE a.banned = 0"
    " ORDER BY sums.w DESC, sums.l ASC, sums.d DESC, a.id ASC LIMIT ?1",
    // all time
    "SELECT player_id, nickname, wins, draws, losses, coins, photo_id FROM accounts WHERE banned = "
    "0 "
    "AND wins + draws + losses > 0 ORDER BY wins DESC, losses ASC, draws DESC, id ASC LIMIT ?1",
    // win rate, from the minimum number of matches on
    "SELECT player_id, nickname, wins, draws, losses, coins, photo_id FROM accounts WHERE banned = "
    "0 "
    "AND wins + draws + losses >= ?2 "
    "ORDER BY CAST(wins AS REAL) / (wins + draws + losses) DESC, wins + draws + losses DESC, "
    "id ASC LIMIT ?1",
};

std::string RateText(const RankEntry& e) {
    // Draws count as games played: 3 wins, 1 draw and 2 losses give "0.5000". No games gives
    // "0.0000" instead of a division by zero.
    int64_t games = e.wins + e.draws + e.losses;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", games > 0 ? double(e.wins) / double(games) : 0.0);
    return buf;
}

RankEntry ReadEntry(const Statement& s) {
    // Relies on the four queries selecting the same seven columns in the same order.
    return RankEntry{s.Text(0), s.Text(1), s.Int(2), s.Int(3), s.Int(4), s.Int(5), s.Text(6)};
}

}  // namespace

bool ParseBoard(const std::string& type, Board& board) {
    // The position here becomes the Board value, and the same number picks the query and the
    // snapshot slot, so the orders must stay in step.
    static const char* kTypes[kBoardCount] = {"co", "day", "all", "wr"};
    for (int i = 0; i < kBoardCount; ++i)
        if (type == kTypes[i]) {
            board = Board(i);
            return true;
        }
    return false;
}

std::string BoardJson(const std::vector<RankEntry>& entries, size_t start) {
    nlohmann::json out = nlohmann::json::array();
    // A start at or past the end yields "[]". The counts, coins and rate go out as strings, not
    // JSON numbers.
    for (size_t i = start; i < entries.size(); ++i) {
        const RankEntry& e = entries[i];
        out.push_back({{"id", e.playerId},
                       {"nickname", e.nickname},
                       {"win", std::to_string(e.wins)},
                       {"draw", std::to_string(e.draws)},
                       {"lose", std::to_string(e.losses)},
                       {"coin", std::to_string(e.coins)},
                       {"rate", RateText(e)},
                       {"photo_id", e.photoId}});
    }
    // With the replace handler, invalid UTF-8 in a text such as a nickname becomes a replacement
    // character; the default handler would throw.
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::shared_ptr<const RankSnapshot> ComputeRankings(sqlite3* db, const RankRules& rules) {
    auto started = std::chrono::steady_clock::now();
    auto snap = std::make_shared<RankSnapshot>();
    std::string error;
    // One read transaction: the four boards see the same moment of the database.
    if (!Exec(db, "BEGIN", error)) return nullptr;
    bool ok = true;
    for (int b = 0; b < kBoardCount && ok; ++b) {
        Statement s(db, kOrderSql[b]);
        // The coins query has no parameters and no LIMIT, because its full result also gives the
        // rank of accounts below the visible list.
        if (b != 0) s.Bind(1, int64_t(rules.listSize));
        if (b == int(Board::WinRate)) s.Bind(2, int64_t(rules.minGamesForWinRate));
        int64_t place = 0;
        int rc;
        while ((rc = s.Step()) == SQLITE_ROW) {
            ++place;
            if (b == int(Board::Coins)) {
                snap->coinRank.emplace(s.Text(0), place);
                // With a list size of 100, the account in place 101 gets its coinRank but no board
                // entry.
                if (place > rules.listSize) continue;
            }
            snap->boards[b].push_back(ReadEntry(s));
        }
        // The loop also ends on an error, so a board counts as complete only when SQLite reports
        // SQLITE_DONE.
        ok = s.Ok() && rc == SQLITE_DONE;
    }
    std::string ignored;
    // Runs after a failed query too; a transaction left open would make the next BEGIN on this
    // connection fail.
    Exec(db, "COMMIT", ignored);
    if (!ok) return nullptr;
    // The rows are already copied, so the JSON is built without holding the read transaction open.
    for (int b = 0; b < kBoardCount; ++b) snap->json[b] = BoardJson(snap->boards[b], 0);
    snap->refreshMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    return snap;
}

Rankings::Rankings(sqlite3* readDb, RankRules rules, int refreshSeconds)
    : db_(readDb), rules_(rules), refreshSeconds_(refreshSeconds) {
    // Gives Current something to return before the first refresh: empty boards instead of a null
    // pointer.
    auto empty = std::make_shared<RankSnapshot>();
    for (auto& j : empty->json) j = "[]";
    current_ = std::move(empty);
}

Rankings::~Rankings() {
    // The thread must be joined before the close, as it may be in the middle of a query on db_.
    // The object owns the handle it was given.
    Stop();
    sqlite3_close(db_);
}

void Rankings::Start() {
    // Runs before the thread exists, so db_ is not used from two threads, and the boards are
    // filled on return if the refresh succeeds.
    Refresh();
    thread_ = std::thread([this] { Run(); });
}

void Rankings::Stop() {
    {
        // The flag changes under the mutex so that Run cannot test it, miss the notify and then
        // sleep a whole interval. A second call finds nothing to join and does no harm.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::shared_ptr<const RankSnapshot> Rankings::Current() const {
    std::lock_guard lock(mutex_);
    // The copied pointer keeps its snapshot alive for the reader even after a refresh replaces it.
    return current_;
}

void Rankings::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // True means a stop was asked for; a timeout gives false and leads to a refresh. The
        // predicate sends a spurious wakeup back to waiting.
        if (wake_.wait_for(lock, std::chrono::seconds(refreshSeconds_),
                           [this] { return stopping_; }))
            break;
        // Refresh takes the same non-recursive mutex at its end, so holding it here would
        // deadlock, and readers would wait through the queries.
        lock.unlock();
        Refresh();
        lock.lock();
    }
}

void Rankings::Refresh() {
    auto snap = ComputeRankings(db_, rules_);
    if (!snap) {
        spdlog::error("rankings: refresh failed, the last boards stay");
        return;
    }
    spdlog::info("rankings refreshed in {:.1f} ms ({} accounts ranked)", snap->refreshMs,
                 snap->coinRank.size());
    // Locked just for the swap, after the slow work is done.
    std::lock_guard lock(mutex_);
    current_ = std::move(snap);
}

}  // namespace server
