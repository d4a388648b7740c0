// The engine never plays a move the rules refuse, nor one that leaves its king to be taken
// while another move keeps it, at any level, in positions of random matches of both variants.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/engine.h"
#include "engine_test_util.h"

namespace {

using rules::MoveResult;

// Plays the move on a copy and asks whether the opponent then attacks the mover's king. A move
// that ends the game counts as keeping the king, so the check test applies only when play goes on.
// The original match still names the mover, as it is never changed.
bool KeepsKing(const rules::MatchState& match, rules::Move m) {
    rules::MatchState after = match;
    const MoveResult r = after.MoveChess(m.from, m.to).result;
    return r != MoveResult::Continue ||
           !rules::GivesCheck(after.board, rules::Opponent(match.currentPlayer));
}

class EngineLegality : public ::testing::TestWithParam<rules::Variant> {};

TEST_P(EngineLegality, RandomPositionsAtEveryLevel) {
    // Shared by all games, so they diverge even in the variant whose opening is not shuffled.
    std::mt19937_64 random(77);
    engine::Engine e(4);
    int checked = 0;
    for (int game = 0; game < 12; ++game) {
        rules::MatchState match = engine_test::NewMatch(GetParam(), 500 + game);
        for (int ply = 0; ply < 80; ++ply) {
            const auto moves = engine_test::RulesMoves(match);
            // Plies 3, 10, 17 and so on up to 73: at most 11 searches a game, 132 in all.
            if (ply % 7 == 3) {
                engine::ThinkOptions options;
                // The remainder runs from 0 to kMaxLevel - 1, so levels 1 to kMaxLevel can come
                // up.
                options.level = 1 + static_cast<int>(random() % engine::kMaxLevel);
                options.limits.nodes = 3000;
                options.seed = random();
                const auto r = e.Think(engine::PlayerView::Of(match, match.currentPlayer), options);
                ASSERT_TRUE(r.hasMove);
                ASSERT_TRUE(match.IsLegalMove(r.move.from, r.move.to))
                    << rules::MoveName(r.move.from, r.move.to);
                // In some positions every move loses the king, so the engine is held to this only
                // where a safe move exists.
                const bool anySafe = std::any_of(
                    moves.begin(), moves.end(), [&](rules::Move m) { return KeepsKing(match, m); });
                if (anySafe) {
                    EXPECT_TRUE(KeepsKing(match, r.move));
                }
                ++checked;
            }
            // The game goes on with a random move, not the engine's, which keeps the positions
            // varied.
            const rules::Move m = moves[random() % moves.size()];
            if (match.MoveChess(m.from, m.to).result != MoveResult::Continue) break;
            match.SwitchPlayer();
        }
    }
    // Guards against games ending so early that hardly any position was tested.
    EXPECT_GT(checked, 50);
}

INSTANTIATE_TEST_SUITE_P(BothVariants, EngineLegality,
                         ::testing::Values(rules::Variant::ChineseChess, rules::Variant::Hanvel),
                         [](const auto& info) {
                             // Names the two runs in the test output in place of an index.
                             return std::string(info.param == rules::Variant::Hanvel ? "Hidden"
                                                                                     : "Standard");
                         });

TEST(EngineLevels, SameSeedSameMoveAndEasyLevelsVary) {
    const engine::PlayerView view = engine::PlayerView::Start(rules::Variant::ChineseChess);
    engine::ThinkOptions options;
    options.level = 2;
    options.limits.nodes = 20000;
    std::set<std::string> moves;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        options.seed = seed;
        // New engines for each seed, so the seed alone can account for a different move.
        engine::Engine a(4), b(4);
        const auto ra = a.Think(view, options), rb = b.Think(view, options);
        EXPECT_EQ(ra.move, rb.move);
        moves.insert(rules::MoveName(ra.move.from, ra.move.to));
    }
    EXPECT_GT(moves.size(), 1u);  // an easy level does not always play the same opening
}

}  // namespace
