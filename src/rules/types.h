#pragma once
// The vocabulary of the rules engine: piece kinds, sides, board points, moves.
// Everything here is a tiny value type; the rest of rules/ reads like the game.

#include <cstdint>

namespace rules {

// Piece kinds with the values the game uses in sprite names and in the start table.
enum class ChessType : std::int32_t {
    None = 0,      // no piece (empty point); never a real piece's kind
    Soldier = 1,   // soldier / pawn
    Cannon = 2,    // cannon
    Horse = 3,     // horse
    Chariot = 4,   // chariot
    Elephant = 5,  // elephant
    Advisor = 6,   // advisor, the guard of the palace
    King = 7,      // king
};
constexpr int kChessTypeCount = 8;  // including None

// The two sides. Red is players[0]: index 0, moves first.
enum class Side : std::uint8_t { Red = 0, Black = 1 };
constexpr int kSideCount = 2;

constexpr Side Opponent(Side s) {
    return s == Side::Red ? Side::Black : Side::Red;
}
constexpr int Index(Side s) {
    return static_cast<int>(s);
}

// The two variants: the hidden-piece game and standard Chinese chess (all face up).
enum class Variant : std::uint8_t { Hanvel, ChineseChess };

constexpr int kBoardWidth = 9;    // x 0..8, left to right
constexpr int kBoardHeight = 10;  // y 0..9, bottom to top; the river lies between 4 and 5
constexpr int kPointCount = kBoardWidth * kBoardHeight;

// A board point as the device's user sees it.
struct Point {
    int x = -1;
    int y = -1;

    constexpr bool OnBoard() const {
        return x >= 0 && x < kBoardWidth && y >= 0 && y < kBoardHeight;
    }
    // The same point as the other device shows it (each device has its own side at the bottom).
    constexpr Point Mirrored() const { return {8 - x, 9 - y}; }
    constexpr bool operator==(const Point&) const = default;
};
constexpr Point kNoPoint{-1, -1};

// A piece's identity on a board: owner * 16 + its place in the owner's piece set
// (0-4 soldiers, 5-6 cannons, 7-8 horses, 9-10 chariots, 11-12 elephants,
// 13-14 advisors, 15 king). It equals the piece's original index.
using ChessId = std::int8_t;
constexpr ChessId kNoChess = -1;
constexpr int kChessCount = 32;
constexpr int kSetSize = 16;

constexpr Side OwnerOf(ChessId id) {
    return id < kSetSize ? Side::Red : Side::Black;
}
constexpr int PlaceInSet(ChessId id) {
    return id % kSetSize;
}
constexpr ChessId MakeChessId(Side owner, int place) {
    return static_cast<ChessId>(Index(owner) * kSetSize + place);
}

// The kind at each place of a piece set; it is also the before type of each start index.
constexpr ChessType kSetTypes[kSetSize] = {
    ChessType::Soldier,  ChessType::Soldier, ChessType::Soldier, ChessType::Soldier,
    ChessType::Soldier,  ChessType::Cannon,  ChessType::Cannon,  ChessType::Horse,
    ChessType::Horse,    ChessType::Chariot, ChessType::Chariot, ChessType::Elephant,
    ChessType::Elephant, ChessType::Advisor, ChessType::Advisor, ChessType::King,
};

// A move from one point to another, in the coordinates of the device that makes it.
struct Move {
    Point from;
    Point to;
    constexpr bool operator==(const Move&) const = default;
};

}  // namespace rules
