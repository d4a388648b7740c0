/*
 * Tests GivesCheck in two ways: against hand-made positions with a known answer, and against a
 * slower second answer worked out from the move rules. The table names the pattern that broke,
 * while random games in both variants reach mixtures of pieces nobody wrote down. ReachesKing is
 * that second answer; it must stay independent of GivesCheck, or the comparison proves nothing.
 */
#include <gtest/gtest.h>

#include <random>

#include "rules/move_rules.h"
#include "rules/setup.h"
#include "test_boards.h"

namespace rules_test {
namespace {

using namespace rules;

constexpr Side R = Side::Red;
constexpr Side B = Side::Black;
// These letters keep the table short, but K is the chariot and G is the king.
constexpr ChessType S = ChessType::Soldier, C = ChessType::Cannon, H = ChessType::Horse,
                    K = ChessType::Chariot, E = ChessType::Elephant, A = ChessType::Advisor,
                    G = ChessType::King;

struct Case {
    const char* name;
    Variant variant;
    std::vector<Piece> pieces;
    Side attacker;
    bool check;
    Side bottom = R;
};

// Points are {x, y} with y growing away from the bottom side, so a bottom soldier on {4, 6}
// attacks {4, 7}, and one on {4, 8} has already passed it. Many rows come in pairs that differ by
// one piece: the horse on {2, 7} attacks {4, 8} until {3, 7}, its leg, is taken. The face-down row
// holds a soldier whose start kind is a horse; only the horse's jump from {3, 6} reaches {4, 8}.
const Case kCases[] = {
    {"bottom soldier below the top king",
     Variant::ChineseChess,
     {{B, G, {4, 7}}, {R, S, {4, 6}}},
     R,
     true},
    {"bottom soldier above the top king",
     Variant::ChineseChess,
     {{B, G, {4, 7}}, {R, S, {4, 8}}},
     R,
     false},
    {"chariot behind the soldier's file",
     Variant::ChineseChess,
     {{B, G, {4, 7}}, {R, S, {4, 8}}, {R, K, {4, 3}}},
     R,
     true},
    {"top soldier above the bottom king",
     Variant::ChineseChess,
     {{R, G, {4, 1}}, {B, S, {4, 2}}},
     B,
     true},
    {"top soldier below the bottom king",
     Variant::ChineseChess,
     {{R, G, {4, 1}}, {B, S, {4, 0}}},
     B,
     false},
    {"soldier beside the king", Variant::ChineseChess, {{B, G, {3, 8}}, {R, S, {4, 8}}}, R, true},
    {"own soldier beside the king",
     Variant::ChineseChess,
     {{B, G, {3, 8}}, {B, S, {4, 8}}},
     R,
     false},
    {"kings facing on an open file, red attacks",
     Variant::ChineseChess,
     {{R, G, {4, 2}}, {B, G, {4, 9}}},
     R,
     true},
    {"kings facing on an open file, black attacks",
     Variant::ChineseChess,
     {{R, G, {4, 2}}, {B, G, {4, 9}}},
     B,
     true},
    {"kings on one file with a piece between",
     Variant::ChineseChess,
     {{R, G, {4, 2}}, {B, G, {4, 9}}, {B, A, {4, 8}}},
     B,
     false},
    {"cannon with one screen",
     Variant::ChineseChess,
     {{B, G, {4, 9}}, {R, C, {4, 3}}, {R, H, {4, 6}}},
     R,
     true},
    {"cannon with two pieces between",
     Variant::ChineseChess,
     {{B, G, {4, 9}}, {R, C, {4, 3}}, {R, H, {4, 6}}, {B, A, {4, 8}}},
     R,
     false},
    {"cannon with no screen", Variant::ChineseChess, {{B, G, {4, 9}}, {R, C, {0, 9}}}, R, false},
    {"cannon on the rank with a screen",
     Variant::ChineseChess,
     {{B, G, {4, 9}}, {R, C, {0, 9}}, {B, K, {2, 9}}},
     R,
     true},
    {"horse with an empty leg", Variant::ChineseChess, {{B, G, {4, 8}}, {R, H, {2, 7}}}, R, true},
    {"horse with its leg taken",
     Variant::ChineseChess,
     {{B, G, {4, 8}}, {R, H, {2, 7}}, {B, A, {3, 7}}},
     R,
     false},
    {"horse from below with its leg taken",
     Variant::ChineseChess,
     {{B, G, {4, 8}}, {R, H, {3, 6}}, {B, S, {3, 7}}},
     R,
     false},
    {"horse from below", Variant::ChineseChess, {{B, G, {4, 8}}, {R, H, {3, 6}}}, R, true},
    {"chariot on the rank", Variant::ChineseChess, {{B, G, {3, 9}}, {R, K, {8, 9}}}, R, true},
    {"chariot blocked",
     Variant::ChineseChess,
     {{B, G, {3, 9}}, {R, K, {8, 9}}, {R, S, {6, 9}}},
     R,
     false},
    {"hidden: face-up advisor diagonally next to the king",
     Variant::Hanvel,
     {{B, G, {4, 8}}, {R, A, {3, 7}}},
     R,
     true},
    {"hidden: face-up elephant two points away, eye empty",
     Variant::Hanvel,
     {{B, G, {4, 8}}, {R, E, {2, 6}}},
     R,
     true},
    {"hidden: elephant with its eye taken",
     Variant::Hanvel,
     {{B, G, {4, 8}}, {R, E, {2, 6}}, {B, S, {3, 7}}},
     R,
     false},
    {"hidden: a face-down piece attacks as its start kind",
     Variant::Hanvel,
     {{B, G, {4, 8}}, {R, S, {3, 6}, false, H}},
     R,
     true},
    {"receiver: bottom black soldier below the top red king",
     Variant::Hanvel,
     {{R, G, {4, 8}}, {B, S, {4, 7}}},
     B,
     true,
     B},
    {"receiver: bottom black soldier above the top red king",
     Variant::Hanvel,
     {{R, G, {4, 8}}, {B, S, {4, 9}}},
     B,
     false,
     B},
    {"no king to attack", Variant::ChineseChess, {{R, K, {4, 0}}}, R, false},
};

TEST(GivesCheck, Patterns) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Board board(c.variant);
        // The bottom side sets which way the soldiers go. The two receiver rows put black at the
        // bottom, so there the black soldier attacks upwards.
        board.SetBottomSide(c.bottom);
        for (const Piece& p : c.pieces) Put(board, p);
        EXPECT_EQ(GivesCheck(board, c.attacker), c.check);
    }
}

TEST(GivesCheck, FalseOnceTheKingIsEaten) {
    Board board =
        MakeBoard(Variant::ChineseChess, {{B, G, {4, 9}}, {R, K, {4, 3}}, {R, K, {0, 9}}});
    ASSERT_TRUE(GivesCheck(board, R));
    // The chariot on the king's file takes it. The second chariot still has an open rank to that
    // point, so the answer must turn false because the king is gone and not for want of an
    // attacker.
    board.Eat(board.ChessIdAt({4, 3}), {4, 9});
    EXPECT_FALSE(GivesCheck(board, R));
}

// The move-rule answer: can any piece of the attacker move onto the defending king's point,
// or do the kings face each other on an open file?
bool ReachesKing(const Board& board, Side attacker) {
    const Chess& king = board.GetKing(Opponent(attacker));
    if (king.isEaten || !king.grid.OnBoard()) return false;
    for (const auto& [id, to] : AllMoves(board, attacker)) {
        if (to == king.grid) return true;
    }
    const Chess& own = board.GetKing(attacker);
    if (own.isEaten || own.grid.x != king.grid.x) return false;
    const int step = own.grid.y < king.grid.y ? 1 : -1;
    // Walks the points strictly between the kings: from y = 2 to y = 9 it looks at 3 to 8. The
    // kings stand on one file and on different points, so the walk is sure to end at the other
    // king.
    for (int y = own.grid.y + step; y != king.grid.y; y += step) {
        if (board.ChessIdAt({own.grid.x, y}) != kNoChess) return false;
    }
    return true;
}

TEST(GivesCheck, AgreesWithTheMoveRulesInRandomPlay) {
    int positions = 0, checks = 0;
    for (Variant variant : {Variant::Hanvel, Variant::ChineseChess}) {
        for (std::uint32_t game = 0; game < 60; ++game) {
            Board board(variant);
            // The game number seeds both the setup and the moves, so the game and ply in a failure
            // message are enough to play to the same position again within a variant.
            SeededIntSource setup(game);
            InitBoard(board, setup);
            std::mt19937 rng(game);
            Side mover = R;
            for (int ply = 0; ply < 160; ++ply) {
                // A captured king ends the match (the capturing king may stand in the other
                // palace then, where the soldier patterns no longer describe the moves).
                if (board.GetKing(R).isEaten || board.GetKing(B).isEaten) break;
                // Both sides are tested as attacker whoever is to move, so each ply adds two
                // positions.
                for (Side attacker : {R, B}) {
                    const bool expected = ReachesKing(board, attacker);
                    ASSERT_EQ(GivesCheck(board, attacker), expected)
                        << "game " << game << " ply " << ply << " attacker " << Index(attacker);
                    ++positions;
                    checks += expected;
                }
                if (!PlayRandomMove(board, mover, rng)) break;
                mover = Opponent(mover);
            }
        }
    }
    // Enough positions, with enough checks among them, for the comparison to mean something.
    EXPECT_GT(positions, 20000) << checks;
    EXPECT_GT(checks, 2000) << positions;
}

}  // namespace
}  // namespace rules_test
