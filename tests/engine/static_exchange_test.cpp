// The static exchange: a table of positions with the exchange each move starts, and in random
// matches of both variants every capture's exchange stays between its two plain bounds.

#include "engine/static_exchange.h"

#include <gtest/gtest.h>

#include "engine/notation.h"
#include "engine/search_board.h"
#include "engine_test_util.h"

namespace {

using engine::EngineMove;
using engine::PlayerView;
using engine::SearchBoard;

// The value is the net material for the side that moves, after both sides have taken on the
// destination square for as long as it pays them. It is negative when the move loses material.
struct ExchangeCase {
    const char* name;
    const char* fen;
    const char* move;
    engine::Score value;
};

// Values: soldier 100, horse 400, chariot 900.
const ExchangeCase kExchanges[] = {
    {"loose_soldier", "5k3/9/9/9/p8/9/9/9/9/R2K5 w - - 0 1", "a0a5", 100},
    {"soldier_guarded_by_a_chariot", "5k3/9/9/9/p3r4/9/9/9/9/R2K5 w - - 0 1", "a0a5", -800},
    {"soldier_guarded_by_a_horse", "5k3/9/1n7/9/2p6/9/9/9/9/2R1K4 w - - 0 1", "c0c5", -800},
    {"horse_leg_blocked", "5k3/9/1n7/1p7/2p6/9/9/9/9/2R1K4 w - - 0 1", "c0c5", 100},
    {"soldier_guarded_by_an_elephant", "2b2k3/9/4p4/9/9/9/9/9/9/3KR4 w - - 0 1", "e0e7", -800},
    {"elephant_eye_blocked", "2b2k3/3n5/4p4/9/9/9/9/9/9/3KR4 w - - 0 1", "e0e7", 100},
    // The chariot that takes was the cannon's only screen: the cannon cannot take back.
    {"cannon_loses_its_screen", "4rk3/9/9/9/4n4/9/4R4/9/4C4/3K5 w - - 0 1", "e3e5", -500},
    {"chariot_behind_a_chariot", "4rk3/9/9/9/4n4/9/4R4/9/4R4/3K5 w - - 0 1", "e3e5", 400},
    // The soldier that takes was one of two screens: the cannon behind then takes back, so
    // black does not answer.
    {"cannon_left_with_one_screen", "4rk3/9/9/9/4p4/4P4/9/4B4/9/3KC4 w - - 0 1", "e4e5", 100},
    {"quiet_move_onto_a_horse_jump", "5k3/9/1n7/9/9/9/9/9/9/R2K5 w - - 0 1", "a0a5", -900},
    {"quiet_move_out_of_reach", "5k3/9/1n7/9/9/9/9/9/9/R2K5 w - - 0 1", "a0a4", 0},
    // The king takes back within its palace (advisor 200).
    {"king_takes_back_in_the_palace", "4k4/4a4/9/9/9/9/9/9/4R4/5K3 w - - 0 1", "e1e8", -700},
    {"crossed_soldier_takes_sideways", "4k4/9/9/9/3pP4/9/9/9/9/5K3 w - - 0 1", "e5d5", 100},
};

class StaticExchange : public ::testing::TestWithParam<ExchangeCase> {};

// In the chariot-behind-a-chariot row red wins a horse (400), loses the chariot (900) and takes a
// chariot back (900), which leaves 400. With a cannon behind instead, no screen remains and the
// sum stops at 400 - 900 = -500. A quiet move starts from 0, so a chariot stepping onto a guarded
// square scores -900.
TEST_P(StaticExchange, CountsTheWholeExchangeOnTheSquare) {
    const ExchangeCase& c = GetParam();
    std::string error;
    const auto view = PlayerView::FromFen(c.fen, rules::Variant::ChineseChess, &error);
    ASSERT_TRUE(view) << error;
    SearchBoard board(*view, engine::HiddenKinds{});
    const auto move = engine::ParseUciMove(c.move);
    ASSERT_TRUE(move) << c.move;
    const EngineMove m = engine::ToEngineMove(move->move);
    // Checks the table itself: a mistyped square is reported as an impossible move and not as a
    // puzzling exchange value.
    ASSERT_TRUE(board.IsPseudoLegal(m)) << c.move;
    EXPECT_EQ(engine::StaticExchange(board, m), c.value) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, StaticExchange, ::testing::ValuesIn(kExchanges),
                         [](const auto& info) { return std::string(info.param.name); });

class StaticExchangeBounds : public ::testing::TestWithParam<rules::Variant> {};

// The upper bound holds because the opponent may decline to take back, or may gain by doing so,
// but can never add to the first capture. The lower bound holds because the mover may stop once
// the capturer is lost.
TEST_P(StaticExchangeBounds, ACaptureWinsAtMostItsVictimAndLosesAtMostItsCapturer) {
    std::mt19937_64 random(23);
    int captures = 0, losing = 0;
    for (int game = 0; game < 16; ++game) {
        rules::MatchState match = engine_test::NewMatch(GetParam(), 300 + game);
        for (int ply = 0; ply < 160; ++ply) {
            const PlayerView view = PlayerView::Of(match, match.currentPlayer);
            SearchBoard board(view, engine_test::TrueKinds(match, view));
            EngineMove moves[engine::kMaxMoves];
            const int n = board.GenerateCaptures(moves);
            for (int i = 0; i < n; ++i) {
                // Both values are read from the board before the exchange, while victim and
                // capturer still stand on their own squares.
                const engine::Score victim = engine::ExchangeValue(board.At(moves[i].to));
                const engine::Score capturer = engine::ExchangeValue(board.At(moves[i].from));
                const engine::Score see = engine::StaticExchange(board, moves[i]);
                EXPECT_LE(see, victim);
                // A chariot taking a guarded soldier sits exactly on this bound: 100 - 900 = -800.
                EXPECT_GE(see, victim - capturer);
                ++captures;
                losing += see < 0;
            }
            // The match goes on with any move, not only a capture, so the captures tested come
            // from varied positions.
            const auto all = engine_test::RulesMoves(match);
            const rules::Move pick = all[random() % all.size()];
            if (match.MoveChess(pick.from, pick.to).result != rules::MoveResult::Continue) break;
            match.SwitchPlayer();
        }
    }
    // Enough captures, and enough losing ones, must turn up for the bounds to have been tested on
    // both sides of zero.
    EXPECT_GT(captures, 500);
    EXPECT_GT(losing, 50);
}

// Runs the bounds in both variants, so that exchanges with face-down pieces are covered, which the
// standard-only table above leaves out.
INSTANTIATE_TEST_SUITE_P(BothVariants, StaticExchangeBounds,
                         ::testing::Values(rules::Variant::ChineseChess, rules::Variant::Hanvel),
                         [](const auto& info) {
                             return std::string(info.param == rules::Variant::Hanvel ? "Hidden"
                                                                                     : "Standard");
                         });

}  // namespace
