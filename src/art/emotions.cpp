// The 32 chat emotions, each named as the chat sends it: faces built from a few kinds of
// eyes, mouths and extras, and a handful of symbols (hands, hearts, a bomb, sleep).

#include <cmath>

#include "art/art.h"
#include "art/recipes.h"

namespace art::detail {

namespace raster = platform::raster;

namespace {

// Draws the small square chat pictures and registers them as recipes that paint when called. Most
// are faces: a table row picks eyes, mouth, extras and two colours, and DrawFace assembles them
// through shared helpers for arcs, hearts and drops. The symbols have drawing functions of their
// own. Painting goes through Supersample, so lengths are in units of the final picture times s,
// with y pointing down. A new face made of existing parts needs just a table row.
constexpr float kPi = 3.14159265f;
// The offsets below are written for a picture of 80 units. A different value would move the
// centres and the canvas edge but leave the shapes the same size.
constexpr int kSize = 80;
constexpr Color kInk = Hex(0x5A3200);

// Shades is painted by DrawFace across both eyes, and Eye does nothing for it. Crying has the same
// lids as Closed; its tears come from the extras.
enum class Eyes { Dot, Happy, Heart, Wink, Closed, Cross, Wide, Angry, Sad, Shades, Flat, Crying };
enum class Mouth { Smile, Grin, Open, Scream, Frown, Tongue, Kiss, Flat, Laugh, Smirk, Wail };
// Bit flags, so the values must stay distinct powers of two: kBlush | kHearts is 4 + 32 = 36, and
// DrawFace tests the bits one by one. kTears is a stream from both eyes, kTear a single drop.
enum Extra : unsigned {
    kNone = 0,
    kTears = 1,
    kSweat = 2,
    kBlush = 4,
    kHorns = 8,
    kNose = 16,
    kHearts = 32,
    kTear = 64
};

struct Face {
    const char* name;
    Eyes eyes;
    Mouth mouth;
    unsigned extras;
    // top is the colour at the light spot in the upper left, bottom the one towards the edge;
    // bottom, darkened, also makes the rim.
    Color top, bottom;  // the face's colour
};

constexpr Color kYellowTop = Hex(0xFFE36E), kYellowBottom = Hex(0xF5A623);

constexpr Face kFaces[] = {
    {"e415", Eyes::Happy, Mouth::Grin, kNone, kYellowTop, kYellowBottom},
    {"e106", Eyes::Heart, Mouth::Smile, kNone, kYellowTop, kYellowBottom},
    {"e418", Eyes::Wink, Mouth::Kiss, kHearts, kYellowTop, kYellowBottom},
    {"e105", Eyes::Wink, Mouth::Tongue, kNone, kYellowTop, kYellowBottom},
    {"e412", Eyes::Happy, Mouth::Laugh, kTears, kYellowTop, kYellowBottom},
    {"e40f", Eyes::Sad, Mouth::Open, kSweat, Hex(0xB8D4F0), kYellowBottom},
    {"e107", Eyes::Wide, Mouth::Scream, kNone, Hex(0x9CC2EA), kYellowBottom},
    {"e40e", Eyes::Flat, Mouth::Smirk, kNone, kYellowTop, kYellowBottom},
    {"e411", Eyes::Crying, Mouth::Wail, kTears, kYellowTop, kYellowBottom},
    {"e416", Eyes::Angry, Mouth::Frown, kNone, Hex(0xFF7A5C), Hex(0xD0281A)},
    {"clown", Eyes::Dot, Mouth::Laugh, kNose, Hex(0xFFFFFF), Hex(0xE8DCCB)},
    {"biggrin", Eyes::Dot, Mouth::Grin, kNone, kYellowTop, kYellowBottom},
    {"tongue", Eyes::Dot, Mouth::Tongue, kNone, kYellowTop, kYellowBottom},
    {"kiss", Eyes::Closed, Mouth::Kiss, kBlush, kYellowTop, kYellowBottom},
    {"slick", Eyes::Shades, Mouth::Smirk, kNone, kYellowTop, kYellowBottom},
    {"hehe", Eyes::Happy, Mouth::Smile, kBlush, kYellowTop, kYellowBottom},
    {"sosad", Eyes::Sad, Mouth::Frown, kTear, kYellowTop, kYellowBottom},
    {"devil", Eyes::Angry, Mouth::Grin, kHorns, Hex(0xB07AE0), Hex(0x6A2FA0)},
    {"love", Eyes::Heart, Mouth::Smile, kBlush, Hex(0xFFC2D6), kYellowBottom},
    {"cry", Eyes::Sad, Mouth::Frown, kTears, kYellowTop, kYellowBottom},
    {"adore", Eyes::Happy, Mouth::Smile, kBlush | kHearts, kYellowTop, kYellowBottom},
    {"angry", Eyes::Angry, Mouth::Flat, kNone, Hex(0xFFB35C), Hex(0xE0601E)},
    {"frown", Eyes::Dot, Mouth::Frown, kNone, kYellowTop, kYellowBottom},
    {"dead", Eyes::Cross, Mouth::Flat, kNone, Hex(0xD8D8D0), Hex(0x9A9A90)},
};

// Returns steps + 1 points, both ends included. As y points down, angles grow clockwise on screen:
// 0 to pi is the lower half of the circle, which smiles, and pi to 2 pi the upper half, which
// arches. steps is a divisor and must be at least 1.
std::vector<Point> Arc(Point c, float r, float from, float to, int steps = 16) {
    std::vector<Point> pts;
    for (int i = 0; i <= steps; ++i) {
        float a = from + (to - from) * i / steps;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return pts;
}

// Samples the well-known heart curve. Its x runs from -16 to 16, so dividing by 32 makes the heart
// size wide; y is subtracted because the curve's y points up. c is not the middle of the height:
// the lower tip is at y = -17, so a heart of size 32 ends 17 below c.
std::vector<Point> HeartShape(Point c, float size) {
    std::vector<Point> pts;
    for (int i = 0; i < 48; ++i) {
        float t = i * 2 * kPi / 48;
        // The sine is negative for half the turn; pow accepts that because the exponent is a whole
        // number, and the odd power keeps the sign.
        float x = 16 * std::pow(std::sin(t), 3.f);
        float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        pts.push_back({c.x + x * size / 32, c.y - y * size / 32});
    }
    return pts;
}

void Heart(Image& img, Point c, float size, Color color) {
    raster::FillPolygon(img, HeartShape(c, size), color);
    raster::FillEllipse(img, {c.x - size * 0.2f, c.y - size * 0.18f}, size * 0.1f, size * 0.07f,
                        Hex(0xFFFFFF, 0.5f));
}

// left means the left eye in the picture. It matters for Wink, where that eye stays open, and for
// the brows of Angry and Sad, whose x offsets are mirrored. The other kinds look the same on both
// sides.
void Eye(Image& img, Eyes kind, Point c, float s, bool left) {
    float w = 2.6f * s;
    switch (kind) {
        case Eyes::Dot:
            raster::FillEllipse(img, c, 3.6f * s, 5 * s, kInk);
            break;
        case Eyes::Happy:
            raster::StrokePolyline(img, Arc({c.x, c.y + 2 * s}, 6 * s, kPi * 1.1f, kPi * 1.9f), w,
                                   kInk, false);
            break;
        case Eyes::Heart:
            Heart(img, {c.x, c.y}, 15 * s, Hex(0xE8283C));
            break;
        case Eyes::Wink:
            if (left)
                raster::FillEllipse(img, c, 3.6f * s, 5 * s, kInk);
            else
                raster::StrokePolyline(img, Arc({c.x, c.y + 2 * s}, 6 * s, kPi * 1.1f, kPi * 1.9f),
                                       w, kInk, false);
            break;
        case Eyes::Closed:
            // The reverse of Happy: the lower arc, with its centre raised by 3, hangs to 3 units
            // below c.
            raster::StrokePolyline(img, Arc({c.x, c.y - 3 * s}, 6 * s, kPi * 0.15f, kPi * 0.85f), w,
                                   kInk, false);
            break;
        case Eyes::Crying:
            raster::StrokePolyline(img, Arc({c.x, c.y - 3 * s}, 6 * s, kPi * 0.15f, kPi * 0.85f), w,
                                   kInk, false);
            break;
        case Eyes::Cross:
            raster::DrawLine(img, {c.x - 4 * s, c.y - 4 * s}, {c.x + 4 * s, c.y + 4 * s}, w, kInk);
            raster::DrawLine(img, {c.x + 4 * s, c.y - 4 * s}, {c.x - 4 * s, c.y + 4 * s}, w, kInk);
            break;
        case Eyes::Wide:
            raster::FillEllipse(img, c, 6.5f * s, 8 * s, Hex(0xFFFFFF));
            raster::StrokeCircle(img, c, 6.5f * s, 1.5f * s, kInk);
            raster::FillCircle(img, c, 2.5f * s, kInk);
            break;
        case Eyes::Angry:
            raster::FillEllipse(img, {c.x, c.y + 2 * s}, 3.4f * s, 4.2f * s, kInk);
            // The left brow goes from (-7, -7) to (5, -2.5), down towards the nose, for a scowl.
            // Sad slopes the other way, with the inner end higher.
            raster::DrawLine(img, {c.x + (left ? -7.f : 7.f) * s, c.y - 7 * s},
                             {c.x + (left ? 5.f : -5.f) * s, c.y - 2.5f * s}, w, kInk);
            break;
        case Eyes::Sad:
            raster::FillEllipse(img, {c.x, c.y + 1 * s}, 3.4f * s, 4.6f * s, kInk);
            raster::DrawLine(img, {c.x + (left ? -6.f : 6.f) * s, c.y - 4 * s},
                             {c.x + (left ? 5.f : -5.f) * s, c.y - 8.5f * s}, w * 0.8f, kInk);
            break;
        case Eyes::Shades:
            break;  // drawn once across both eyes
        case Eyes::Flat:
            raster::DrawLine(img, {c.x - 6 * s, c.y}, {c.x + 6 * s, c.y}, w, kInk);
            // The pupil is shifted to the right in both eyes, so they glance the same way instead
            // of crossing.
            raster::FillCircle(img, {c.x + 2.5f * s, c.y + 2.5f * s}, 2.4f * s, kInk);
            break;
    }
}

// c is an anchor, not the centre of the circles used: the arcs move their centre up or down so
// that the curve itself lies near c. Smile, with its centre 8 up and radius 13, is lowest 5 units
// below c.
void MouthShape(Image& img, Mouth kind, Point c, float s) {
    float w = 2.8f * s;
    Color red = Hex(0xB3261E), tongue = Hex(0xFF6F7D), teeth = Hex(0xFFFFFF);
    switch (kind) {
        case Mouth::Smile:
            raster::StrokePolyline(img, Arc({c.x, c.y - 8 * s}, 13 * s, kPi * 0.2f, kPi * 0.8f), w,
                                   kInk, false);
            break;
        case Mouth::Smirk:
            // A short piece of an arc whose centre is moved right: it runs from about 0.3 to 12.5
            // units right of c and ends higher there, so one corner lifts.
            raster::StrokePolyline(
                img, Arc({c.x + 4 * s, c.y - 10 * s}, 12 * s, kPi * 0.25f, kPi * 0.6f), w, kInk,
                false);
            break;
        case Mouth::Frown:
            raster::StrokePolyline(img, Arc({c.x, c.y + 10 * s}, 12 * s, kPi * 1.2f, kPi * 1.8f), w,
                                   kInk, false);
            break;
        case Mouth::Flat:
            raster::DrawLine(img, {c.x - 9 * s, c.y}, {c.x + 9 * s, c.y}, w, kInk);
            break;
        case Mouth::Open:
            raster::FillEllipse(img, c, 5 * s, 6 * s, red);
            break;
        case Mouth::Scream:
            raster::FillEllipse(img, {c.x, c.y + 2 * s}, 8 * s, 12 * s, red);
            break;
        case Mouth::Kiss: {
            // Two right-hand half circles of radius 4, centred 7 units apart, stack into a shape
            // like a 3.
            auto lips = Arc({c.x - 1 * s, c.y - 3 * s}, 4 * s, -kPi * 0.5f, kPi * 0.5f, 10);
            auto lower = Arc({c.x - 1 * s, c.y + 4 * s}, 4 * s, -kPi * 0.5f, kPi * 0.5f, 10);
            raster::StrokePolyline(img, lips, w, kInk, false);
            raster::StrokePolyline(img, lower, w, kInk, false);
            break;
        }
        case Mouth::Grin:
        case Mouth::Laugh:
        case Mouth::Tongue:
        case Mouth::Wail: {
            float rx = kind == Mouth::Laugh ? 16 * s : 13 * s,
                  ry = kind == Mouth::Laugh ? 12 * s : 10 * s;
            std::vector<Point> shape;
            // These mouths are half ellipses closed by a straight edge. For Grin that edge is 3
            // above c and the curve hangs to 7 below. Wail negates the sine and shifts the shape
            // down by 8, so its straight edge is 5 below c and the curve peaks 5 above.
            bool down = kind == Mouth::Wail;
            for (int i = 0; i <= 20; ++i) {
                float a = kPi * i / 20;
                shape.push_back(
                    {c.x + rx * std::cos(a),
                     c.y - 3 * s + (down ? -1 : 1) * ry * std::sin(a) + (down ? 8 * s : 0)});
            }
            raster::FillPolygon(img, shape, red);
            // The teeth lie along the straight upper edge, which Wail does not have. At 80% of the
            // mouth's width, the strip stays inside the curve over its 3.5 unit height.
            if (kind != Mouth::Wail)
                raster::FillRect(img, {c.x - rx * 0.8f, c.y - 3 * s, rx * 1.6f, 3.5f * s}, teeth);
            // The tongue reaches 12.5 below c, past the lip at 7. The outline is stroked after it,
            // so the lip line crosses the tongue.
            if (kind == Mouth::Tongue)
                raster::FillEllipse(img, {c.x + 2 * s, c.y + 6 * s}, 6 * s, 6.5f * s, tongue);
            raster::StrokePolyline(img, shape, 1.6f * s, kInk, true);
            break;
        }
    }
}

// c is the middle of the round part, with the tip 2.2 r above it. The triangle's base corners are
// 0.9 r to the side at a height where the disc is 0.95 r wide, so no step shows. The two shapes
// overlap, so a translucent colour would show a denser patch.
void Drop(Image& img, Point c, float r, Color color) {
    raster::FillPolygon(
        img,
        {{c.x, c.y - 2.2f * r}, {c.x + 0.9f * r, c.y - 0.3f * r}, {c.x - 0.9f * r, c.y - 0.3f * r}},
        color);
    raster::FillCircle(img, c, r, color);
}

// Paints the head first, then the features, then the tears, drops and hearts that lie over them.
// Moving a step changes what hides what.
Image DrawFace(const Face& f) {
    return Supersample(kSize, kSize, [&](Image& img, float s) {
        Point c{img.width / 2.f, img.height / 2.f + 1 * s};
        float R = 33 * s;
        // The horns come before the disc, which hides their roots: the base corners are about 29.5
        // and 32.2 units from the centre, inside R = 33, while the points stick out to 48.
        if (f.extras & kHorns)
            for (int side : {-1, 1})
                raster::FillPolygon(img,
                                    {{c.x + side * 14 * s, c.y - 26 * s},
                                     {c.x + side * 30 * s, c.y - 38 * s},
                                     {c.x + side * 28 * s, c.y - 16 * s}},
                                    Hex(0x4A1A70));
        raster::SoftShadowCircle(img, {c.x, c.y + 2 * s}, R, 2.5f * s, Hex(0x000000, 0.35f));
        // The next disc is 1.5 units smaller, and the ring of this one left uncovered is the
        // outline.
        raster::FillCircle(img, c, R, raster::Darken(f.bottom, 0.35f));
        raster::FillCircleWith(
            img, c, R - 1.5f * s,
            raster::RadialGradient{{c.x - 8 * s, c.y - 12 * s}, 1.6f * R, f.top, f.bottom});
        raster::FillEllipse(img, {c.x - 8 * s, c.y - 20 * s}, 13 * s, 6 * s, Hex(0xFFFFFF, 0.35f));
        if (f.extras & kBlush)
            for (int side : {-1, 1})
                raster::FillEllipse(img, {c.x + side * 19 * s, c.y + 6 * s}, 6 * s, 3.5f * s,
                                    Hex(0xFF6F7D, 0.55f));
        Point le{c.x - 11 * s, c.y - 6 * s}, re{c.x + 11 * s, c.y - 6 * s};
        // The lenses are 18 wide around eyes 22 apart, which leaves a 4 unit gap for the bridge to
        // cross.
        if (f.eyes == Eyes::Shades) {
            for (Point e : {le, re})
                raster::FillRoundRect(img, {e.x - 9 * s, e.y - 5 * s, 18 * s, 11 * s}, 4 * s,
                                      Hex(0x1A1A1A));
            raster::DrawLine(img, {le.x, le.y - 2 * s}, {re.x, re.y - 2 * s}, 2.5f * s,
                             Hex(0x1A1A1A));
            raster::DrawLine(img, {le.x - 5 * s, le.y - 2 * s}, {le.x - 1 * s, le.y - 2 * s},
                             1.5f * s, Hex(0xFFFFFF, 0.6f));
        } else {
            Eye(img, f.eyes, le, s, true);
            Eye(img, f.eyes, re, s, false);
        }
        MouthShape(img, f.mouth, {c.x, c.y + 13 * s}, s);
        if (f.extras & kNose) raster::FillCircle(img, {c.x, c.y + 3 * s}, 6 * s, Hex(0xE8283C));
        // The streams run from 12 to 14 units off the middle, down to the height of the mouth.
        // They are drawn after it because they cross the corners of a wide one.
        if (f.extras & kTears)
            for (int side : {-1, 1})
                raster::DrawLine(img, {c.x + side * 12 * s, c.y},
                                 {c.x + side * 14 * s, c.y + 22 * s}, 4.5f * s,
                                 Hex(0x5AB4F0, 0.9f));
        if (f.extras & kTear) Drop(img, {c.x + 14 * s, c.y + 8 * s}, 3.5f * s, Hex(0x5AB4F0));
        if (f.extras & kSweat) Drop(img, {c.x + 22 * s, c.y - 14 * s}, 4.5f * s, Hex(0x7CC8F8));
        if (f.extras & kHearts) {
            Heart(img, {c.x + 26 * s, c.y - 24 * s}, 14 * s, Hex(0xE8283C));
            // A winking face keeps the single heart at its upper right, so e418 has one and adore
            // has two.
            if (f.eyes != Eyes::Wink)
                Heart(img, {c.x - 28 * s, c.y - 20 * s}, 10 * s, Hex(0xFF5A7A));
        }
    });
}

// A hand with its thumb up (or, turned over, down).
Image Thumb(bool up, Color badge) {
    return Supersample(kSize, kSize, [&](Image& img, float s) {
        Point c{img.width / 2.f, img.height / 2.f};
        raster::SoftShadowCircle(img, {c.x, c.y + 2 * s}, 34 * s, 2.5f * s, Hex(0x000000, 0.3f));
        raster::FillCircle(img, c, 34 * s, badge);
        // The hand has its own layer so that it can be turned over without turning the badge and
        // its shadow.
        Image hand(img.width, img.height);
        Color skin = Hex(0xFFC95C), line = Hex(0x8A5A00);
        Rect fist{c.x - 14 * s, c.y - 6 * s, 30 * s, 28 * s};
        // The thumb goes first: its lower end reaches 6 units into the fist, which then covers it.
        raster::FillRoundRect(hand, {c.x + 2 * s, c.y - 30 * s, 11 * s, 30 * s}, 5.5f * s, skin);
        raster::StrokeRoundRect(hand, {c.x + 2 * s, c.y - 30 * s, 11 * s, 30 * s}, 5.5f * s, 2 * s,
                                line);
        raster::FillRoundRect(hand, fist, 8 * s, skin);
        raster::StrokeRoundRect(hand, fist, 8 * s, 2 * s, line);
        for (int i = 1; i < 4; ++i)
            raster::DrawLine(hand, {fist.x + 2 * s, fist.y + i * 7 * s},
                             {fist.x + 12 * s, fist.y + i * 7 * s}, 1.8f * s, line);
        raster::FillRect(hand, {c.x - 24 * s, c.y - 4 * s, 9 * s, 24 * s}, Hex(0x2E7BD6));
        if (!up) {
            // Copies the rows in reverse order, a top-to-bottom mirror image, so the cuff stays on
            // the left. A row is copied as width * 4 bytes, which relies on four bytes per pixel.
            // The second image is needed because copying in place would overwrite rows not yet
            // read.
            Image turned(hand.width, hand.height);
            for (int y = 0; y < hand.height; ++y)
                std::copy_n(hand.At(0, y), hand.width * 4, turned.At(0, hand.height - 1 - y));
            hand = std::move(turned);
        }
        raster::Draw(img, hand, 0, 0);
    });
}

Image Pray() {
    return Supersample(kSize, kSize, [&](Image& img, float s) {
        Point c{img.width / 2.f, img.height / 2.f};
        raster::SoftShadowCircle(img, {c.x, c.y + 2 * s}, 34 * s, 2.5f * s, Hex(0x000000, 0.3f));
        raster::FillCircle(img, c, 34 * s, Hex(0xFFF1C8));
        // The palms are mirror images that share the edge at c.x, so their outlines also draw the
        // line between the hands.
        for (int side : {-1, 1}) {
            std::vector<Point> palm{{c.x, c.y - 26 * s},
                                    {c.x + side * 12 * s, c.y - 8 * s},
                                    {c.x + side * 14 * s, c.y + 20 * s},
                                    {c.x, c.y + 20 * s}};
            raster::FillPolygon(img, palm, Hex(0xFFC95C));
            raster::StrokePolyline(img, palm, 2 * s, Hex(0x8A5A00), true);
        }
        for (int side : {-1, 1})
            raster::StrokePolyline(
                img,
                Arc({c.x + side * 22 * s, c.y - 14 * s}, 6 * s, side > 0 ? -kPi * 0.4f : kPi * 0.6f,
                    side > 0 ? kPi * 0.1f : kPi * 1.1f, 8),
                2 * s, Hex(0xF2A623), false);
    });
}

Image HeartIcon(bool broken) {
    return Supersample(kSize, kSize, [&](Image& img, float s) {
        Point c{img.width / 2.f, img.height / 2.f + 2 * s};
        Image heart(img.width, img.height);
        Heart(heart, c, 66 * s, Hex(0xE8283C));
        if (broken) {
            // Cut along a zigzag and pull the halves apart.
            std::vector<Point> zig{{c.x, c.y - 22 * s},
                                   {c.x - 5 * s, c.y - 10 * s},
                                   {c.x + 4 * s, c.y},
                                   {c.x - 4 * s, c.y + 10 * s},
                                   {c.x, c.y + 28 * s}};
            Image left(img.width, img.height), right(img.width, img.height);
            for (int y = 0; y < heart.height; ++y)
                for (int x = 0; x < heart.width; ++x) {
                    // cut is the x where the zigzag crosses the middle of this pixel row, found by
                    // interpolation: 16 units above c.y is halfway along the first segment, so cut
                    // is 2.5 units left of c.x. Rows beyond the zigzag keep c.x, which joins up
                    // because its ends lie there. The points must run strictly downwards, or the
                    // division could be by zero.
                    float py = y + 0.5f, cut = c.x;
                    for (size_t i = 0; i + 1 < zig.size(); ++i)
                        if (py >= zig[i].y && py <= zig[i + 1].y)
                            cut = zig[i].x + (zig[i + 1].x - zig[i].x) * (py - zig[i].y) /
                                                 (zig[i + 1].y - zig[i].y);
                    // A pixel goes to exactly one half, so the halves fit together until they are
                    // drawn shifted apart.
                    std::copy_n(heart.At(x, y), 4, (x + 0.5f < cut ? left : right).At(x, y));
                }
            raster::Draw(img, left, static_cast<int>(-3 * s), static_cast<int>(1 * s));
            raster::Draw(img, right, static_cast<int>(3 * s), static_cast<int>(-1 * s));
        } else {
            raster::SoftShadowCircle(img, {c.x, c.y + 4 * s}, 24 * s, 8 * s, Hex(0x000000, 0.25f));
            raster::Draw(img, heart, 0, 0);
        }
    });
}

Image Bomb() {
    return Supersample(kSize, kSize, [&](Image& img, float s) {
        // The body sits left of and below the middle to leave room for the fuse and spark at the
        // upper right.
        Point c{36 * s, 46 * s};
        raster::SoftShadowCircle(img, {c.x, c.y + 2 * s}, 25 * s, 2.5f * s, Hex(0x000000, 0.35f));
        raster::FillCircleWith(
            img, c, 25 * s,
            raster::RadialGradient{
                {c.x - 8 * s, c.y - 10 * s}, 34 * s, Hex(0x5A5F6A), Hex(0x14161A)});
        raster::FillRoundRect(img, {c.x + 8 * s, c.y - 30 * s, 14 * s, 12 * s}, 2 * s,
                              Hex(0x3A3F48));
        // The fuse starts at (16, -30) from c, on top of the cap, and curves up to about (29,
        // -39.5), where it meets the spark at (30, -40). Moving one end means moving the other.
        raster::StrokePolyline(img, Arc({c.x + 26 * s, c.y - 30 * s}, 10 * s, kPi, kPi * 1.6f, 10),
                               3 * s, Hex(0xC08A4E), false);
        Point spark{c.x + 30 * s, c.y - 40 * s};
        raster::FillPolygon(img, raster::StarPoints(spark, 6, 10 * s, 4 * s), Hex(0xFFB000));
        raster::FillPolygon(img, raster::StarPoints(spark, 6, 5 * s, 2 * s), Hex(0xFFF4A0));
        raster::FillEllipse(img, {c.x - 9 * s, c.y - 10 * s}, 7 * s, 4 * s, Hex(0xFFFFFF, 0.35f));
    });
}

// The letters climb to the right while their size goes 34, 24, 16 and their opacity 1, 0.85, 0.7,
// so they seem to drift away. This is the one picture here that needs the font set.
Image Sleep(FontSet& fonts) {
    return Supersample(kSize, kSize, [&](Image& img, float s) {
        Point c{img.width / 2.f, img.height / 2.f};
        raster::SoftShadowCircle(img, {c.x, c.y + 2 * s}, 34 * s, 2.5f * s, Hex(0x000000, 0.3f));
        raster::FillCircle(img, c, 34 * s, Hex(0x3A6FD0));
        fonts.DrawCentred(img, "Z", c.x - 12 * s, c.y + 10 * s, static_cast<int>(34 * s),
                          Hex(0xFFFFFF), FontStyle::Bold);
        fonts.DrawCentred(img, "z", c.x + 6 * s, c.y - 2 * s, static_cast<int>(24 * s),
                          Hex(0xFFFFFF, 0.85f), FontStyle::Bold);
        fonts.DrawCentred(img, "z", c.x + 18 * s, c.y - 14 * s, static_cast<int>(16 * s),
                          Hex(0xFFFFFF, 0.7f), FontStyle::Bold);
    });
}

}  // namespace

// Appends the faces in table order, then the symbols, without looking for duplicate names. The
// lambda copies its table row, so it does not depend on the loop variable.
void AddEmotionRecipes(Recipes& out) {
    for (const Face& f : kFaces)
        out.push_back({f.name, kSize, kSize, [f](FontSet&) { return DrawFace(f); }});
    out.push_back({"e00e", kSize, kSize, [](FontSet&) { return Thumb(true, Hex(0xFFE8A0)); }});
    out.push_back({"e421", kSize, kSize, [](FontSet&) { return Thumb(false, Hex(0xD8DEE6)); }});
    out.push_back({"good", kSize, kSize, [](FontSet&) { return Thumb(true, Hex(0x8FE0B4)); }});
    out.push_back({"e41d", kSize, kSize, [](FontSet&) { return Pray(); }});
    out.push_back({"e022", kSize, kSize, [](FontSet&) { return HeartIcon(false); }});
    out.push_back({"e023", kSize, kSize, [](FontSet&) { return HeartIcon(true); }});
    out.push_back({"bomb", kSize, kSize, [](FontSet&) { return Bomb(); }});
    out.push_back({"e13c", kSize, kSize, [](FontSet& fonts) { return Sleep(fonts); }});
}

}  // namespace art::detail
