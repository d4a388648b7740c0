#include "tools/perft/perft_runner.h"

#include <atomic>
#include <thread>

namespace perft {

PerftResult RunPerft(const rules::Position& pos, int depth, rules::MoveRules rules, int threads) {
    PerftResult result;
    rules::Position root = pos;
    rules::SquareMove moves[rules::kMaxMoves];
    const int n = root.Generate(rules, moves);
    result.divide.resize(n);
    for (int i = 0; i < n; ++i) result.divide[i].move = moves[i];
    if (depth <= 0) {
        result.divide.clear();
        result.nodes = 1;
        return result;
    }

    // Threads take the next unsearched root move until none is left.
    std::atomic<int> next{0};
    auto work = [&]() {
        rules::Position local = pos;
        for (int i = next++; i < n; i = next++) {
            rules::Position::Undo undo;
            local.DoMove(moves[i], undo);
            result.divide[i].nodes = rules::Perft(local, depth - 1, rules);
            local.UndoMove(moves[i], undo);
        }
    };
    const int helpers = std::max(1, std::min(threads, n)) - 1;
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (int t = 0; t < helpers; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();

    for (const auto& r : result.divide) result.nodes += r.nodes;
    return result;
}

}  // namespace perft
