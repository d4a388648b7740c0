// Pieces: boxwood discs with an engraved ring and character in the side's colour; lacquer
// backs with a gold flower for face-down pieces; the markers drawn on and around them.

#include <cmath>

#include "art/art.h"
#include "art/recipes.h"

namespace art::detail {

namespace raster = platform::raster;

namespace {

// Characters by ChessType value 1..7 (soldier, cannon, horse, chariot, elephant, advisor,
// king), red then black.
constexpr const char* kRedChars[8] = {"", "兵", "炮", "傌", "俥", "相", "仕", "帥"};
constexpr const char* kBlackChars[8] = {"", "卒", "砲", "馬", "車", "象", "士", "將"};

constexpr float kRadius = 0.455f;  // disc radius as a share of the sprite's width

// The disc body: a face lit from the top left and a darker turned edge.
void Disc(Image& img, Point c, float r, Color faceLight, Color faceDark, Color edge) {
    float edgeWidth = 0.11f * r;
    raster::FillCircleWith(img, c, r, [&](Point p, float d) {
        float lx = (p.x - (c.x - 0.35f * r)) / (1.6f * r);
        float ly = (p.y - (c.y - 0.4f * r)) / (1.6f * r);
        float t = std::min(1.f, std::sqrt(lx * lx + ly * ly));
        Color face = raster::Mix(faceLight, faceDark, t);
        float e = std::min(1.f, -d / edgeWidth);  // 0 at the rim, 1 inside
        // The turned edge: light on the upper left, dark on the lower right.
        float side = ((p.x - c.x) + (p.y - c.y)) / (2 * r);
        Color rim =
            raster::Mix(raster::Lighten(edge, 0.25f), raster::Darken(edge, 0.3f), 0.5f + side);
        return raster::Mix(rim, face, e * e);
    });
}

void Gloss(Image& img, Point c, float r, float alpha) {
    Point g{c.x - 0.1f * r, c.y - 0.42f * r};
    float rx = 0.62f * r, ry = 0.38f * r;
    raster::FillSdf(
        img, {g.x - rx, g.y - ry, 2 * rx, 2 * ry},
        [&](Point p) { return raster::SdEllipse(p, g, rx, ry); },
        raster::LinearGradient{
            {0, g.y - ry}, {0, g.y + ry}, Hex(0xFFFFFF, alpha), Hex(0xFFFFFF, 0)});
}

Image PieceFace(FontSet& fonts, int kind, bool red) {
    return Supersample(kPieceSize, kPieceSize, [&](Image& img, float s) {
        float w = static_cast<float>(img.width);
        Point c{w / 2, w / 2 - 1 * s};
        float r = kRadius * w;
        raster::SoftShadowCircle(img, {c.x, c.y + 2 * s}, r - 1 * s, 3 * s, Hex(0x000000, 0.5f));
        Disc(img, c, r, palette::kIvory, Hex(0xE4C48C), palette::kIvoryEdge);
        Color ink = red ? palette::kPieceRed : palette::kPieceBlack;
        // Engraved ring: a light cut beside a coloured groove.
        raster::StrokeCircle(img, {c.x + 0.6f * s, c.y + 0.6f * s}, 0.8f * r, 1.2f * s,
                             Hex(0xFFF6DD, 0.8f));
        raster::StrokeCircle(img, c, 0.8f * r, 1.6f * s, raster::WithAlpha(ink, 0.9f));
        EngravedText(img, fonts, red ? kRedChars[kind] : kBlackChars[kind], {c.x, c.y + 0.02f * r},
                     static_cast<int>(std::lround(1.18f * r)), ink, FontStyle::SerifBold, s,
                     Hex(0xFFF8E6, 0.85f), Hex(0x000000, 0));
        Gloss(img, c, r, 0.22f);
    });
}

// A four-petal flower in gold, the emblem of the backs.
void Flower(Image& img, Point c, float r, Color gold, Color hole) {
    // Four petals on the diagonals, a bud between each pair, a ring around them.
    const float quarter = static_cast<float>(M_PI) / 2;
    for (int i = 0; i < 4; ++i) {
        float a = quarter / 2 + i * quarter;
        Point p{c.x + 0.2f * r * std::cos(a), c.y + 0.2f * r * std::sin(a)};
        raster::FillSdf(
            img, {p.x - 0.2f * r, p.y - 0.2f * r, 0.4f * r, 0.4f * r},
            [&](Point q) {
                // A petal: an ellipse along its diagonal.
                float dx = q.x - p.x, dy = q.y - p.y;
                float u = dx * std::cos(a) + dy * std::sin(a),
                      v = -dx * std::sin(a) + dy * std::cos(a);
                return raster::SdEllipse({u, v}, {0, 0}, 0.17f * r, 0.1f * r);
            },
            raster::Solid{gold});
        float b = i * quarter;
        raster::FillCircle(img, {c.x + 0.3f * r * std::cos(b), c.y + 0.3f * r * std::sin(b)},
                           0.045f * r, gold);
    }
    raster::StrokeCircle(img, c, 0.44f * r, 0.035f * r, raster::WithAlpha(gold, 0.8f));
    raster::FillCircle(img, c, 0.1f * r, gold);
    raster::FillCircle(img, c, 0.05f * r, hole);
}

Image PieceBack(bool red) {
    return Supersample(kPieceSize, kPieceSize, [&](Image& img, float s) {
        float w = static_cast<float>(img.width);
        Point c{w / 2, w / 2 - 1 * s};
        float r = kRadius * w;
        Color light = red ? Hex(0xC8412F) : Hex(0x4A4744);
        Color dark = red ? Hex(0x7E160E) : Hex(0x171615);
        Color edge = red ? Hex(0x8E1D13) : Hex(0x262422);
        raster::SoftShadowCircle(img, {c.x, c.y + 2 * s}, r - 1 * s, 3 * s, Hex(0x000000, 0.5f));
        Disc(img, c, r, light, dark, edge);
        Color gold = palette::kGold;
        raster::StrokeCircle(img, c, 0.8f * r, 1.6f * s, raster::WithAlpha(gold, 0.95f));
        raster::StrokeCircle(img, c, 0.72f * r, 0.7f * s, raster::WithAlpha(gold, 0.7f));
        Flower(img, c, r, gold, raster::Mix(light, dark, 0.4f));
        Gloss(img, c, r, 0.2f);
    });
}

// A plain light disc, tinted by the match (the last-position marker of face-up pieces).
Image EmptyDisc() {
    return Supersample(kPieceSize, kPieceSize, [&](Image& img, float s) {
        float w = static_cast<float>(img.width);
        Point c{w / 2, w / 2};
        float r = kRadius * w;
        raster::FillCircle(img, c, r, Hex(0xFFFFFF, 0.9f));
        raster::StrokeCircle(img, c, 0.8f * r, 1.6f * s, Hex(0xBBBBBB));
        raster::StrokeCircle(img, c, r - 0.8f * s, 1.6f * s, Hex(0xDDDDDD));
    });
}

// Corner brackets around a square, as on a camera's focus frame.
void Brackets(Image& img, float inset, float len, float width, Color color) {
    float w = static_cast<float>(img.width);
    for (int sx : {0, 1})
        for (int sy : {0, 1}) {
            float x = sx ? w - inset : inset, y = sy ? w - inset : inset;
            float dx = sx ? -len : len, dy = sy ? -len : len;
            raster::StrokePolyline(img, {{x, y + dy}, {x, y}, {x + dx, y}}, width, color, false);
        }
}

Image Glow(int size, float ringRadius, float ringWidth, Color color, int blur) {
    return Supersample(size, size, [&](Image& img, float s) {
        Point c{img.width / 2.f, img.height / 2.f};
        Image ring(img.width, img.height);
        raster::StrokeCircle(ring, c, ringRadius * s, ringWidth * s, color);
        Image glow = ring;
        raster::Blur(glow, static_cast<int>(blur * s));
        raster::Draw(img, glow, 0, 0);
        raster::Draw(img, glow, 0, 0, 0.6f);
        raster::Draw(img, ring, 0, 0);
    });
}

}  // namespace

void AddPieceRecipes(Recipes& out) {
    for (int kind = 1; kind <= 7; ++kind)
        for (bool red : {true, false})
            out.push_back({"chess_" + std::to_string(kind) + (red ? "_r" : "_b"), kPieceSize,
                           kPieceSize,
                           [kind, red](FontSet& fonts) { return PieceFace(fonts, kind, red); }});
    out.push_back(
        {"chess_back_r", kPieceSize, kPieceSize, [](FontSet&) { return PieceBack(true); }});
    out.push_back(
        {"chess_back_b", kPieceSize, kPieceSize, [](FontSet&) { return PieceBack(false); }});
    out.push_back({"chess_empty", kPieceSize, kPieceSize, [](FontSet&) { return EmptyDisc(); }});

    // A legal destination: a jade dot with a soft halo.
    out.push_back(
        {"marker_move", 40, 40, [](FontSet&) {
             return Supersample(40, 40, [](Image& img, float s) {
                 Point c{img.width / 2.f, img.height / 2.f};
                 Image halo(img.width, img.height);
                 raster::FillCircle(halo, c, 11 * s, Hex(0x2EC27E, 0.55f));
                 raster::Blur(halo, static_cast<int>(5 * s));
                 raster::Draw(img, halo, 0, 0);
                 raster::FillCircle(img, c, 8 * s, Hex(0x1E8F5A));
                 raster::FillCircle(img, c, 6.5f * s, Hex(0x38C885));
                 raster::FillCircle(img, {c.x - 2 * s, c.y - 2 * s}, 2.4f * s, Hex(0xFFFFFF, 0.7f));
             });
         }});
    // A legal capture: red brackets and ring around the piece that can be taken.
    out.push_back({"marker_capture", 80, 80, [](FontSet&) {
                       return Supersample(80, 80, [](Image& img, float s) {
                           Point c{img.width / 2.f, img.height / 2.f};
                           Image glow(img.width, img.height);
                           raster::StrokeCircle(glow, c, 34 * s, 4 * s, Hex(0xFF3B2A, 0.8f));
                           raster::Blur(glow, static_cast<int>(4 * s));
                           raster::Draw(img, glow, 0, 0);
                           raster::StrokeCircle(img, c, 34 * s, 2.5f * s, Hex(0xE02B1C));
                           Brackets(img, 2 * s, 14 * s, 3.5f * s, Hex(0xE02B1C));
                       });
                   }});
    // Where the last move went: blue corner brackets.
    out.push_back({"marker_last", 80, 80, [](FontSet&) {
                       return Supersample(80, 80, [](Image& img, float s) {
                           Brackets(img, 4 * s, 16 * s, 3.5f * s, Hex(0x1F6FD1, 0.95f));
                       });
                   }});
    // The selected piece: a golden halo.
    out.push_back({"chess_selected", 84, 84,
                   [](FontSet&) { return Glow(84, 34.5f, 3.5f, Hex(0xFFD15C), 7); }});
    // The moved piece's sparkle.
    out.push_back(
        {"chess_moved_star", 44, 44, [](FontSet&) {
             return Supersample(44, 44, [](Image& img, float s) {
                 Point c{img.width / 2.f, img.height / 2.f};
                 Image glow(img.width, img.height);
                 raster::FillPolygon(glow, raster::StarPoints(c, 4, 20 * s, 5 * s), Hex(0xFFE38A));
                 raster::Blur(glow, static_cast<int>(4 * s));
                 raster::Draw(img, glow, 0, 0);
                 raster::FillPolygon(img, raster::StarPoints(c, 4, 19 * s, 4.5f * s),
                                     Hex(0xFFD24A));
                 raster::FillPolygon(img, raster::StarPoints(c, 4, 9 * s, 2.5f * s, 0.785f),
                                     Hex(0xFFF4C9));
             });
         }});
}

}  // namespace art::detail
