// When a search with a clock starts another depth: a table of depth-by-depth results and
// the time used, against a target of 1000 ms.

#include "engine/move_timer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::EngineMove;
using engine::Score;

struct Depth {
    int move;  // which of a few moves was best
    Score score;
};

struct TimerCase {
    const char* name;
    std::vector<Depth> depths;
    double elapsedMs;
    bool startAnother;
};

constexpr Score kWin = engine::kMate - 7;

const TimerCase kCases[] = {
    {"first_depths_within_six_tenths", {{0, 20}, {0, 25}}, 550, true},
    {"first_depths_past_six_tenths", {{0, 20}, {0, 25}}, 650, false},
    // Four depths in a row with the same move at a steady score: a third less time.
    {"settled_move_stops_early", {{0, 20}, {0, 22}, {0, 21}, {0, 24}, {0, 24}}, 400, false},
    {"settled_move_before_four_depths", {{0, 20}, {0, 22}, {0, 21}, {0, 24}}, 400, true},
    {"settled_move_early_enough", {{0, 20}, {0, 22}, {0, 21}, {0, 24}, {0, 24}}, 300, true},
    // The best move changed at the last depth: up to twice the time.
    {"changed_move_gets_more", {{0, 20}, {0, 22}, {1, 30}}, 1000, true},
    {"changed_move_not_without_end", {{0, 20}, {0, 22}, {1, 30}}, 1300, false},
    // Changes at every depth add up (each counts half as much a depth later).
    {"unsettled_move_up_to_the_cap", {{0, 0}, {1, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 0}}, 1450, true},
    {"unsettled_move_capped", {{0, 0}, {1, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 0}}, 1550, false},
    // A falling score: a quarter more from 26 centipawns down, 60 % more from 61.
    {"small_drop", {{0, 50}, {0, 20}}, 700, true},
    {"small_drop_limit", {{0, 50}, {0, 20}}, 800, false},
    {"large_drop", {{0, 50}, {0, -50}}, 900, true},
    {"large_drop_limit", {{0, 50}, {0, -50}}, 1000, false},
    {"rise_is_no_drop", {{0, -50}, {0, 50}}, 650, false},
    // A found win is not a fall in score, nor is its score compared with plain ones.
    {"win_found", {{0, 80}, {0, kWin}}, 650, false},
    {"win_lost_sight_of", {{0, kWin}, {0, 80}}, 650, false},
};

class MoveTimer : public ::testing::TestWithParam<TimerCase> {};

TEST_P(MoveTimer, StartsAnotherDepthByHowSettledTheSearchIs) {
    const TimerCase& c = GetParam();
    const EngineMove moves[] = {{30, 41}, {50, 61}};
    engine::MoveTimer timer(1000);
    for (const Depth& d : c.depths) timer.DepthDone(moves[d.move], d.score);
    EXPECT_EQ(timer.StartAnotherDepth(c.elapsedMs), c.startAnother)
        << c.name << ": budget " << timer.Budget();
}

INSTANTIATE_TEST_SUITE_P(Table, MoveTimer, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
