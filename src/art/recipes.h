#pragma once
// Inside the art layer: each file adds the recipes of its sprites to one list, and shares
// a palette and a few drawing helpers.

#include <functional>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/image.h"
#include "platform/raster.h"

namespace art::detail {

using platform::FontSet;
using platform::FontStyle;
using platform::Image;
using platform::raster::Color;
using platform::raster::Hex;
using platform::raster::Point;
using platform::raster::Rect;

struct Recipe {
    std::string name;
    int width = 0;
    int height = 0;
    std::function<Image(FontSet&)> draw;  // returns an Image of exactly width x height
};
using Recipes = std::vector<Recipe>;

void AddBoardRecipes(Recipes& out);
void AddPieceRecipes(Recipes& out);
void AddWidgetRecipes(Recipes& out);
void AddIconRecipes(Recipes& out);
void AddEffectRecipes(Recipes& out);
void AddEmotionRecipes(Recipes& out);
void AddDailyRewardRecipes(Recipes& out);

// ---- Palette ----
namespace palette {
inline constexpr Color kPieceRed = Hex(0xB1261B);
inline constexpr Color kPieceBlack = Hex(0x24211F);
inline constexpr Color kIvory = Hex(0xF7E6BE);
inline constexpr Color kIvoryEdge = Hex(0xD6AE72);
inline constexpr Color kInk = Hex(0x4A2C14);  // board lines, dark text on wood
inline constexpr Color kGold = Hex(0xF2C565);
}  // namespace palette

// ---- Helpers ----
// Draws with draw(img, s) into an image of (2w x 2h), s = 2, and scales it down to w x h;
// sprites of more than kSupersampleLimit pixels are drawn at their size, s = 1.
constexpr long kSupersampleLimit = 30000;
Image Supersample(int w, int h, const std::function<void(Image&, float s)>& draw);
// Draws `shape` at (x, y) over a soft shadow of it offset by (dx, dy).
void DrawWithShadow(Image& dst, const Image& shape, int x, int y, int dx, int dy, int blur,
                    float alpha);
// Text centred on (cx, cy) with an optional 1 px-per-scale highlight below and a shadow.
void EngravedText(Image& dst, FontSet& fonts, const std::string& text, Point c, int px, Color color,
                  FontStyle style, float s, Color highlight, Color shade);
// A glossy button face: base colour gradient, darker rim, light top sheen.
void GlossyRoundRect(Image& img, Rect r, float radius, Color top, Color bottom, Color rim,
                     float rimWidth, float sheen);

}  // namespace art::detail
