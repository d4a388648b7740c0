#pragma once
// Writes a finished match: the coins both players pay or gain (server/settlement.h), their
// win, draw and loss counts, one "match" ledger row each and the match's record, all in
// one transaction on a SQLite connection of its own to the game's file. A match id that
// is already stored is not settled again.
//
// A match that starts leaves a pending row (`match_pending`) that its settlement removes.
// A server that died between the two finds the row at its next start: the match is then
// recorded as "interrupted" with no coin moved and nothing counted (the stake was never
// taken, so nothing is owed back), and its id is settled for good.

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/match_record.h"
#include "server/match_zone.h"
#include "server/settlement.h"

namespace server {

class StatementCache;

struct SettledMatch {
    Settlement coins;
    std::array<int64_t, 2> balances{};  // after the settlement, in match order
    bool counted = false;               // the win, draw and loss counts moved
    bool alreadySettled = false;        // the id was stored before: nothing changed now
};

// Whether a zone's results count in the players' records: friend and other unknown
// groups never, a casual zone (kind "O") neither.
bool CountsRecords(const MatchZone& zone);

// One write of the settlement queue: a match that started ("sg" went out), or one that
// ended and is settled.
struct MatchWrite {
    bool started = false;
    MatchRecord match;
    MatchZone zone;  // of an ended match
};

class SettlementStore {
public:
    // Opens the file and recovers the matches a dead server left pending.
    static std::unique_ptr<SettlementStore> Open(const std::string& path, std::string& error);
    ~SettlementStore();

    // Nothing when the write failed (logged; nothing is half-written).
    std::optional<SettledMatch> Settle(const MatchRecord& match, const MatchZone& zone);
    // The pending row of a match that started; false when it could not be written.
    bool Begin(const MatchRecord& match);
    // Several writes in one transaction (one commit, one sync), each in a savepoint of its
    // own, so one that fails leaves the others. One result per write, in order; a started
    // match's result is an empty SettledMatch. All nothing when the commit failed.
    std::vector<std::optional<SettledMatch>> Write(const std::vector<MatchWrite>& writes);
    // The matches recorded as interrupted when the file was opened.
    int Recovered() const { return recovered_; }

private:
    explicit SettlementStore(sqlite3* db);
    bool RecoverInterrupted(std::string& error);
    std::optional<SettledMatch> SettleIn(const MatchRecord& match, const MatchZone& zone);
    bool BeginIn(const MatchRecord& match);

    std::mutex mutex_;
    sqlite3* db_;
    std::unique_ptr<StatementCache> statements_;  // of db_, under mutex_
    int recovered_ = 0;
};

// The moves of a record as stored: "mi:mover:fx,fy-tx,ty:moved:captured:kind:ms", ";"-joined.
std::string MovesText(const MatchRecord& match);

}  // namespace server
