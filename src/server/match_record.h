#pragma once
// What the server keeps of one match in memory: the players in match order, the opening,
// every accepted move, the bet ratio it computed, and how the match ended. Settlement
// reads it when the match is over (Services::matchEnded); nothing in it comes from a
// client's word: it is what the server checked or decided.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "rules/setup.h"
#include "rules/types.h"

namespace server {

enum class MatchEnd {
    None,          // still running
    KingCaptured,  // winner captured the king
    TimeOut,       // the loser's turn clock ran out ("fe")
    Resigned,      // the loser resigned ("rs")
    ChaseLoss,     // the loser broke a chasing limit (by the server's rules, or its own claim)
    Draw,          // the moves-without-capture limit, or a draw offer accepted
    Abandoned,     // stopped before the first turn ("sbf"): no result
};
const char* MatchEndName(MatchEnd end);

struct RecordedMove {
    int32_t mi = 0;
    int mover = 0;          // match index
    rules::Point from, to;  // in the first mover's view
    rules::ChessId moved = rules::kNoChess;
    rules::ChessId captured = rules::kNoChess;
    rules::ChessType kind = rules::ChessType::None;  // the moved piece's real kind
    int64_t atMs = 0;                                // since the start ("sg")
};

struct MatchRecord {
    std::string matchId;  // unique over restarts: a match is settled once under it
    int32_t roomId = 0;
    std::string zone;  // the room's group
    rules::Variant variant = rules::Variant::Hanvel;
    bool isRatioZone = false;
    int64_t coinsBase = 0;
    std::array<std::string, 2> playerIds;  // match order: index 0 moves first
    int beFirstClaims = 0;
    // 2 to the power of the claims, times the ratios of the kinds moved in the first two
    // moves in a ratio zone: the multiplier of the stake.
    int32_t betRatio = 1;
    rules::StartOrder layout{};
    std::vector<RecordedMove> moves;
    MatchEnd end = MatchEnd::None;
    int winner = -1;  // match index; -1 for a draw or an abandoned match
    std::string endReason;
    int64_t startedAtMs = 0;  // server steady clock
    int64_t endedAtMs = 0;

    // One line for the log: room, zone, players, moves, ratio, end and winner.
    std::string Summary() const;
};

}  // namespace server
