/*
 * Keeps one position in three forms: the pieces, the grid of points and the mailbox cells. A
 * change edits the piece and its grid link first, then SyncCell derives the mailbox cell from
 * them, so it has to come last. Callers must meet the asserted preconditions.
 */
#include "rules/board.h"

#include <cassert>

namespace rules {

Board::Board(Variant variant) : variant_(variant), cells_(EmptyMailbox()) {
    // Point coordinates are written once here; Clear resets only the piece links.
    for (int x = 0; x < kBoardWidth; ++x)
        for (int y = 0; y < kBoardHeight; ++y) GridAt({x, y}) = Grid{x, y, kNoChess};
    Clear();
}

const Chess* Board::GetChessInGrid(int x, int y) const {
    if (!Point{x, y}.OnBoard()) return nullptr;
    const ChessId id = GetGrid(x, y).chess;
    return id == kNoChess ? nullptr : &chesses_[id];
}

void Board::Clear() {
    for (auto& g : grids_) g.chess = kNoChess;
    cells_ = EmptyMailbox();
    for (int i = 0; i < kChessCount; ++i) {
        const auto id = static_cast<ChessId>(i);
        Chess& c = chesses_[i];
        c = Chess{};
        c.type = kSetTypes[PlaceInSet(id)];
        c.beforeType = c.type;
        c.owner = OwnerOf(id);
        c.originalIndex = i;
    }
}

void Board::PlaceChess(ChessId id, Point p, ChessType beforeType, bool faceUp) {
    assert(id >= 0 && id < kChessCount && p.OnBoard());
    Chess& c = chesses_[id];
    assert(GetGrid(p).chess == kNoChess);
    // An eaten piece keeps its old point, which may now hold its captor, so the point is emptied
    // only if it still links to this piece.
    if (c.grid.OnBoard() && GridAt(c.grid).chess == id) {
        GridAt(c.grid).chess = kNoChess;
        cells_[MakeSquare(c.grid)] = kEmpty;
    }
    c.beforeType = beforeType == ChessType::None ? c.type : beforeType;
    c.faceUp = faceUp;
    c.isEaten = false;
    c.grid = p;
    GridAt(p).chess = id;
    SyncCell(id);
}

void Board::SetBeforeType(ChessId id, ChessType beforeType) {
    chesses_[id].beforeType = beforeType;
    SyncCell(id);
}

void Board::SetBeforeChessType(ChessId id, int startIndex) {
    if (startIndex < 0 || startIndex >= kChessCount) return;
    // Both sets share one layout: start index 20 is place 4 of the second set.
    SetBeforeType(id, kSetTypes[startIndex % kSetSize]);
}

void Board::MoveChess(ChessId id, Point target) {
    Chess& c = chesses_[id];
    assert(!c.isEaten && c.grid.OnBoard() && target.OnBoard());
    assert(GetGrid(target).chess == kNoChess);
    GridAt(c.grid).chess = kNoChess;
    cells_[MakeSquare(c.grid)] = kEmpty;
    c.grid = target;
    GridAt(target).chess = id;
    SyncCell(id);
}

ChessId Board::Eat(ChessId id, Point target) {
    const ChessId victim = GetGrid(target).chess;
    assert(victim != kNoChess && victim != id);
    chesses_[victim].isEaten = true;
    // MoveChess asserts an empty target, so the victim is unlinked first. Its mailbox cell needs
    // no clearing, since the captor's cell overwrites it.
    GridAt(target).chess = kNoChess;
    MoveChess(id, target);
    return victim;
}

void Board::Flip(ChessId id) {
    if (chesses_[id].faceUp) return;
    chesses_[id].faceUp = true;
    SyncCell(id);
}

void Board::SyncCell(ChessId id) {
    const Chess& c = chesses_[id];
    // Without this check, changing the before type of an eaten piece would overwrite its captor's
    // cell.
    if (!c.grid.OnBoard() || c.isEaten || GetGrid(c.grid).chess != id) return;
    cells_[MakeSquare(c.grid)] = MakeCell(c.owner, c.MovingType(), c.faceUp);
}

}  // namespace rules
