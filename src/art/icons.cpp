// Icons: the gold cash coin and a stack of them, the ranking trophies, the treasure box
// and its buttons, the network signal bars, the bet-ratio badge, the default photos, the
// round icon buttons, the turn marker and the busy spinner.

#include <cmath>

#include "art/art.h"
#include "art/recipes.h"

namespace art::detail {

namespace raster = platform::raster;

namespace {

// Paints each icon from vector shapes at run time and registers it by name for the asset builder.
// The builders place shapes in small design units, multiplied by the scale `s` that `Supersample`
// hands to their lambda. Shapes are layered back to front, so the order of the calls inside a
// builder is part of the picture. `AddIconRecipes`, the one function outside the unnamed
// namespace, pairs each name and size with a lambda that calls a builder; it draws nothing itself.
// The builders keep no state between calls, and only the trophies and the ratio badge use the
// `FontSet` they are given.
constexpr float kPi = 3.14159265f;

// A round-holed gold cash coin seen from the front.
void Coin(Image& img, Point c, float r, float s) {
    // The coin scales with `r`, while thin borders and shadows scale with `s`, so a small coin
    // keeps a visible outline instead of a hairline.
    raster::SoftShadowCircle(img, {c.x, c.y + 1.5f * s}, r, 2 * s, Hex(0x000000, 0.4f));
    raster::FillCircle(img, c, r, Hex(0x9A6210));
    // The face stops 1.5 units short of the dark disc, which leaves that disc showing as the rim.
    // The gradient starts up and left of the centre; the far edge of the face is about 1.53r away
    // from that point, so the 1.5r gradient reaches its dark end near the lower right.
    raster::FillCircleWith(
        img, c, r - 1.5f * s,
        raster::RadialGradient{
            {c.x - 0.35f * r, c.y - 0.4f * r}, 1.5f * r, Hex(0xFFF0A8), Hex(0xD8981F)});
    raster::StrokeCircle(img, c, 0.8f * r, 1.2f * s, Hex(0xA8700F, 0.85f));
    // `h` is half the side of the square hole, so the hole is 0.48r wide. The lighter square drawn
    // first is 1.5 units larger on each side and remains visible as a raised lip.
    float h = 0.24f * r;
    Rect hole{c.x - h, c.y - h, 2 * h, 2 * h};
    raster::FillRoundRect(img,
                          {hole.x - 1.5f * s, hole.y - 1.5f * s, hole.w + 3 * s, hole.h + 3 * s},
                          1.5f * s, Hex(0xB07A14));
    raster::FillRoundRect(img, hole, 1 * s, Hex(0x6A420A));
    // Four short strokes around the hole, the idea of the inscription.
    for (int i = 0; i < 4; ++i) {
        // Quarter turns put the strokes right, below, left and above the hole. They run from 0.52r
        // to 0.68r, between the hole's lip and the ring at 0.8r.
        float a = i * kPi / 2;
        Point p{c.x + 0.52f * r * std::cos(a), c.y + 0.52f * r * std::sin(a)};
        Point q{c.x + 0.68f * r * std::cos(a), c.y + 0.68f * r * std::sin(a)};
        raster::DrawLine(img, p, q, 0.1f * r, Hex(0xA8700F, 0.9f));
    }
    raster::FillEllipse(img, {c.x - 0.3f * r, c.y - 0.5f * r}, 0.32f * r, 0.14f * r,
                        Hex(0xFFFFFF, 0.45f));
}

// A coin lying flat, for stacks.
void FlatCoin(Image& img, Point c, float rx, float ry, float thick, float s) {
    // The side of the coin is the lower ellipse plus a rectangle joining it to the top one. The
    // top face has to come after both, because it hides the rectangle's straight upper edge.
    raster::FillEllipse(img, {c.x, c.y + thick}, rx, ry, Hex(0x8E5A0E));
    raster::FillRect(img, {c.x - rx, c.y, 2 * rx, thick}, Hex(0xB27818));
    raster::FillEllipse(img, c, rx, ry, Hex(0xF5C84A));
    raster::FillEllipse(img, c, rx - 2 * s, ry - 1.2f * s, Hex(0xFFE07A));
    raster::FillRect(img, {c.x - 0.22f * rx, c.y - 0.22f * ry, 0.44f * rx, 0.44f * ry},
                     Hex(0xB27818));
}

// Coins are drawn from the bottom up so that each one covers part of the one below. With a step of
// 8 units the left pile has its tops at y = 80, 72, 64, 56 and 48. The lowest coin of the right
// pile reaches 82 + 5 + 9 = 96, exactly the canvas height, so a lower or thicker pile would be cut
// off. The upright coin comes last and stands in front of both piles.
Image CoinStack() {
    return Supersample(96, 96, [](Image& img, float s) {
        float rx = 24 * s, ry = 9 * s, t = 5 * s;
        for (int i = 0; i < 5; ++i) FlatCoin(img, {34 * s, (80 - i * 8) * s}, rx, ry, t, s);
        for (int i = 0; i < 3; ++i) FlatCoin(img, {64 * s, (82 - i * 8) * s}, rx, ry, t, s);
        Coin(img, {62 * s, 40 * s}, 21 * s, s);
    });
}

// A trophy cup in gold, silver or bronze with its place on a ribbon.
Image Trophy(FontSet& fonts, int place) {
    // The three tables are indexed by `place - 1`, in the order gold, silver, bronze. `place` must
    // therefore be 1, 2 or 3, since nothing here checks it; any other value reads outside the
    // arrays.
    static constexpr Color kLight[3] = {Hex(0xFFF1A6), Hex(0xFFFFFF), Hex(0xF6C9A0)};
    static constexpr Color kMid[3] = {Hex(0xF2BE3A), Hex(0xC5CCD6), Hex(0xC9804A)};
    static constexpr Color kDark[3] = {Hex(0xA06A10), Hex(0x7D8794), Hex(0x7E4622)};
    const int i = place - 1;
    return Supersample(80, 90, [&](Image& img, float s) {
        float W = static_cast<float>(img.width);
        Point c{W / 2, 30 * s};
        // The gradient runs from left to right across the bowl's full width of 52 units, light to
        // dark, which makes the cup look round.
        auto metal =
            raster::LinearGradient{{c.x - 26 * s, 0}, {c.x + 26 * s, 0}, kLight[i], kDark[i]};
        // Handles.
        raster::StrokeCircle(img, {c.x - 24 * s, c.y - 6 * s}, 10 * s, 4 * s, kDark[i]);
        // Both handles are full circles drawn before the bowl. Their centres lie close to the
        // bowl's edge, so the bowl hides roughly the inner half and only the outer loops show.
        raster::StrokeCircle(img, {c.x + 24 * s, c.y - 6 * s}, 10 * s, 4 * s, kDark[i]);
        // Bowl: a half ellipse.
        std::vector<Point> bowl;
        // Y grows downwards, so angles from 0 to pi trace the lower half of the ellipse from right
        // to left. The polygon's closing edge is the flat top at c.y - 18 units, which the rim
        // ellipses then cover.
        for (int k = 0; k <= 24; ++k) {
            float a = kPi * k / 24;
            bowl.push_back({c.x + 26 * s * std::cos(a), c.y - 18 * s + 34 * s * std::sin(a)});
        }
        // The rectangle limits where the distance function is evaluated. It leaves one unit around
        // the bowl, which spans 26 units to each side and from c.y - 18 to c.y + 16. A larger bowl
        // needs a larger rectangle or its edges are clipped.
        raster::FillSdf(
            img, {c.x - 27 * s, c.y - 19 * s, 54 * s, 36 * s},
            [&](Point p) { return raster::SdPolygon(p, bowl); }, metal);
        raster::FillEllipse(img, {c.x, c.y - 18 * s}, 26 * s, 5 * s, kMid[i]);
        raster::FillEllipse(img, {c.x, c.y - 18 * s}, 21 * s, 3 * s, kDark[i]);
        raster::FillEllipse(img, {c.x - 12 * s, c.y - 4 * s}, 4 * s, 9 * s, Hex(0xFFFFFF, 0.45f));
        // Stem and foot.
        raster::FillRect(img, {c.x - 4 * s, c.y + 15 * s, 8 * s, 14 * s}, kMid[i]);
        // The dark base goes in before the lighter plate, which overlaps its top by four units and
        // also covers the foot of the stem.
        raster::FillRoundRect(img, {c.x - 18 * s, c.y + 28 * s, 36 * s, 10 * s}, 3 * s, kDark[i]);
        raster::FillRoundRect(img, {c.x - 14 * s, c.y + 25 * s, 28 * s, 7 * s}, 3 * s, kMid[i]);
        // Ribbon with the place.
        Rect rib{c.x - 17 * s, c.y + 40 * s, 34 * s, 18 * s};
        // The fifth point lies inside the outer edge and cuts the swallowtail notch. The tail
        // reaches 4 units under the ribbon, so it must be drawn first, and it sits 2 units lower
        // to look folded behind. Its bottom is at 30 + 40 + 18 + 2 = 90, the last row of the
        // canvas.
        raster::FillPolygon(img,
                            {{rib.x - 6 * s, rib.y + 2 * s},
                             {rib.x + 4 * s, rib.y + 2 * s},
                             {rib.x + 4 * s, rib.y + rib.h + 2 * s},
                             {rib.x - 6 * s, rib.y + rib.h + 2 * s},
                             {rib.x - 1 * s, rib.y + rib.h / 2 + 2 * s}},
                            Hex(0x8E1C14));
        // The mirror image of the left tail, with the offsets counted from the ribbon's right
        // edge.
        raster::FillPolygon(img,
                            {{rib.x + rib.w + 6 * s, rib.y + 2 * s},
                             {rib.x + rib.w - 4 * s, rib.y + 2 * s},
                             {rib.x + rib.w - 4 * s, rib.y + rib.h + 2 * s},
                             {rib.x + rib.w + 6 * s, rib.y + rib.h + 2 * s},
                             {rib.x + rib.w + 1 * s, rib.y + rib.h / 2 + 2 * s}},
                            Hex(0x8E1C14));
        raster::FillRoundRectGradient(img, rib, 3 * s, Hex(0xE04A3A), Hex(0xA8251A));
        // The font size is a whole number of pixels, so 15 * s is cut down to an integer. The text
        // follows the ribbon, which would otherwise paint over it.
        fonts.DrawCentred(img, std::to_string(place), rib.x + rib.w / 2, rib.y + rib.h / 2,
                          static_cast<int>(15 * s), Hex(0xFFF1C8), FontStyle::Bold);
    });
}

// A wooden chest with gold bands; open, it glows with coins.
Image TreasureBox(bool open) {
    return Supersample(160, 140, [&](Image& img, float s) {
        float W = static_cast<float>(img.width);
        // The margins are 18 units on each side, so the body spans x = 18 to 142 and y = 64 to
        // 128. The lid, the bands and the lock are all measured from this rectangle.
        Rect body{18 * s, 64 * s, W - 36 * s, 64 * s};
        raster::SoftShadowRoundRect(img, {body.x, body.y + 6 * s, body.w, body.h}, 8 * s, 5 * s,
                                    Hex(0x000000, 0.4f));
        if (open) {
            // The glow has its own image because the blur works on a whole image; blurring `img`
            // would smear the shadow already painted there.
            Image glow(img.width, img.height);
            raster::FillEllipse(glow, {W / 2, 58 * s}, 56 * s, 30 * s, Hex(0xFFE27A, 0.9f));
            raster::Blur(glow, static_cast<int>(12 * s));
            raster::Draw(img, glow, 0, 0);
            // The lid stands open behind the box.
            Rect lid{body.x + 4 * s, 14 * s, body.w - 8 * s, 42 * s};
            raster::FillRoundRectGradient(img, lid, 10 * s, Hex(0x6E3D1C), Hex(0x9A5A2C));
            raster::FillRect(img, {lid.x + lid.w / 2 - 7 * s, lid.y, 14 * s, lid.h}, Hex(0xD9A441));
            // The coins stand 13 units apart, and `i % 3` lifts them by 0, 5 or 10 units so that
            // the heap looks uneven. They come after the lid and before the body: their lower
            // parts fall below y = 64 and the body hides them, as if they lay inside.
            for (int i = 0; i < 7; ++i)
                Coin(img, {(40 + i * 13.f) * s, (64 - (i % 3) * 5.f) * s}, 10 * s, s);
        }
        raster::FillRoundRectGradient(img, body, 8 * s, Hex(0xA8693A), Hex(0x6E3D1C));
        // The two x values are the left edges of the bands. The right one is 30 units in because
        // the band is 14 wide, which leaves the same 16 units outside it as on the left.
        for (float x : {body.x + 16 * s, body.x + body.w - 30 * s})
            raster::FillRect(img, {x, body.y, 14 * s, body.h}, Hex(0xE0AC45));
        raster::StrokeRoundRect(img, body, 8 * s, 3 * s, Hex(0xB07A25));
        if (!open) {
            // The closed lid is 3 units wider than the body on each side and ends at y = 68, four
            // units below the body's top, so no gap shows between them. It has to follow the body
            // to overlap it.
            Rect lid{body.x - 3 * s, 36 * s, body.w + 6 * s, 32 * s};
            raster::FillSdf(
                img, lid, [&](Point p) { return raster::SdRoundRect(p, lid, 14 * s); },
                raster::LinearGradient{
                    {0, lid.y}, {0, lid.y + lid.h}, Hex(0xB8774A), Hex(0x7A4621)});
            // These use the same x values as the bands on the body, so the straps continue across
            // the lid; change both loops together.
            for (float x : {body.x + 16 * s, body.x + body.w - 30 * s})
                raster::FillRect(img, {x, lid.y, 14 * s, lid.h}, Hex(0xF0BE55));
            raster::StrokeRoundRect(img, lid, 14 * s, 3 * s, Hex(0xB07A25));
        }
        // Lock plate.
        Point lock{W / 2, body.y + 8 * s};
        // The plate spans y = 62 to 88. On a closed chest it lies across the edge of the lid, so
        // it is drawn after both the open and the closed branch.
        raster::FillRoundRect(img, {lock.x - 12 * s, lock.y - 10 * s, 24 * s, 26 * s}, 5 * s,
                              Hex(0xF2C565));
        raster::StrokeRoundRect(img, {lock.x - 12 * s, lock.y - 10 * s, 24 * s, 26 * s}, 5 * s,
                                2 * s, Hex(0x9A6210));
        raster::FillCircle(img, {lock.x, lock.y + 1 * s}, 4 * s, Hex(0x5A3A10));
        raster::DrawLine(img, {lock.x, lock.y + 2 * s}, {lock.x, lock.y + 10 * s}, 3 * s,
                         Hex(0x5A3A10));
    });
}

// A small clock face: waiting.
void ClockIcon(Image& img, Point c, float r, float s) {
    // Both hands start at the centre. The long one points straight up and the short one a little
    // below the horizontal on the right, so the clock shows a little after three.
    raster::FillCircle(img, c, r, Hex(0xFFFFFF));
    raster::StrokeCircle(img, c, r, 2.5f * s, Hex(0x5A5A5A));
    raster::DrawLine(img, c, {c.x, c.y - 0.65f * r}, 2.5f * s, Hex(0x3A3A3A));
    raster::DrawLine(img, c, {c.x + 0.5f * r, c.y + 0.1f * r}, 2.5f * s, Hex(0x3A3A3A));
}

Image BoxButton(bool ready) {
    return Supersample(200, 76, [&](Image& img, float s) {
        float W = static_cast<float>(img.width), H = static_cast<float>(img.height);
        // The button leaves 3 units above and at the sides but 7 below, which is the room for the
        // shadow that is shifted down. A corner radius of half the height gives it fully round
        // ends.
        Rect r{3 * s, 3 * s, W - 6 * s, H - 10 * s};
        raster::SoftShadowRoundRect(img, {r.x, r.y + 3 * s, r.w, r.h}, r.h / 2, 3 * s,
                                    Hex(0x000000, 0.35f));
        if (ready)
            GlossyRoundRect(img, r, r.h / 2, Hex(0xFFE08A), Hex(0xE0A23A), Hex(0x93620F), 2.2f * s,
                            0.4f);
        else
            GlossyRoundRect(img, r, r.h / 2, Hex(0xC9C9C9), Hex(0x8D8D8D), Hex(0x5A5A5A), 2.2f * s,
                            0.3f);
        Point c{r.x + r.w / 2, r.y + r.h / 2};
        if (ready) {
            // The coins are 28 units across but stand 26 apart, so each overlaps the one before by
            // 2. The middle one is raised by 2 units and the outer two are lowered by 2, which
            // forms a shallow arch.
            for (int i = 0; i < 3; ++i)
                Coin(img, {c.x + (i - 1) * 26 * s, c.y + (i == 1 ? -2.f : 2.f) * s}, 14 * s, s);
        } else {
            ClockIcon(img, c, 17 * s, s);
        }
    });
}

// Four rising bars; `lit` of them in `color`, the rest dim; with no signal, a red cross.
Image Signal(int lit, Color color, bool none) {
    return Supersample(44, 36, [&](Image& img, float s) {
        for (int i = 0; i < 4; ++i) {
            // The heights are 9, 16, 23 and 30 units. Each bar's top is worked out from the canvas
            // bottom less 3 units, so all four share a baseline; the tallest then starts at y = 3.
            float h = (9 + i * 7) * s;
            Rect bar{(3 + i * 10) * s, img.height - 3 * s - h, 7 * s, h};
            raster::SoftShadowRoundRect(img, {bar.x, bar.y + 1 * s, bar.w, bar.h}, 2 * s, 1.5f * s,
                                        Hex(0x000000, 0.4f));
            // A `lit` of 0 leaves every bar grey, and a value of 4 or more lights them all. The
            // light strip below is kept to lit bars so that the dim ones stay flat.
            raster::FillRoundRect(img, bar, 2 * s, i < lit ? color : Hex(0x6A6A6A, 0.75f));
            if (i < lit)
                raster::FillRect(img, {bar.x + 1.2f * s, bar.y + 1.5f * s, 2 * s, bar.h - 3 * s},
                                 Hex(0xFFFFFF, 0.35f));
        }
        // The cross depends on `none` alone, not on `lit`. It is centred at (12, 10), in the free
        // corner above the two shortest bars.
        if (none) {
            Point c{12 * s, 10 * s};
            raster::DrawLine(img, {c.x - 6 * s, c.y - 6 * s}, {c.x + 6 * s, c.y + 6 * s}, 3.5f * s,
                             Hex(0xE0301E));
            raster::DrawLine(img, {c.x + 6 * s, c.y - 6 * s}, {c.x - 6 * s, c.y + 6 * s}, 3.5f * s,
                             Hex(0xE0301E));
        }
    });
}

// The default photo of a side: a figure in a helmet on the side's colour.
Image Avatar(bool red) {
    return Supersample(128, 128, [&](Image& img, float s) {
        Point c{img.width / 2.f, img.height / 2.f};
        // The gold disc reaches r + 2 and the coloured one r - 2, leaving a gold rim 4 units wide.
        // The outer radius of 61.3 units stays inside the 64 available from centre to edge.
        float r = 59.3f * s;
        raster::FillCircle(img, c, r + 2 * s, Hex(0xF2C565));
        raster::FillCircleWith(img, c, r - 2 * s,
                               raster::LinearGradient{{0, c.y - r},
                                                      {0, c.y + r},
                                                      red ? Hex(0xD9483A) : Hex(0x55524E),
                                                      red ? Hex(0x7E160E) : Hex(0x151413)});
        Color figure = red ? Hex(0xFFE3C2, 0.95f) : Hex(0xD9D2C5, 0.95f);
        // Shoulders, clipped by the circle.
        raster::FillSdf(
            img, {c.x - r, c.y, 2 * r, r},
            [&](Point p) {
                // The larger of two signed distances is the overlap of the two shapes. The
                // shoulder ellipse extends to 82 units below the centre, so without the circle
                // term it would run over the gold rim.
                return std::max(raster::SdEllipse(p, {c.x, c.y + 52 * s}, 40 * s, 30 * s),
                                raster::SdCircle(p, c, r - 2 * s));
            },
            raster::Solid{figure});
        raster::FillCircle(img, {c.x, c.y - 6 * s}, 20 * s, figure);
        // Helmet with a plume.
        raster::FillSdf(
            img, {c.x - 24 * s, c.y - 34 * s, 48 * s, 24 * s},
            [&](Point p) {
                // The second term is negative above the line y = c.y - 12 units, so only the cap
                // of the circle above that line is filled. The helmet covers the top of the head,
                // and must be drawn after it.
                return std::max(raster::SdCircle(p, {c.x, c.y - 8 * s}, 23 * s),
                                p.y - (c.y - 12 * s));
            },
            raster::Solid{Hex(0xF2C565)});
        // The plume's base starts one unit inside the helmet's top at c.y - 31, so the two join
        // without a gap.
        raster::FillPolygon(img,
                            {{c.x - 3 * s, c.y - 30 * s},
                             {c.x + 3 * s, c.y - 30 * s},
                             {c.x + 8 * s, c.y - 48 * s},
                             {c.x - 2 * s, c.y - 44 * s}},
                            red ? Hex(0xFF6A50) : Hex(0x9A9A9A));
        // This thin translucent line covers r - 2 to r, the inner half of the gold rim, and gives
        // it a shaded edge.
        raster::StrokeCircle(img, c, r - 1 * s, 2 * s, Hex(0x000000, 0.25f));
    });
}

// ---- Round icon buttons ----

using Glyph = void (*)(Image&, Point, float, float, Color);

// All glyphs take the same arguments so that they can sit in one table: the image, the button's
// centre and radius, the unit scale and the ink. They size everything from the radius and ignore
// the scale. The shaft here begins 0.05r behind the arrow's tip so that its end does not stick out
// past the point.
void GlyphBack(Image& img, Point c, float r, float s, Color ink) {
    raster::StrokePolyline(img,
                           {{c.x + 0.05f * r, c.y - 0.45f * r},
                            {c.x - 0.4f * r, c.y},
                            {c.x + 0.05f * r, c.y + 0.45f * r}},
                           0.2f * r, ink, false);
    raster::DrawLine(img, {c.x - 0.35f * r, c.y}, {c.x + 0.45f * r, c.y}, 0.2f * r, ink);
    (void)s;
}

// Two diagonals of equal length; `k` is half the side of the square that they cross.
void GlyphClose(Image& img, Point c, float r, float, Color ink) {
    float k = 0.36f * r;
    raster::DrawLine(img, {c.x - k, c.y - k}, {c.x + k, c.y + k}, 0.2f * r, ink);
    raster::DrawLine(img, {c.x + k, c.y - k}, {c.x - k, c.y + k}, 0.2f * r, ink);
}

void GlyphSettings(Image& img, Point c, float r, float, Color ink) {
    std::vector<Point> gear;
    for (int i = 0; i < 48; ++i) {
        float a = i * 2 * kPi / 48;
        // cos(8a) has eight peaks in a full turn, which gives eight teeth with 48 / 8 = 6 points
        // each. Over one tooth the cosine is 1, 0.5, -0.5, -1, -0.5, 0.5, so three points lie on
        // the outer radius and three on the inner. The point count should stay a multiple of 8 to
        // keep the teeth alike.
        float tooth = std::cos(a * 8) > 0.2f ? 0.55f : 0.42f;
        gear.push_back({c.x + tooth * r * std::cos(a), c.y + tooth * r * std::sin(a)});
    }
    raster::FillPolygon(img, gear, ink);
    // The hub is painted in a fixed brown, not cut out of the gear. The same brown serves for
    // details in other glyphs, and it does not follow the button's gradient or its pressed state.
    raster::FillCircleWith(img, c, 0.18f * r, [&](Point, float) {
        return Color{0.55f, 0.3f, 0.1f, 1};
    });
}

// The tail's upper corners lie inside the ellipse, so bubble and tail merge into one shape in the
// same ink. The dots are drawn over them in brown.
void GlyphChat(Image& img, Point c, float r, float, Color ink) {
    raster::FillEllipse(img, {c.x, c.y - 0.05f * r}, 0.55f * r, 0.42f * r, ink);
    raster::FillPolygon(img,
                        {{c.x - 0.3f * r, c.y + 0.2f * r},
                         {c.x - 0.05f * r, c.y + 0.3f * r},
                         {c.x - 0.45f * r, c.y + 0.58f * r}},
                        ink);
    for (int i = -1; i <= 1; ++i)
        raster::FillCircle(img, {c.x + i * 0.22f * r, c.y - 0.05f * r}, 0.075f * r,
                           Color{0.55f, 0.3f, 0.1f, 1});
}

// The neck begins inside the bulb and joins it, while the base starts 0.04r below the neck, so
// that the gap reads as the screw cap.
void GlyphHint(Image& img, Point c, float r, float, Color ink) {
    raster::FillCircle(img, {c.x, c.y - 0.12f * r}, 0.34f * r, ink);
    raster::FillRoundRect(img, {c.x - 0.17f * r, c.y + 0.12f * r, 0.34f * r, 0.22f * r}, 0.04f * r,
                          ink);
    raster::FillRoundRect(img, {c.x - 0.14f * r, c.y + 0.38f * r, 0.28f * r, 0.1f * r}, 0.05f * r,
                          ink);
    raster::StrokePolyline(img,
                           {{c.x - 0.1f * r, c.y - 0.3f * r}, {c.x - 0.2f * r, c.y - 0.12f * r}},
                           0.07f * r, Color{0.55f, 0.3f, 0.1f, 0.6f}, false);
}

// Only the chevron, without a shaft, pointing left; this is what sets it apart from `GlyphBack`.
void GlyphArrow(Image& img, Point c, float r, float, Color ink) {
    raster::StrokePolyline(img,
                           {{c.x + 0.12f * r, c.y - 0.4f * r},
                            {c.x - 0.28f * r, c.y},
                            {c.x + 0.12f * r, c.y + 0.4f * r}},
                           0.22f * r, ink, false);
}

void GlyphMusic(Image& img, Point c, float r, float, Color ink) {
    raster::FillEllipse(img, {c.x - 0.22f * r, c.y + 0.32f * r}, 0.17f * r, 0.13f * r, ink);
    raster::FillEllipse(img, {c.x + 0.3f * r, c.y + 0.22f * r}, 0.17f * r, 0.13f * r, ink);
    // Each stem stands just inside the right edge of its note head. The beam rises by 0.1r from
    // left to right, as the heads do, and is thick enough to cover the tops of both stems.
    raster::DrawLineButt(img, {c.x - 0.07f * r, c.y + 0.32f * r},
                         {c.x - 0.07f * r, c.y - 0.42f * r}, 0.08f * r, ink);
    raster::DrawLineButt(img, {c.x + 0.45f * r, c.y + 0.22f * r},
                         {c.x + 0.45f * r, c.y - 0.52f * r}, 0.08f * r, ink);
    raster::DrawLineButt(img, {c.x - 0.07f * r, c.y - 0.38f * r},
                         {c.x + 0.45f * r, c.y - 0.48f * r}, 0.16f * r, ink);
}

void GlyphSound(Image& img, Point c, float r, float, Color ink) {
    raster::FillPolygon(img,
                        {{c.x - 0.45f * r, c.y - 0.15f * r},
                         {c.x - 0.25f * r, c.y - 0.15f * r},
                         {c.x + 0.02f * r, c.y - 0.4f * r},
                         {c.x + 0.02f * r, c.y + 0.4f * r},
                         {c.x - 0.25f * r, c.y + 0.15f * r},
                         {c.x - 0.45f * r, c.y + 0.15f * r}},
                        ink);
    for (float k : {0.22f, 0.4f}) {
        std::vector<Point> arc;
        for (int i = -4; i <= 4; ++i) {
            // Nine points run from -0.64 to 0.64 radians, about 37 degrees either side of the
            // horizontal. Both arcs share a centre just right of the speaker, so they look like
            // waves spreading from it.
            float a = i * 0.16f;
            arc.push_back({c.x + 0.05f * r + k * r * std::cos(a), c.y + k * r * std::sin(a)});
        }
        raster::StrokePolyline(img, arc, 0.08f * r, ink, false);
    }
}

void GlyphTrophy(Image& img, Point c, float r, float, Color ink) {
    std::vector<Point> cup;
    for (int k = 0; k <= 16; ++k) {
        float a = kPi * k / 16;
        cup.push_back({c.x + 0.36f * r * std::cos(a), c.y - 0.38f * r + 0.5f * r * std::sin(a)});
    }
    raster::FillPolygon(img, cup, ink);
    raster::StrokeCircle(img, {c.x - 0.36f * r, c.y - 0.2f * r}, 0.14f * r, 0.07f * r, ink);
    raster::StrokeCircle(img, {c.x + 0.36f * r, c.y - 0.2f * r}, 0.14f * r, 0.07f * r, ink);
    raster::FillRect(img, {c.x - 0.06f * r, c.y + 0.1f * r, 0.12f * r, 0.22f * r}, ink);
    raster::FillRoundRect(img, {c.x - 0.26f * r, c.y + 0.3f * r, 0.52f * r, 0.14f * r}, 0.04f * r,
                          ink);
}

void GlyphNews(Image& img, Point c, float r, float, Color ink) {
    Rect page{c.x - 0.42f * r, c.y - 0.36f * r, 0.84f * r, 0.72f * r};
    raster::FillRoundRect(img, page, 0.08f * r, ink);
    Color paper{0.55f, 0.3f, 0.1f, 1};
    raster::FillRect(img, {page.x + 0.1f * r, page.y + 0.1f * r, 0.3f * r, 0.22f * r}, paper);
    for (int i = 0; i < 4; ++i) {
        // The lines lie 0.14r, 0.28r, 0.42r and 0.56r below the page's top. The picture ends at
        // 0.32r, so the first two lines start to its right and the last two use the full width.
        float y = page.y + (0.14f + 0.14f * i) * r;
        float x0 = i < 2 ? page.x + 0.48f * r : page.x + 0.1f * r;
        raster::DrawLine(img, {x0, y}, {page.x + page.w - 0.1f * r, y}, 0.06f * r, paper);
    }
}

void GlyphMail(Image& img, Point c, float r, float, Color ink) {
    Rect env{c.x - 0.45f * r, c.y - 0.3f * r, 0.9f * r, 0.6f * r};
    raster::FillRoundRect(img, env, 0.07f * r, ink);
    // The flap is an open V in brown, inset from the envelope's upper corners and dipping just
    // below the centre.
    raster::StrokePolyline(img,
                           {{env.x + 0.05f * r, env.y + 0.06f * r},
                            {c.x, c.y + 0.06f * r},
                            {env.x + env.w - 0.05f * r, env.y + 0.06f * r}},
                           0.07f * r, Color{0.55f, 0.3f, 0.1f, 1}, false);
}

// The triangle reaches further right than left, 0.38r against 0.22r. Its centre of area is then at
// -0.02r, so it looks centred in the round button.
void GlyphVideo(Image& img, Point c, float r, float, Color ink) {
    raster::FillPolygon(img,
                        {{c.x - 0.22f * r, c.y - 0.36f * r},
                         {c.x + 0.38f * r, c.y},
                         {c.x - 0.22f * r, c.y + 0.36f * r}},
                        ink);
}

void GlyphPlus(Image& img, Point c, float r, float, Color ink) {
    raster::DrawLine(img, {c.x - 0.36f * r, c.y}, {c.x + 0.36f * r, c.y}, 0.2f * r, ink);
    raster::DrawLine(img, {c.x, c.y - 0.36f * r}, {c.x, c.y + 0.36f * r}, 0.2f * r, ink);
}

void GlyphHome(Image& img, Point c, float r, float, Color ink) {
    raster::FillPolygon(img,
                        {{c.x, c.y - 0.46f * r},
                         {c.x + 0.48f * r, c.y - 0.02f * r},
                         {c.x - 0.48f * r, c.y - 0.02f * r}},
                        ink);
    // The walls start 0.04r above the roof's lower edge so that no seam shows. The door ends at
    // c.y + 0.4r, level with the walls.
    raster::FillRect(img, {c.x - 0.32f * r, c.y - 0.06f * r, 0.64f * r, 0.46f * r}, ink);
    raster::FillRect(img, {c.x - 0.09f * r, c.y + 0.12f * r, 0.18f * r, 0.28f * r},
                     Color{0.55f, 0.3f, 0.1f, 1});
}

void GlyphHelp(Image& img, Point c, float r, float, Color ink) {
    std::vector<Point> hook;
    for (int i = 0; i <= 12; ++i) {
        // Three quarters of a circle, from the left over the top and the right to the bottom. The
        // arc ends at c.y + 0.04r on the centre line, and the extra point below extends it into a
        // short stem above the dot.
        float a = -kPi + i * (kPi * 1.5f / 12);
        hook.push_back({c.x + 0.22f * r * std::cos(a), c.y - 0.18f * r + 0.22f * r * std::sin(a)});
    }
    hook.push_back({c.x, c.y + 0.14f * r});
    raster::StrokePolyline(img, hook, 0.15f * r, ink, false);
    raster::FillCircle(img, {c.x, c.y + 0.38f * r}, 0.1f * r, ink);
}

void GlyphVibrate(Image& img, Point c, float r, float, Color ink) {
    raster::FillRoundRect(img, {c.x - 0.18f * r, c.y - 0.36f * r, 0.36f * r, 0.72f * r}, 0.07f * r,
                          ink);
    raster::FillRect(img, {c.x - 0.12f * r, c.y - 0.28f * r, 0.24f * r, 0.5f * r},
                     Color{0.55f, 0.3f, 0.1f, 1});
    // `side` mirrors the zigzags about the phone, and `k` sets the distance of the inner and outer
    // one. The 0.05r swing always points away from the phone, because it is added before the
    // multiplication by `side`.
    for (int side : {-1, 1})
        for (float k : {0.3f, 0.43f})
            raster::StrokePolyline(img,
                                   {{c.x + side * k * r, c.y - 0.2f * r},
                                    {c.x + side * (k + 0.05f) * r, c.y - 0.07f * r},
                                    {c.x + side * k * r, c.y + 0.07f * r},
                                    {c.x + side * (k + 0.05f) * r, c.y + 0.2f * r}},
                                   0.06f * r, ink, false);
}

// `name` becomes part of the recipe names, so renaming an entry renames both of its images.
// `glyph` is a plain function pointer, which lets the table be constexpr.
struct RoundIcon {
    const char* name;
    Glyph glyph;
};

// `AddIconRecipes` makes a normal and a pressed button from each row, so a new icon needs only a
// glyph function and a row here.
constexpr RoundIcon kRoundIcons[] = {
    {"back", GlyphBack},       {"close", GlyphClose}, {"settings", GlyphSettings},
    {"chat", GlyphChat},       {"hint", GlyphHint},   {"arrow", GlyphArrow},
    {"music", GlyphMusic},     {"sound", GlyphSound}, {"ranking", GlyphTrophy},
    {"news", GlyphNews},       {"mail", GlyphMail},   {"video", GlyphVideo},
    {"plus", GlyphPlus},       {"home", GlyphHome},   {"help", GlyphHelp},
    {"vibrate", GlyphVibrate},
};

// A round wooden button with a gold rim and a cream glyph.
Image RoundButton(Glyph glyph, bool pressed) {
    return Supersample(96, 96, [&](Image& img, float s) {
        // Pressing moves the centre down from y = 46 to 48. The shadow's offset shrinks from 3.5
        // to 1.5 units at the same time, so it stays at 49.5 and only the button seems to sink.
        Point c{img.width / 2.f, img.height / 2.f - 2 * s + (pressed ? 2 * s : 0)};
        float r = 42 * s;
        raster::SoftShadowCircle(img, {c.x, c.y + (pressed ? 1.5f : 3.5f) * s}, r, 3 * s,
                                 Hex(0x000000, 0.45f));
        raster::FillCircle(img, c, r, Hex(0xB07A25));
        raster::FillCircleWith(img, c, r - 3.5f * s,
                               raster::LinearGradient{{0, c.y - r},
                                                      {0, c.y + r},
                                                      pressed ? Hex(0x7A4621) : Hex(0xA8693A),
                                                      pressed ? Hex(0x4A2810) : Hex(0x6E3D1C)});
        raster::StrokeCircle(img, c, r - 1.5f * s, 2 * s, Hex(0xFFE7A8, 0.8f));
        // The sheen is left out when pressed. It is drawn before the glyph so that the ink keeps
        // its full colour.
        if (!pressed)
            raster::FillEllipse(img, {c.x, c.y - 0.5f * r}, 0.6f * r, 0.3f * r,
                                Hex(0xFFFFFF, 0.12f));
        glyph(img, c, r, s, Hex(0xFCEFD2));
    });
}

}  // namespace

// Appends to `out` and leaves existing entries alone. The size in each entry repeats the size
// given to `Supersample` in its builder, so change the two together.
void AddIconRecipes(Recipes& out) {
    out.push_back({"coin", 64, 64, [](FontSet&) {
                       return Supersample(64, 64, [](Image& img, float s) {
                           Coin(img, {32 * s, 31 * s}, 28 * s, s);
                       });
                   }});
    out.push_back({"coin_stack", 96, 96, [](FontSet&) { return CoinStack(); }});
    // `place` is captured by value because the lambda outlives the loop. The range 1 to 3 is also
    // what keeps the table lookups in `Trophy` within bounds.
    for (int place = 1; place <= 3; ++place)
        out.push_back({"badge_" + std::to_string(place), 80, 90,
                       [place](FontSet& f) { return Trophy(f, place); }});
    out.push_back({"treasure_box", 160, 140, [](FontSet&) { return TreasureBox(false); }});
    out.push_back({"treasure_box_open", 160, 140, [](FontSet&) { return TreasureBox(true); }});
    out.push_back({"btn_box_open", 200, 76, [](FontSet&) { return BoxButton(true); }});
    out.push_back({"btn_box_wait", 200, 76, [](FontSet&) { return BoxButton(false); }});
    out.push_back(
        {"signal_green", 44, 36, [](FontSet&) { return Signal(4, Hex(0x3BD16F), false); }});
    out.push_back(
        {"signal_yellow", 44, 36, [](FontSet&) { return Signal(3, Hex(0xF5C518), false); }});
    out.push_back({"signal_red", 44, 36, [](FontSet&) { return Signal(2, Hex(0xEF3B2C), false); }});
    // With no bars lit the colour is never used; the black passed here does not appear in the
    // image.
    out.push_back(
        {"signal_black", 44, 36, [](FontSet&) { return Signal(0, Hex(0x000000), true); }});
    // The ratio zones' badge: a coin with a red "×2" tag at its foot, so it reads as
    // "the stake multiplies" and never as a round close button.
    out.push_back(
        {"icon_bet_ratio", 64, 64, [](FontSet& fonts) {
             return Supersample(64, 64, [&](Image& img, float s) {
                 Coin(img, {26 * s, 25 * s}, 21 * s, s);
                 Rect tag{24 * s, 36 * s, 38 * s, 25 * s};
                 raster::FillRoundRect(img, {tag.x, tag.y + 1.5f * s, tag.w, tag.h}, 7 * s,
                                       Hex(0x000000, 0.35f));
                 raster::FillRoundRect(img, tag, 7 * s, Hex(0xF2C565));
                 // The red tag is inset by 2 units on every side, so the gold one beneath shows as
                 // its border.
                 GlossyRoundRect(img, {tag.x + 2 * s, tag.y + 2 * s, tag.w - 4 * s, tag.h - 4 * s},
                                 5 * s, Hex(0xD8402E), Hex(0x8E1C14), Hex(0x6A120C), 1 * s, 0.25f);
                 fonts.DrawCentred(img, "×2", tag.x + tag.w / 2, tag.y + tag.h / 2,
                                   static_cast<int>(19 * s), Hex(0xFFF1C8), FontStyle::Bold);
             });
         }});
    out.push_back({"avatar_red", 128, 128, [](FontSet&) { return Avatar(true); }});
    out.push_back({"avatar_black", 128, 128, [](FontSet&) { return Avatar(false); }});
    for (const auto& icon : kRoundIcons) {
        // `icon` is copied into the lambda, so the recipe does not depend on the loop's reference.
        out.push_back({std::string("btn_icon_") + icon.name, 96, 96,
                       [icon](FontSet&) { return RoundButton(icon.glyph, false); }});
        out.push_back({std::string("btn_icon_") + icon.name + "_pressed", 96, 96,
                       [icon](FontSet&) { return RoundButton(icon.glyph, true); }});
    }
    // The turn marker: a golden arrow pointing down at the side to move.
    out.push_back(
        {"turn_marker", 64, 64, [](FontSet&) {
             return Supersample(64, 64, [](Image& img, float s) {
                 Image glow(img.width, img.height);
                 // The points start at the tip and go round the outline, symmetric about x = 32.
                 // The same list serves the glow, the fill and the outline, so the three always
                 // line up.
                 std::vector<Point> arrow{{32 * s, 54 * s}, {10 * s, 26 * s}, {22 * s, 26 * s},
                                          {22 * s, 8 * s},  {42 * s, 8 * s},  {42 * s, 26 * s},
                                          {54 * s, 26 * s}};
                 raster::FillPolygon(glow, arrow, Hex(0xFFD15C));
                 raster::Blur(glow, static_cast<int>(5 * s));
                 raster::Draw(img, glow, 0, 0);
                 raster::FillSdf(
                     img, {8 * s, 6 * s, 48 * s, 50 * s},
                     [&](Point p) { return raster::SdPolygon(p, arrow); },
                     raster::LinearGradient{{0, 8 * s}, {0, 54 * s}, Hex(0xFFF1A8), Hex(0xE09A2E)});
                 // The last argument closes the outline, joining the final point to the tip; the
                 // open strokes in the glyphs pass false.
                 raster::StrokePolyline(img, arrow, 1.5f * s, Hex(0x93620F), true);
             });
         }});
    // The busy spinner: an arc fading around the circle.
    out.push_back({"loading", 96, 96, [](FontSet&) {
                       return Supersample(96, 96, [](Image& img, float s) {
                           Point c{48 * s, 48 * s};
                           raster::StrokeCircle(img, c, 36 * s, 9 * s, Hex(0xFFFFFF, 0.15f));
                           for (int i = 0; i < 12; ++i) {
                               // Starts at the top and moves 30 degrees clockwise per dot. From
                               // first to last the radius grows from 3 to 7.4 units and the
                               // opacity from 0.15 to 0.92, so the brightest dot ends up next to
                               // the faintest and the ring seems to turn clockwise.
                               float a = -kPi / 2 + i * 2 * kPi / 12;
                               Point p{c.x + 36 * s * std::cos(a), c.y + 36 * s * std::sin(a)};
                               raster::FillCircle(img, p, (3 + 0.4f * i) * s,
                                                  Hex(0xF2C565, 0.15f + 0.07f * i));
                           }
                       });
                   }});
}

}  // namespace art::detail
