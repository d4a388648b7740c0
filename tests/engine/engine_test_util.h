#pragma once
// Helpers shared by the engine tests: random matches by the rules and the kinds hidden
// under the face-down pieces of a view (which only a test may read from the true match).

#include <random>

#include "engine/player_view.h"
#include "engine/search_board.h"
#include "rules/match_state.h"
#include "rules/move_rules.h"
#include "rules/setup.h"

namespace engine_test {

// A match of a variant from its opening, shuffled from `seed` in the hidden-piece variant.
inline rules::MatchState NewMatch(rules::Variant variant, std::uint64_t seed) {
    rules::MatchState match(variant);
    rules::SeededIntSource random(seed);
    rules::InitBoard(match.board, random);
    return match;
}

// Every destination the rules give the side to move.
inline std::vector<rules::Move> RulesMoves(const rules::MatchState& match) {
    std::vector<rules::Move> out;
    for (const rules::Chess& c : match.board.Chesses()) {
        if (c.owner != match.currentPlayer || c.isEaten || !c.grid.OnBoard()) continue;
        for (rules::Point to :
             rules::MoveTargetsOf(match.board, match.currentPlayer, match.board.ChessIdAt(c.grid))
                 .destinations)
            out.push_back({c.grid, to});
    }
    return out;
}

// The true kinds under the view's face-down pieces (their handles are their start points).
inline engine::HiddenKinds TrueKinds(const rules::MatchState& match,
                                     const engine::PlayerView& view) {
    engine::HiddenKinds kinds{};
    for (int h = 0; h < rules::kChessCount; ++h) {
        const engine::ViewPiece& p = view.Piece(static_cast<engine::Handle>(h));
        kinds[h] = p.kind;
        if (p.OnBoard() && !p.faceUp) kinds[h] = match.board.GetChessInGrid(p.point)->type;
    }
    return kinds;
}

}  // namespace engine_test
