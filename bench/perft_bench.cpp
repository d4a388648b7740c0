// Move generation speed: perft from the start position under both rule sets, and the
// game-facing queries the match calls on every selection and move.

#include <benchmark/benchmark.h>

#include "rules/fen.h"
#include "rules/move_rules.h"
#include "rules/position.h"
#include "rules/setup.h"

namespace {

using namespace rules;

void PerftStart(benchmark::State& state, MoveRules moveRules) {
    const int depth = static_cast<int>(state.range(0));
    Position pos(*ParseFen(kStartFen, nullptr));
    std::uint64_t nodes = 0;
    for (auto _ : state) nodes += Perft(pos, depth, moveRules);
    state.SetItemsProcessed(static_cast<std::int64_t>(nodes));  // items/s = nodes per second
}

void BM_PerftLegal(benchmark::State& state) {
    PerftStart(state, MoveRules::Legal);
}
void BM_PerftGame(benchmark::State& state) {
    PerftStart(state, MoveRules::Game);
}
BENCHMARK(BM_PerftLegal)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerftGame)->Arg(4)->Unit(benchmark::kMillisecond);

// All destinations of every piece of the side to move, as the match asks for them.
void BM_MoveTargetsOfAllPieces(benchmark::State& state) {
    Board board(Variant::Hanvel);
    SeededIntSource random(1);
    InitBoard(board, random);
    for (auto _ : state) {
        for (int id = 0; id < kSetSize; ++id) {
            benchmark::DoNotOptimize(MoveTargetsOf(board, Side::Red, static_cast<ChessId>(id)));
        }
    }
    state.SetItemsProcessed(state.iterations() * kSetSize);
}
BENCHMARK(BM_MoveTargetsOfAllPieces);

void BM_GivesCheck(benchmark::State& state) {
    const Board board = BoardFromFen(
        *ParseFen("2bak4/9/3a5/p3N3p/2b6/6B2/P3r3P/4B4/4A4/3AK1C2 b - - 0 1", nullptr));
    for (auto _ : state) benchmark::DoNotOptimize(GivesCheck(board, Side::Black));
}
BENCHMARK(BM_GivesCheck);

}  // namespace
