#pragma once
// The rules' side of one match: the board, the side to move, the latest moved piece and the
// limit counters, and the one operation that performs a move with every rule consequence
// in the game's order. The match controller adds presentation around it; the server uses
// it to validate relayed moves.

#include <vector>

#include "rules/board.h"
#include "rules/chase_limits.h"

namespace rules {

enum class MoveResult {
    Illegal,          // not a piece of the side to move, or not one of its destinations
    Continue,         // the match goes on; the turn passes
    KingCaptured,     // the mover captured the opposing king and wins
    Draw,             // the move reached the moves-without-capture limit
    LostByChase,      // the mover broke the same-piece chase limit and loses
    LostByKingChase,  // the mover broke the consecutive-check limit and loses
};

struct MoveOutcome {
    MoveResult result = MoveResult::Illegal;
    ChessId moved = kNoChess;
    ChessId victim = kNoChess;      // the captured piece, if any
    bool wasFaceDown = false;       // the piece was face down before this move
    bool flipped = false;           // the move turned it face up (not when it stopped before that)
    bool givesCheck = false;        // evaluated only when the move got that far
    std::vector<ChessId> attacked;  // what the moved piece attacks from its new point
};

class MatchState {
public:
    explicit MatchState(Variant variant = Variant::Hanvel) : board(variant) {}

    // Whether currentPlayer may move the piece on `from` to `to`.
    bool IsLegalMove(Point from, Point to) const;

    // Performs a move of currentPlayer, in order: move or capture, capture count (a draw
    // stops here, before the piece turns face up), the piece's targets, the same-piece chase
    // (a loss stops here), turn the piece face up, the check test and the king chase. A king
    // capture wins at once: the chase limits are not applied to that move. An illegal move
    // changes nothing. The turn does not pass; call SwitchPlayer.
    MoveOutcome MoveChess(Point from, Point to);
    // MoveChess of a move IsLegalMove has just allowed in this same state, without
    // generating the piece's destinations a second time (the server checks every move
    // first, to say why it refuses one).
    MoveOutcome PlayLegalMove(Point from, Point to);

    void SwitchPlayer() { currentPlayer = Opponent(currentPlayer); }

    Board board;
    ChaseLimits limits;
    Side currentPlayer = Side::Red;
    ChessId lastMovedChess = kNoChess;
};

}  // namespace rules
