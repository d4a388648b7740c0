#pragma once
// The alpha-beta search for one determinized (or fully visible) position: iterative
// deepening with principal-variation search and aspiration windows, a transposition table,
// null-move, futility and late-move pruning, late-move reductions, check extensions and a
// quiescence search over captures (and quiet checks at its first ply); moves ordered by the
// table's move, captures that keep the capturing piece, killers, counter-moves and history.
// Every move is made with the game's own consequences (the chase and check limits lose, the
// moves-without-capture limit draws, a king capture wins), so the search never walks into a
// rule it ignores.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/engine_types.h"
#include "engine/search_board.h"
#include "engine/transposition_table.h"

namespace engine {

struct SearchOptions {
    Score evalNoise = 0;        // up to this many centipawns of seeded noise per leaf (easy levels)
    std::uint64_t seed = 0;     // the noise's seed
    Score rootMargin = 0;       // > 0: root moves scoring within this of the best get exact scores
    std::uint64_t keySalt = 0;  // keeps table entries of different determinizations apart
};

struct RootScore {
    EngineMove move;
    Score score = 0;
};

struct SearchInfo {
    int depth = 0;
    Score score = 0;
    std::uint64_t nodes = 0;
    double seconds = 0;
    std::vector<EngineMove> pv;
};

struct SearchResult {
    EngineMove best;  // none when the side to move has no move at all
    Score score = 0;
    int depth = 0;  // the last depth completed
    std::uint64_t nodes = 0;
    double seconds = 0;
    std::vector<EngineMove> pv;
    std::vector<RootScore> rootScores;  // every root move, best first (last depth completed)
};

class Searcher {
public:
    using InfoCallback = std::function<void(const SearchInfo&)>;

    explicit Searcher(std::size_t tableMegabytes = 16);

    // Searches the position to the limits; `stop` (may be null) ends the search early from
    // another thread. The board is left as it was.
    SearchResult Search(SearchBoard& board, const SearchLimits& limits,
                        const SearchOptions& options, const std::atomic<bool>* stop = nullptr,
                        const InfoCallback& info = {});
    // Forgets everything learned (a new game).
    void NewGame();

private:
    struct RootMove {
        EngineMove move;
        Score score = -kInfinite;
        Score previous = -kInfinite;
        rules::MoveResult terminal = rules::MoveResult::Continue;  // a move that ends the match
    };

    Score SearchRoot(int depth, Score alpha, Score beta);
    Score Negamax(int depth, Score alpha, Score beta, int ply, bool pvNode, bool allowNull);
    Score Quiescence(Score alpha, Score beta, int ply, int qsPly);
    Score Evaluate() const;
    Score TerminalScore(rules::MoveResult r, int ply) const;
    void OrderMoves(EngineMove* moves, int* keys, int n, EngineMove ttMove, int ply,
                    EngineMove counter);
    // Makes the move; false (the move taken back) when it leaves the mover's king attacked.
    bool TryMove(EngineMove m, SearchBoard::Undo& undo, rules::MoveResult& result);
    void CheckLimits();
    std::uint64_t Key() const { return board_->Key() ^ options_.keySalt; }

    TranspositionTable table_;
    std::vector<int> history_;          // [side][from][to]
    std::vector<EngineMove> counters_;  // the reply that refuted a move, [side][from][to]
    EngineMove stack_[kMaxPly] = {};    // the move made at each ply of the current line
    EngineMove killers_[kMaxPly][2] = {};
    Score staticEvals_[kMaxPly] = {};  // the static score at each ply (-kInfinite in check)
    EngineMove pv_[kMaxPly][kMaxPly] = {};
    int pvLength_[kMaxPly] = {};

    // The search in progress.
    SearchBoard* board_ = nullptr;
    SearchOptions options_;
    SearchLimits limits_;
    const std::atomic<bool>* stop_ = nullptr;
    std::chrono::steady_clock::time_point start_;
    std::vector<RootMove> rootMoves_;
    std::uint64_t nodes_ = 0;
    bool stopped_ = false;
    int rootDepth_ = 0;
};

}  // namespace engine
