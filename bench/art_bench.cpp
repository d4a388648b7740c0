// Start-up cost of the code-drawn art and of text: the whole catalogue, the largest
// sprites one by one, opening the fonts, and laying out a label with warm and cold caches.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "art/art.h"
#include "platform/font.h"

namespace {

// Times sprite drawing, font opening and label rendering, with one font set shared by the
// benchmarks that draw. Fonts() opens that set on its first call, keeps it until the process ends
// and exits with status 1 when opening fails, so callers need no null check. Because the set is
// shared, what one benchmark leaves in its cache is still there for the next until ClearCache is
// called.
platform::FontSet& Fonts() {
    static std::unique_ptr<platform::FontSet> fonts = [] {
        std::string error;
        auto f = platform::FontSet::Open(&error);
        if (!f) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        return f;
    }();
    return *fonts;
}

void BM_FillCatalogue(benchmark::State& state) {
    for (auto _ : state) {
        // A new catalogue in each iteration, so every pass fills an empty one; building and
        // destroying it is timed too.
        platform::SpriteCatalogue cat;
        art::FillCatalogue(cat, Fonts());
        benchmark::DoNotOptimize(cat);
    }
    state.counters["sprites"] = static_cast<double>(art::SpriteSpecs().size());
}
BENCHMARK(BM_FillCatalogue)->Unit(benchmark::kMillisecond);

void BM_Sprite(benchmark::State& state, const char* name) {
    for (auto _ : state) benchmark::DoNotOptimize(art::DrawSprite(name, Fonts()));
}
BENCHMARK_CAPTURE(BM_Sprite, board, "board")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sprite, chess_7_r, "chess_7_r")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sprite, panel_large, "panel_large")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sprite, dialog_frame, "dialog_frame")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sprite, bg_menu, "bg_menu")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Sprite, bg_game, "bg_game")->Unit(benchmark::kMillisecond);

void BM_FontOpen(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        benchmark::DoNotOptimize(platform::FontSet::Open(&error));
    }
}
// The fixed count replaces the library's own search for an iteration count, which could repeat the
// opening many more times.
BENCHMARK(BM_FontOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RenderLabel(benchmark::State& state) {
    // Arg 1 is the cold case: the cache is cleared before each label, inside the measured time.
    // With Arg 0 later iterations find what earlier ones left.
    const bool cold = state.range(0) != 0;
    for (auto _ : state) {
        if (cold) Fonts().ClearCache();
        benchmark::DoNotOptimize(
            Fonts().Render("Người chơi 紅方 先走 1,234,567", 32, {1, 1, 1, 1}));
    }
}
BENCHMARK(BM_RenderLabel)->Arg(0)->Arg(1)->ArgNames({"cold"})->Unit(benchmark::kMicrosecond);

}  // namespace
