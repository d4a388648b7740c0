#pragma once
// Writes a finished match: the coins both players pay or gain (server/settlement.h), their
// win, draw and loss counts, one "match" ledger row each and the match's record, all in
// one transaction on a SQLite connection of its own to the game's file. A match id that
// is already stored is not settled again.

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "server/match_record.h"
#include "server/match_zone.h"
#include "server/settlement.h"

namespace server {

struct SettledMatch {
    Settlement coins;
    std::array<int64_t, 2> balances{};  // after the settlement, in match order
    bool counted = false;               // the win, draw and loss counts moved
    bool alreadySettled = false;        // the id was stored before: nothing changed now
};

// Whether a zone's results count in the players' records: friend and other unknown
// groups never, a casual zone (kind "O") neither.
bool CountsRecords(const MatchZone& zone);

class SettlementStore {
public:
    static std::unique_ptr<SettlementStore> Open(const std::string& path, std::string& error);
    ~SettlementStore();

    // Nothing when the write failed (logged; nothing is half-written).
    std::optional<SettledMatch> Settle(const MatchRecord& match, const MatchZone& zone);

private:
    explicit SettlementStore(sqlite3* db) : db_(db) {}
    std::mutex mutex_;
    sqlite3* db_;
};

// The moves of a record as stored: "mi:mover:fx,fy-tx,ty:moved:captured:kind:ms", ";"-joined.
std::string MovesText(const MatchRecord& match);

}  // namespace server
