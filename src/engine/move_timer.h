#pragma once
// When a search with a clock starts another depth. The caller gives a target (the move's
// share of the clock) and a hard limit the search never passes. Another depth is started
// while the time used is below a part of the target, and that part grows when the best
// move keeps changing from depth to depth or the score falls, and shrinks when the same
// move has stayed best for several depths at a steady score.

#include <cstdint>

#include "engine/engine_types.h"

namespace engine {

class MoveTimer {
public:
    explicit MoveTimer(std::int64_t targetMs) : targetMs_(targetMs) {}

    // After each completed depth: its best move and score.
    void DepthDone(EngineMove best, Score score);
    // Whether to start another depth when elapsedMs have gone.
    bool StartAnotherDepth(double elapsedMs) const { return elapsedMs < Budget(); }
    // The time after which no new depth is started.
    double Budget() const;

private:
    std::int64_t targetMs_;
    EngineMove best_;
    Score score_ = 0;
    int depths_ = 0;
    int stableDepths_ = 0;  // depths in a row that kept the best move
    double changes_ = 0;    // recent best-move changes, each halved at the next depth
    Score drop_ = 0;        // how far the last depth's score fell below the one before
};

}  // namespace engine
