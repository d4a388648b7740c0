#include "rules/position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "perft_table.h"
#include "rules/attack.h"
#include "rules/fen.h"
#include "rules/move_rules.h"
#include "test_boards.h"

namespace rules_test {
namespace {

using namespace rules;

Position FromFen(const std::string& fen) {
    std::string error;
    const auto parsed = ParseFen(fen, &error);
    EXPECT_TRUE(parsed) << fen << ": " << error;
    return Position(parsed ? *parsed : FenPosition{});
}

TEST(Perft, StartPositionLegal) {
    // The published counts of the standard opening.
    const std::uint64_t expected[] = {1, 44, 1920, 79666, 3290240};
    Position pos = FromFen(std::string(kStartFen));
    for (int depth = 0; depth <= 4; ++depth) {
        EXPECT_EQ(Perft(pos, depth, MoveRules::Legal), expected[depth]) << depth;
    }
}

// Small positions built to show each difference of the game's own rules, counted by hand.
struct HandCase {
    const char* what;
    const char* fen;
    int depth;
    std::uint64_t game;
    std::uint64_t legal;
};

const HandCase kHandCases[] = {
    // King steps d1, f1, e2 and the capture across the open file; legal: d1 and f1 only
    // (a king is never captured under legality).
    {"facing kings", "4k4/9/9/9/9/9/9/9/9/4K4 w", 1, 4, 2},
    // After the capture black has no king and no move; after e2 black also captures.
    {"facing kings, two plies", "4k4/9/9/9/9/9/9/9/9/4K4 w", 2, 3 + 3 + 4 + 0, 0},
    {"kings with a piece between", "4k4/9/9/9/4p4/9/9/9/9/4K4 w", 1, 3, 3},
    // The chariot on e2 may leave the file in the game (8 side steps), not under legality;
    // the king may step to d1 only in the game (it would face the king on d10).
    {"self-check allowed", "3k5/9/4r4/9/9/9/9/9/4R4/4K4 w", 1, 16, 7},
    // Legal rules still move red (the other engines do the same).
    {"a position that has lost a king is terminal", "9/9/9/9/9/9/9/9/9/4K4 w", 1, 0, 3},
    {"black to move without a king", "9/9/9/9/9/9/9/9/9/4K4 b", 1, 0, 0},
    // King d1: e1 and d2; elephant c5: e3 and a3 only, not across the river.
    {"elephant river", "5k3/9/9/9/9/2B6/9/9/9/3K5 w", 1, 4, 4},
    // Advisor d3: only e2 inside the palace; king f1: e1 and f2.
    {"advisor palace", "3k5/9/9/9/9/9/9/3A5/9/5K3 w", 1, 3, 3},
    // A placement no game reaches: a black elephant on c3 attacks e1 through d2 for the
    // check test, so the advisor on d2 may not go to e3 under legality (c3 is outside the
    // palace); the king has d1, f1 and e2.
    {"elephant across the river, eye left", "3k5/9/9/9/9/9/9/2b6/3A5/4K4 w", 1, 4, 3},
    // The same through a horse leg: the horse on c2 attacks e1 once d2 is empty.
    {"horse leg left", "3k5/9/9/9/9/9/9/9/2nA5/4K4 w", 1, 4, 3},
};

TEST(Perft, HandCheckedGameAndLegalCounts) {
    for (const HandCase& c : kHandCases) {
        SCOPED_TRACE(c.what);
        Position pos = FromFen(c.fen);
        EXPECT_EQ(Perft(pos, c.depth, MoveRules::Game), c.game);
        if (pos.KingSquare(pos.SideToMove()) != kNoSquare && c.depth == 1) {
            EXPECT_EQ(Perft(pos, c.depth, MoveRules::Legal), c.legal);
        }
    }
}

// The game's rules counted the slow way, on the match board with MoveTargetsOf and copies.
std::uint64_t GamePerftOnBoard(const Board& board, Side mover, int depth) {
    if (depth == 0) return 1;
    for (Side s : {Side::Red, Side::Black}) {
        const Chess& king = board.GetKing(s);
        if (king.isEaten || !king.grid.OnBoard()) return 0;
    }
    const auto moves = AllMoves(board, mover);
    if (depth == 1) return moves.size();
    std::uint64_t nodes = 0;
    for (const auto& [id, to] : moves) {
        Board next = board;
        if (next.ChessIdAt(to) == kNoChess)
            next.MoveChess(id, to);
        else
            next.Eat(id, to);
        nodes += GamePerftOnBoard(next, Opponent(mover), depth - 1);
    }
    return nodes;
}

TEST(Perft, GameRulesMatchTheMatchBoard) {
    const auto rows = ReadPerftTable(PerftTablePath());
    ASSERT_GE(rows.size(), 40u);
    for (size_t i = 0; i < 40; ++i) {
        SCOPED_TRACE(rows[i].fen);
        const auto fen = ParseFen(rows[i].fen, nullptr);
        ASSERT_TRUE(fen);
        Position pos(*fen);
        EXPECT_EQ(Perft(pos, 2, MoveRules::Game),
                  GamePerftOnBoard(BoardFromFen(*fen), fen->sideToMove, 2));
    }
    Position start = FromFen(std::string(kStartFen));
    const auto startFen = ParseFen(kStartFen, nullptr);
    EXPECT_EQ(Perft(start, 3, MoveRules::Game),
              GamePerftOnBoard(BoardFromFen(*startFen), Side::Red, 3));
}

TEST(Perft, OracleTableSubset) {
    // The whole table runs in the deep tests; the first depth-3 rows always run.
    const auto rows = ReadPerftTable(PerftTablePath());
    ASSERT_GE(rows.size(), 300u);
    int checked = 0;
    for (const PerftRow& row : rows) {
        if (row.depth != 3 || checked == 60) continue;
        SCOPED_TRACE(row.fen);
        Position pos = FromFen(row.fen);
        EXPECT_EQ(Perft(pos, row.depth, MoveRules::Legal), row.nodes);
        ++checked;
    }
    EXPECT_EQ(checked, 60);
}

TEST(Position, DoAndUndoRestoreEverything) {
    std::mt19937 rng(4);
    for (int game = 0; game < 30; ++game) {
        Position pos = FromFen(std::string(kStartFen));
        for (int ply = 0; ply < 150; ++ply) {
            SquareMove moves[kMaxMoves];
            const MoveRules rules = game % 2 ? MoveRules::Game : MoveRules::Legal;
            const int n = pos.Generate(rules, moves);
            ASSERT_EQ(n, pos.Count(rules));
            if (n == 0) break;
            // Every move made and unmade leaves the position as it was, down to the order of
            // both piece lists: after undoing earlier moves, each move and each reply to it
            // come out in the order a fresh copy of the position gives.
            const std::string before = ToFen(pos.ToFenPosition());
            const Position start = pos;
            for (int i = 0; i < n; ++i) {
                Position fresh = start;
                Position::Undo freshUndo, undo;
                fresh.DoMove(moves[i], freshUndo);
                SquareMove expected[kMaxMoves], replies[kMaxMoves];
                const int m = fresh.Generate(rules, expected);
                pos.DoMove(moves[i], undo);
                ASSERT_TRUE(pos.IsConsistent());
                ASSERT_EQ(pos.Generate(rules, replies), m);
                ASSERT_TRUE(std::equal(expected, expected + m, replies)) << "replies to move " << i;
                pos.UndoMove(moves[i], undo);
                ASSERT_EQ(ToFen(pos.ToFenPosition()), before);
                SquareMove again[kMaxMoves];
                ASSERT_EQ(pos.Generate(rules, again), n);
                ASSERT_TRUE(std::equal(moves, moves + n, again)) << "after undoing move " << i;
            }
            ASSERT_TRUE(pos.IsConsistent());
            Position::Undo undo;
            pos.DoMove(moves[rng() % n], undo);
        }
    }
}

TEST(Position, LegalMovesNeverLeaveTheKingAttacked) {
    std::mt19937 rng(8);
    int filtered = 0;
    for (int game = 0; game < 40; ++game) {
        Position pos = FromFen(std::string(kStartFen));
        for (int ply = 0; ply < 120; ++ply) {
            SquareMove legal[kMaxMoves], all[kMaxMoves];
            const int n = pos.Generate(MoveRules::Legal, legal);
            const int m = pos.Generate(MoveRules::Game, all);
            int kept = 0;
            // A game move is legal exactly when the mover's king is not attacked after it.
            for (int i = 0; i < m; ++i) {
                if (KindOf(pos.At(all[i].to)) == ChessType::King) continue;  // never legal
                Position::Undo undo;
                const Side us = pos.SideToMove();
                pos.DoMove(all[i], undo);
                Position probe = pos;
                const bool safe = [&] {
                    const Square king = probe.KingSquare(us);
                    if (king == kNoSquare) return false;
                    return !IsAttacked(probe.Cells(), king, Opponent(us),
                                       Opponent(us) == Side::Red);
                }();
                pos.UndoMove(all[i], undo);
                const bool listed = std::find(legal, legal + n, all[i]) != legal + n;
                ASSERT_EQ(listed, safe) << ToFen(pos.ToFenPosition()) << " move "
                                        << MoveName(PointOf(all[i].from), PointOf(all[i].to));
                kept += safe;
            }
            ASSERT_EQ(kept, n);
            filtered += m - n;
            if (n == 0) break;
            Position::Undo undo;
            pos.DoMove(legal[rng() % n], undo);
        }
    }
    EXPECT_GT(filtered, 100);
}

}  // namespace
}  // namespace rules_test
