#pragma once
// The board of one match: 9 x 10 points, both piece sets (32 pieces) and the mailbox the
// move rules read. Every change goes through the operations below, which keep each piece
// and its point linked both ways and the mailbox in step.

#include <array>

#include "rules/chess.h"
#include "rules/mailbox.h"

namespace rules {

class Board {
public:
    // An empty board of the given variant with both piece sets created (face down, not
    // placed) and red shown at the bottom.
    explicit Board(Variant variant = Variant::Hanvel);

    // Variant and orientation
    Variant GetVariant() const { return variant_; }
    bool IsChineseChess() const { return variant_ == Variant::ChineseChess; }
    void SetVariant(Variant v) { variant_ = v; }
    // The side shown at the bottom of this device; its pieces move toward higher y.
    Side BottomSide() const { return orientation_.bottom; }
    void SetBottomSide(Side s) { orientation_.bottom = s; }
    bool IsBottom(Side s) const { return orientation_.IsBottom(s); }

    // Points and pieces
    const Grid& GetGrid(int x, int y) const { return grids_[x * kBoardHeight + y]; }
    const Grid& GetGrid(Point p) const { return GetGrid(p.x, p.y); }
    ChessId ChessIdAt(Point p) const { return p.OnBoard() ? GetGrid(p).chess : kNoChess; }
    // The piece on a point, or nullptr (also for a point off the board).
    const Chess* GetChessInGrid(int x, int y) const;
    const Chess* GetChessInGrid(Point p) const { return GetChessInGrid(p.x, p.y); }
    const Chess& GetChess(ChessId id) const { return chesses_[id]; }
    const std::array<Chess, kChessCount>& Chesses() const { return chesses_; }
    // The king of a side (place 15 of its set).
    const Chess& GetKing(Side s) const { return chesses_[MakeChessId(s, 15)]; }
    const Cell* Cells() const { return cells_.data(); }

    // Changing the position
    // Takes every piece off the board and back to its creation state (face down, not eaten).
    void Clear();
    // Puts a piece that is not on the board onto an empty point, with the given before type
    // (None: its own kind) and face state.
    void PlaceChess(ChessId id, Point p, ChessType beforeType = ChessType::None,
                    bool faceUp = true);
    void SetBeforeType(ChessId id, ChessType beforeType);
    // The before type of the kind start index startIndex has in the standard opening; an index
    // outside 0-31 changes nothing.
    void SetBeforeChessType(ChessId id, int startIndex);
    // Moves a piece to an empty point.
    void MoveChess(ChessId id, Point target);
    // Moves a piece onto a point held by another piece, which is marked eaten and keeps its
    // point link; returns the victim.
    ChessId Eat(ChessId id, Point target);
    // Turns a face-down piece face up; a face-up piece is unchanged.
    void Flip(ChessId id);

private:
    Grid& GridAt(Point p) { return grids_[p.x * kBoardHeight + p.y]; }
    void SyncCell(ChessId id);

    Variant variant_;
    Orientation orientation_;
    std::array<Chess, kChessCount> chesses_;
    std::array<Grid, kPointCount> grids_;
    Mailbox cells_;
};

}  // namespace rules
