#pragma once
// Accounts, profiles, coins and records, and the few server-wide settings, behind a
// small interface. SqliteStorage is the one implementation; every call is safe from
// any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct Account {
    int64_t rowId = 0;
    std::string playerId;    // the user name clients log in with
    std::string secretHash;  // crypto_pwhash_str of the installation's secret
    std::string nickname;
    std::string gender = "N";
    std::string photoId = "avatar_red";
    int64_t coins = 0;
    int32_t wins = 0, draws = 0, losses = 0;
    bool banned = false;
    std::string bankruptDate = "2022-01-01";
    int32_t bankruptTimes = 0;
    int32_t signInCards = 0;
    std::string treasureTime;  // last take of the treasure box, "yyyy-MM-dd HH:mm:ss"
    std::string language;
    std::string devicePlatform;
    std::string deviceId;
};

struct AdminCommand {
    int64_t id = 0;
    std::string command;  // "kick", "maintenance", "moderator-message", "coins"
    std::string argument;
};

class Storage {
public:
    virtual ~Storage() = default;

    virtual std::optional<Account> FindAccount(const std::string& playerId) = 0;
    // Inserts a new account and gives it a fresh player id (never one used before).
    virtual bool CreateAccount(Account& account, std::string& error) = 0;
    virtual bool SetBanned(const std::string& playerId, bool banned) = 0;
    // Adds (or with a negative amount takes) coins; the balance never goes below 0.
    // Nothing when there is no such account or the sum would pass INT64_MAX.
    virtual std::optional<int64_t> AddCoins(const std::string& playerId, int64_t amount) = 0;
    virtual std::optional<int64_t> GetCoins(const std::string& playerId) = 0;
    virtual void RecordLogin(const std::string& playerId, const std::string& deviceId) = 0;

    virtual std::optional<std::string> GetSetting(const std::string& key) = 0;
    virtual bool SetSetting(const std::string& key, const std::string& value) = 0;

    // Commands for a running server, left by the admin command line.
    virtual bool EnqueueAdminCommand(const std::string& command, const std::string& argument) = 0;
    virtual std::vector<AdminCommand> TakeAdminCommands() = 0;
};

constexpr const char* kSettingMaintenance = "maintenance";  // "1" while logins are closed

}  // namespace server
