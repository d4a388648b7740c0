#pragma once
// The mailbox both the game board and the perft position keep: one byte per point on a
// board padded with two off-board rows above and below and one off-board column on each
// side, so every step of a piece (at most two points in any direction) lands on a cell
// that exists, and off-board cells stop rays without bounds tests.

#include <array>
#include <cstdint>

#include "rules/types.h"

namespace rules {

// Squares: index into the padded mailbox.
using Square = int;
constexpr int kFileStride = 11;  // 9 files + one padding column each side (shared by rows)
constexpr int kRankStride = kFileStride;
constexpr int kMailboxSize = kFileStride * (kBoardHeight + 4);
constexpr Square kNoSquare = 0;  // an off-board cell

constexpr Square MakeSquare(int x, int y) {
    return (y + 2) * kRankStride + x + 1;
}
constexpr Square MakeSquare(Point p) {
    return MakeSquare(p.x, p.y);
}
constexpr int FileOf(Square s) {
    return s % kRankStride - 1;
}
constexpr int RankOf(Square s) {
    return s / kRankStride - 2;
}
constexpr Point PointOf(Square s) {
    return {FileOf(s), RankOf(s)};
}

// Directions on the mailbox.
constexpr int kLeft = -1;            // toward x = 0
constexpr int kRight = 1;            // toward x = 8
constexpr int kDown = -kRankStride;  // toward y = 0
constexpr int kUp = kRankStride;     // toward y = 9
constexpr int kUpLeft = kUp + kLeft;
constexpr int kUpRight = kUp + kRight;
constexpr int kDownRight = kDown + kRight;
constexpr int kDownLeft = kDown + kLeft;

// The one table of directions every move rule and attack test walks, in the order the game
// lists destinations: rays (chariot, cannon, king steps) and diagonals (advisor steps, the
// elephant's eye, the horse's leg seen from the king).
inline constexpr int kOrthogonal[4] = {kLeft, kRight, kDown, kUp};
inline constexpr int kDiagonal[4] = {kUpLeft, kUpRight, kDownRight, kDownLeft};

// Cells. A piece cell holds its moving kind (the before type while face down), a
// face-up bit and exactly one side bit; off-board cells hold neither side bit.
using Cell = std::uint8_t;
constexpr Cell kEmpty = 0;
constexpr Cell kKindMask = 0x07;
constexpr Cell kFaceUp = 0x08;
constexpr Cell kRedBit = 0x10;
constexpr Cell kBlackBit = 0x20;
constexpr Cell kOffboard = 0x40;

constexpr Cell SideBit(Side s) {
    return s == Side::Red ? kRedBit : kBlackBit;
}
constexpr Cell MakeCell(Side s, ChessType movingType, bool faceUp) {
    return static_cast<Cell>(SideBit(s) | static_cast<Cell>(movingType) | (faceUp ? kFaceUp : 0));
}
constexpr ChessType KindOf(Cell c) {
    return static_cast<ChessType>(c & kKindMask);
}
constexpr bool IsFaceUp(Cell c) {
    return (c & kFaceUp) != 0;
}
constexpr bool IsPiece(Cell c) {
    return (c & (kRedBit | kBlackBit)) != 0;
}
constexpr Side SideOf(Cell c) {
    return (c & kBlackBit) ? Side::Black : Side::Red;
}
// A cell of side s with moving kind t, face up or down.
constexpr bool Is(Cell c, Side s, ChessType t) {
    return (c & ~kFaceUp) == (SideBit(s) | static_cast<Cell>(t));
}

using Mailbox = std::array<Cell, kMailboxSize>;

// An empty board: every on-board cell empty, every padding cell off board.
constexpr Mailbox EmptyMailbox() {
    Mailbox m{};
    for (Square s = 0; s < kMailboxSize; ++s) {
        const int x = FileOf(s), y = RankOf(s);
        m[s] = (x >= 0 && x < kBoardWidth && y >= 0 && y < kBoardHeight) ? kEmpty : kOffboard;
    }
    return m;
}

// Whether a side is shown at the bottom (moves toward higher y) is a property of the board's
// orientation, not of the side: the game puts each device's own user at the bottom.
struct Orientation {
    Side bottom = Side::Red;
    constexpr bool IsBottom(Side s) const { return s == bottom; }
};

}  // namespace rules
