#pragma once
// One prepared SQLite statement with bound parameters, finalized when it goes out of
// scope, or handed back to its connection's cache. Every statement of the server goes
// through it, so outside text only ever reaches SQLite as a bound value.

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// The prepared statements of one connection, kept for the next use of the same SQL text:
// preparing one costs more than most of the statements on a match's path take to run.
// Used under the lock of the connection it belongs to, like the connection itself.
class StatementCache {
public:
    explicit StatementCache(sqlite3* db) : db_(db) {}
    ~StatementCache() {
        for (auto& [sql, idle] : idle_)
            for (sqlite3_stmt* s : idle) sqlite3_finalize(s);
    }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    sqlite3* Db() const { return db_; }
    // A statement of that text ready to bind: a kept one, else a new one; null when the
    // text does not prepare (logged).
    sqlite3_stmt* Take(const char* sql) {
        auto it = idle_.find(std::string_view(sql));
        if (it != idle_.end() && !it->second.empty()) {
            sqlite3_stmt* s = it->second.back();
            it->second.pop_back();
            return s;
        }
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
            spdlog::error("storage: cannot prepare statement: {}", sqlite3_errmsg(db_));
            sqlite3_finalize(s);
            return nullptr;
        }
        return s;
    }
    // Back for the next Take, reset (a read ends its transaction here) and unbound.
    void Give(const char* sql, sqlite3_stmt* s) {
        if (!s) return;
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        auto it = idle_.find(std::string_view(sql));
        if (it == idle_.end())
            it = idle_.emplace(std::string(sql), std::vector<sqlite3_stmt*>{}).first;
        it->second.push_back(s);
    }
    // Statements kept now (for tests).
    size_t Kept() const {
        size_t n = 0;
        for (const auto& [sql, idle] : idle_) n += idle.size();
        return n;
    }

private:
    sqlite3* db_;
    std::map<std::string, std::vector<sqlite3_stmt*>, std::less<>> idle_;
};

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            spdlog::error("storage: cannot prepare statement: {}", sqlite3_errmsg(db));
            stmt_ = nullptr;
        }
    }
    // Borrows the statement from the cache; `sql` must outlive this object.
    Statement(StatementCache& cache, const char* sql)
        : db_(cache.Db()), stmt_(cache.Take(sql)), cache_(&cache), sql_(sql) {}
    ~Statement() {
        if (cache_)
            cache_->Give(sql_, stmt_);
        else
            sqlite3_finalize(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return stmt_ != nullptr; }
    sqlite3_stmt* Raw() const { return stmt_; }
    Statement& Bind(int i, const std::string& v) {
        if (stmt_)
            sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int i, int64_t v) {
        if (stmt_) sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    Statement& BindBlob(int i, const std::string& v) {
        if (stmt_)
            sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code (logged).
    int Step() {
        if (!stmt_) return SQLITE_ERROR;
        int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            spdlog::error("storage: {}", sqlite3_errmsg(db_));
        return rc;
    }
    std::string Text(int col) const {
        auto* p = sqlite3_column_text(stmt_, col);
        return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, col))
                 : "";
    }
    int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string Blob(int col) const {
        auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : "";
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    StatementCache* cache_ = nullptr;
    const char* sql_ = nullptr;
};

// Runs statements without parameters (schema, transactions); false with SQLite's reason.
inline bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        error = msg ? msg : "unknown SQLite error";
        sqlite3_free(msg);
        return false;
    }
    return true;
}

// Opens the game's database file for one store: a connection of its own in WAL mode that
// waits a while for the other connections (and the admin command line), then setUp adds
// the store's tables. Null with a reason ("cannot set up " + what + path + ...).
inline sqlite3* OpenDatabase(const std::string& path, const char* what,
                             const std::function<bool(sqlite3*, std::string&)>& setUp,
                             std::string& error) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = "cannot open database " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    std::string why;
    if (!Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", why) || !setUp(db, why)) {
        error = std::string("cannot set up ") + what + path + ": " + why;
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// One statement without parameters, through the cache; false with SQLite's reason.
inline bool Exec(StatementCache& cache, const char* sql, std::string& error) {
    Statement s(cache, sql);
    int rc = s.Ok() ? sqlite3_step(s.Raw()) : SQLITE_ERROR;
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    error = sqlite3_errmsg(cache.Db());
    return false;
}

// Rolls back unless committed, so an early return leaves nothing half-written. With a
// cache, its three statements are prepared once for the connection.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) { Begin(); }
    explicit Transaction(StatementCache& cache) : db_(cache.Db()), cache_(&cache) { Begin(); }
    ~Transaction() {
        std::string ignored;
        if (open_) Run("ROLLBACK", ignored);
    }
    bool Open() const { return open_; }
    bool Commit() {
        std::string error;
        bool ok = Run("COMMIT", error);
        if (!ok) spdlog::error("storage: cannot commit: {}", error);
        open_ = !ok;
        return ok;
    }

private:
    void Begin() {
        std::string error;
        open_ = Run("BEGIN IMMEDIATE", error);
        if (!open_) spdlog::error("storage: cannot begin a transaction: {}", error);
    }
    bool Run(const char* sql, std::string& error) {
        return cache_ ? Exec(*cache_, sql, error) : Exec(db_, sql, error);
    }

    sqlite3* db_;
    StatementCache* cache_ = nullptr;
    bool open_ = false;
};

}  // namespace server
