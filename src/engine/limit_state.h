#pragma once
// The game's three limits (same-piece chase, consecutive checks, moves without a capture)
// in a compact form the search copies on every move. It follows rules::ChaseLimits step
// for step; a chase list is only ever assigned, searched and cleared, so a bit set over the
// 32 piece handles holds it exactly.

#include <cstdint>

#include "engine/engine_types.h"
#include "rules/chase_limits.h"

namespace engine {

using Handle = std::int8_t;  // a piece's handle in a view and a search board (0-31)
constexpr Handle kNoHandle = -1;

struct LimitState {
    std::uint32_t chased[2] = {0, 0};    // the pieces each side is chasing
    std::int8_t chaseCount[2] = {1, 1};  // the rules' pieceChaseCount
    std::int8_t checkCount[2] = {0, 0};  // the rules' kingChaseCount
    std::int8_t noEatCount = 0;
    Handle lastMoved = kNoHandle;

    bool operator==(const LimitState&) const = default;

    // Same-piece chase for the side that moved (before the moved piece turns face up):
    // true when it has broken the limit. targets is the set of pieces the moved piece now
    // attacks, empty when it was face down.
    bool UpdatePieceChase(int mover, ChessType movedType, std::uint32_t targets) {
        if (!rules::IsChasingType(movedType)) {
            chaseCount[mover] = 1;
            chased[mover] = 0;
            return false;
        }
        if (chased[mover] == 0) {
            chased[mover] = targets;
            return false;
        }
        if (lastMoved != kNoHandle && (chased[mover] >> lastMoved & 1u)) {
            chased[mover] = 1u << lastMoved;
            ++chaseCount[mover];
            return chaseCount[mover] > rules::ChaseLimits::kChaseLimit;
        }
        chased[mover] = 0;
        chaseCount[mover] = 1;
        return false;
    }
    // Consecutive checks by cannon, horse or chariot moves: true when the limit is broken.
    bool UpdateKingChase(int mover, ChessType movedType, bool givesCheck) {
        if (!givesCheck || !rules::IsChasingType(movedType)) {
            checkCount[mover] = 0;
            return false;
        }
        ++checkCount[mover];
        return checkCount[mover] > rules::ChaseLimits::kKingChaseLimit;
    }
    // True when this move reaches the moves-without-capture draw.
    bool CountMove(bool captured) {
        if (captured) {
            noEatCount = 0;
            return false;
        }
        ++noEatCount;
        return noEatCount >= rules::ChaseLimits::kNoEatDrawCount;
    }

    // A key for the transposition table: positions that differ in these counters may
    // differ in value.
    std::uint64_t Key() const {
        std::uint64_t k = static_cast<std::uint64_t>(noEatCount) |
                          static_cast<std::uint64_t>(chaseCount[0]) << 8 |
                          static_cast<std::uint64_t>(chaseCount[1]) << 16 |
                          static_cast<std::uint64_t>(checkCount[0]) << 24 |
                          static_cast<std::uint64_t>(checkCount[1]) << 32;
        if (chased[0] | chased[1]) k |= static_cast<std::uint64_t>(lastMoved + 1) << 40;
        k ^= (static_cast<std::uint64_t>(chased[0]) << 32 | chased[1]) * 0x9E3779B97F4A7C15ull;
        k *= 0xD6E8FEB86659FD93ull;
        return k ^ (k >> 29);
    }
};

}  // namespace engine
