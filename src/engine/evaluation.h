#pragma once
// The static evaluation: material and piece-square terms, a small bonus for the side to
// move, and a pull toward zero as the moves-without-capture draw comes near. Values are
// from the owner's point of view; the search board keeps each side's sum up to date.

#include <array>

#include "engine/engine_types.h"
#include "rules/types.h"

namespace engine {

// The material value of a kind as it stands in a variant (a face-up advisor or elephant of
// the hidden-piece variant goes anywhere and is worth a little more).
Score MaterialValue(rules::Variant variant, ChessType kind);

// Material plus the piece-square term of a face-up piece of `owner` on square s.
Score PieceSquareValue(rules::Variant variant, Side owner, ChessType kind, Square s);

// A face-down piece is worth what its side's unseen kinds are worth on average.
Score FaceDownValue(rules::Variant variant,
                    const std::array<int, rules::kChessTypeCount>& unseenKinds);

// The final score for the side to move from the two sides' sums.
Score FinalScore(Score us, Score them, int noEatCount);

}  // namespace engine
