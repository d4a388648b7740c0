#pragma once
// Playing levels, from easy (a small budget, a shallow search and noisy judgement) to the
// strongest this machine allows (the whole budget, no noise).

#include <cstdint>

#include "engine/engine_types.h"

namespace engine {

constexpr int kMinLevel = 1;
constexpr int kMaxLevel = 8;

struct Level {
    std::int64_t movetimeMs = 0;  // the budget of a move when the caller gives none
    int depth = 0;                // the deepest search, 0 = no cap
    Score noise = 0;              // up to this much seeded noise per evaluation
};

// The settings of a level (clamped to kMinLevel..kMaxLevel).
Level LevelSettings(int level);

}  // namespace engine
