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

// Why a position cannot be searched under `rules`, or nullptr when it can. Legal rules need
// both kings: tournament play never loses one. This game's own rules also take a position
// with one king, the end of a match that captured the other (it has no moves). A position
// with no king at all arises under neither.
const char* RefusalReason(const rules::Position& pos, rules::MoveRules rules);

PerftResult RunPerft(const rules::Position& pos, int depth, rules::MoveRules rules, int threads);

}  // namespace perft
