#pragma once
// The squares from which a move can change what attacks a king: its file and rank (rays,
// cannon screens, the kings facing) and the points within two of it (soldiers, advisors,
// horse legs and jumps, elephant eyes). A move with neither end there cannot give or
// uncover a check on that king.

#include <cstdint>

#include "rules/mailbox.h"

namespace engine {

namespace detail {

struct SquareTables {
    std::int8_t file[rules::kMailboxSize];
    std::int8_t rank[rules::kMailboxSize];
    constexpr SquareTables() : file{}, rank{} {
        for (rules::Square s = 0; s < rules::kMailboxSize; ++s) {
            file[s] = static_cast<std::int8_t>(rules::FileOf(s));
            rank[s] = static_cast<std::int8_t>(rules::RankOf(s));
        }
    }
};
inline constexpr SquareTables kSquares;

}  // namespace detail

inline bool NearKing(rules::Square king, rules::Square s) {
    const int dx = detail::kSquares.file[s] - detail::kSquares.file[king];
    const int dy = detail::kSquares.rank[s] - detail::kSquares.rank[king];
    return dx == 0 || dy == 0 ||
           (static_cast<unsigned>(dx + 2) <= 4 && static_cast<unsigned>(dy + 2) <= 4);
}

}  // namespace engine
