/*
 * Gathers the recipes of the art sources into one list and serves it as sizes, as finished images
 * or as recipes drawn on demand. Both ways of filling a catalogue, and DrawSprite, go through
 * Cook.
 */
#include <algorithm>
#include <atomic>
#include <cassert>
#include <memory>
#include <thread>

#include "art/art.h"
#include "art/recipes.h"

namespace art {

namespace {

constexpr unsigned kMaxDrawingThreads = 4;

// Built once, on first use, and never changed afterwards, so references to its elements stay valid
// until the program exits.
const detail::Recipes& AllRecipes() {
    static const detail::Recipes recipes = [] {
        detail::Recipes r;
        detail::AddBoardRecipes(r);
        detail::AddPieceRecipes(r);
        detail::AddWidgetRecipes(r);
        detail::AddIconRecipes(r);
        detail::AddEffectRecipes(r);
        detail::AddEmotionRecipes(r);
        detail::AddDailyRewardRecipes(r);
        return r;
    }();
    return recipes;
}

platform::Image Cook(const detail::Recipe& r, platform::FontSet& fonts) {
    platform::Image img = r.draw(fonts);
    // The size stated in a recipe is repeated by hand in its draw function; debug builds catch a
    // mismatch here.
    assert(img.width == r.width && img.height == r.height);
    return img;
}

}  // namespace

const std::vector<SpriteSpec>& SpriteSpecs() {
    static const std::vector<SpriteSpec> specs = [] {
        std::vector<SpriteSpec> out;
        for (const auto& r : AllRecipes()) out.push_back({r.name, r.width, r.height});
        return out;
    }();
    return specs;
}

void FillCatalogue(platform::SpriteCatalogue& catalogue, platform::FontSet& fonts) {
    // The sprites are independent: a few threads take them in turn, and the catalogue is
    // filled in one place afterwards.
    const auto& recipes = AllRecipes();
    // Sized up front, so that threads write to separate elements and nothing reallocates.
    std::vector<platform::Image> images(recipes.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The atomic increment hands each index to exactly one thread.
        for (size_t i = next++; i < recipes.size(); i = next++) images[i] = Cook(recipes[i], fonts);
    };
    // hardware_concurrency may return 0 for unknown, which becomes 1. Eight cores give 4: three
    // pool threads and the caller.
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxDrawingThreads);
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    for (size_t i = 0; i < recipes.size(); ++i)
        catalogue.Add(recipes[i].name,
                      std::make_shared<const platform::Image>(std::move(images[i])));
}

void AddRecipes(platform::SpriteCatalogue& catalogue, platform::FontSet& fonts) {
    // Capturing r by reference is sound because the list is static.
    for (const detail::Recipe& r : AllRecipes())
        catalogue.AddRecipe(r.name, r.width, r.height, [&r, &fonts] { return Cook(r, fonts); });
}

platform::Image DrawSprite(const std::string& name, platform::FontSet& fonts) {
    for (const auto& r : AllRecipes())
        if (r.name == name) return Cook(r, fonts);
    return {};
}

}  // namespace art
