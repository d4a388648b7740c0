#pragma once
// Standard Xiangqi FEN, as common engines and GUIs write it: ten rows from rank 10 (black's
// back rank) down to rank 1, files a to i from the left, uppercase red, lowercase black,
// K king, A advisor, B (or E) elephant, N (or H) horse, R chariot, C cannon, P pawn; then
// the side to move, "w" for red or "b" for black. Castling and en-passant fields ("-") and
// the two move counters may follow. Red is at the bottom: rank 1 is y 0, file a is x 0.
//
// Grammar accepted:
//   fen   := rows ' ' side [' ' '-' ' ' '-' [' ' halfmove [' ' fullmove]]]
//   rows  := row ('/' row){9}         each row 9 points wide
//   row   := (letter | digit 1-9)+

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "rules/board.h"

namespace rules {

constexpr std::string_view kStartFen =
    "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1";

struct FenPiece {
    ChessType type = ChessType::None;  // None: empty point
    Side side = Side::Red;
    constexpr bool operator==(const FenPiece&) const = default;
};

struct FenPosition {
    std::array<FenPiece, kPointCount> points{};  // indexed y * 9 + x
    Side sideToMove = Side::Red;
    int halfmoveClock = 0;
    int fullmoveNumber = 1;

    FenPiece& At(Point p) { return points[p.y * kBoardWidth + p.x]; }
    const FenPiece& At(Point p) const { return points[p.y * kBoardWidth + p.x]; }
};

// Reads a FEN. On failure returns nothing and puts a message saying what is wrong and where
// into *error. Besides the layout it checks each side has at most the pieces of one set
// (one king, two advisors, ...) and that a king stands in its palace.
std::optional<FenPosition> ParseFen(std::string_view fen, std::string* error);

std::string ToFen(const FenPosition& position);

// A standard Chinese chess board (all pieces face up, red at the bottom) holding the FEN's
// pieces; each piece takes the next free place of its kind in its side's set.
Board BoardFromFen(const FenPosition& position);

// The FEN of a board seen with red at the bottom; each piece is written as the kind it
// moves as (a face-down piece as its before type).
FenPosition FenFromBoard(const Board& board, Side sideToMove);

// Square names as engines write them: file letter then rank 1-10, "e1", "a10".
std::string SquareName(Point p);
// "h3e3"
std::string MoveName(Point from, Point to);

}  // namespace rules
