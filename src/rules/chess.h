#pragma once
// One piece and one board point, as the match sees them.

#include "rules/types.h"

namespace rules {

// One piece. Face-down state is the explicit field faceUp (false while face down).
struct Chess {
    ChessType type = ChessType::None;        // the real kind, fixed at creation
    ChessType beforeType = ChessType::None;  // kind of the start point it was placed on
    Side owner = Side::Red;
    Point grid = kNoPoint;  // the point it stands on; kept after it is eaten
    bool faceUp = false;    // face up; turns true once and never back
    bool isEaten = false;
    int originalIndex = 0;  // 0-14 red non-kings, 15 red king, 16-30 black, 31 black king

    // The kind the piece moves and attacks as: its own face up, its start point's face down.
    constexpr ChessType MovingType() const { return faceUp ? type : beforeType; }
    constexpr bool IsMyChess(Side currentPlayer) const { return owner == currentPlayer; }
    constexpr int GetX() const { return grid.x; }
    constexpr int GetY() const { return grid.y; }
};

// One board point and the piece standing on it.
struct Grid {
    int x = 0;
    int y = 0;
    ChessId chess = kNoChess;
};

}  // namespace rules
