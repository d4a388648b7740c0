#pragma once
// The computer opponent: give it what the side to move can see, get a move. One Engine
// keeps its tables between moves of a game; call NewGame between games. Think may run on a
// worker thread; `stop` ends it early from another thread.

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/hidden_search.h"
#include "engine/level.h"
#include "engine/player_view.h"
#include "engine/search.h"

namespace engine {

struct ThinkOptions {
    int level = kMaxLevel;
    SearchLimits limits;  // the caller's budget; zero fields take the level's
    std::uint64_t seed = 0;
    // Hidden-piece variant: value face-down pieces by the unseen kinds and deal them
    // (Unseen), or take each for the kind of its start point with one plain search
    // (StartKind, the engine with its hidden-piece knowledge removed).
    FaceDownModel faceDownModel = FaceDownModel::Unseen;
    int deals = 0;  // determinizations per move, 0 = chosen from the budget
};

struct ThinkResult {
    bool hasMove = false;
    rules::Move move;  // red at the bottom, as the view
    Score score = 0;   // for the side to move
    int depth = 0;
    std::uint64_t nodes = 0;
    double seconds = 0;
    std::vector<rules::Move> pv;
};

class Engine {
public:
    explicit Engine(std::size_t tableMegabytes = 32) : searcher_(tableMegabytes) {}

    ThinkResult Think(const PlayerView& view, const ThinkOptions& options,
                      const std::atomic<bool>* stop = nullptr,
                      const Searcher::InfoCallback& info = {});
    void NewGame() { searcher_.NewGame(); }

private:
    Searcher searcher_;
};

}  // namespace engine
