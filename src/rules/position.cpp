#include "rules/position.h"

#include <cassert>

#include "rules/attack.h"
#include "rules/piece_moves.h"

namespace rules {

namespace {

constexpr Variant kStandard = Variant::ChineseChess;

}  // namespace

Position::Position(const FenPosition& fen) : cells_(EmptyMailbox()), sideToMove_(fen.sideToMove) {
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            const FenPiece p = fen.At({x, y});
            if (p.type == ChessType::None) continue;
            assert(count_[Index(p.side)] < 16);
            PutPiece(MakeCell(p.side, p.type, true), MakeSquare(x, y), count_[Index(p.side)]);
        }
    }
}

// The three primitives every change of the position goes through; each keeps cells, piece
// lists, slots and kings in step, so DoMove and UndoMove only say which pieces go where.
inline void Position::PutPiece(Cell c, Square s, std::uint8_t slot) {
    const int side = Index(SideOf(c));
    const std::uint8_t end = count_[side]++;
    if (slot != end) {
        const std::uint8_t displaced = list_[side][slot];
        list_[side][end] = displaced;
        slot_[displaced] = end;
    }
    list_[side][slot] = static_cast<std::uint8_t>(s);
    slot_[s] = slot;
    cells_[s] = c;
    if (KindOf(c) == ChessType::King) king_[side] = s;
}

inline std::uint8_t Position::RemovePiece(Square s) {
    const Cell c = cells_[s];
    const int side = Index(SideOf(c));
    const std::uint8_t slot = slot_[s];
    const std::uint8_t last = list_[side][--count_[side]];
    list_[side][slot] = last;
    slot_[last] = slot;
    cells_[s] = kEmpty;
    if (KindOf(c) == ChessType::King) king_[side] = kNoSquare;
    return slot;
}

inline void Position::MovePiece(Square from, Square to) {
    const Cell c = cells_[from];
    const int side = Index(SideOf(c));
    list_[side][slot_[from]] = static_cast<std::uint8_t>(to);
    slot_[to] = slot_[from];
    cells_[to] = c;
    cells_[from] = kEmpty;
    if (KindOf(c) == ChessType::King) king_[side] = to;
}

FenPosition Position::ToFenPosition() const {
    FenPosition fen;
    fen.sideToMove = sideToMove_;
    for (int y = 0; y < kBoardHeight; ++y) {
        for (int x = 0; x < kBoardWidth; ++x) {
            const Cell c = cells_[MakeSquare(x, y)];
            if (IsPiece(c)) fen.At({x, y}) = FenPiece{KindOf(c), SideOf(c)};
        }
    }
    return fen;
}

bool Position::InCheck() const {
    const Side us = sideToMove_, them = Opponent(us);
    if (king_[Index(us)] == kNoSquare) return false;
    return IsAttacked(cells_.data(), king_[Index(us)], them, them == Side::Red);
}

bool Position::LeavesKingSafe(Square from, Square to, Square king) {
    const Cell moving = cells_[from], captured = cells_[to];
    cells_[to] = moving;
    cells_[from] = kEmpty;
    const Side them = Opponent(sideToMove_);
    const bool safe = !IsAttacked(cells_.data(), king == from ? to : king, them, them == Side::Red);
    cells_[from] = moving;
    cells_[to] = captured;
    return safe;
}

// Legality without the whole check test for most moves. When the side is not in check, a
// move other than the king's can only open or close lines to its king through the squares
// it leaves and enters, so only the patterns through those squares are tested again:
// - leaving a diagonal neighbour of the king (a horse leg, an elephant eye): the horses and
//   elephant behind it;
// - leaving the first or second piece met on a ray from the king: that ray (a chariot or
//   king may now see the king, a cannon may now have one screen);
// - entering a ray between the king and the first piece met: that ray (the first piece may
//   be a cannon, which the new piece would screen).
// Every other move is legal as generated.
namespace {

constexpr std::uint8_t kDiagBit = 0x10;  // in leave marks; bits 0-3 are the rays

}  // namespace

void Position::MarkKingLines(Square king, std::uint8_t* leave, std::uint8_t* enter) const {
    for (int d : kDiagonal) leave[king + d] |= kDiagBit;
    for (int r = 0; r < 4; ++r) {
        const int d = kOrthogonal[r];
        const std::uint8_t bit = static_cast<std::uint8_t>(1 << r);
        Square s = king + d;
        while (cells_[s] == kEmpty) s += d;
        if (cells_[s] & kOffboard) continue;
        leave[s] |= bit;
        for (Square e = king + d; e != s; e += d) enter[e] |= bit;
        for (s += d; cells_[s] == kEmpty; s += d) {
        }
        if (!(cells_[s] & kOffboard)) leave[s] |= bit;
    }
}

bool Position::LinesSafe(Square from, Square to, Square king, std::uint8_t rays, bool diag) {
    const Side them = Opponent(sideToMove_);
    const Cell car = MakeCell(them, ChessType::Chariot, true);
    const Cell cannon = MakeCell(them, ChessType::Cannon, true);
    const Cell enemyKing = MakeCell(them, ChessType::King, true);
    const Cell horse = MakeCell(them, ChessType::Horse, true);
    const Cell elephant = MakeCell(them, ChessType::Elephant, true);
    const Cell moving = cells_[from], captured = cells_[to];
    cells_[to] = moving;
    cells_[from] = kEmpty;
    bool safe = true;
    for (int r = 0; r < 4 && safe; ++r) {
        if (!(rays & (1 << r))) continue;
        const int d = kOrthogonal[r];
        Square s = king + d;
        while (cells_[s] == kEmpty) s += d;
        if (cells_[s] & kOffboard) continue;
        if (cells_[s] == car || (cells_[s] == enemyKing && (d == kUp || d == kDown))) {
            safe = false;
            break;
        }
        for (s += d; cells_[s] == kEmpty; s += d) {
        }
        if (cells_[s] == cannon) safe = false;
    }
    if (safe && diag) {
        const int d = from - king;  // the leg or eye just left
        const int dx = (d == kUpLeft || d == kDownLeft) ? kLeft : kRight;
        if (cells_[from + dx] == horse || cells_[from + (d - dx)] == horse ||
            cells_[from + d] == elephant)
            safe = false;
    }
    cells_[from] = moving;
    cells_[to] = captured;
    return safe;
}

template <MoveRules kRules, class Emit>
void Position::ForEachMove(Emit&& emit) {
    const Side us = sideToMove_;
    const bool bottom = us == Side::Red;
    const int side = Index(us);
    if constexpr (kRules == MoveRules::Game) {
        if (!HasBothKings()) return;
        for (int i = 0; i < count_[side]; ++i) {
            const Square from = list_[side][i];
            ForEachDestination<kStandard>(cells_.data(), from, cells_[from], bottom,
                                          [&](Square to, Cell) { emit(from, to); });
        }
    } else {
        const Square king = king_[side];
        if (king == kNoSquare) return;
        const bool inCheck = InCheck();
        std::uint8_t leave[kMailboxSize] = {}, enter[kMailboxSize] = {};
        if (!inCheck) MarkKingLines(king, leave, enter);
        for (int i = 0; i < count_[side]; ++i) {
            const Square from = list_[side][i];
            const bool testAll = inCheck || from == king;
            const std::uint8_t left = leave[from];
            ForEachDestination<kStandard>(
                cells_.data(), from, cells_[from], bottom, [&](Square to, Cell target) {
                    // A king is never captured: a legal position cannot offer it.
                    if (KindOf(target) == ChessType::King) return;
                    if (testAll) {
                        if (!LeavesKingSafe(from, to, king)) return;
                    } else {
                        const std::uint8_t rays =
                            static_cast<std::uint8_t>((left | enter[to]) & 0x0F);
                        const bool diag = left & kDiagBit;
                        if ((rays || diag) && !LinesSafe(from, to, king, rays, diag)) return;
                    }
                    emit(from, to);
                });
        }
    }
}

int Position::Generate(MoveRules rules, SquareMove* out) {
    int n = 0;
    auto emit = [&](Square from, Square to) {
        out[n++] = SquareMove{static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to)};
    };
    if (rules == MoveRules::Legal)
        ForEachMove<MoveRules::Legal>(emit);
    else
        ForEachMove<MoveRules::Game>(emit);
    assert(n <= kMaxMoves);
    return n;
}

int Position::Count(MoveRules rules) {
    int n = 0;
    auto emit = [&](Square, Square) { ++n; };
    if (rules == MoveRules::Legal)
        ForEachMove<MoveRules::Legal>(emit);
    else
        ForEachMove<MoveRules::Game>(emit);
    return n;
}

void Position::DoMove(SquareMove m, Undo& undo) {
    undo.captured = cells_[m.to];
    if (undo.captured != kEmpty) undo.capturedSlot = RemovePiece(m.to);
    MovePiece(m.from, m.to);
    sideToMove_ = Opponent(sideToMove_);
}

void Position::UndoMove(SquareMove m, const Undo& undo) {
    sideToMove_ = Opponent(sideToMove_);
    MovePiece(m.to, m.from);
    if (undo.captured != kEmpty) PutPiece(undo.captured, m.to, undo.capturedSlot);
}

bool Position::IsConsistent() const {
    int pieces[kSideCount] = {};
    Square kings[kSideCount] = {kNoSquare, kNoSquare};
    for (Square s = 0; s < kMailboxSize; ++s) {
        const Cell c = cells_[s];
        if (!IsPiece(c)) continue;
        const int side = Index(SideOf(c));
        ++pieces[side];
        if (slot_[s] >= count_[side] || list_[side][slot_[s]] != s) return false;
        if (KindOf(c) == ChessType::King) kings[side] = s;
    }
    for (int side = 0; side < kSideCount; ++side) {
        if (pieces[side] != count_[side] || kings[side] != king_[side]) return false;
    }
    return true;
}

std::uint64_t Perft(Position& pos, int depth, MoveRules rules) {
    if (depth <= 0) return 1;
    if (depth == 1) return static_cast<std::uint64_t>(pos.Count(rules));
    SquareMove moves[kMaxMoves];
    const int n = pos.Generate(rules, moves);
    std::uint64_t nodes = 0;
    for (int i = 0; i < n; ++i) {
        Position::Undo undo;
        pos.DoMove(moves[i], undo);
        nodes += Perft(pos, depth - 1, rules);
        pos.UndoMove(moves[i], undo);
    }
    return nodes;
}

}  // namespace rules
