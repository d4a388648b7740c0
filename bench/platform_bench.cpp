// Costs of the platform core per frame: a frame of a page-sized tree, the draw list, a tap,
// delayed tasks and tweens. Run: build/bin/platform_bench
#include <benchmark/benchmark.h>

#include <string>

#include "platform/application.h"
#include "platform/button.h"
#include "platform/draw_list.h"
#include "platform/label.h"

namespace {

using namespace platform;

// (Appending avoids a false -Wrestrict of GCC 12 at -O3 on "literal" + std::string.)
std::string Name(const char* prefix, int i) {
    std::string name(prefix);
    name += std::to_string(i);
    return name;
}

// n widgets in pages of 20: a button with a label, a sprite, spread over the canvas.
void FillTree(Application& app, int n) {
    app.Sprites().Add("btn", std::make_shared<Image>(80, 40));
    Node* page = nullptr;
    for (int i = 0; i < n; ++i) {
        if (i % 20 == 0) page = app.World().Add(Name("Page", i / 20));
        auto* b = page->Add<Button>(Name("Btn", i), "btn");
        b->size = {80, 40};
        b->position = {static_cast<float>(i % 9 * 80 - 320),
                       static_cast<float>(i / 9 % 32 * 40 - 620), 0};
        b->depth = i % 7;
        b->SetText("Label");
    }
}

void BM_Frame(benchmark::State& state) {
    VirtualClock clock;
    Application app(clock);
    FillTree(app, static_cast<int>(state.range(0)));
    for (auto _ : state) app.Advance(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Frame)->Arg(100)->Arg(1000);

void BM_BuildDrawList(benchmark::State& state) {
    VirtualClock clock;
    Application app(clock);
    FillTree(app, static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(BuildDrawList(app.World(), &app.Sprites()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildDrawList)->Arg(100)->Arg(1000);

// What a renderer does: refill one list every frame.
void BM_RefillDrawList(benchmark::State& state) {
    VirtualClock clock;
    Application app(clock);
    FillTree(app, static_cast<int>(state.range(0)));
    DrawList list;
    for (auto _ : state) {
        BuildDrawList(app.World(), &app.Sprites(), list);
        benchmark::DoNotOptimize(list.items.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RefillDrawList)->Arg(100)->Arg(1000);

void BM_HitTest(benchmark::State& state) {
    VirtualClock clock;
    Application app(clock);
    FillTree(app, static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(app.Input().HitTest({360, 640}));
}
BENCHMARK(BM_HitTest)->Arg(100)->Arg(1000);

// n repeating tasks that run every frame.
void BM_TasksPerFrame(benchmark::State& state) {
    VirtualClock clock;
    Application app(clock);
    Lifetime owner;
    long runs = 0;
    for (int i = 0; i < state.range(0); ++i)
        app.Tasks().Repeat(owner, 0, [&] { return ++runs, TaskResult::AgainNextFrame(); });
    for (auto _ : state) app.Advance(1.0 / 60);
    state.SetItemsProcessed(runs);
}
BENCHMARK(BM_TasksPerFrame)->Arg(10)->Arg(1000);

// n endless tweens on n nodes.
void BM_TweensPerFrame(benchmark::State& state) {
    VirtualClock clock;
    Application app(clock);
    for (int i = 0; i < state.range(0); ++i) {
        Node* n = app.World().Add(Name("N", i));
        app.Tweens().MoveY(*n, 100, 0.5).SetEase(Ease::OutBack).SetLoops(-1, LoopType::PingPong);
    }
    for (auto _ : state) app.Advance(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TweensPerFrame)->Arg(10)->Arg(1000);

void BM_PostAndDrain(benchmark::State& state) {
    PostQueue queue;
    long runs = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) queue.Post([&] { ++runs; });
        queue.Drain();
    }
    state.SetItemsProcessed(runs);
}
BENCHMARK(BM_PostAndDrain);

}  // namespace
