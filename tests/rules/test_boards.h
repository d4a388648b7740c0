#pragma once
// Small helpers that build boards for the rules tests.

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <random>
#include <vector>

#include "rules/board.h"
#include "rules/move_rules.h"

namespace rules {

inline std::ostream& operator<<(std::ostream& os, Point p) {
    return os << "(" << p.x << ", " << p.y << ")";
}

}  // namespace rules

namespace rules_test {

using rules::Board;
using rules::ChessId;
using rules::ChessType;
using rules::Point;
using rules::Side;

// One piece to place: its real kind, side, point, face state and (face down) before type.
struct Piece {
    Side side;
    ChessType type;
    Point at;
    bool faceUp = true;
    ChessType before = ChessType::None;  // None: its own kind
};

// Puts a piece of the given real kind on the board, taking the next free place of that kind
// in its side's set. Returns its id.
inline ChessId Put(Board& board, const Piece& p) {
    for (int place = 0; place < rules::kSetSize; ++place) {
        const ChessId id = rules::MakeChessId(p.side, place);
        const rules::Chess& c = board.GetChess(id);
        if (rules::kSetTypes[place] != p.type || c.grid.OnBoard()) continue;
        board.PlaceChess(id, p.at, p.before, p.faceUp);
        return id;
    }
    ADD_FAILURE() << "no free piece of that kind";
    return rules::kNoChess;
}

inline Board MakeBoard(rules::Variant variant, std::initializer_list<Piece> pieces,
                       Side bottom = Side::Red) {
    Board board(variant);
    board.SetBottomSide(bottom);
    for (const Piece& p : pieces) Put(board, p);
    return board;
}

// Every move of `side` on the board, as (piece, destination).
inline std::vector<std::pair<ChessId, Point>> AllMoves(const Board& board, Side side) {
    std::vector<std::pair<ChessId, Point>> moves;
    for (const rules::Chess& c : board.Chesses()) {
        if (c.owner != side || c.isEaten || !c.grid.OnBoard()) continue;
        const ChessId id = static_cast<ChessId>(c.originalIndex);
        for (Point d : rules::MoveTargetsOf(board, side, id).destinations)
            moves.emplace_back(id, d);
    }
    return moves;
}

// Plays one random move of `side` on the board as the game does (capture or move, then the
// piece turns face up). Returns false when the side has no move.
inline bool PlayRandomMove(Board& board, Side side, std::mt19937& rng) {
    const auto moves = AllMoves(board, side);
    if (moves.empty()) return false;
    const auto [id, to] = moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(rng)];
    if (board.ChessIdAt(to) == rules::kNoChess)
        board.MoveChess(id, to);
    else
        board.Eat(id, to);
    board.Flip(id);
    return true;
}

}  // namespace rules_test
