// Mates and material wins found within a depth bound. The positions come from games against
// a reference engine; the expected moves are the only ones that win as fast (checked with
// fairy-stockfish's MultiPV when the table was made).

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/notation.h"

namespace {

struct Tactic {
    const char* name;
    const char* fen;
    const char* best;
    int depth;      // the search depth that must find it
    int mateMoves;  // 0: a material win
};

const Tactic kTactics[] = {
    {"mate_in_1_chariot", "2b2R3/2R1N4/3kb4/4n3p/p8/2P6/P7P/6r2/4A4/4KA3 w - - 3 1", "f9d9", 2, 1},
    {"mate_in_1_black", "2ba1k1n1/4a4/4b4/p7p/3r2p2/4c4/P4rP1P/N2nB3N/4A4/R2K1ABC1 b - - 5 1",
     "e4d4", 2, 1},
    {"mate_in_1_two_chariots", "2bRnk1nr/4R4/4C4/p1p5p/9/2P1P4/6p1P/2C3N2/9/1r1AKcB2 w - - 4 1",
     "d9e9", 2, 1},
    {"mate_in_2_quiet_chariot", "2b2R3/3kN4/2R1b4/4n3p/p8/2P6/P7P/6r2/4A4/4KA3 w - - 1 1", "c7c8",
     4, 2},
    {"mate_in_2_horse", "2ba1k1n1/4a4/4b4/p7p/3r2p2/4c4/Pn3rP1P/N3B3N/4A4/R3KABC1 b - - 3 1",
     "b3d2", 4, 2},
    {"mate_in_3_chariot_sacrifice", "2bk1a3/4N4/2R1b4/4n3p/p8/2P6/P4R2P/6r2/4A4/4KA3 w - - 0 1",
     "f3f9", 6, 3},
    {"mate_in_3_black", "2ba1k1n1/4a4/4b4/p7p/5rp2/4c4/Pn3rP1P/N3B3N/4A4/R2K1ABC1 b - - 1 1",
     "f5d5", 6, 3},
    {"mate_in_4_horse", "2ba1k1R1/4a4/4b1n2/p7p/5rp2/4c4/Pn3rP1P/N3B3N/4A4/R3KABC1 b - - 3 1",
     "g7h9", 8, 4},
    {"horse_fork_wins_the_chariot", "2r1k4/9/9/9/2N6/9/9/9/9/5K3 w - - 0 1", "c5d7", 5, 0},
    {"take_the_loose_chariot", "3k5/9/9/9/r3p4/9/9/9/9/R3K4 w - - 0 1", "a0a5", 3, 0},
};

class Tactics : public ::testing::TestWithParam<Tactic> {};

TEST_P(Tactics, FoundWithinTheDepthBound) {
    const Tactic& t = GetParam();
    std::string error;
    const auto view = engine::PlayerView::FromFen(t.fen, rules::Variant::ChineseChess, &error);
    ASSERT_TRUE(view) << error;
    engine::Engine e(8);
    engine::ThinkOptions options;
    options.limits.depth = t.depth;
    const engine::ThinkResult r = e.Think(*view, options);
    ASSERT_TRUE(r.hasMove);
    EXPECT_EQ(engine::MoveToUci(r.move), t.best) << t.name;
    if (t.mateMoves > 0) {
        EXPECT_EQ(r.score, engine::kMate - (2 * t.mateMoves - 1)) << t.name;
    } else {
        EXPECT_GT(r.score, 300) << t.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Tactics, ::testing::ValuesIn(kTactics),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
