/*
 * Counts the leaves by cutting the top of the move tree into tasks that several threads work
 * through. RunPerft builds the whole task list on one thread first, then lets the workers draw
 * task numbers from a shared atomic counter. Each worker replays its task's one or two moves on a
 * private position, counts what lies below and takes the moves back. The counts gather per root
 * move and are summed once the threads have joined.
 */
#include "tools/perft/perft_runner.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace perft {

namespace {

// One unit of work: a root move and, below depth 2, one reply to it. Splitting at the second
// ply gives about 2,000 units from the opening, so threads finish together.
struct Task {
    // Index into both the root move list and result.divide.
    int root = 0;
    // Meaningful only when hasReply is true.
    rules::SquareMove reply;
    bool hasReply = false;
};

}  // namespace

// The kingless test comes before the early acceptance of the Game rules, so it applies to both
// rule sets. Past it at most one king is missing, so each later message names the right side.
const char* RefusalReason(const rules::Position& pos, rules::MoveRules rules) {
    const rules::Side us = pos.SideToMove();
    const bool ours = pos.KingSquare(us) != rules::kNoSquare;
    const bool theirs = pos.KingSquare(rules::Opponent(us)) != rules::kNoSquare;
    if (!ours && !theirs) return "the position has no king (both rule sets need one)";
    if (rules == rules::MoveRules::Game) return nullptr;
    if (!ours) return "the side to move has no king (--rules legal needs both kings)";
    if (!theirs) return "the side not to move has no king (--rules legal needs both kings)";
    return nullptr;
}

// Depth 0 or less counts the position itself as one leaf and leaves divide empty.
PerftResult RunPerft(const rules::Position& pos, int depth, rules::MoveRules rules, int threads) {
    PerftResult result;
    if (depth <= 0) {
        result.nodes = 1;
        return result;
    }
    rules::Position root = pos;
    rules::SquareMove moves[rules::kMaxMoves];
    const int n = root.Generate(rules, moves);
    result.divide.resize(n);

    std::vector<Task> tasks;
    for (int i = 0; i < n; ++i) {
        result.divide[i].move = moves[i];
        // At depth 1 or 2 each root move is one task. From depth 3 each reply is one, so at depth
        // 5 a task plays two plies and searches the other three.
        if (depth < 3) {
            tasks.push_back({i, {}, false});
            continue;
        }
        rules::Position::Undo undo;
        root.DoMove(moves[i], undo);
        rules::SquareMove replies[rules::kMaxMoves];
        const int m = root.Generate(rules, replies);
        // A root move without replies adds no task and keeps its count of 0, which is right
        // because no line through it reaches the full depth.
        for (int j = 0; j < m; ++j) tasks.push_back({i, replies[j], true});
        root.UndoMove(moves[i], undo);
    }

    // Atomics cannot be moved, so the vector gets its final size here. Its elements start at zero.
    std::vector<std::atomic<std::uint64_t>> counts(n);
    std::atomic<size_t> next{0};
    auto work = [&]() {
        rules::Position local = pos;
        // The atomic increment gives each task number to exactly one worker. The counter ends
        // above tasks.size(), since each worker draws one number too many before it stops.
        for (size_t t = next++; t < tasks.size(); t = next++) {
            const Task& task = tasks[t];
            rules::Position::Undo undo, replyUndo;
            local.DoMove(moves[task.root], undo);
            std::uint64_t nodes;
            if (task.hasReply) {
                local.DoMove(task.reply, replyUndo);
                nodes = rules::Perft(local, depth - 2, rules);
                local.UndoMove(task.reply, replyUndo);
            } else {
                nodes = rules::Perft(local, depth - 1, rules);
            }
            // Undoing in reverse order brings the local position back to the start position, which
            // the next task relies on.
            local.UndoMove(moves[task.root], undo);
            // Replies to the same root move may be running on different threads, so this sum must
            // be atomic.
            counts[task.root] += nodes;
        }
    };
    // The calling thread is a worker too, hence the minus 1: 8 threads and 3 tasks give 2 helpers,
    // and an empty task list gives none.
    const int helpers =
        std::max(1, std::min<int>(threads, static_cast<int>(std::max<size_t>(tasks.size(), 1)))) -
        1;
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (int t = 0; t < helpers; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();

    for (int i = 0; i < n; ++i) {
        result.divide[i].nodes = counts[i];
        result.nodes += counts[i];
    }
    return result;
}

}  // namespace perft
