// Effects and large pictures: the check effect (a burst with two crossing spears), the
// result characters, the first-move seals, the start banner, the turning dragon medallion
// and the two page backgrounds.

#include <algorithm>
#include <cmath>

#include "art/art.h"
#include "art/recipes.h"

namespace art::detail {

namespace raster = platform::raster;

namespace {

// Paints the larger pictures in code and registers them as named recipes. AddEffectRecipes draws
// nothing itself: it stores a name, a size and a lambda, and the painting runs when that lambda is
// called with a font set. Pieces go through Supersample, which hands the painter an image and a
// factor s by which lengths are multiplied; the two page backgrounds compute their pixels directly
// instead. Painting runs from back to front, so the order of calls decides what covers what.
constexpr float kPi = 3.14159265f;

// Text with a dark outline: the text drawn shifted around a circle, then on top.
void OutlinedText(Image& img, FontSet& fonts, const std::string& text, Point c, int px, Color fill,
                  Color outline, float width, FontStyle style) {
    // The outline is the text stamped 16 times, 22.5 degrees apart, at distance width from c. A
    // much larger width would leave gaps between the stamps. The fill must follow, or they would
    // cover it.
    Image o = fonts.Render(text, px, outline, style, platform::TextAlign::Center);
    for (int i = 0; i < 16; ++i) {
        float a = i * 2 * kPi / 16;
        raster::DrawCentred(img, o, c.x + width * std::cos(a), c.y + width * std::sin(a));
    }
    // A vertical gradient on the fill: light above, full colour below.
    Image f = fonts.Render(text, px, fill, style, platform::TextAlign::Center);
    for (int y = 0; y < f.height; ++y) {
        float t = static_cast<float>(y) / f.height;
        // At a height of 100, row 0 is lightened by the full 0.55, row 25 is mixed at 0.4, and
        // from row 63 on min holds plain fill. The alpha byte is left alone below, so the letters
        // keep their shape.
        Color c2 = raster::Mix(raster::Lighten(fill, 0.55f), fill, std::min(1.f, t * 1.6f));
        for (int x = 0; x < f.width; ++x) {
            std::uint8_t* p = f.At(x, y);
            p[0] = static_cast<std::uint8_t>(c2.r * 255),
            p[1] = static_cast<std::uint8_t>(c2.g * 255),
            p[2] = static_cast<std::uint8_t>(c2.b * 255);
        }
    }
    raster::DrawCentred(img, f, c.x, c.y);
}

// A star burst of `n` rays between two colours.
void Burst(Image& img, Point c, float outer, float inner, int n, Color a, Color b) {
    auto pts = raster::StarPoints(c, n, outer, inner);
    raster::FillSdf(
        img, {c.x - outer, c.y - outer, 2 * outer, 2 * outer},
        [&](Point p) { return raster::SdPolygon(p, pts); }, raster::RadialGradient{c, outer, a, b});
}

// The radii depend on each other: the dark disc of 84 hides the star's valleys at 82, and the red
// disc of 79 on top leaves a 5 unit dark rim. The ray tips reach 118 of the 120 units above the
// centre, so a larger star would be clipped.
Image CheckBanner(FontSet& fonts) {
    return Supersample(420, 240, [&](Image& img, float s) {
        Point c{img.width / 2.f, img.height / 2.f};
        Image glow(img.width, img.height);
        raster::FillEllipse(glow, c, 180 * s, 90 * s, Hex(0xFF5A2A, 0.85f));
        raster::Blur(glow, static_cast<int>(18 * s));
        raster::Draw(img, glow, 0, 0);
        Burst(img, c, 118 * s, 82 * s, 14, Hex(0xFFE58A), Hex(0xE0731E));
        raster::FillCircle(img, c, 84 * s, Hex(0x5E0E09));
        raster::FillCircleWith(
            img, c, 79 * s,
            raster::RadialGradient{
                {c.x - 20 * s, c.y - 30 * s}, 110 * s, Hex(0xE2402E), Hex(0x8E1C14)});
        raster::StrokeCircle(img, c, 72 * s, 2.5f * s, Hex(0xF2C565));
        OutlinedText(img, fonts, "將軍", {c.x, c.y + 2 * s}, static_cast<int>(66 * s),
                     Hex(0xFFD766), Hex(0x4A0A05), 3.5f * s, FontStyle::SerifBold);
    });
}

// A spear lying from the lower right (butt) to the upper left (head); mirrored, the other.
Image Spear(bool pointsLeft) {
    return Supersample(260, 260, [&](Image& img, float s) {
        float W = static_cast<float>(img.width);
        // Points are written for the left-pointing spear and mirrored here for the other: the tip
        // at 14 becomes 260 - 14 = 246. Offsets added after X must flip their sign by hand, as the
        // shadow, highlight and tassel do.
        auto X = [&](float x) { return pointsLeft ? x : W - x; };
        Point butt{X(244 * s), 244 * s}, neck{X(70 * s), 70 * s}, tip{X(14 * s), 14 * s};
        raster::DrawLine(img, {butt.x + (pointsLeft ? 2.f : -2.f) * s, butt.y + 3 * s},
                         {neck.x, neck.y + 3 * s}, 9 * s, Hex(0x000000, 0.25f));
        raster::DrawLine(img, butt, neck, 8 * s, Hex(0x7A4621));
        raster::DrawLine(img, {butt.x - (pointsLeft ? 1.5f : -1.5f) * s, butt.y - 1.5f * s}, neck,
                         2.5f * s, Hex(0xC08A4E));
        // Red tassel below the head.
        Point t{X(78 * s), 78 * s};
        for (int i = -3; i <= 3; ++i) {
            Point end{t.x + (pointsLeft ? 1.f : -1.f) * (14 + i * 5) * s,
                      t.y + (22 - std::abs(i) * 3) * s};
            raster::DrawLine(img, t, end, 3.5f * s, Hex(0xD0281A));
        }
        // Head: a leaf-shaped blade with a ridge.
        float dx = (tip.x - neck.x) / 1.f, dy = tip.y - neck.y;
        float len = std::sqrt(dx * dx + dy * dy);
        // The unit normal of the blade's axis, which pushes its widest points 13 units out to
        // either side. len is not zero, as neck and tip are fixed 56 units apart on both axes. nx
        // is about 0.71 for both spears, so the bright half painted below is the right-hand one
        // either way.
        float nx = -dy / len, ny = dx / len;
        Point mid{neck.x + dx * 0.45f, neck.y + dy * 0.45f};
        std::vector<Point> blade{neck,
                                 {mid.x + nx * 13 * s, mid.y + ny * 13 * s},
                                 tip,
                                 {mid.x - nx * 13 * s, mid.y - ny * 13 * s}};
        raster::FillPolygon(img, blade, Hex(0xC9D2DC));
        raster::FillPolygon(img, {neck, {mid.x + nx * 13 * s, mid.y + ny * 13 * s}, tip},
                            Hex(0xF2F6FA));
        raster::StrokePolyline(img, blade, 1.5f * s, Hex(0x5A6672), true);
        // Painted last to hide the joint: it spans 9 units around the neck at 70, so up to 79, and
        // covers the tassel's knot at 78.
        raster::FillRoundRect(img, {neck.x - 9 * s, neck.y - 9 * s, 18 * s, 18 * s}, 4 * s,
                              Hex(0xD9A441));
    });
}

// name becomes the recipe's name. seal and sealDark colour the disc from its light spot outwards,
// ink fills the character, and rays tints both the glow and the burst.
struct ResultStyle {
    const char* name;
    const char* text;
    Color seal, sealDark, ink, rays;
};

constexpr ResultStyle kResults[] = {
    {"char_win", "勝", Hex(0xE2402E), Hex(0x8E1C14), Hex(0xFFD766), Hex(0xFFE58A)},
    {"char_lose", "負", Hex(0x5C6B7A), Hex(0x28313B), Hex(0xE6EDF3), Hex(0x9FB3C6)},
    {"char_draw", "和", Hex(0x3E9B6B), Hex(0x1A5A3A), Hex(0xFFF1C8), Hex(0xBFE8C9)},
};

// Layered like CheckBanner, with the colours from r. The gold disc of 102 covers the burst's
// valleys at 100, and the disc of 95 on it leaves a 7 unit gold rim.
Image ResultChar(FontSet& fonts, const ResultStyle& r) {
    return Supersample(360, 300, [&](Image& img, float s) {
        Point c{img.width / 2.f, img.height / 2.f};
        Image glow(img.width, img.height);
        raster::FillCircle(glow, c, 120 * s, raster::WithAlpha(r.rays, 0.7f));
        raster::Blur(glow, static_cast<int>(20 * s));
        raster::Draw(img, glow, 0, 0);
        Burst(img, c, 140 * s, 100 * s, 18, raster::WithAlpha(r.rays, 0.95f),
              raster::WithAlpha(r.rays, 0.1f));
        raster::SoftShadowCircle(img, {c.x, c.y + 5 * s}, 100 * s, 8 * s, Hex(0x000000, 0.5f));
        raster::FillCircle(img, c, 102 * s, Hex(0xF2C565));
        raster::FillCircleWith(
            img, c, 95 * s,
            raster::RadialGradient{{c.x - 25 * s, c.y - 35 * s}, 140 * s, r.seal, r.sealDark});
        raster::StrokeCircle(img, c, 86 * s, 2.5f * s, Hex(0xF2C565, 0.9f));
        OutlinedText(img, fonts, r.text, {c.x, c.y + 4 * s}, static_cast<int>(118 * s), r.ink,
                     Hex(0x000000, 0.75f), 3 * s, FontStyle::SerifBold);
    });
}

// A square seal stamp with a worn border, the character cut white into the red.
Image Seal(FontSet& fonts, const char* text, Color ink) {
    return Supersample(130, 130, [&](Image& img, float s) {
        Point c{img.width / 2.f, img.height / 2.f};
        Rect r{c.x - 52 * s, c.y - 52 * s, 104 * s, 104 * s};
        raster::FillSdf(
            img, r, [&](Point p) { return raster::SdRoundRect(p, r, 10 * s); },
            [&](Point p, float) {
                // Dividing by s keeps the worn patches the same size in the final picture whatever
                // the supersampling factor. Above 0.8 the ink drops from 0.95 to 0.55 opacity, so
                // a lower threshold would wear away more.
                float worn = raster::ValueNoise(p.x * 0.12f / s, p.y * 0.12f / s, 3);
                return raster::WithAlpha(ink, worn > 0.8f ? 0.55f : 0.95f);
            });
        Rect in{r.x + 8 * s, r.y + 8 * s, r.w - 16 * s, r.h - 16 * s};
        raster::StrokeRoundRect(img, in, 6 * s, 3 * s, Hex(0xFFF6E8, 0.9f));
        fonts.DrawCentred(img, text, c.x, c.y + 2 * s, static_cast<int>(66 * s),
                          Hex(0xFFF6E8, 0.95f), FontStyle::SerifBold);
    });
}

// The start banner: a red ribbon with folded ends and gold characters.
Image StartBanner(FontSet& fonts) {
    return Supersample(480, 150, [&](Image& img, float s) {
        float W = static_cast<float>(img.width), H = static_cast<float>(img.height);
        float y0 = 30 * s, h = 80 * s;
        // Side 0 is the left tail, side 1 the right. The middle point is pulled 24 units back in
        // to cut the notch: on the left, 4 becomes 28. The inner edge at 70 lies 20 units inside
        // the band's edge at 50, so the band, drawn afterwards, hides the join.
        for (int side : {0, 1}) {
            float x = side ? W - 70 * s : 70 * s, e = side ? W - 4 * s : 4 * s;
            raster::FillPolygon(img,
                                {{x, y0 + 16 * s},
                                 {e, y0 + 16 * s},
                                 {side ? e - 24 * s : e + 24 * s, y0 + 16 * s + h / 2},
                                 {e, y0 + 16 * s + h},
                                 {x, y0 + 16 * s + h}},
                                Hex(0x7E160E));
        }
        Rect band{50 * s, y0, W - 100 * s, h};
        raster::SoftShadowRoundRect(img, {band.x, band.y + 5 * s, band.w, band.h}, 6 * s, 6 * s,
                                    Hex(0x000000, 0.45f));
        GlossyRoundRect(img, band, 6 * s, Hex(0xE04A3A), Hex(0x9E1F16), Hex(0x5E0E09), 2.5f * s,
                        0.25f);
        raster::StrokeRoundRect(img,
                                {band.x + 7 * s, band.y + 7 * s, band.w - 14 * s, band.h - 14 * s},
                                3 * s, 1.8f * s, Hex(0xF2C565));
        OutlinedText(img, fonts, "開 局", {W / 2, y0 + h / 2 + 2 * s}, static_cast<int>(54 * s),
                     Hex(0xFFD766), Hex(0x4A0A05), 2.5f * s, FontStyle::SerifBold);
        (void)H;
    });
}

// A cloud curl: a spiral arm ending in a round head.
void CloudCurl(Image& img, Point c, float r, float angle, float s, Color color) {
    std::vector<Point> spiral;
    // The sweep is 4.2 radians, about 240 degrees, while the radius shrinks to a quarter, for
    // instance from 20 to 5. r comes already scaled; s sets the line width alone.
    for (int i = 0; i <= 30; ++i) {
        float t = i / 30.f;
        float a = angle + t * 4.2f;
        float rr = r * (1 - 0.75f * t);
        spiral.push_back({c.x + rr * std::cos(a), c.y + rr * std::sin(a)});
    }
    raster::StrokePolyline(img, spiral, 4 * s, color, false);
}

// The turning medallion of the main menu: gold rings, cloud curls and the dragon's name.
Image Dragon(FontSet& fonts) {
    return Supersample(400, 400, [&](Image& img, float s) {
        Point c{img.width / 2.f, img.height / 2.f};
        // Ornaments sit midway between their neighbours: the dots at 178 between the red disc's
        // edge at 166 and the rim at 190, the curls at 127 between the rings at 96 and 158. Moving
        // a circle means moving its ornament too.
        float R = 190 * s;
        raster::SoftShadowCircle(img, {c.x, c.y + 6 * s}, R - 4 * s, 8 * s, Hex(0x000000, 0.45f));
        raster::FillCircleWith(
            img, c, R,
            raster::RadialGradient{
                {c.x - 50 * s, c.y - 60 * s}, 2 * R, Hex(0xFFE9A0), Hex(0xB07A25)});
        raster::FillCircleWith(img, c, 166 * s,
                               raster::RadialGradient{c, 166 * s, Hex(0xC7372A), Hex(0x6E120B)});
        // Notched outer ring.
        for (int i = 0; i < 36; ++i) {
            float a = i * 2 * kPi / 36;
            raster::FillCircle(img, {c.x + 178 * s * std::cos(a), c.y + 178 * s * std::sin(a)},
                               3.5f * s, Hex(0x8E5E12));
        }
        raster::StrokeCircle(img, c, 158 * s, 3 * s, Hex(0xF2C565));
        raster::StrokeCircle(img, c, 96 * s, 3 * s, Hex(0xF2C565));
        for (int i = 0; i < 8; ++i) {
            float a = i * 2 * kPi / 8;
            CloudCurl(img, {c.x + 127 * s * std::cos(a), c.y + 127 * s * std::sin(a)}, 20 * s, a, s,
                      Hex(0xF2C565, 0.95f));
        }
        raster::FillCircle(img, c, 90 * s, Hex(0x8E1C14));
        OutlinedText(img, fonts, "龍", {c.x, c.y + 6 * s}, static_cast<int>(130 * s), Hex(0xFFD766),
                     Hex(0x4A0A05), 3 * s, FontStyle::SerifBold);
    });
}

// The main menu's background: red lacquer with a soft light behind the centre, a fret
// border at the top and bottom and a faint lattice.
Image MenuBackground() {
    Image img(720, 1280);
    const Point centre{360, 470};
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Distance on an ellipse of 520 by 820 pixels, so the light is taller than wide. At
            // the bottom corners it is about 1.2, which min cuts to 1, the darkest red.
            float dx = (x - centre.x) / 520.f, dy = (y - centre.y) / 820.f;
            float t = std::min(1.f, std::sqrt(dx * dx + dy * dy));
            Color c = raster::Mix(Hex(0xB3281C), Hex(0x3E0806), t);
            // A lattice of diamonds, barely there.
            float u = std::fabs(std::fmod(x + y + 4000.f, 60.f) - 30.f),
                  v = std::fabs(std::fmod(x - y + 4000.f, 60.f) - 30.f);
            // u and v are measured along x, to diagonals 60 pixels apart; 0.7071 turns that into
            // the perpendicular distance. The 4000 keeps x - y, which falls to -1279, positive,
            // because fmod of a negative number is not.
            float d = std::min(u, v) * 0.7071f;  // distance to the nearest diagonal
            // Fades the line out at its edges: d = 0 lightens by 0.06, d = 1 by 0.024, and 1.4 or
            // more by nothing.
            float line = 0.06f * std::clamp(1.4f - d, 0.f, 1.f);
            c = raster::Lighten(c, line);
            raster::BlendPixel(img, x, y, c, 1);
        }
    // Fret (key) pattern borders.
    const float top = kMenuFriezeDepth - 46.f;  // the lower gold line ends at the depth
    // The second value mirrors the first: the borders cover rows top - 6 to top + 46 and 1234 -
    // top to 1286 - top, equally far from the middle.
    for (float y0 : {top, 1280.f - 40.f - top}) {
        raster::FillRect(img, {0, y0 - 6, 720, 3}, Hex(0xF2C565, 0.8f));
        raster::FillRect(img, {0, y0 + 43, 720, 3}, Hex(0xF2C565, 0.8f));
        for (float x = 0; x < 720; x += 40) {
            raster::StrokePolyline(img,
                                   {{x + 4, y0 + 36},
                                    {x + 4, y0 + 4},
                                    {x + 34, y0 + 4},
                                    {x + 34, y0 + 28},
                                    {x + 14, y0 + 28},
                                    {x + 14, y0 + 14},
                                    {x + 24, y0 + 14}},
                                   3, Hex(0xF2C565, 0.7f), false);
        }
    }
    return img;
}

// The match page's background: a dark walnut table under a lamp.
Image GameBackground() {
    Image img(720, 1280);
    const Point lamp{360, 640};
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // x is scaled far less than y, so the noise changes slowly along a row and fast down a
            // column, which gives horizontal grain. It also shifts the phase of the 70 pixel bands
            // below, so their edges waver.
            float grain = raster::ValueNoise(x * 0.01f, y * 0.35f, 17);
            float streak = 0.5f + 0.5f * std::sin((y + grain * 40.f) * 0.09f);
            Color c = raster::Mix(Hex(0x4A2A17), Hex(0x2C170B), streak * 0.6f + grain * 0.4f);
            float dx = (x - lamp.x) / 560.f, dy = (y - lamp.y) / 900.f;
            // 1.15 at the lamp and about 0.51 at pixel (0, 0), where the squared distance is 0.92.
            // Going above 1 cannot overflow here: the largest channel, 0x4A or 74, becomes 85.
            float light = 1.15f - 0.7f * std::min(1.f, dx * dx + dy * dy);
            raster::BlendPixel(img, x, y, {c.r * light, c.g * light, c.b * light, 1}, 1);
        }
    return img;
}

}  // namespace

// Appends without clearing out or looking for duplicate names. The sizes repeat those in the
// drawing functions, so change both together.
void AddEffectRecipes(Recipes& out) {
    out.push_back({"check_bg", 420, 240, [](FontSet& f) { return CheckBanner(f); }});
    out.push_back({"check_spear_left", 260, 260, [](FontSet&) { return Spear(true); }});
    out.push_back({"check_spear_right", 260, 260, [](FontSet&) { return Spear(false); }});
    // Captured by value, so the recipe owns its style; the pointers in it refer to string
    // literals, which live as long as the program.
    for (const auto& r : kResults)
        out.push_back({r.name, 360, 300, [r](FontSet& f) { return ResultChar(f, r); }});
    out.push_back(
        {"chop_be_first", 130, 130, [](FontSet& f) { return Seal(f, "先", Hex(0xC8281A)); }});
    out.push_back(
        {"chop_be_first_no", 130, 130, [](FontSet& f) { return Seal(f, "後", Hex(0x4E5A66)); }});
    // The result page's stamps: the player asks to play again; the opponent has left.
    out.push_back(
        {"stamp_play_again", 130, 130, [](FontSet& f) { return Seal(f, "再", Hex(0xC8281A)); }});
    out.push_back(
        {"stamp_exited", 130, 130, [](FontSet& f) { return Seal(f, "離", Hex(0x4E5A66)); }});
    out.push_back({"game_start", 480, 150, [](FontSet& f) { return StartBanner(f); }});
    out.push_back({"dragon", 400, 400, [](FontSet& f) { return Dragon(f); }});
    out.push_back({"bg_menu", 720, 1280, [](FontSet&) { return MenuBackground(); }});
    out.push_back({"bg_game", 720, 1280, [](FontSet&) { return GameBackground(); }});
}

}  // namespace art::detail
