#include <cassert>
#include <memory>

#include "art/art.h"
#include "art/recipes.h"

namespace art {

namespace {

const detail::Recipes& AllRecipes() {
    static const detail::Recipes recipes = [] {
        detail::Recipes r;
        detail::AddBoardRecipes(r);
        detail::AddPieceRecipes(r);
        detail::AddWidgetRecipes(r);
        detail::AddIconRecipes(r);
        detail::AddEffectRecipes(r);
        return r;
    }();
    return recipes;
}

platform::Image Cook(const detail::Recipe& r, platform::FontSet& fonts) {
    platform::Image img = r.draw(fonts);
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
    for (const auto& r : AllRecipes())
        catalogue.Add(r.name, std::make_shared<const platform::Image>(Cook(r, fonts)));
}

platform::Image DrawSprite(const std::string& name, platform::FontSet& fonts) {
    for (const auto& r : AllRecipes())
        if (r.name == name) return Cook(r, fonts);
    return {};
}

}  // namespace art
