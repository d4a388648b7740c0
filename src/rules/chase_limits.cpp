/*
 * Updates the per-side chase and check counters and the shared capture counter, and reports when
 * one reaches its limit. A chase spans two calls: one stores the attacked pieces, the next tests
 * whether the opponent moved one of them.
 */
#include "rules/chase_limits.h"

#include <algorithm>

namespace rules {

bool ChaseLimits::UpdatePieceChase(Side mover, ChessType movedType,
                                   std::span<const ChessId> attacked, ChessId lastMovedChess) {
    std::vector<ChessId>& list = List(mover);
    std::int32_t& count = pieceChaseCount[Index(mover)];
    if (!IsChasingType(movedType)) {
        count = 1;
        list.clear();
        return false;
    }
    if (list.empty()) {
        list.assign(attacked.begin(), attacked.end());
        return false;
    }
    // The opponent has just moved a piece this side was chasing.
    if (lastMovedChess != kNoChess &&
        std::find(list.begin(), list.end(), lastMovedChess) != list.end()) {
        // The chase narrows to the piece that fled. The count starts at 1, so the seventh such
        // reply makes it 8, above kChaseLimit.
        list.assign(1, lastMovedChess);
        ++count;
        return IsOverChaseLimit(mover);
    }
    list.clear();
    count = 1;
    return false;
}

bool ChaseLimits::UpdateKingChase(Side mover, ChessType movedType, bool givesCheck) {
    std::int32_t& count = kingChaseCount[Index(mover)];
    if (!givesCheck || !IsChasingType(movedType)) {
        count = 0;
        return false;
    }
    ++count;
    // Strictly above: the eighth check in a row breaks the limit, while CountMove already draws on
    // the fortieth move.
    return count > kKingChaseLimit;
}

bool ChaseLimits::CountMove(bool captured) {
    if (captured) {
        noEatCount = 0;
        return false;
    }
    ++noEatCount;
    return noEatCount >= kNoEatDrawCount;
}

}  // namespace rules
