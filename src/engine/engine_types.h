#pragma once
// The engine's vocabulary: scores, search moves and the limits of one search.
// Boards are seen with red at the bottom, as in FEN; squares are the rules' mailbox squares.

#include <cstdint>

#include "rules/mailbox.h"

namespace engine {

using rules::Cell;
using rules::ChessType;
using rules::Side;
using rules::Square;

// Scores are centipawns from the side to move's point of view. A won or lost game scores
// kMate minus the plies to the end, so a quicker win scores more.
using Score = int;
constexpr Score kMate = 30000;
constexpr Score kInfinite = 32000;
constexpr Score kMateBound = kMate - 512;  // scores beyond this are wins or losses
constexpr Score kDrawScore = 0;

constexpr bool IsMateScore(Score s) {
    return s > kMateBound || s < -kMateBound;
}

// A move between two mailbox squares; 0 in both is "no move".
struct EngineMove {
    std::uint8_t from = 0;
    std::uint8_t to = 0;

    constexpr bool IsNone() const { return from == 0; }
    constexpr bool operator==(const EngineMove&) const = default;
    constexpr std::uint16_t Packed() const { return static_cast<std::uint16_t>(from << 8 | to); }
    static constexpr EngineMove Unpack(std::uint16_t v) {
        return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v & 0xFF)};
    }
};

// Between the engine's squares and the rules' points, both in the view's orientation.
constexpr EngineMove ToEngineMove(rules::Move m) {
    return {static_cast<std::uint8_t>(rules::MakeSquare(m.from)),
            static_cast<std::uint8_t>(rules::MakeSquare(m.to))};
}
constexpr rules::Move ToMove(EngineMove m) {
    return {rules::PointOf(m.from), rules::PointOf(m.to)};
}

constexpr int kMaxPly = 96;
constexpr int kMaxMoves = 160;

// How long one search may run. Zero means "no limit" for each field; a search always
// completes depth 1 so it has a move to give.
struct SearchLimits {
    int depth = 0;                // plies, 0 = up to kMaxPly
    std::int64_t movetimeMs = 0;  // wall-clock budget for this move
    // With a clock: the time the move should take; movetimeMs is then the hard limit, and
    // the search takes more or less than this by how settled its best move is. 0: the
    // search stops starting depths at a fixed part of movetimeMs.
    std::int64_t targetMs = 0;
    std::uint64_t nodes = 0;  // node budget (deterministic, for tests)
};

}  // namespace engine
