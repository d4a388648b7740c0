#pragma once
// The static evaluation: material and piece-square terms that change from the middlegame to
// the endgame, king safety against the attackers across the river (standard game), a small
// bonus for the side to move, and a pull toward zero as the moves-without-capture draw comes
// near.
//
// The search board keeps one running sum per side of the values below. Each value packs three
// fields in one int, so the sums add and subtract on every move as plain numbers: the
// middlegame and endgame values (13 bits each, biased so a side's sum is never negative) and
// the side's share of the game phase (5 bits). `FinalScore` unpacks the two sums.

#include <array>

#include "engine/engine_types.h"
#include "engine/evaluation_weights.h"
#include "rules/types.h"

namespace engine {

class SearchBoard;

// The material value of a kind as it stands in a variant (a face-up advisor or elephant of
// the hidden-piece variant goes anywhere and is worth a little more). A plain centipawn
// value, for ordering and pruning; not packed.
Score MaterialValue(rules::Variant variant, ChessType kind);

// Packed: material plus the piece-square term of a face-up piece of `owner` on square s.
Score PieceSquareValue(rules::Variant variant, Side owner, ChessType kind, Square s);

// Packed: a face-down piece is worth what its side's unseen kinds are worth on average.
Score FaceDownValue(rules::Variant variant,
                    const std::array<int, rules::kChessTypeCount>& unseenKinds);

// Packed: a face-down piece taken for the kind of its start point, valued as that kind.
Score StartKindValue(rules::Variant variant, ChessType kind);

// The fields of a packed value or sum.
// The kings carry the bias, so it cancels between the sides.
struct PackedFields {
    Score middle = 0;
    Score end = 0;
    int phase = 0;
};
PackedFields Unpack(Score packed);
// Added to each king's value so that no field of a value is negative; it cancels between
// the sides.
constexpr Score kKingBias = 400;
// The smallest middlegame or endgame field of any piece's value (kings with their bias): at
// least 0, or a sum would borrow from the field above it.
Score SmallestField(rules::Variant variant);
// The largest middlegame or endgame sum a side can reach (every piece on its best square).
Score LargestSum(rules::Variant variant);
constexpr Score kFieldLimit = 1 << 13;

// The phase of a game with every chariot, horse and cannon on the board.
constexpr int kFullPhase = 32;

// The side to move's bonus.
constexpr Score kTempo = 10;

// The final score for the side to move from the two sides' packed sums.
Score FinalScore(Score us, Score them, int noEatCount);

// What the pass at a leaf of the standard game reads of the position, by side (red 0, black 1):
// the evaluation weighs it by EvalWeights, and hanvel-tune fits those weights to it.
struct LeafFeatures {
    int horseLegs[2][5] = {};               // the side's horses by their free legs
    int attackers[2][kAttackerKinds] = {};  // by the side attacked: the attackers by kind
    int advisors[2] = {}, elephants[2] = {};
    bool emptyCannon[2] = {};       // by the side attacked
    int chariotPalaceFile[2] = {};  // by the side whose chariots they are
    int cannonAimed[2] = {};        // by the side whose cannons they are
    int chariotMobility[2] = {};    // the empty points the side's chariots reach
};
LeafFeatures ReadLeafFeatures(const SearchBoard& board);
// Those terms for red, at a phase (kFullPhase: every attacking piece on the board).
Score RedLeafScore(const LeafFeatures& f, int phase, const EvalWeights& w);

// The whole evaluation of a board for its side to move: FinalScore of the board's sums plus
// the terms read from the position itself (standard game only; never a face-down kind).
Score EvaluatePosition(const SearchBoard& board, Score redSum, Score blackSum);

}  // namespace engine
