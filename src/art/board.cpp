// The wooden board: a dark frame around a light playing surface, the 9 x 10 grid with the
// river, the palace diagonals and the point marks of the cannons and soldiers.

#include <cmath>

#include "art/art.h"
#include "art/recipes.h"

namespace art::detail {

namespace raster = platform::raster;

namespace {

constexpr float kFrame = 20;       // width of the dark frame
constexpr float kLine = 2.2f;      // grid lines
constexpr float kBorder = 4.f;     // the heavy line around the grid
constexpr float kBorderGap = 8.f;  // between the grid's edge and the heavy line

Point P(int x, int y) {
    return BoardPointPixel(x, y);
}

// Square ends, so that lines meeting at a corner leave no notch.
void Line(Image& img, Point a, Point b, float width = kLine) {
    float dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    float ex = dx / len * width / 2, ey = dy / len * width / 2;
    raster::DrawLineButt(img, {a.x - ex, a.y - ey}, {b.x + ex, b.y + ey}, width, palette::kInk);
}

// The L-shaped marks around a point, left out on the board's side edges.
void PointMark(Image& img, int x, int y) {
    const float gap = 5, len = 12, w = 2.f;
    Point c = P(x, y);
    for (int dx : {-1, 1})
        for (int dy : {-1, 1}) {
            if ((x == 0 && dx < 0) || (x == 8 && dx > 0)) continue;
            Point corner{c.x + dx * gap, c.y + dy * gap};
            raster::StrokePolyline(
                img, {{corner.x, corner.y + dy * len}, corner, {corner.x + dx * len, corner.y}}, w,
                palette::kInk, false);
        }
}

void DrawSurface(Image& img) {
    const float W = static_cast<float>(img.width), H = static_cast<float>(img.height);
    Rect outer{0, 0, W, H};
    Rect surface{kFrame, kFrame, W - 2 * kFrame, H - 2 * kFrame};

    // Frame: dark wood, then a light bevel at its outer edge and a groove at the surface.
    const raster::WoodStyle frameWood{Hex(0x8A5328), Hex(0x5C3216), 0.09f, 4.f, 0.25f, 31};
    raster::FillSdf(
        img, outer, [&](Point p) { return raster::SdRoundRect(p, outer, 22); },
        [&](Point p, float) {
            bool inside = p.x > surface.x + 2 && p.y > surface.y + 2 &&
                          p.x < surface.x + surface.w - 2 && p.y < surface.y + surface.h - 2;
            return inside ? Color{} : raster::WoodAt(p.x, p.y, frameWood);
        });
    raster::StrokeRoundRect(img, {1.5f, 1.5f, W - 3, H - 3}, 21, 2.f, Hex(0xFFFFFF, 0.18f));
    raster::StrokeRoundRect(img, {4, 4, W - 8, H - 8}, 19, 1.5f, Hex(0x000000, 0.25f));

    // Playing surface: light wood with a soft vignette.
    const raster::WoodStyle surfaceWood{Hex(0xEBC78F), Hex(0xD9A96D), 0.03f, 3.f, 0.12f, 11};
    const Point mid{W / 2, H / 2};
    raster::FillSdf(
        img, surface, [&](Point p) { return raster::SdRoundRect(p, surface, 6); },
        [&](Point p, float) {
            Color f = raster::WoodAt(p.x, p.y, surfaceWood);
            float dx = (p.x - mid.x) / (W / 2), dy = (p.y - mid.y) / (H / 2);
            float v = 1 - 0.13f * std::min(1.f, dx * dx * 0.6f + dy * dy * 0.6f);
            return Color{f.r * v, f.g * v, f.b * v, 1};
        });
    raster::StrokeRoundRect(img, surface, 6, 2.5f, Hex(0x3B1E0A, 0.55f));
    raster::StrokeRoundRect(img, {surface.x + 2, surface.y + 2, surface.w - 4, surface.h - 4}, 5,
                            1.2f, Hex(0xFFF3D6, 0.35f));
}

void DrawGrid(Image& img, FontSet& fonts) {
    Point tl = P(0, 9), br = P(8, 0);
    // Heavy border around the grid.
    Rect border{tl.x - kBorderGap, tl.y - kBorderGap, br.x - tl.x + 2 * kBorderGap,
                br.y - tl.y + 2 * kBorderGap};
    raster::StrokeRoundRect(img, border, 1, kBorder, palette::kInk);

    // The river: a faint band between ranks 4 and 5.
    Point r5 = P(0, 5), r4 = P(8, 4);
    raster::FillRect(img, {r5.x, r5.y, r4.x - r5.x, r4.y - r5.y}, Hex(0x6B3A12, 0.06f));

    for (int y = 0; y <= 9; ++y)
        Line(img, P(0, y), P(8, y), y == 0 || y == 9 ? kLine + 0.6f : kLine);
    for (int x = 0; x <= 8; ++x) {
        float w = x == 0 || x == 8 ? kLine + 0.6f : kLine;
        if (x == 0 || x == 8) {
            Line(img, P(x, 0), P(x, 9), w);
        } else {
            Line(img, P(x, 0), P(x, 4), w);
            Line(img, P(x, 5), P(x, 9), w);
        }
    }
    // Palaces.
    Line(img, P(3, 0), P(5, 2));
    Line(img, P(5, 0), P(3, 2));
    Line(img, P(3, 7), P(5, 9));
    Line(img, P(5, 7), P(3, 9));

    // Marks on the start points of the cannons and soldiers.
    for (int x : {1, 7}) {
        PointMark(img, x, 2);
        PointMark(img, x, 7);
    }
    for (int x = 0; x <= 8; x += 2) {
        PointMark(img, x, 3);
        PointMark(img, x, 6);
    }

    // River text, carved into the wood.
    float cy = (P(0, 5).y + P(0, 4).y) / 2;
    const char* chars[4] = {"楚", "河", "漢", "界"};
    float xs[4] = {1.35f, 2.65f, 5.35f, 6.65f};
    for (int i = 0; i < 4; ++i) {
        float cx = P(0, 0).x + xs[i] * kPointSpacing;
        EngravedText(img, fonts, chars[i], {cx, cy}, 46, Hex(0x5A3416, 0.85f), FontStyle::SerifBold,
                     1, Hex(0xFFF0CC, 0.55f), Hex(0x000000, 0));
    }
}

}  // namespace

void AddBoardRecipes(Recipes& out) {
    out.push_back({"board", kBoardWidth, kBoardHeight, [](FontSet& fonts) {
                       Image img(kBoardWidth, kBoardHeight);
                       DrawSurface(img);
                       DrawGrid(img, fonts);
                       return img;
                   }});
}

}  // namespace art::detail
