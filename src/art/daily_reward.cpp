// The daily reward's art: the day cell, the tick of a signed day, the re-sign sticker of a
// missed day, the today marker, the four gift markers and the main menu's calendar button.

#include <string>

#include "art/recipes.h"

namespace art::detail {

namespace raster = platform::raster;

namespace {

// Coordinates are in sprite pixels times s, so the same code fits either scale Supersample picks.
// The 2-pixel inset (2 + 76 + 2 = 80) leaves room for the outline.
Image DayCell() {
    return Supersample(80, 56, [](Image& img, float s) {
        Rect r{2 * s, 2 * s, 76 * s, 52 * s};
        raster::FillRoundRectGradient(img, r, 9 * s, Hex(0xFFF6E0), Hex(0xF3DFB4));
        raster::StrokeRoundRect(img, r, 9 * s, 1.5f * s, Hex(0xC89A5A));
    });
}

Image Tick() {
    return Supersample(40, 40, [](Image& img, float s) {
        Point c{20 * s, 20 * s};
        raster::FillCircle(img, c, 17 * s, Hex(0x2E9E5B));
        raster::StrokeCircle(img, c, 17 * s, 2 * s, Hex(0xFFFFFF, 0.9f));
        // With y pointing down, (18, 27) is the low corner of the tick, between the short left arm
        // and the long right one.
        raster::StrokePolyline(img, {{11 * s, 20 * s}, {18 * s, 27 * s}, {29 * s, 13 * s}}, 4 * s,
                               Hex(0xFFFFFF), false);
    });
}

// A small make-up card with a plus: a missed day a card can still sign.
Image ReSignSticker() {
    return Supersample(36, 28, [](Image& img, float s) {
        Rect r{2 * s, 2 * s, 32 * s, 24 * s};
        raster::FillRoundRect(img, r, 5 * s, Hex(0xE0842B));
        raster::StrokeRoundRect(img, r, 5 * s, 1.5f * s, Hex(0xFFF1C8));
        // Both bars are 12 long and cross at (18, 14), the centre of the 36 x 28 sprite.
        raster::DrawLineButt(img, {18 * s, 8 * s}, {18 * s, 20 * s}, 3 * s, Hex(0xFFFFFF));
        raster::DrawLineButt(img, {12 * s, 14 * s}, {24 * s, 14 * s}, 3 * s, Hex(0xFFFFFF));
    });
}

// Eight pixels larger than the day cell in both directions, so centred on one it reaches 4 pixels
// past each side. The glow goes down first, so that the red outline stays crisp on top of it.
Image TodayMarker() {
    return Supersample(88, 64, [](Image& img, float s) {
        Rect r{2 * s, 2 * s, 84 * s, 60 * s};
        raster::SoftShadowRoundRect(img, r, 12 * s, 3 * s, Hex(0xF2A024, 0.7f));
        raster::StrokeRoundRect(img, r, 12 * s, 4 * s, Hex(0xD9361F));
    });
}

// A red gift box with a gold ribbon and the number of days on it.
Image GiftMarker(FontSet& fonts, const std::string& days, int size) {
    return Supersample(size, size, [&](Image& img, float s) {
        // The box is laid out on a grid of 84 units, and u is the length of one unit in the image
        // being drawn. At size 84 it equals s; at size 42 with s = 2 it would be 1.
        float u = static_cast<float>(size) * s / 84.0f;
        // Two units lower than the box it belongs to, so the shadow shows beneath it.
        raster::SoftShadowRoundRect(img, {10 * u, 30 * u, 64 * u, 48 * u}, 6 * u, 3 * u,
                                    Hex(0x000000, 0.35f));
        raster::FillRoundRectGradient(img, {10 * u, 28 * u, 64 * u, 48 * u}, 6 * u, Hex(0xE4573F),
                                      Hex(0x9E2116));
        raster::FillRoundRect(img, {6 * u, 20 * u, 72 * u, 16 * u}, 4 * u, Hex(0xC8351F));
        // Painted after box and lid, because it runs down over both, from y = 20 to 76; x = 37 to
        // 47 centres it on 42.
        raster::FillRect(img, {37 * u, 20 * u, 10 * u, 56 * u}, palette::kGold);
        raster::FillEllipse(img, {32 * u, 16 * u}, 10 * u, 6 * u, palette::kGold);
        raster::FillEllipse(img, {52 * u, 16 * u}, 10 * u, 6 * u, palette::kGold);
        // The pale disc covers part of the ribbon, to give the number a plain ground.
        raster::FillCircle(img, {42 * u, 58 * u}, 16 * u, Hex(0xFFF1C8));
        raster::StrokeCircle(img, {42 * u, 58 * u}, 16 * u, 2 * u, palette::kGold);
        fonts.DrawCentred(img, days, 42 * u, 58 * u, static_cast<int>(18 * u), Hex(0x8E1C14),
                          FontStyle::Bold);
    });
}

// The main menu's daily-reward button: a round wooden button with a calendar page.
Image CalendarButton(FontSet& fonts) {
    return Supersample(96, 96, [&](Image& img, float s) {
        // The centre sits 2 pixels above the middle of the sprite to make room for the shadow
        // below: 46 + 3.5 + 42 = 91.5, plus 3 of softness, still fits in 96.
        Point c{48 * s, 46 * s};
        float r = 42 * s;
        raster::SoftShadowCircle(img, {c.x, c.y + 3.5f * s}, r, 3 * s, Hex(0x000000, 0.45f));
        raster::FillCircle(img, c, r, Hex(0xB07A25));
        // Leaves a ring 3.5 wide of the colour beneath as the rim. Both gradient ends have x = 0,
        // so the colour changes only from top to bottom.
        raster::FillCircleWith(
            img, c, r - 3.5f * s,
            raster::LinearGradient{{0, c.y - r}, {0, c.y + r}, Hex(0xA8693A), Hex(0x6E3D1C)});
        raster::StrokeCircle(img, c, r - 1.5f * s, 2 * s, Hex(0xFFE7A8, 0.8f));
        Rect page{27 * s, 26 * s, 42 * s, 40 * s};
        raster::FillRoundRect(img, page, 5 * s, Hex(0xFCEFD2));
        raster::FillRoundRect(img, {27 * s, 26 * s, 42 * s, 11 * s}, 5 * s, Hex(0xD9361F));
        // Squares off the lower corners of the rounded red header, which ends at y = 37; its upper
        // corners keep the page's rounding.
        raster::FillRect(img, {27 * s, 32 * s, 42 * s, 5 * s}, Hex(0xD9361F));
        fonts.DrawCentred(img, "1", 48 * s, 52 * s, static_cast<int>(22 * s), Hex(0x4A2C14),
                          FontStyle::Bold);
    });
}

}  // namespace

// The sizes given here must match those in the drawing functions, since Cook asserts that they
// agree.
void AddDailyRewardRecipes(Recipes& out) {
    out.push_back({"dr_cell", 80, 56, [](FontSet&) { return DayCell(); }});
    out.push_back({"dr_tick", 40, 40, [](FontSet&) { return Tick(); }});
    out.push_back({"dr_resign", 36, 28, [](FontSet&) { return ReSignSticker(); }});
    out.push_back({"dr_today", 88, 64, [](FontSet&) { return TodayMarker(); }});
    // Each lambda copies the pointer, not the loop variable, and string literals live for the
    // whole program, so a recipe can be drawn long after this loop ends.
    for (const char* days : {"5", "10", "15", "30"})
        out.push_back({std::string("daily_reward_") + days, 84, 84,
                       [days](FontSet& f) { return GiftMarker(f, days, 84); }});
    out.push_back({"btn_daily_reward", 96, 96, [](FontSet& f) { return CalendarButton(f); }});
}

}  // namespace art::detail
