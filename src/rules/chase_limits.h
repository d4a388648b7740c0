#pragma once
// The three limits that keep a match from running forever: chasing one piece, checking
// on consecutive moves, and moves without a capture. One instance per match, indexed by
// side; a new match starts from a new instance.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "rules/types.h"

namespace rules {

class ChaseLimits {
public:
    static constexpr std::int32_t kChaseLimit = 7;       // a chase count above this loses
    static constexpr std::int32_t kKingChaseLimit = 7;   // a check count above this loses
    static constexpr std::int32_t kNoEatDrawCount = 40;  // moves without capture that draw

    // Same-piece chase, for the side that is moving, called before the moved piece is turned
    // face up. movedType is the moved piece's real kind; attacked what it attacks
    // from its new point (empty when it was face down); lastMovedChess the piece moved by the
    // previous move (kNoChess at the first move). True when the side has now broken the limit.
    bool UpdatePieceChase(Side mover, ChessType movedType, std::span<const ChessId> attacked,
                          ChessId lastMovedChess);
    bool IsOverChaseLimit(Side s) const { return pieceChaseCount[Index(s)] > kChaseLimit; }

    // King chase, after the move is complete: true when the side has now given check with a
    // cannon, horse or chariot move more than kKingChaseLimit times in a row.
    bool UpdateKingChase(Side mover, ChessType movedType, bool givesCheck);

    // Capture count, on every move: true when the match is now drawn.
    bool CountMove(bool captured);

    const std::vector<ChessId>& ChaseTargets(Side s) const {
        return s == Side::Red ? redChaseTargets : blackChaseTargets;
    }

    std::array<std::int32_t, kSideCount> pieceChaseCount{1, 1};
    std::vector<ChessId> redChaseTargets;    // side 0
    std::vector<ChessId> blackChaseTargets;  // side 1
    std::array<std::int32_t, kSideCount> kingChaseCount{0, 0};
    std::int32_t noEatCount = 0;

private:
    std::vector<ChessId>& List(Side s) {
        return s == Side::Red ? redChaseTargets : blackChaseTargets;
    }
};

// Soldiers, elephants, advisors and kings never count as chasing.
constexpr bool IsChasingType(ChessType t) {
    return t == ChessType::Cannon || t == ChessType::Horse || t == ChessType::Chariot;
}

}  // namespace rules
