#include "engine/static_exchange.h"

#include <algorithm>
#include <cstring>

#include "engine/evaluation.h"
#include "engine/search_board.h"
#include "rules/piece_moves.h"

namespace engine {

namespace {

using rules::Is;
using rules::kEmpty;
using rules::kMailboxSize;
using rules::kNoSquare;

constexpr Score kKingValue = 10000;
constexpr Score kFaceDownValue = 300;

bool OwnHalf(Square s, Side side) {
    const int y = rules::RankOf(s);
    return side == Side::Red ? y <= 4 : y >= 5;
}

bool InPalace(Square s, Side side) {
    return side == Side::Red ? rules::detail::kBottomPalace[s] : rules::detail::kTopPalace[s];
}

// The square of the least valuable piece of `side` that can take on `target`, or kNoSquare.
// Red plays up the board (toward higher ranks), as on the search board.
Square LeastAttacker(const Cell* cells, Square target, Side side, bool chinese) {
    const int forward = side == Side::Red ? rules::kUp : rules::kDown;
    // Soldiers: from behind, and from the side once across the river.
    if (Is(cells[target - forward], side, ChessType::Soldier)) return target - forward;
    if (!OwnHalf(target, side)) {
        for (int d : {rules::kLeft, rules::kRight})
            if (Is(cells[target + d], side, ChessType::Soldier)) return target + d;
    }
    // Advisors step diagonally (within the palace in the standard game and while face down).
    for (int d : rules::kDiagonal) {
        const Cell c = cells[target + d];
        if (!Is(c, side, ChessType::Advisor)) continue;
        if ((chinese || !rules::IsFaceUp(c)) && !InPalace(target, side)) continue;
        return target + d;
    }
    // Elephants over an empty eye (on their own half in the standard game).
    if (!chinese || OwnHalf(target, side)) {
        for (int d : rules::kDiagonal)
            if (cells[target + d] == kEmpty && Is(cells[target + 2 * d], side, ChessType::Elephant))
                return target + 2 * d;
    }
    // Horses whose leg is free.
    for (const auto& jump : rules::detail::kHorseJumps) {
        const Square from = target - jump[0];
        if (Is(cells[from], side, ChessType::Horse) && cells[from + jump[1]] == kEmpty) return from;
    }
    // Along the four rays: the first piece met may be a chariot, the second a cannon.
    Square chariot = kNoSquare, cannon = kNoSquare;
    for (int d : rules::kOrthogonal) {
        Square s = target + d;
        while (cells[s] == kEmpty) s += d;
        if (cells[s] & rules::kOffboard) continue;
        if (chariot == kNoSquare && Is(cells[s], side, ChessType::Chariot)) chariot = s;
        for (s += d; cells[s] == kEmpty; s += d) {
        }
        if (cannon == kNoSquare && Is(cells[s], side, ChessType::Cannon)) cannon = s;
    }
    if (cannon != kNoSquare) return cannon;
    if (chariot != kNoSquare) return chariot;
    // The king steps within its palace.
    if (InPalace(target, side)) {
        for (int d : rules::kOrthogonal)
            if (Is(cells[target + d], side, ChessType::King)) return target + d;
    }
    return kNoSquare;
}

}  // namespace

// The standard game's material values, the king above them all.
Score ExchangeValue(Cell c) {
    if (!rules::IsPiece(c)) return 0;
    if (!rules::IsFaceUp(c)) return kFaceDownValue;
    const ChessType kind = rules::KindOf(c);
    return kind == ChessType::King ? kKingValue : MaterialValue(rules::Variant::ChineseChess, kind);
}

Score StaticExchange(const SearchBoard& board, EngineMove m) {
    Cell cells[kMailboxSize];
    std::memcpy(cells, board.Cells(), sizeof cells);
    const bool chinese = board.GetVariant() == rules::Variant::ChineseChess;
    const Square target = m.to;

    // gain[i]: what the side making the i-th capture has won so far if the exchange stops
    // after it.
    Score gain[34];
    int n = 0;
    gain[0] = ExchangeValue(cells[target]);
    Score standing = ExchangeValue(cells[m.from]);  // the piece now on the target
    cells[target] = cells[m.from];
    cells[m.from] = kEmpty;
    Side side = rules::Opponent(board.SideToMove());
    while (n < 32) {
        const Square from = LeastAttacker(cells, target, side, chinese);
        if (from == kNoSquare) break;
        ++n;
        gain[n] = standing - gain[n - 1];
        standing = ExchangeValue(cells[from]);
        cells[target] = cells[from];
        cells[from] = kEmpty;
        side = rules::Opponent(side);
    }
    while (n > 0) {
        gain[n - 1] = -std::max(-gain[n - 1], gain[n]);
        --n;
    }
    return gain[0];
}

}  // namespace engine
