/*
 * Keeps player accounts, settings and queued admin commands in the game's SQLite file over two
 * connections: writes go through a read-write one under one mutex, plain lookups through a
 * read-only one under another, so a lookup need not wait for a write in progress. A method locks
 * the mutex of its connection, borrows a prepared statement from that connection's cache, binds
 * and steps it. The statement is declared after the lock, so it is reset and handed back before
 * the mutex is released. Polling for admin commands uses both connections, one after the other and
 * never both locks at once.
 */
#include "server/sqlite_storage.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <algorithm>

#include "server/sqlite_statement.h"

namespace server {

namespace {

// Runs at each open, so IF NOT EXISTS keeps the stored data, and a column added here does not
// reach a table that already exists. player_id may be NULL because CreateAccount inserts the row
// before it knows the number; UNIQUE accepts several NULLs. AUTOINCREMENT never reuses an id, so
// player ids derived from it are not reused either.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id TEXT UNIQUE,
  secret_hash TEXT NOT NULL,
  nickname TEXT NOT NULL DEFAULT '',
  gender TEXT NOT NULL DEFAULT 'N',
  photo_id TEXT NOT NULL DEFAULT 'avatar_red',
  coins INTEGER NOT NULL DEFAULT 0 CHECK (coins >= 0),
  wins INTEGER NOT NULL DEFAULT 0,
  draws INTEGER NOT NULL DEFAULT 0,
  losses INTEGER NOT NULL DEFAULT 0,
  banned INTEGER NOT NULL DEFAULT 0,
  bankrupt_date TEXT NOT NULL DEFAULT '2022-01-01',
  bankrupt_times INTEGER NOT NULL DEFAULT 0,
  sign_in_cards INTEGER NOT NULL DEFAULT 0,
  treasure_time TEXT NOT NULL DEFAULT '',
  language TEXT NOT NULL DEFAULT '',
  device_platform TEXT NOT NULL DEFAULT '',
  device_id TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  last_login_at TEXT
);
CREATE TABLE IF NOT EXISTS match_records (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  zone TEXT NOT NULL,
  red_player TEXT NOT NULL,
  black_player TEXT NOT NULL,
  winner INTEGER NOT NULL,
  stake INTEGER NOT NULL,
  ended_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS admin_commands (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  command TEXT NOT NULL,
  argument TEXT NOT NULL DEFAULT ''
);
)sql";

}  // namespace

std::unique_ptr<SqliteStorage> SqliteStorage::Open(const std::string& path, std::string& error) {
    sqlite3* db = OpenDatabase(
        path, "database ",
        [](sqlite3* d, std::string& why) {
            return Exec(d, "PRAGMA foreign_keys=ON;", why) && Exec(d, kSchema, why);
        },
        error);
    if (!db) return nullptr;
    // WAL lets this one read while another connection writes; it takes no write lock.
    sqlite3* reader = nullptr;
    // Opened second: a read-only open cannot create the file, and the tables its statements name
    // must exist by then.
    if (sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the close. A failed open can
        // still leave a handle, which must be closed too.
        error = "cannot open database " + path +
                " for reading: " + (reader ? sqlite3_errmsg(reader) : "out of memory");
        sqlite3_close(reader);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(reader, 5000);
    return std::unique_ptr<SqliteStorage>(new SqliteStorage(db, reader));
}

SqliteStorage::SqliteStorage(sqlite3* db, sqlite3* reader)
    : db_(db),
      writeStatements_(std::make_unique<StatementCache>(db)),
      reader_(reader),
      readStatements_(std::make_unique<StatementCache>(reader)) {}

SqliteStorage::~SqliteStorage() {
    // A connection closes only once its statements are finalized.
    readStatements_.reset();
    writeStatements_.reset();
    // With a statement still unfinalized, sqlite3_close would return SQLITE_BUSY and leave the
    // connection open.
    sqlite3_close(reader_);
    sqlite3_close(db_);
}

// Sees the last committed state. The column numbers below follow the order of the SELECT list from
// 0, so a new column belongs at the end of both. A failed read gives nothing, just as an unknown
// player does.
std::optional<Account> SqliteStorage::FindAccount(const std::string& playerId) {
    std::lock_guard lock(readMutex_);
    Statement s(
        *readStatements_,
        "SELECT id, player_id, secret_hash, nickname, gender, photo_id, coins, wins, draws, "
        "losses, banned, bankrupt_date, bankrupt_times, sign_in_cards, treasure_time, "
        "language, device_platform, device_id FROM accounts WHERE player_id = ?1");
    s.Bind(1, playerId);
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    Account a;
    a.rowId = s.Int(0);
    a.playerId = s.Text(1);
    a.secretHash = s.Text(2);
    a.nickname = s.Text(3);
    a.gender = s.Text(4);
    a.photoId = s.Text(5);
    a.coins = s.Int(6);
    a.wins = static_cast<int32_t>(s.Int(7));
    a.draws = static_cast<int32_t>(s.Int(8));
    a.losses = static_cast<int32_t>(s.Int(9));
    a.banned = s.Int(10) != 0;
    a.bankruptDate = s.Text(11);
    a.bankruptTimes = static_cast<int32_t>(s.Int(12));
    a.signInCards = static_cast<int32_t>(s.Int(13));
    a.treasureTime = s.Text(14);
    a.language = s.Text(15);
    a.devicePlatform = s.Text(16);
    a.deviceId = s.Text(17);
    return a;
}

// Two steps in one transaction, because the player id is derived from the row id that the insert
// assigns: row 7 becomes kFirstPlayerNumber + 7. The account passed in is filled before the
// update, so its new ids count only when this returns true.
bool SqliteStorage::CreateAccount(Account& a, std::string& error) {
    std::lock_guard lock(mutex_);
    if (!Exec(db_, "BEGIN IMMEDIATE", error)) return false;
    Statement ins(*writeStatements_,
                  "INSERT INTO accounts (secret_hash, nickname, gender, photo_id, coins, language, "
                  "device_platform, device_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    ins.Bind(1, a.secretHash).Bind(2, a.nickname).Bind(3, a.gender).Bind(4, a.photoId);
    ins.Bind(5, a.coins).Bind(6, a.language).Bind(7, a.devicePlatform).Bind(8, a.deviceId);
    if (ins.Step() != SQLITE_DONE) {
        error = sqlite3_errmsg(db_);
        Exec(db_, "ROLLBACK", error);
        return false;
    }
    // The last row id is kept per connection; holding the mutex keeps another insert from
    // replacing it first.
    a.rowId = sqlite3_last_insert_rowid(db_);
    a.playerId = std::to_string(kFirstPlayerNumber + a.rowId);
    if (a.nickname.empty()) a.nickname = a.playerId;
    Statement upd(*writeStatements_,
                  "UPDATE accounts SET player_id = ?1, nickname = ?2 WHERE id = ?3");
    upd.Bind(1, a.playerId).Bind(2, a.nickname).Bind(3, a.rowId);
    if (upd.Step() != SQLITE_DONE) {
        // Copied before the rollback, which would replace the connection's message.
        error = sqlite3_errmsg(db_);
        std::string ignored;
        Exec(db_, "ROLLBACK", ignored);
        return false;
    }
    return Exec(db_, "COMMIT", error);
}

// False for an unknown player. Repeating the current value still succeeds, since SQLite counts
// matched rows, not altered ones.
bool SqliteStorage::SetBanned(const std::string& playerId, bool banned) {
    std::lock_guard lock(mutex_);
    Statement s(*writeStatements_, "UPDATE accounts SET banned = ?1 WHERE player_id = ?2");
    s.Bind(1, int64_t(banned ? 1 : 0)).Bind(2, playerId);
    return s.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

// Adds or, with a negative amount, takes coins, stopping at zero: 30 coins and -50 leave 0.
// Returns the new balance, or nothing when no row matched: an unknown player or a refused sum. The
// limit is compared by subtraction so that the check itself cannot overflow.
std::optional<int64_t> SqliteStorage::AddCoins(const std::string& playerId, int64_t amount) {
    std::lock_guard lock(mutex_);
    Statement s(*writeStatements_,
                // Refuse a sum past the largest integer: SQLite would store it as a real.
                "UPDATE accounts SET coins = MAX(0, coins + ?1) WHERE player_id = ?2 "
                "AND (?1 <= 0 OR coins <= 9223372036854775807 - ?1) RETURNING coins");
    s.Bind(1, amount).Bind(2, playerId);
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    int64_t coins = s.Int(0);
    // The first step stops at the returned row; this one runs the statement to its end. The
    // balance is read before it because the row's columns are gone afterwards.
    s.Step();
    return coins;
}

std::optional<int64_t> SqliteStorage::GetCoins(const std::string& playerId) {
    std::lock_guard lock(readMutex_);
    Statement s(*readStatements_, "SELECT coins FROM accounts WHERE player_id = ?1");
    s.Bind(1, playerId);
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    return s.Int(0);
}

// An empty deviceId keeps the stored one; an unknown player changes no row.
void SqliteStorage::RecordLogin(const std::string& playerId, const std::string& deviceId) {
    std::lock_guard lock(mutex_);
    Statement s(*writeStatements_,
                "UPDATE accounts SET last_login_at = datetime('now'), "
                "device_id = CASE WHEN ?1 = '' THEN device_id ELSE ?1 END WHERE player_id = ?2");
    s.Bind(1, deviceId).Bind(2, playerId);
    s.Step();
}

// A key that was never set gives nothing, unlike one stored with an empty value.
std::optional<std::string> SqliteStorage::GetSetting(const std::string& key) {
    std::lock_guard lock(readMutex_);
    Statement s(*readStatements_, "SELECT value FROM settings WHERE key = ?1");
    s.Bind(1, key);
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    return s.Text(0);
}

// Inserts or, when the key exists, overwrites its value in the same statement.
bool SqliteStorage::SetSetting(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    Statement s(*writeStatements_,
                "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    s.Bind(1, key).Bind(2, value);
    return s.Step() == SQLITE_DONE;
}

bool SqliteStorage::EnqueueAdminCommand(const std::string& command, const std::string& argument) {
    std::lock_guard lock(mutex_);
    Statement s(*writeStatements_,
                "INSERT INTO admin_commands (command, argument) VALUES (?1, ?2)");
    s.Bind(1, command).Bind(2, argument);
    return s.Step() == SQLITE_DONE;
}

// Deleting and returning in one statement hands each command out once; afterwards the caller holds
// the only copy. A command queued between the check and the delete is taken as well.
std::vector<AdminCommand> SqliteStorage::TakeAdminCommands() {
    std::vector<AdminCommand> out;
    {
        // Polled every second: most polls find nothing, and need no write lock for that.
        std::lock_guard lock(readMutex_);
        Statement any(*readStatements_, "SELECT EXISTS (SELECT 1 FROM admin_commands)");
        if (any.Step() != SQLITE_ROW || any.Int(0) == 0) return out;
    }
    std::lock_guard lock(mutex_);
    Statement s(*writeStatements_, "DELETE FROM admin_commands RETURNING id, command, argument");
    while (s.Step() == SQLITE_ROW) out.push_back({s.Int(0), s.Text(1), s.Text(2)});
    // SQLite promises no order for RETURNING rows; ascending ids restore the order of queueing, so
    // 5, 4, 6 becomes 4, 5, 6.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return out;
}

}  // namespace server
