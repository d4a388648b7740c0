// Frame cost of the off-screen renderer (SDL's software renderer on a 720 x 1280 surface):
// the match page at rest with a piece selected and its markers shown, and during a move
// slide. Each iteration builds the draw list and renders it; the counters give the median
// and the 99th percentile of the single frames.
//
// HANVEL_BENCH_SHOT=FILE also writes the measured frame as a PNG, to look at.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "art/art.h"
#include "match/board_geometry.h"
#include "match/game_controller.h"
#include "match/game_scene.h"
#include "platform/application.h"
#include "platform/font.h"
#include "platform/png.h"
#include "platform/render_offscreen.h"
#include "platform/render_sdl.h"
#include "platform/render_text.h"
#include "platform/save_file.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/prefs_util.h"

namespace {

struct MatchPage {
    platform::VirtualClock clock;
    platform::Application app{clock};
    std::unique_ptr<platform::TextRasterizer> text;
    std::unique_ptr<platform::OffscreenRenderer> renderer;
    std::unique_ptr<platform::SaveStore> store;

    MatchPage() {
        std::string error;
        text = platform::TextRasterizer::Open(&error);
        if (!text) Fail(error);
        platform::InstallLabelMeasurer(text.get());
        renderer = platform::OffscreenRenderer::Create(text.get(), &error);
        if (!renderer) Fail(error);
        art::FillCatalogue(app.Sprites(), text->Fonts());
        store = std::make_unique<platform::SaveStore>("/tmp/hanvel-render-bench");
        shell::PrefsUtil::Bind(store.get());
        shell::GameUtil& util = shell::GameUtil::GetInstance();
        util.BindApplication(&app);
        shell::AudioUtil::BindDevice(&app.Audio());
        util.isOnline = false;
        util.isChineseChess = false;  // the hidden-piece variant
        util.SeedRandom(7);
        app.Scenes().Register("MainMenu", [](platform::Node&) {});
        app.Scenes().Register(match::kSceneGame,
                              [](platform::Node& root) { match::BuildGameScene(root); });
        app.Scenes().LoadNow(match::kSceneGame);
        app.Advance(2.0);
    }
    ~MatchPage() {
        shell::GameUtil::GetInstance().BindApplication(nullptr);
        shell::AudioUtil::BindDevice(nullptr);
        shell::PrefsUtil::Bind(nullptr);
    }
    static void Fail(const std::string& why) {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::exit(1);
    }
    void Tap(int x, int y) { app.Input().Tap(match::GridCanvasPoint({x, y})); }
    double FrameMs() {
        auto t0 = std::chrono::steady_clock::now();
        renderer->Render(platform::BuildDrawList(app.World(), &app.Sprites()));
        auto t1 = std::chrono::steady_clock::now();
        return std::chrono::duration<double, std::milli>(t1 - t0).count();
    }
    void KeepShot() {
        if (const char* path = std::getenv("HANVEL_BENCH_SHOT")) {
            std::string error;
            platform::WritePngFile(path, renderer->Pixels(), &error);
        }
    }
};

void Report(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void BM_MatchPageFrame(benchmark::State& state) {
    MatchPage page;
    page.Tap(4, 3);  // a soldier: the highlight and its marker
    page.app.Advance(0.5);
    page.FrameMs();  // uploads every sprite once
    std::vector<double> ms;
    for (auto _ : state) ms.push_back(page.FrameMs());
    page.KeepShot();
    Report(state, ms);
}
BENCHMARK(BM_MatchPageFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

// Frames 1/60 s apart while pieces slide: moves are played back to back.
void BM_MatchPageMoving(benchmark::State& state) {
    MatchPage page;
    page.FrameMs();
    const int moves[][4] = {{4, 3, 4, 4}, {4, 6, 4, 5}, {0, 3, 0, 4}, {0, 6, 0, 5}};
    std::vector<double> ms;
    int frame = 0, move = 0;
    for (auto _ : state) {
        if (frame % 45 == 0) {
            const int* m = moves[move++ % 4];
            if (move <= 4) {
                page.Tap(m[0], m[1]);
                page.Tap(m[2], m[3]);
            }
        }
        page.app.Advance(1.0 / 60);
        ms.push_back(page.FrameMs());
        ++frame;
    }
    Report(state, ms);
}
BENCHMARK(BM_MatchPageMoving)->Unit(benchmark::kMillisecond)->Iterations(180);

}  // namespace
