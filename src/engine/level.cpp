#include "engine/level.h"

#include <algorithm>

namespace engine {

Level LevelSettings(int level) {
    static constexpr Level kLevels[kMaxLevel] = {
        {40, 1, 250},  // 1: takes what it sees, often misjudges
        {80, 2, 150},  // 2
        {150, 3, 80},  // 3
        {250, 4, 40},  // 4
        {500, 6, 15},  // 5
        {1000, 0, 0},  // 6
        {2000, 0, 0},  // 7
        {5000, 0, 0},  // 8: the strongest
    };
    return kLevels[std::clamp(level, kMinLevel, kMaxLevel) - 1];
}

}  // namespace engine
