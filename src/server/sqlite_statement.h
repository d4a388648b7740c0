#pragma once
// One prepared SQLite statement with bound parameters, finalized when it goes out of
// scope. Every statement of the server goes through it, so outside text only ever
// reaches SQLite as a bound value.

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>

namespace server {

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            spdlog::error("storage: cannot prepare statement: {}", sqlite3_errmsg(db));
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return stmt_ != nullptr; }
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

// Rolls back unless committed, so an early return leaves nothing half-written.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) {
        std::string error;
        open_ = Exec(db_, "BEGIN IMMEDIATE", error);
        if (!open_) spdlog::error("storage: cannot begin a transaction: {}", error);
    }
    ~Transaction() {
        std::string ignored;
        if (open_) Exec(db_, "ROLLBACK", ignored);
    }
    bool Open() const { return open_; }
    bool Commit() {
        std::string error;
        bool ok = Exec(db_, "COMMIT", error);
        if (!ok) spdlog::error("storage: cannot commit: {}", error);
        open_ = !ok;
        return ok;
    }

private:
    sqlite3* db_;
    bool open_ = false;
};

}  // namespace server
