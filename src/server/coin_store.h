#pragma once
// The coin ledger and the state the coin rules read: the month's sign-in records and the
// per-day allowances. Each operation reads the account, asks the rules, and writes the
// balance, the state and a ledger row in one transaction, on a SQLite connection of its
// own to the game's file.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/coin_rules.h"

namespace server {

struct LedgerRow {
    int64_t id = 0;
    std::string playerId, type;
    int64_t amount = 0, balance = 0;
    std::string time;
};

struct MonthView {
    std::string record;
    int giftTaken = kNoGift;
};

struct SignResult {
    SignDecision decision;
    int64_t balance = 0;
};

struct FreeCoinResult {
    FreeCoinDecision decision;
    int64_t balance = 0;
};

struct TreasureResult {
    bool done = false;
    int64_t coins = 0;  // a take's credit
    std::string lastTake;
    const char* refusal = "";
};

class CoinStore {
public:
    static std::unique_ptr<CoinStore> Open(const std::string& path, std::string& error);
    ~CoinStore();

    // The month's record (all unsigned when the month is new).
    std::optional<MonthView> Month(const std::string& playerId, const Day& today);
    std::optional<SignResult> Sign(const std::string& playerId, const Day& today,
                                   const SignRequest& request, const EconomySettings& settings,
                                   int configuredVideoBonus);
    std::optional<FreeCoinResult> FreeCoins(const std::string& playerId, const std::string& type,
                                            int64_t requested, const Day& today,
                                            const EconomySettings& settings,
                                            const FreeCoinLimits& limits);
    std::optional<TreasureResult> TakeTreasure(const std::string& playerId, int64_t now,
                                               const EconomySettings& settings);
    std::optional<TreasureResult> RestartTreasure(const std::string& playerId, int64_t now,
                                                  const EconomySettings& settings);

    std::vector<LedgerRow> Ledger(const std::string& playerId, int limit = 100);
    // The server's clock offset in seconds (tests move the server's date with it).
    int64_t ClockOffset();

private:
    explicit CoinStore(sqlite3* db) : db_(db) {}
    bool Credit(const std::string& playerId, const std::string& type, int64_t amount,
                int64_t& balance);

    std::mutex mutex_;
    sqlite3* db_;
};

constexpr const char* kSettingClockOffset = "clock-offset";  // seconds, read when testClock

}  // namespace server
