// The client's side of a ranking refresh: from the list answer's text to the page's rows
// (JSON reading, the entries, the rows' texts, trophies and photos). Two boards of 50
// entries are shown in turn, so every refresh changes every row:
//   BM_RankingRefresh/0  every entry has the default picture
//   BM_RankingRefresh/1  every entry has a photo of its own, read earlier in the run
//   BM_RankingFirstShowing  one refresh of a fresh run whose 50 photos are in the photo
//                        cache only: the time until every row shows its photo (200 x 200
//                        PNG files read and decoded on the cache's worker), and as the
//                        counter longestMainThreadUs the longest the main thread was held
//                        at once (the refresh itself, or one frame showing photos)
// The HTTP round trip is not in it (the web API's side is hanvel-web-bench).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/application.h"
#include "platform/localization.h"
#include "platform/save_file.h"
#include "profile/gui_ranking.h"
#include "profile/photo_cache.h"
#include "shell/game_util.h"
#include "shell/photo_view.h"
#include "shell/prefs_util.h"

namespace {

using platform::Application;

std::string Board(int first, bool withPhotos) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < 50; ++i) {
        std::string id = std::to_string(10000000 + first + i);
        list.push_back({{"id", id},
                        {"nickname", "Player" + id},
                        {"win", std::to_string(300 - i)},
                        {"draw", "4"},
                        {"lose", std::to_string(20 + i)},
                        {"coin", std::to_string(90000000 - 1000 * i)},
                        {"rate", "0.6100"},
                        {"photo_id", withPhotos ? id + "_1" : "avatar_red"}});
    }
    return list.dump();
}

platform::Image Picture(int seed) {
    platform::Image img(profile::PhotoCache::kPhotoSide, profile::PhotoCache::kPhotoSide);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            std::uint8_t* p = img.At(x, y);
            p[0] = std::uint8_t(x + seed), p[1] = std::uint8_t(y * 3), p[2] = std::uint8_t(seed);
            p[3] = 255;
        }
    return img;
}

void Refresh(benchmark::State& state, bool withPhotos) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("hanvel-ranking-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    platform::Localization::Shared().LoadTable(std::string(HANVEL_SOURCE_DIR) +
                                               "/assets/localization.tsv");
    platform::Localization::Shared().SetCurrentLanguage("English");
    platform::SaveStore store(dir);
    shell::PrefsUtil::Bind(&store);
    platform::VirtualClock clock;
    platform::Application app(clock);
    shell::GameUtil::GetInstance().BindApplication(&app);
    profile::PhotoCache cache;
    cache.Bind(&app, nullptr, dir, "http://127.0.0.1:1/hanvel/");
    shell::SetPhotoLoader(
        [&cache](platform::Sprite& image, const std::string& id) { cache.Load(image, id); });
    const std::string boards[2] = {Board(0, withPhotos), Board(50, withPhotos)};
    if (withPhotos)
        for (int i = 0; i < 100; ++i)
            cache.SavePhotoToFile(Picture(i), std::to_string(10000000 + i) + "_1", false);

    auto* page = app.World().Add<profile::GUIRanking>("GUIRanking");
    app.Advance(Application::kHeadlessFrame);  // the page starts (and shows the coins board)
    page->tabId = 0;
    int turn = 0;
    double longestUs = 0;  // the longest stretch the main thread spent at once
    auto timed = [&longestUs](auto&& work) {
        auto started = std::chrono::steady_clock::now();
        work();
        longestUs = std::max(longestUs, std::chrono::duration<double, std::micro>(
                                            std::chrono::steady_clock::now() - started)
                                            .count());
    };
    for (auto _ : state) {
        page->players.clear();
        page->rankId = 0;
        timed([&] { benchmark::DoNotOptimize(page->OnRankListAnswer(boards[turn ^= 1])); });
        while (cache.PendingReads() > 0) {  // the posted reads are shown in the next frames
            timed([&] { app.Advance(Application::kHeadlessFrame); });
            std::this_thread::yield();
        }
    }
    state.counters["longestMainThreadUs"] = longestUs;
    state.counters["rows"] = static_cast<double>(page->players.size());

    shell::SetPhotoLoader({});
    page->Destroy();
    shell::GameUtil::GetInstance().BindApplication(nullptr);
    shell::PrefsUtil::Bind(nullptr);
    std::filesystem::remove_all(dir);
}
void BM_RankingRefresh(benchmark::State& state) {
    Refresh(state, state.range(0) != 0);
}
BENCHMARK(BM_RankingRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One iteration per run: each repetition is a fresh application, so every photo comes
// from its file.
void BM_RankingFirstShowing(benchmark::State& state) {
    Refresh(state, true);
}
BENCHMARK(BM_RankingFirstShowing)->Iterations(1)->Repetitions(10)->Unit(benchmark::kMicrosecond);

}  // namespace
