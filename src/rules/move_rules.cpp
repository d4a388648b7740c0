/*
 * Answers move and check questions about a match's Board by running the shared destination
 * generator and attack test on its cells, translating squares back to points and piece ids.
 * AttackedChesses reuses the captures of MoveTargetsOf, while GivesCheck starts from the king's
 * square and generates no moves.
 */
#include "rules/move_rules.h"

#include <algorithm>

#include "rules/attack.h"
#include "rules/piece_moves.h"

namespace rules {

bool MoveTargets::Contains(Point p) const {
    return std::find(destinations.begin(), destinations.end(), p) != destinations.end();
}

MoveTargets MoveTargetsOf(const Board& board, Side currentPlayer, ChessId chessToSelect) {
    MoveTargets result;
    if (chessToSelect < 0 || chessToSelect >= kChessCount) return result;
    const Chess& p = board.GetChess(chessToSelect);
    if (p.isEaten || !p.grid.OnBoard() || board.ChessIdAt(p.grid) != chessToSelect) return result;

    // The piece is examined as a piece of currentPlayer: a destination holding a piece of
    // that side is blocked, one holding a piece of the other side is a capture.
    const Square from = MakeSquare(p.grid);
    const Cell piece = MakeCell(currentPlayer, p.MovingType(), p.faceUp);
    // The cell's side comes from currentPlayer but the orientation from the owner, so forward
    // direction and palace follow the piece's own side.
    ForEachDestination(board.GetVariant(), board.Cells(), from, piece, board.IsBottom(p.owner),
                       [&](Square to, Cell target) {
                           const Point d = PointOf(to);
                           result.destinations.push_back(d);
                           // The two lists are not parallel: a chariot crossing two empty points
                           // to reach an enemy adds three destinations but one capture.
                           if (target != kEmpty) result.captures.push_back(board.ChessIdAt(d));
                       });
    return result;
}

std::vector<ChessId> AttackedChesses(const Board& board, Side currentPlayer, ChessId moved) {
    if (!board.GetChess(moved).faceUp) return {};
    return MoveTargetsOf(board, currentPlayer, moved).captures;
}

bool GivesCheck(const Board& board, Side currentPlayer) {
    const Chess& king = board.GetKing(Opponent(currentPlayer));
    if (king.isEaten || !king.grid.OnBoard()) return false;
    return IsAttacked(board.Cells(), MakeSquare(king.grid), currentPlayer,
                      board.IsBottom(currentPlayer));
}

}  // namespace rules
