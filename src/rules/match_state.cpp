/*
 * Checks a requested move against the generated destinations, then plays it on the board and feeds
 * the result to the limit counters, which can end the match early. MoveChess joins both halves;
 * PlayLegalMove tests nothing itself and needs a move IsLegalMove accepts in the same state. Each
 * early return leaves the later steps undone.
 */
#include "rules/match_state.h"

#include "rules/move_rules.h"

namespace rules {

bool MatchState::IsLegalMove(Point from, Point to) const {
    if (!from.OnBoard() || !to.OnBoard()) return false;
    const ChessId id = board.ChessIdAt(from);
    if (id == kNoChess || board.GetChess(id).owner != currentPlayer) return false;
    return MoveTargetsOf(board, currentPlayer, id).Contains(to);
}

MoveOutcome MatchState::MoveChess(Point from, Point to) {
    if (!IsLegalMove(from, to)) return MoveOutcome{};
    return PlayLegalMove(from, to);
}

MoveOutcome MatchState::PlayLegalMove(Point from, Point to) {
    MoveOutcome out;
    const ChessId id = board.ChessIdAt(from);
    const ChessType movedType = board.GetChess(id).type;
    out.moved = id;
    out.wasFaceDown = !board.GetChess(id).faceUp;

    bool kingCaptured = false;
    if (board.ChessIdAt(to) == kNoChess) {
        board.MoveChess(id, to);
        // Only a move without capture can draw here; returning now leaves lastMovedChess
        // unchanged.
        if (limits.CountMove(false)) {
            out.result = MoveResult::Draw;
            return out;
        }
    } else {
        out.victim = board.Eat(id, to);
        limits.CountMove(true);
        kingCaptured = board.GetChess(out.victim).type == ChessType::King;
    }

    // Must run before Flip: a piece that started face down then gives an empty list.
    out.attacked = AttackedChesses(board, currentPlayer, id);
    if (!kingCaptured &&
        limits.UpdatePieceChase(currentPlayer, movedType, out.attacked, lastMovedChess)) {
        out.result = MoveResult::LostByChase;
        return out;
    }
    // Set after the chase test, which has to see the piece of the previous move.
    lastMovedChess = id;
    board.Flip(id);
    out.flipped = out.wasFaceDown;
    if (kingCaptured) {
        out.result = MoveResult::KingCaptured;
        return out;
    }

    out.givesCheck = GivesCheck(board, currentPlayer);
    if (limits.UpdateKingChase(currentPlayer, movedType, out.givesCheck)) {
        out.result = MoveResult::LostByKingChase;
        return out;
    }
    out.result = MoveResult::Continue;
    return out;
}

}  // namespace rules
