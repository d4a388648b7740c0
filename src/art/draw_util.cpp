/*
 * Shared helpers for the sprite recipes: choosing the drawing scale, and layering shadows, carved
 * text and glossy panels. The layered ones paint from back to front, so the order of their calls
 * decides what stays visible.
 */
#include <cmath>

#include "art/recipes.h"

namespace art::detail {

namespace raster = platform::raster;

// The callback must multiply every length by s, as it may get an image of either scale. An 80 x 56
// sprite below the limit is drawn at 160 x 112 with s = 2, then halved.
Image Supersample(int w, int h, const std::function<void(Image&, float s)>& draw) {
    // Edges are anti-aliased exactly at any size; twice the size only refines small
    // sprites' thin details, and would cost large ones a lot of start-up time.
    if (static_cast<long>(w) * h > kSupersampleLimit) {
        Image img(w, h);
        draw(img, 1.f);
        return img;
    }
    Image big(2 * w, 2 * h);
    draw(big, 2.f);
    return raster::Downsample2x(big);
}

void DrawWithShadow(Image& dst, const Image& shape, int x, int y, int dx, int dy, int blur,
                    float alpha) {
    Image shadow = raster::Shadow(shape, blur, Hex(0x000000, alpha));
    // Stepping back by blur makes up for the margin the softened shadow has around the shape.
    raster::Draw(dst, shadow, x + dx - blur, y + dy - blur);
    raster::Draw(dst, shape, x, y);
}

void EngravedText(Image& dst, FontSet& fonts, const std::string& text, Point c, int px, Color color,
                  FontStyle style, float s, Color highlight, Color shade) {
    Image glyphs = fonts.Render(text, px, color, style, platform::TextAlign::Center);
    int x = static_cast<int>(std::lround(c.x - glyphs.width / 2.f));
    int y = static_cast<int>(std::lround(c.y - glyphs.height / 2.f));
    // The offset is whole pixels. With s = 1 the highlight moves 1 right and down, while the shade
    // moves 1 up and, as 1 / 2 is 0, not sideways.
    int o = static_cast<int>(std::lround(s));
    if (highlight.a > 0) {
        Image hi = fonts.Render(text, px, highlight, style, platform::TextAlign::Center);
        raster::Draw(dst, hi, x + o, y + o);
    }
    if (shade.a > 0) {
        Image sh = fonts.Render(text, px, shade, style, platform::TextAlign::Center);
        raster::Draw(dst, sh, x - o / 2, y - o);
    }
    raster::Draw(dst, glyphs, x, y);
}

void GlossyRoundRect(Image& img, Rect r, float radius, Color top, Color bottom, Color rim,
                     float rimWidth, float sheen) {
    raster::FillRoundRect(img, r, radius, rim);
    Rect in{r.x + rimWidth, r.y + rimWidth, r.w - 2 * rimWidth, r.h - 2 * rimWidth};
    // Keeps the inner corner concentric with the outer one, and at least 1 when the rim is as wide
    // as the radius.
    float rin = std::max(1.f, radius - rimWidth);
    raster::FillRoundRectGradient(img, in, rin, top, bottom);
    if (sheen > 0) {
        Rect gloss{in.x + rin * 0.35f, in.y + in.h * 0.06f, in.w - rin * 0.7f, in.h * 0.42f};
        raster::FillSdf(
            img, gloss, [&](Point p) { return raster::SdRoundRect(p, gloss, gloss.h / 2); },
            raster::LinearGradient{
                {0, gloss.y}, {0, gloss.y + gloss.h}, Hex(0xFFFFFF, sheen), Hex(0xFFFFFF, 0)});
    }
}

}  // namespace art::detail
