#pragma once
// The move-rule core. One function lists the destinations of one piece in the order the
// game shows them; the game's MoveTargetsOf and the perft generator both call it, with the
// variant as a template parameter so the perft instance folds the variant tests away.
//
// Rules, for the piece P on `from` with moving kind K (its kind face up, else its before type):
// - a destination holding a piece of the moving side (or off board) is skipped; an empty one
//   is a move, one holding an opposing piece a capture;
// - advisors and kings step within a rectangle: the palace of P's side for a king, for any
//   face-down piece and for an advisor in standard Chinese chess, else the whole board;
// - elephants are held to their own half only in standard Chinese chess;
// - a king may capture the opposing king across an open file;
// - nothing else is tested (a move may leave its own king attacked).

#include "rules/mailbox.h"

namespace rules {

namespace detail {

constexpr bool InPalace(Square s, bool bottom) {
    const int x = FileOf(s), y = RankOf(s);
    return x >= 3 && x <= 5 && (bottom ? (y >= 0 && y <= 2) : (y >= 7 && y <= 9));
}

constexpr std::array<bool, kMailboxSize> MakePalaceTable(bool bottom) {
    std::array<bool, kMailboxSize> t{};
    for (Square s = 0; s < kMailboxSize; ++s) t[s] = InPalace(s, bottom);
    return t;
}
inline constexpr std::array<bool, kMailboxSize> kBottomPalace = MakePalaceTable(true);
inline constexpr std::array<bool, kMailboxSize> kTopPalace = MakePalaceTable(false);

constexpr std::array<std::int8_t, kMailboxSize> MakeRankTable() {
    std::array<std::int8_t, kMailboxSize> t{};
    for (Square s = 0; s < kMailboxSize; ++s) t[s] = static_cast<std::int8_t>(RankOf(s));
    return t;
}
inline constexpr std::array<std::int8_t, kMailboxSize> kRank = MakeRankTable();

// Horse jumps as (destination offset, leg offset), in the game's order.
// A jump is one orthogonal step (the leg) and one diagonal step away from the start.
inline constexpr int kHorseJumps[8][2] = {
    {kLeft + kUpLeft, kLeft},    {kUp + kUpLeft, kUp},          {kUp + kUpRight, kUp},
    {kRight + kUpRight, kRight}, {kRight + kDownRight, kRight}, {kDown + kDownRight, kDown},
    {kDown + kDownLeft, kDown},  {kLeft + kDownLeft, kLeft},
};

// Elephant steps as (destination offset, eye offset), in the game's order.
// Two diagonal steps, over the eye one diagonal step away.
inline constexpr int kElephantSteps[4][2] = {
    {2 * kDiagonal[0], kDiagonal[0]},
    {2 * kDiagonal[1], kDiagonal[1]},
    {2 * kDiagonal[2], kDiagonal[2]},
    {2 * kDiagonal[3], kDiagonal[3]},
};

}  // namespace detail

// Calls visit(to, targetCell) for every legal destination of the piece `piece` standing on
// `from`, in the game's order; targetCell is kEmpty for a move, the victim's cell for a
// capture. `bottom` tells whether P's side is the one at the bottom of the board.
template <Variant kVariant, class Visit>
inline void ForEachDestination(const Cell* cells, Square from, Cell piece, bool bottom,
                               Visit&& visit) {
    constexpr bool kChinese = kVariant == Variant::ChineseChess;
    const Cell blocked = static_cast<Cell>(SideBit(SideOf(piece)) | kOffboard);
    const Cell enemyBit = SideBit(Opponent(SideOf(piece)));

    auto examine = [&](Square to) {
        const Cell c = cells[to];
        if (!(c & blocked)) visit(to, c);
    };

    switch (KindOf(piece)) {
        case ChessType::Soldier: {
            const int y = detail::kRank[from];
            const bool crossed = bottom ? y >= 5 : y <= 4;
            if (crossed) {
                examine(from + kLeft);
                examine(from + kRight);
            }
            examine(from + (bottom ? kUp : kDown));
            break;
        }
        case ChessType::Cannon:
            for (int d : kOrthogonal) {
                Square s = from + d;
                for (; cells[s] == kEmpty; s += d) visit(s, kEmpty);
                if (cells[s] & kOffboard) continue;
                for (s += d; cells[s] == kEmpty; s += d) {
                }
                if (cells[s] & enemyBit) visit(s, cells[s]);
            }
            break;
        case ChessType::Horse:
            for (const auto& jump : detail::kHorseJumps) {
                if (cells[from + jump[1]] == kEmpty) examine(from + jump[0]);
            }
            break;
        case ChessType::Chariot:
            for (int d : kOrthogonal) {
                Square s = from + d;
                for (; cells[s] == kEmpty; s += d) visit(s, kEmpty);
                if (cells[s] & enemyBit) visit(s, cells[s]);
            }
            break;
        case ChessType::Elephant:
            for (const auto& step : detail::kElephantSteps) {
                const Square to = from + step[0];
                if constexpr (kChinese) {
                    const int ty = detail::kRank[to];
                    if (bottom ? ty >= 5 : ty <= 4) continue;
                }
                if (cells[from + step[1]] != kEmpty) continue;
                examine(to);
            }
            break;
        case ChessType::Advisor: {
            const bool palace = kChinese || !IsFaceUp(piece);
            const auto& rect = bottom ? detail::kBottomPalace : detail::kTopPalace;
            for (int d : kDiagonal) {
                if (!palace || rect[from + d]) examine(from + d);
            }
            break;
        }
        case ChessType::King: {
            const auto& rect = bottom ? detail::kBottomPalace : detail::kTopPalace;
            for (int d : kOrthogonal) {
                if (rect[from + d]) examine(from + d);
            }
            const int d = bottom ? kUp : kDown;
            Square s = from + d;
            while (cells[s] == kEmpty) s += d;
            if ((cells[s] & enemyBit) && KindOf(cells[s]) == ChessType::King) visit(s, cells[s]);
            break;
        }
        case ChessType::None:
            break;
    }
}

// Runtime-variant form for callers that do not fix the variant at compile time.
template <class Visit>
inline void ForEachDestination(Variant variant, const Cell* cells, Square from, Cell piece,
                               bool bottom, Visit&& visit) {
    if (variant == Variant::ChineseChess)
        ForEachDestination<Variant::ChineseChess>(cells, from, piece, bottom, visit);
    else
        ForEachDestination<Variant::Hanvel>(cells, from, piece, bottom, visit);
}

}  // namespace rules
