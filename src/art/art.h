#pragma once
// Code-drawn art: every sprite of the game, drawn by code into the catalogue.
//
//   AddRecipes(catalogue, fonts)      every sprite of SpriteSpecs(), drawn on first use
//   FillCatalogue(catalogue, fonts)   draws every sprite of SpriteSpecs() now
//   SpriteSpecs()                      names and pixel sizes, without drawing anything
//   board geometry                     where the points of the "board" sprite are
//
// Sprites are drawn at their size on the 720 x 1280 canvas (most at twice that size and
// scaled down, for clean edges). docs/art.md lists every name.

#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/image.h"
#include "platform/raster.h"
#include "platform/sprite_catalogue.h"

namespace art {

// The fret border of the menu background "bg_menu" takes this many pixels at its top and at
// its bottom edge; a page's title sits below it.
constexpr int kMenuFriezeDepth = 70;

// ---- Board geometry -------------------------------------------------------------------
// The "board" sprite is kBoardWidth x kBoardHeight. A point (x, y), x 0..8 from the left
// and y 0..9 from the bottom, sits at (kPointSpacing * x - 280, kPointSpacing * y - 310)
// from the sprite's centre with y up, which is where the match places its pieces.

constexpr int kBoardWidth = 680;
constexpr int kBoardHeight = 760;
constexpr int kPointSpacing = 70;
constexpr int kPieceSize = 68;  // the piece sprites, "chess_*"
// Where the board's centre sits on the canvas (y down) in the match page's layout.
constexpr int kBoardCanvasX = 360;
constexpr int kBoardCanvasY = 640;

// Point (x, y) relative to the board's centre, y up.
inline platform::raster::Point BoardPointLocal(int x, int y) {
    return {static_cast<float>(kPointSpacing * x - 280),
            static_cast<float>(kPointSpacing * y - 310)};
}
// Point (x, y) in the board sprite's pixels, y down.
inline platform::raster::Point BoardPointPixel(int x, int y) {
    platform::raster::Point p = BoardPointLocal(x, y);
    return {kBoardWidth / 2.f + p.x, kBoardHeight / 2.f - p.y};
}

// ---- Catalogue ------------------------------------------------------------------------

struct SpriteSpec {
    std::string name;
    int width = 0;
    int height = 0;
};

const std::vector<SpriteSpec>& SpriteSpecs();

// Adds every sprite of SpriteSpecs() as a recipe: each is drawn the first time it is asked
// for. `fonts` must outlive the catalogue's use.
void AddRecipes(platform::SpriteCatalogue& catalogue, platform::FontSet& fonts);

// Draws every sprite of SpriteSpecs() and adds it to the catalogue under its name.
void FillCatalogue(platform::SpriteCatalogue& catalogue, platform::FontSet& fonts);

// Draws one sprite by name; an empty Image when the name is not in SpriteSpecs().
platform::Image DrawSprite(const std::string& name, platform::FontSet& fonts);

}  // namespace art
