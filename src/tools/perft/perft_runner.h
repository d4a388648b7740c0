#pragma once
// Perft over several threads: the root moves are shared out, each thread searching its
// moves on its own copy of the position.

#include <cstdint>
#include <vector>

#include "rules/position.h"

namespace perft {

struct RootCount {
    rules::SquareMove move;
    std::uint64_t nodes = 0;
};

struct PerftResult {
    std::vector<RootCount> divide;  // in move-generation order
    std::uint64_t nodes = 0;
};

PerftResult RunPerft(const rules::Position& pos, int depth, rules::MoveRules rules, int threads);

}  // namespace perft
