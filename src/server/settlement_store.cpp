/*
 * Keeps matches and the coins they move in SQLite. Begin, or Write with a started entry, leaves a
 * pending row; Settle or Write later replaces it with a final record, in the same transaction that
 * changes the balances and adds to the ledger. Open turns pending rows left by an earlier run into
 * interrupted records, so it must finish before a new match begins. BeginIn and SettleIn expect
 * their caller to hold mutex_ and an open transaction, and to keep nothing that a failed call has
 * written.
 */
#include "server/settlement_store.h"

#include <spdlog/spdlog.h>

#include <set>

#include "server/sqlite_statement.h"

namespace server {

namespace {

// Columns the settlement adds to the match table, to files written before it existed.
const char* kMatchColumns[][2] = {
    {"match_id", "TEXT"},
    {"variant", "TEXT NOT NULL DEFAULT ''"},
    {"bet_ratio", "INTEGER NOT NULL DEFAULT 1"},
    {"coins_base", "INTEGER NOT NULL DEFAULT 0"},
    {"end_type", "TEXT NOT NULL DEFAULT ''"},
    {"layout", "TEXT NOT NULL DEFAULT ''"},
    {"moves", "TEXT NOT NULL DEFAULT ''"},
    {"red_change", "INTEGER NOT NULL DEFAULT 0"},
    {"black_change", "INTEGER NOT NULL DEFAULT 0"},
    {"charge", "INTEGER NOT NULL DEFAULT 0"},
    {"counted", "INTEGER NOT NULL DEFAULT 1"},
};

// Adds just the columns that are missing, so a second run changes nothing.
bool Migrate(sqlite3* db, std::string& error) {
    std::set<std::string> have;
    {
        Statement s(db, "SELECT name FROM pragma_table_info('match_records')");
        while (s.Step() == SQLITE_ROW) have.insert(s.Text(0));
    }
    // SQLite reports no rows, not an error, for the columns of a table that does not exist.
    if (have.empty()) {
        error = "no match_records table";
        return false;
    }
    for (auto& [name, type] : kMatchColumns) {
        if (have.count(name)) continue;
        std::string sql = std::string("ALTER TABLE match_records ADD COLUMN ") + name + " " + type;
        if (!Exec(db, sql.c_str(), error)) return false;
    }
    // The index needs the match_id column, so it comes after the loop. Rows from before that
    // column hold NULL there, and SQLite lets a unique index contain many NULLs.
    return Exec(
        db,
        "CREATE UNIQUE INDEX IF NOT EXISTS match_records_match_id ON match_records (match_id);"
        "CREATE TABLE IF NOT EXISTS match_pending (match_id TEXT PRIMARY KEY, zone TEXT NOT NULL,"
        " red_player TEXT NOT NULL, black_player TEXT NOT NULL, variant TEXT NOT NULL,"
        " bet_ratio INTEGER NOT NULL, layout TEXT NOT NULL,"
        " started_at TEXT NOT NULL DEFAULT (datetime('now')))",
        error);
}

const char* VariantName(const MatchRecord& m) {
    return m.variant == rules::Variant::ChineseChess ? "standard" : "hidden";
}

// Runs one write inside the open transaction; a failure undoes that write alone.
class Savepoint {
public:
    explicit Savepoint(StatementCache& cache) : db_(cache.Db()), cache_(cache) {
        std::string error;
        open_ = Exec(cache_, "SAVEPOINT one_write", error);
        if (!open_) spdlog::error("storage: cannot open a savepoint: {}", error);
    }
    // ROLLBACK TO undoes the work but leaves the savepoint on the stack; the RELEASE takes it off,
    // so the next write starts from a clear one.
    ~Savepoint() {
        std::string ignored;
        if (open_) Exec(db_, "ROLLBACK TO one_write; RELEASE one_write", ignored);
    }
    bool Open() const { return open_; }
    bool Release() {
        std::string error;
        // A failed release keeps open_ set, so the destructor still rolls the write back.
        open_ = !Exec(cache_, "RELEASE one_write", error);
        return !open_;
    }

private:
    sqlite3* db_;
    StatementCache& cache_;
    bool open_ = false;
};

std::string LayoutText(const MatchRecord& m) {
    std::string s;
    for (size_t i = 0; i < m.layout.size(); ++i) {
        if (i) s += ',';
        s += std::to_string(int(m.layout[i]));
    }
    return s;
}

}  // namespace

// One move becomes mi:mover:from-to:moved:captured:kind:atMs, and semicolons join the moves. With
// mi 0, mover 1, from 4,3 to 4,4, then 7, 0, 1 and 1500, the text is 0:1:4,3-4,4:7:0:1:1500. No
// moves give an empty string.
std::string MovesText(const MatchRecord& match) {
    std::string s;
    for (const RecordedMove& mv : match.moves) {
        if (!s.empty()) s += ';';
        s += std::to_string(mv.mi) + ':' + std::to_string(mv.mover) + ':' +
             std::to_string(mv.from.x) + ',' + std::to_string(mv.from.y) + '-' +
             std::to_string(mv.to.x) + ',' + std::to_string(mv.to.y) + ':' +
             std::to_string(int(mv.moved)) + ':' + std::to_string(int(mv.captured)) + ':' +
             std::to_string(int(mv.kind)) + ':' + std::to_string(mv.atMs);
    }
    return s;
}

// A false result leaves the win, loss and draw counters as they are but does not stop coins: a
// known zone of kind O still settles by its base.
bool CountsRecords(const MatchZone& zone) {
    return zone.known && zone.kind != "O";
}

std::unique_ptr<SettlementStore> SettlementStore::Open(const std::string& path,
                                                       std::string& error) {
    sqlite3* db = OpenDatabase(path, "the match table of ", Migrate, error);
    if (!db) return nullptr;
    // From here the store owns db, so a failed recovery closes it through the destructor.
    std::unique_ptr<SettlementStore> store(new SettlementStore(db));
    if (!store->RecoverInterrupted(error)) {
        error = "cannot recover the interrupted matches of " + path + ": " + error;
        return nullptr;
    }
    return store;
}

// Copies each pending row that has no record into match_records with winner -1 and zero coins,
// then empties the pending table in the same transaction, so a stop halfway loses no match.
bool SettlementStore::RecoverInterrupted(std::string& error) {
    Transaction t(*statements_);
    if (!t.Open()) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    // A pending row whose id has a record was settled in the same transaction that
    // should have removed it: only an older file can hold one; it is just dropped.
    Statement ins(
        *statements_,
        "INSERT INTO match_records (zone, red_player, black_player, winner, stake, match_id, "
        "variant, bet_ratio, coins_base, end_type, layout, moves, red_change, black_change, "
        "charge, counted) SELECT zone, red_player, black_player, -1, 0, match_id, variant, "
        "bet_ratio, 0, 'interrupted', layout, '', 0, 0, 0, 0 FROM match_pending p WHERE NOT "
        "EXISTS (SELECT 1 FROM match_records r WHERE r.match_id = p.match_id)");
    if (ins.Step() != SQLITE_DONE) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    // Read before the DELETE, which would replace the count.
    recovered_ = sqlite3_changes(db_);
    if (!Exec(db_, "DELETE FROM match_pending", error) || !t.Commit()) {
        if (error.empty()) error = sqlite3_errmsg(db_);
        return false;
    }
    if (recovered_ > 0)
        spdlog::warn("{} match(es) interrupted by the last stop recorded with no coin moved",
                     recovered_);
    return true;
}

// A repeated id keeps its first row and still counts as success, because an ignored insert ends in
// SQLITE_DONE too.
bool SettlementStore::BeginIn(const MatchRecord& match) {
    Statement p(*statements_,
                "INSERT OR IGNORE INTO match_pending (match_id, zone, red_player, black_player, "
                "variant, bet_ratio, layout) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    p.Bind(1, match.matchId)
        .Bind(2, match.zone)
        .Bind(3, match.playerIds[0])
        .Bind(4, match.playerIds[1])
        .Bind(5, std::string(VariantName(match)))
        .Bind(6, int64_t(match.betRatio))
        .Bind(7, LayoutText(match));
    return p.Step() == SQLITE_DONE;
}

bool SettlementStore::Begin(const MatchRecord& match) {
    if (match.matchId.empty()) return false;
    std::lock_guard lock(mutex_);
    Transaction t(*statements_);
    return t.Open() && BeginIn(match) && t.Commit();
}

// Shares one commit among many writes. out[i] answers writes[i], and an empty entry means that
// write was not stored.
std::vector<std::optional<SettledMatch>> SettlementStore::Write(
    const std::vector<MatchWrite>& writes) {
    std::vector<std::optional<SettledMatch>> out(writes.size());
    std::lock_guard lock(mutex_);
    Transaction t(*statements_);
    if (!t.Open()) return out;
    for (size_t i = 0; i < writes.size(); ++i) {
        const MatchWrite& w = writes[i];
        if (w.match.matchId.empty()) continue;
        // If the second of three writes fails, its savepoint goes back alone and the other two can
        // still commit.
        Savepoint sp(*statements_);
        if (!sp.Open()) continue;
        if (w.started) {
            if (BeginIn(w.match) && sp.Release()) out[i] = SettledMatch{};
        } else {
            auto settled = SettleIn(w.match, w.zone);
            if (settled && sp.Release()) out[i] = settled;
        }
    }
    // After a failed commit none of the results gathered so far may stand, so each entry is
    // returned empty.
    if (!t.Commit()) return std::vector<std::optional<SettledMatch>>(writes.size());
    return out;
}

SettlementStore::SettlementStore(sqlite3* db)
    : db_(db), statements_(std::make_unique<StatementCache>(db)) {}

SettlementStore::~SettlementStore() {
    statements_.reset();  // finalized before the connection closes
    sqlite3_close(db_);
}

std::optional<SettledMatch> SettlementStore::Settle(const MatchRecord& match,
                                                    const MatchZone& zone) {
    std::lock_guard lock(mutex_);
    Transaction t(*statements_);
    if (!t.Open()) return std::nullopt;
    auto out = SettleIn(match, zone);
    if (!out || !t.Commit()) return std::nullopt;
    return out;
}

// Reads the balances in the transaction that updates them, so the computed change fits the coins
// it is applied to. An empty result may come after one player was already updated: Write then
// rolls back to its savepoint, and Settle leaves without a commit.
std::optional<SettledMatch> SettlementStore::SettleIn(const MatchRecord& match,
                                                      const MatchZone& zone) {
    const bool draw = match.end == MatchEnd::Draw;
    if (match.end == MatchEnd::None || match.end == MatchEnd::Abandoned ||
        (!draw && match.winner != 0 && match.winner != 1) || match.matchId.empty())
        return std::nullopt;
    SettledMatch out;
    {
        Statement seen(*statements_, "SELECT 1 FROM match_records WHERE match_id = ?1");
        seen.Bind(1, match.matchId);
        int rc = seen.Step();
        // A repeated call for a settled match is a success that moves no coins.
        if (rc == SQLITE_ROW) {
            out.alreadySettled = true;
            return out;
        }
        // An error here does not prove that the match is new, so the settlement must not go on.
        if (rc != SQLITE_DONE) return std::nullopt;
    }
    SettlementInput in;
    // An unknown zone gives base 0, so the stake and both changes come out as 0.
    in.coinsBase = zone.known ? zone.coinsBase : 0;
    in.betRatio = match.betRatio;
    in.draw = draw;
    in.winner = match.winner;
    for (int i = 0; i < 2; ++i) {
        Statement b(*statements_, "SELECT coins FROM accounts WHERE player_id = ?1");
        b.Bind(1, match.playerIds[size_t(i)]);
        if (b.Step() != SQLITE_ROW) return std::nullopt;
        in.balances[size_t(i)] = b.Int(0);
    }
    // Qualified, because the plain name would find the member function.
    out.coins = server::Settle(in);
    out.counted = CountsRecords(zone);
    for (int i = 0; i < 2; ++i) {
        const size_t k = size_t(i);
        // A column name cannot be bound as a parameter, so one of three literals goes into the SQL
        // text.
        const char* column = draw ? "draws" : i == match.winner ? "wins" : "losses";
        std::string sql = std::string("UPDATE accounts SET coins = MAX(0, coins + ?1), ") + column +
                          " = " + column + " + ?2 WHERE player_id = ?3 RETURNING coins";
        Statement u(*statements_, sql.c_str());
        u.Bind(1, out.coins.change[k])
            .Bind(2, int64_t(out.counted ? 1 : 0))
            .Bind(3, match.playerIds[k]);
        // RETURNING gives the new balance for the ledger without a second read: 5 coins with a
        // change of -5 return 0. Without a row, as for a missing account, the whole match fails.
        if (u.Step() != SQLITE_ROW) return std::nullopt;
        out.balances[k] = u.Int(0);
        Statement l(*statements_,
                    "INSERT INTO coin_ledger (player_id, type, amount, balance) VALUES (?1, "
                    "'match', ?2, ?3)");
        l.Bind(1, match.playerIds[k]).Bind(2, out.coins.change[k]).Bind(3, out.balances[k]);
        if (l.Step() != SQLITE_DONE) return std::nullopt;
    }
    Statement r(
        *statements_,
        "INSERT INTO match_records (zone, red_player, black_player, winner, stake, match_id, "
        "variant, bet_ratio, coins_base, end_type, layout, moves, red_change, black_change, "
        "charge, counted) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
        "?14, ?15, ?16)");
    // A draw is stored with winner -1, as an interrupted match is; end_type tells them apart.
    r.Bind(1, match.zone)
        .Bind(2, match.playerIds[0])
        .Bind(3, match.playerIds[1])
        .Bind(4, int64_t(draw ? -1 : match.winner))
        .Bind(5, out.coins.stake)
        .Bind(6, match.matchId)
        .Bind(7, std::string(VariantName(match)))
        .Bind(8, int64_t(match.betRatio))
        .Bind(9, in.coinsBase)
        .Bind(10, std::string(MatchEndName(match.end)))
        .Bind(11, LayoutText(match))
        .Bind(12, MovesText(match))
        .Bind(13, out.coins.change[0])
        .Bind(14, out.coins.change[1])
        .Bind(15, out.coins.charge)
        .Bind(16, int64_t(out.counted ? 1 : 0));
    if (r.Step() != SQLITE_DONE) return std::nullopt;
    // Goes together with the new record, so recovery will not take the match for an interrupted
    // one. A match that has no pending row passes too, as the DELETE still ends in SQLITE_DONE.
    Statement done(*statements_, "DELETE FROM match_pending WHERE match_id = ?1");
    done.Bind(1, match.matchId);
    if (done.Step() != SQLITE_DONE) return std::nullopt;
    return out;
}

}  // namespace server
