#pragma once
// The game-facing move rules and check test, on a match's Board.

#include <vector>

#include "rules/board.h"

namespace rules {

// Every point a piece may move to and every opposing piece it may capture, in the order the
// game lists them (which is the order markers are shown and captures counted).
struct MoveTargets {
    std::vector<Point> destinations;  // moves and captures, in order met
    std::vector<ChessId> captures;    // the pieces on the capture destinations, in order met

    bool Contains(Point p) const;
};

// The destinations of chessToSelect from its current point with currentPlayer to move
// (a destination holding a piece of another side than currentPlayer is a capture).
// An eaten piece or one off the board has none.
MoveTargets MoveTargetsOf(const Board& board, Side currentPlayer, ChessId chessToSelect);

// The opposing pieces the moved piece attacks from its new point, computed right after a
// move and before it is turned face up: empty while the piece is still face down.
std::vector<ChessId> AttackedChesses(const Board& board, Side currentPlayer, ChessId moved);

// True when a piece of currentPlayer (the side that just moved) attacks the other side's
// king, or the kings face each other on an open file. False when that king has been eaten.
bool GivesCheck(const Board& board, Side currentPlayer);

}  // namespace rules
