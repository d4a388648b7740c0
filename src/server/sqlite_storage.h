#pragma once
// Storage in one SQLite file (WAL journal), created with its tables on first open.
// Writes go through one connection; reads through a read-only one of their own, so a
// room reading a player's coins on its event loop never queues behind a write that is
// waiting for the file's write lock (the settlement writer may hold it for a batch).

#include <memory>
#include <mutex>
#include <string>

#include "server/storage.h"

struct sqlite3;

namespace server {

class StatementCache;

class SqliteStorage final : public Storage {
public:
    // Opens or creates the database; null with a reason when the file cannot be used.
    static std::unique_ptr<SqliteStorage> Open(const std::string& path, std::string& error);
    ~SqliteStorage() override;

    std::optional<Account> FindAccount(const std::string& playerId) override;
    bool CreateAccount(Account& account, std::string& error) override;
    bool SetBanned(const std::string& playerId, bool banned) override;
    std::optional<int64_t> AddCoins(const std::string& playerId, int64_t amount) override;
    std::optional<int64_t> GetCoins(const std::string& playerId) override;
    void RecordLogin(const std::string& playerId, const std::string& deviceId) override;
    std::optional<std::string> GetSetting(const std::string& key) override;
    bool SetSetting(const std::string& key, const std::string& value) override;
    bool EnqueueAdminCommand(const std::string& command, const std::string& argument) override;
    std::vector<AdminCommand> TakeAdminCommands() override;

private:
    SqliteStorage(sqlite3* db, sqlite3* reader);

    std::mutex mutex_;  // the write connection and its statements
    sqlite3* db_;
    std::unique_ptr<StatementCache> writeStatements_;
    std::mutex readMutex_;  // the read connection and its statements
    sqlite3* reader_;
    std::unique_ptr<StatementCache> readStatements_;
};

// Player ids are decimal numbers from this one up, one per account row: 8 digits, the
// form the friend search takes. Files written when ids started at 100000 keep their
// 6-digit ids; their new accounts get 8-digit ones, which never meet the old ones.
constexpr int64_t kFirstPlayerNumber = 10000000;

}  // namespace server
