#pragma once
// The search of the hidden-piece variant, by determinization: the face-down pieces' kinds
// are drawn from what each side has not yet seen, the ordinary search runs on each such
// deal, and the move with the best average score over the deals is played. Everything is
// drawn from the view alone (the seed mixed with the visible position), so equal views give
// equal moves. docs/engine.md says why this and not expectimax.

#include <random>

#include "engine/player_view.h"
#include "engine/search.h"

namespace engine {

// One deal: each face-down piece gets a kind from its side's unseen kinds, each kind at most
// as often as it is unseen.
HiddenKinds DealHiddenKinds(const PlayerView& view, std::mt19937_64& random);

// The visible position's key: the same for views that show the same.
std::uint64_t VisibleKey(const PlayerView& view);

// Searches `deals` deals, each with its share of the limits' time and nodes, and returns the
// move with the best mean score (scores of won or lost games are capped before averaging, so
// one unlucky deal weighs as a large loss and not as all of it).
SearchResult SearchHidden(Searcher& searcher, const PlayerView& view, const SearchLimits& limits,
                          const SearchOptions& options, int deals,
                          const std::atomic<bool>* stop = nullptr,
                          const Searcher::InfoCallback& info = {});

}  // namespace engine
