#pragma once
// The numbers of the standard game's evaluation in one plain value, so that hanvel-tune can
// fit them to game results and write them back (fitted_weights.h holds the values the engine
// is built with). Middlegame and endgame values mix by the game's phase; the piece-square
// terms are for a red piece, black's read through the board's centre.

#include "rules/types.h"

namespace engine {

constexpr int kPhases = 2;  // 0 middlegame, 1 endgame

// The attackers king safety counts: by this order in EvalWeights::attack.
enum class Attacker { Chariot, Horse, Cannon, Soldier };
constexpr int kAttackerKinds = 4;

struct EvalWeights {
    // [kind][phase], kinds by their ChessType value (0 unused, the king's 0).
    int material[rules::kChessTypeCount][kPhases];
    // [kind][phase][y][x]: y 0 is red's back rank, 9 black's.
    int square[rules::kChessTypeCount][kPhases][rules::kBoardHeight][rules::kBoardWidth];
    // A horse by the number of its free legs (a blocked leg closes two jumps).
    int horseLegs[5];
    // King safety: each attacker across the river (a soldier only near the palace) weighs
    // attack[kind]; from two attackers on, the king suffers weight² × (danger[0] +
    // danger[1] per missing advisor + danger[2] per missing elephant) / 8.
    int attack[kAttackerKinds];
    int danger[3];
    // A crossed cannon on the king's file with nothing between.
    int emptyCannon;
    // [phase]: a chariot on a palace file (d, e, f) whose way into the enemy palace is open.
    int chariotPalaceFile[kPhases];
    // [phase]: a cannon on the enemy king's file with two pieces between (one screen would
    // be a check): one of them moving away gives check.
    int cannonAimed[kPhases];
    // [phase]: each empty point a chariot reaches along its file and rank.
    int chariotMobility[kPhases];
};

}  // namespace engine
