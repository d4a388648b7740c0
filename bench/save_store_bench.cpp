// Costs of the save store as the game pays them: a write (atomic replace with two
// flushes), a read of an unchanged file (stat and the cached entries), a read of a
// sealed entry, and a localization lookup.
//
//   build/bin/hanvel-bench-save --benchmark_min_time=0.5

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/localization.h"
#include "platform/save_file.h"

namespace {

class BenchDir {
public:
    BenchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "hanvel-bench-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~BenchDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// A file the size a played installation has: every tag of the game holds a value.
void Fill(platform::SaveStore& store) {
    for (int i = 0; i < 40; ++i)
        store.Save("savedata1.txt?tag=t" + std::to_string(i), platform::SaveValue(std::int32_t{i}));
    store.Save("savedata1.txt?tag=cns", platform::SaveValue(std::int64_t{1500}));
    store.Save("savedata1.txt?tag=pwd&encrypt=true",
               platform::SaveValue(std::string("0123456789")));
}

void BM_SaveLong(benchmark::State& state) {
    BenchDir dir;
    platform::SaveStore store(dir.path);
    Fill(store);
    std::int64_t coins = 0;
    for (auto _ : state) {
        auto error = store.Save("savedata1.txt?tag=cns", platform::SaveValue(++coins));
        benchmark::DoNotOptimize(error);
    }
}
BENCHMARK(BM_SaveLong)->Unit(benchmark::kMicrosecond);

void BM_LoadLong(benchmark::State& state) {
    BenchDir dir;
    platform::SaveStore store(dir.path);
    Fill(store);
    platform::SaveValue value;
    for (auto _ : state) {
        auto error = store.Load("savedata1.txt?tag=cns", platform::SaveType::Long, value);
        benchmark::DoNotOptimize(error);
    }
}
BENCHMARK(BM_LoadLong)->Unit(benchmark::kMicrosecond);

void BM_LoadLongFreshStore(benchmark::State& state) {
    BenchDir dir;
    {
        platform::SaveStore store(dir.path);
        Fill(store);
    }
    platform::SaveValue value;
    for (auto _ : state) {
        platform::SaveStore store(dir.path);  // reads and checks the whole file
        auto error = store.Load("savedata1.txt?tag=cns", platform::SaveType::Long, value);
        benchmark::DoNotOptimize(error);
    }
}
BENCHMARK(BM_LoadLongFreshStore)->Unit(benchmark::kMicrosecond);

void BM_LoadSealedText(benchmark::State& state) {
    BenchDir dir;
    platform::SaveStore store(dir.path);
    Fill(store);
    platform::SaveValue value;
    for (auto _ : state) {
        auto error =
            store.Load("savedata1.txt?tag=pwd&encrypt=true", platform::SaveType::Text, value);
        benchmark::DoNotOptimize(error);
    }
}
BENCHMARK(BM_LoadSealedText)->Unit(benchmark::kMicrosecond);

void BM_LocalizationText(benchmark::State& state) {
    platform::Localization table;
    table.LoadTable(HANVEL_ASSET_DIR "/localization.tsv");
    table.SetCurrentLanguage("vi");
    for (auto _ : state) benchmark::DoNotOptimize(table.Text("fc_bankrupt_too_many_coins"));
}
BENCHMARK(BM_LocalizationText);

}  // namespace
