/*
 * Draws into RGBA images on the CPU. Shapes are described by signed distance functions, negative
 * inside and zero on the outline, which go to FillSdf with a bounding box and a paint that gives
 * the colour. Filters and resampling convert to premultiplied floats, average there and convert
 * back. The noise functions build on one integer hash, so equal coordinates and seeds give equal
 * patterns.
 */
#include "platform/raster.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace platform::raster {

namespace {

inline float Clamp01(float v) {
    return v < 0 ? 0 : v > 1 ? 1 : v;
}
// Adding 0.5 rounds to nearest instead of down: 0.5 becomes 128. Clamping first keeps the cast
// within a byte.
inline std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(Clamp01(v) * 255.f + 0.5f);
}
inline float Length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// A premultiplied float copy of an image, for filters that average pixels.
struct Premul {
    int w = 0, h = 0;
    std::vector<float> px;  // r, g, b, a per pixel, colour times alpha
};

// Weighting by alpha keeps the hidden colour of transparent pixels out of averages: opaque red
// averaged with transparent green gives half-transparent red, not a muddy mix.
Premul ToPremul(const Image& img) {
    Premul p{img.width, img.height, std::vector<float>(img.rgba.size())};
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        float a = img.rgba[i + 3] / 255.f;
        p.px[i + 0] = img.rgba[i + 0] / 255.f * a;
        p.px[i + 1] = img.rgba[i + 1] / 255.f * a;
        p.px[i + 2] = img.rgba[i + 2] / 255.f * a;
        p.px[i + 3] = a;
    }
    return p;
}

Image FromPremul(const Premul& p) {
    Image img(p.w, p.h);
    for (size_t i = 0; i < p.px.size(); i += 4) {
        float a = p.px[i + 3];
        // Alpha this low would round to byte 0 anyway (255 / 512 + 0.5 is just under 1), and
        // skipping it avoids dividing by zero.
        if (a <= 1.f / 512) continue;  // stays transparent black
        img.rgba[i + 0] = ToByte(p.px[i + 0] / a);
        img.rgba[i + 1] = ToByte(p.px[i + 1] / a);
        img.rgba[i + 2] = ToByte(p.px[i + 2] / a);
        img.rgba[i + 3] = ToByte(a);
    }
    return img;
}

// One horizontal or vertical box pass of half-width r over a premultiplied buffer; outside
// the image counts as transparent.
void BoxPass(Premul& p, int r, bool horizontal) {
    const int n = horizontal ? p.w : p.h;
    const int lines = horizontal ? p.h : p.w;
    // Distance in floats between neighbours along the pass: one pixel for rows, one whole row for
    // columns.
    const size_t step = horizontal ? 4 : static_cast<size_t>(p.w) * 4;
    // The line is copied because results overwrite the source while later pixels still need the
    // old values. The padding gives r zeros on each side, plus one slot that keeps `add` inside
    // the vector at the last pixel.
    std::vector<float> line(static_cast<size_t>(n + 2 * r + 1) * 4, 0.f);  // zero padded
    const float scale = 1.f / (2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        float* first =
            &p.px[horizontal ? static_cast<size_t>(l) * p.w * 4 : static_cast<size_t>(l) * 4];
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 4; ++c) line[(i + r) * 4 + c] = first[i * step + c];
        float sum[4] = {0, 0, 0, 0};
        for (int i = 0; i < 2 * r + 1; ++i)
            for (int c = 0; c < 4; ++c) sum[c] += line[i * 4 + c];
        for (int i = 0; i < n; ++i) {
            float* out = first + i * step;
            // With r = 1, pixel i uses line[i] to line[i + 2]; moving on adds line[i + 3] and
            // drops line[i].
            const float* add = &line[(i + 2 * r + 1) * 4];
            const float* sub = &line[i * 4];
            for (int c = 0; c < 4; ++c) {
                out[c] = sum[c] * scale;
                if (i + 1 < n) sum[c] += add[c] - sub[c];
            }
        }
    }
}

std::uint32_t Hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    // Casting to unsigned makes negative coordinates and overflow wrap in a defined way.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^
                      static_cast<std::uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// Maps 0, 0.5 and 1 to themselves with zero slope at both ends, so neighbouring noise cells join
// without a crease.
inline float Smooth(float t) {
    return t * t * (3 - 2 * t);
}

}  // namespace

// ---- Colours --------------------------------------------------------------------------

// ---- Compositing ----------------------------------------------------------------------

void Clear(Image& img, Color c) {
    std::uint8_t px[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
    // Overwrites alpha as well; nothing is blended with the old content.
    for (size_t i = 0; i < img.rgba.size(); i += 4) std::copy_n(px, 4, &img.rgba[i]);
}

void Draw(Image& dst, const Image& src, int x, int y, float opacity) {
    for (int sy = 0; sy < src.height; ++sy) {
        int dy = y + sy;
        // Clipping is per pixel, so the source may hang over any edge or lie wholly outside.
        if (dy < 0 || dy >= dst.height) continue;
        for (int sx = 0; sx < src.width; ++sx) {
            int dx = x + sx;
            if (dx < 0 || dx >= dst.width) continue;
            const std::uint8_t* s = src.At(sx, sy);
            if (s[3] == 0) continue;
            BlendPixel(dst, dx, dy, {s[0] / 255.f, s[1] / 255.f, s[2] / 255.f, s[3] / 255.f},
                       opacity);
        }
    }
}

void DrawScaled(Image& dst, const Image& src, Rect to, float opacity) {
    if (src.Empty() || to.w <= 0 || to.h <= 0) return;
    // Shrinking by more than half first halves, so that bilinear sampling never skips pixels.
    const Image* from = &src;
    Image halved;
    // From 100 to 20 pixels wide the source goes 100, 50, 25 and stops, since 25 is below 42. Both
    // axes must be large enough, so a shrink along one axis only is not halved.
    while (from->width >= 2 * to.w + 2 && from->height >= 2 * to.h + 2) {
        halved = Downsample2x(*from);
        from = &halved;
    }
    Premul p = ToPremul(*from);
    int x0 = std::max(0, static_cast<int>(std::floor(to.x)));
    int y0 = std::max(0, static_cast<int>(std::floor(to.y)));
    int x1 = std::min(dst.width, static_cast<int>(std::ceil(to.x + to.w)));
    int y1 = std::min(dst.height, static_cast<int>(std::ceil(to.y + to.h)));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Maps pixel centre to pixel centre. Stretching 2 source pixels over 4 puts target
            // pixel 1 at 1.5 / 4 * 2 - 0.5 = 0.25, that is three quarters of the first pixel and
            // one quarter of the second.
            float u = (x + 0.5f - to.x) / to.w * p.w - 0.5f;
            float v = (y + 0.5f - to.y) / to.h * p.h - 0.5f;
            // Drops target pixels whose centre lies outside `to`; the rounded-out bounds above can
            // include some.
            if (u < -0.5f || v < -0.5f || u > p.w - 0.5f || v > p.h - 0.5f) continue;
            // The outer half pixel has no neighbour beyond it, so it repeats the edge pixel rather
            // than reading outside the buffer.
            u = std::clamp(u, 0.f, p.w - 1.f);
            v = std::clamp(v, 0.f, p.h - 1.f);
            // At the last source pixel the index stays one lower and the fraction becomes 1, so
            // the right neighbour still exists. A source one pixel wide uses index 0 and fraction
            // 0.
            int iu = std::min(static_cast<int>(u), p.w - 2 < 0 ? 0 : p.w - 2);
            int iv = std::min(static_cast<int>(v), p.h - 2 < 0 ? 0 : p.h - 2);
            float fu = p.w > 1 ? u - iu : 0, fv = p.h > 1 ? v - iv : 0;
            int iu1 = std::min(iu + 1, p.w - 1), iv1 = std::min(iv + 1, p.h - 1);
            float c[4];
            for (int k = 0; k < 4; ++k) {
                auto at = [&](int xx, int yy) {
                    return p.px[(static_cast<size_t>(yy) * p.w + xx) * 4 + k];
                };
                float top = at(iu, iv) * (1 - fu) + at(iu1, iv) * fu;
                float bot = at(iu, iv1) * (1 - fu) + at(iu1, iv1) * fu;
                c[k] = top * (1 - fv) + bot * fv;
            }
            if (c[3] <= 0) continue;
            // Colours are divided by alpha again because BlendPixel is given straight colours, as
            // in Draw.
            BlendPixel(dst, x, y, {c[0] / c[3], c[1] / c[3], c[2] / c[3], c[3]}, opacity);
        }
}

void DrawCentred(Image& dst, const Image& src, float cx, float cy, float opacity) {
    // Snaps to whole pixels, so the image is copied without resampling. Halves round away from
    // zero: 5 pixels centred on 10 start at 8.
    Draw(dst, src, static_cast<int>(std::lround(cx - src.width / 2.f)),
         static_cast<int>(std::lround(cy - src.height / 2.f)), opacity);
}

void Multiply(Image& img, Color c) {
    float m[4] = {c.r, c.g, c.b, c.a};
    // Alpha is the fourth factor, so a tint with alpha below 1 also fades the image.
    for (size_t i = 0; i < img.rgba.size(); ++i)
        img.rgba[i] = ToByte(img.rgba[i] / 255.f * m[i % 4]);
}

void Opacity(Image& img, float a) {
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = ToByte(img.rgba[i] / 255.f * a);
}

// ---- Shapes ---------------------------------------------------------------------------

float SdCircle(Point p, Point c, float r) {
    return Length(p.x - c.x, p.y - c.y) - r;
}

float SdRoundRect(Point p, Rect r, float radius) {
    // The radius is capped at half the shorter side, so an oversized one gives a pill shape.
    radius = std::min({radius, r.w / 2, r.h / 2});
    // Folds the point into one quadrant, measured from the centre of the corner arc. In a 10 x 10
    // rectangle with radius 2, the centre gives q = (-3, -3) and distance -5, while the corner
    // itself gives q = (2, 2) and about 0.83, just outside the arc.
    float qx = std::fabs(p.x - (r.x + r.w / 2)) - r.w / 2 + radius;
    float qy = std::fabs(p.y - (r.y + r.h / 2)) - r.h / 2 + radius;
    return Length(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - radius;
}

float SdSegment(Point p, Point a, Point b) {
    float px = p.x - a.x, py = p.y - a.y, bx = b.x - a.x, by = b.y - a.y;
    float len2 = bx * bx + by * by;
    // Clamping the projection to the segment makes its ends round. If both points coincide, h is 0
    // and the result is the distance to that point.
    float h = len2 > 0 ? Clamp01((px * bx + py * by) / len2) : 0;
    return Length(px - bx * h, py - by * h);
}

float SdPolygon(Point p, const std::vector<Point>& v) {
    assert(v.size() >= 3);
    // Distances stay squared through the loop, so one square root at the end is enough.
    float d = (p.x - v[0].x) * (p.x - v[0].x) + (p.y - v[0].y) * (p.y - v[0].y);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        float ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
        float wx = p.x - v[i].x, wy = p.y - v[i].y;
        float h = Clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
        float bx = wx - ex * h, by = wy - ey * h;
        d = std::min(d, bx * bx + by * by);
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = ex * wy> ey * wx;
        // Flips the sign for each edge that crosses the point's horizontal line on one side of it,
        // so an odd number of crossings means inside. Areas that a self-crossing outline covers
        // twice count as outside. Using >= at one end and < at the other counts a shared vertex
        // only once.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// An approximation, exact on the outline, where k0 is 1. With equal radii it reduces to the
// circle's distance.
float SdEllipse(Point p, Point c, float rx, float ry) {
    float x = (p.x - c.x) / rx, y = (p.y - c.y) / ry;
    float k0 = Length(x, y);
    float k1 = Length(x / rx, y / ry);
    // At the centre the formula would be 0 / 0; the nearest outline point is the shorter radius
    // away.
    if (k1 <= 0) return -std::min(rx, ry);
    return k0 * (k0 - 1) / k1;
}

Color LinearGradient::operator()(Point p, float) const {
    float dx = to.x - from.x, dy = to.y - from.y;
    float len2 = dx * dx + dy * dy;
    // Projects the point onto the line between the ends: running from y = 10 to y = 30, a point at
    // y = 15 gets t = 0.25. Beyond the ends t is clamped, and coinciding ends give 0.
    float t = len2 > 0 ? Clamp01(((p.x - from.x) * dx + (p.y - from.y) * dy) / len2) : 0;
    return Mix(c0, c1, t);
}

Color RadialGradient::operator()(Point p, float) const {
    // A radius of zero or less gives t = 1 everywhere, the outer end of the gradient.
    float t = radius > 0 ? Clamp01(Length(p.x - centre.x, p.y - centre.y) / radius) : 1;
    return Mix(c0, c1, t);
}

void FillCircle(Image& img, Point c, float r, Color color) {
    FillSdf(
        img, {c.x - r, c.y - r, 2 * r, 2 * r}, [&](Point p) { return SdCircle(p, c, r); },
        Solid{color});
}

void StrokeCircle(Image& img, Point c, float r, float width, Color color) {
    // The stroke is centred on the radius, so r = 10 and width = 4 cover 8 to 12 and the box must
    // reach 12. Taking the absolute distance minus half the width turns the disc into that ring.
    float o = r + width / 2;
    FillSdf(
        img, {c.x - o, c.y - o, 2 * o, 2 * o},
        [&](Point p) { return std::fabs(SdCircle(p, c, r)) - width / 2; }, Solid{color});
}

void FillEllipse(Image& img, Point c, float rx, float ry, Color color) {
    FillSdf(
        img, {c.x - rx, c.y - ry, 2 * rx, 2 * ry}, [&](Point p) { return SdEllipse(p, c, rx, ry); },
        Solid{color});
}

void DrawLine(Image& img, Point a, Point b, float width, Color color) {
    float h = width / 2;
    // Grown by half the width on every side to hold the round caps that SdSegment produces.
    Rect box{std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::fabs(a.x - b.x) + width,
             std::fabs(a.y - b.y) + width};
    FillSdf(
        img, box, [&](Point p) { return SdSegment(p, a, b) - h; }, Solid{color});
}

void DrawLineButt(Image& img, Point a, Point b, float width, Color color) {
    float dx = b.x - a.x, dy = b.y - a.y, len = Length(dx, dy);
    // A line without length has no direction to build its sides from, so nothing is drawn.
    if (len <= 0) return;
    // The normal scaled to half the width: from (0, 0) to (10, 0) with width 4 it is (0, 2), which
    // puts the corners at y = 2 and y = -2.
    float nx = -dy / len * width / 2, ny = dx / len * width / 2;
    FillPolygon(
        img,
        {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}},
        color);
}

void FillRect(Image& img, Rect r, Color color) {
    FillSdf(
        img, r, [&](Point p) { return SdRoundRect(p, r, 0); }, Solid{color});
}

void FillRoundRect(Image& img, Rect r, float radius, Color color) {
    FillSdf(
        img, r, [&](Point p) { return SdRoundRect(p, r, radius); }, Solid{color});
}

void StrokeRoundRect(Image& img, Rect r, float radius, float width, Color color) {
    Rect box{r.x - width, r.y - width, r.w + 2 * width, r.h + 2 * width};
    FillSdf(
        img, box, [&](Point p) { return std::fabs(SdRoundRect(p, r, radius)) - width / 2; },
        Solid{color});
}

void FillRoundRectGradient(Image& img, Rect r, float radius, Color top, Color bottom) {
    FillSdf(
        img, r, [&](Point p) { return SdRoundRect(p, r, radius); },
        LinearGradient{{0, r.y}, {0, r.y + r.h}, top, bottom});
}

static Rect Bounds(const std::vector<Point>& pts) {
    // Reads the first point unconditionally, so callers must rule out an empty list first.
    float x0 = pts[0].x, y0 = pts[0].y, x1 = x0, y1 = y0;
    for (const Point& p : pts) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

void FillPolygon(Image& img, const std::vector<Point>& poly, Color color) {
    // SdPolygon asserts at least three points, so shorter lists are dropped here.
    if (poly.size() < 3) return;
    FillSdf(
        img, Bounds(poly), [&](Point p) { return SdPolygon(p, poly); }, Solid{color});
}

namespace {

template <class Sdf>
void SoftShadow(Image& img, Rect bounds, float blur, Color color, Sdf&& sdf) {
    // A lower bound keeps the division by 2 * blur below away from zero.
    blur = std::max(blur, 0.5f);
    Rect b{bounds.x - blur, bounds.y - blur, bounds.w + 2 * blur, bounds.h + 2 * blur};
    // Subtracting `blur` grows the shape so that the fade outside its outline is painted too.
    FillSdf(
        img, b, [&](Point p) { return sdf(p) - blur; },
        [&](Point, float d) {
            // Since d is the distance minus blur, t runs from 0 at blur inside the outline,
            // through 0.5 on it, to 1 at blur outside. Half the shadow's strength therefore falls
            // on the outline itself.
            float t = Clamp01((d + blur + blur) / (2 * blur));  // 0 inside, 1 at +blur
            float fall = 1 - t * t * (3 - 2 * t);
            return Color{color.r, color.g, color.b, color.a * fall};
        });
}

}  // namespace

void SoftShadowRoundRect(Image& img, Rect r, float radius, float blur, Color color) {
    SoftShadow(img, r, blur, color, [&](Point p) { return SdRoundRect(p, r, radius); });
}

void SoftShadowCircle(Image& img, Point c, float r, float blur, Color color) {
    SoftShadow(img, {c.x - r, c.y - r, 2 * r, 2 * r}, blur, color,
               [&](Point p) { return SdCircle(p, c, r); });
}

void StrokePolyline(Image& img, const std::vector<Point>& pts, float width, Color color,
                    bool closed) {
    if (pts.size() < 2) return;
    Rect b = Bounds(pts);
    b = {b.x - width, b.y - width, b.w + 2 * width, b.h + 2 * width};
    FillSdf(
        img, b,
        [&](Point p) {
            // Taking the nearest of all segments paints the whole line as one shape, so a
            // translucent colour does not darken where segments meet.
            float d = 1e9f;
            for (size_t i = 0; i + 1 < pts.size(); ++i)
                d = std::min(d, SdSegment(p, pts[i], pts[i + 1]));
            if (closed) d = std::min(d, SdSegment(p, pts.back(), pts.front()));
            return d - width / 2;
        },
        Solid{color});
}

std::vector<Point> StarPoints(Point c, int n, float outer, float inner, float turn) {
    std::vector<Point> pts;
    for (int i = 0; i < 2 * n; ++i) {
        // Outer and inner points alternate every half turn divided by n, 36 degrees for a
        // five-pointed star. The quarter turn taken off puts the first tip at the top, as y grows
        // downwards; `turn` is in radians.
        float a = turn + static_cast<float>(M_PI) * i / n - static_cast<float>(M_PI) / 2;
        float r = i % 2 ? inner : outer;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return pts;
}

// ---- Noise and wood -------------------------------------------------------------------

float ValueNoise(float x, float y, std::uint32_t seed) {
    // Floor rather than a plain cast keeps negative coordinates continuous: -0.3 belongs to cell
    // -1 at offset 0.7.
    float fx = std::floor(x), fy = std::floor(y);
    auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
    float tx = Smooth(x - fx), ty = Smooth(y - fy);
    // Each lattice corner gets a fixed value from 0 to 1, and blending between corners stays in
    // that range.
    auto v = [&](std::int32_t a, std::int32_t b) { return (Hash(a, b, seed) & 0xFFFF) / 65535.f; };
    float top = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * tx;
    float bot = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * tx;
    return top + (bot - top) * ty;
}

float Fbm(float x, float y, int octaves, std::uint32_t seed) {
    float sum = 0, amp = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave has its own seed, half the weight and about twice the frequency of the one
        // before. Three octaves weigh 1, 0.5 and 0.25.
        sum += ValueNoise(x, y, seed + i * 1013) * amp;
        norm += amp;
        amp *= 0.5f;
        x *= 2.03f;
        y *= 2.03f;
    }
    // Dividing by the total weight keeps the result between 0 and 1; `octaves` must be at least 1,
    // or this is 0 / 0.
    return sum / norm;
}

Color WoodAt(float x, float y, const WoodStyle& s) {
    // The noise changes four times more slowly along x than along y, which stretches the grain
    // horizontally. The warp then shifts the rings in y, so they waver instead of running
    // straight.
    float warp = Fbm(x * 0.0045f, y * 0.018f, 3, s.seed) * s.warp;
    float t = (y + warp * 12.f) * s.ringScale;
    float ring = 0.5f + 0.5f * std::sin(t * 2 * static_cast<float>(M_PI));
    ring = ring * ring * ring;  // thin dark late-wood bands, wide light ones
    float fibre = ValueNoise(x * 0.025f, y * 0.8f, s.seed + 99) - 0.5f;
    float blotch = ValueNoise(x * 0.01f, y * 0.01f, s.seed + 7) - 0.5f;
    return Mix(s.light, s.dark, Clamp01(ring * 0.55f + fibre * s.fibre + blotch * 0.35f + 0.15f));
}

void FillWoodGrain(Image& img, Rect r, const WoodStyle& s) {
    int x0 = std::max(0, static_cast<int>(r.x)), y0 = std::max(0, static_cast<int>(r.y));
    int x1 = std::min(img.width, static_cast<int>(r.x + r.w));
    int y1 = std::min(img.height, static_cast<int>(r.y + r.h));
    // The pattern is sampled at image coordinates, not relative to `r`, so adjoining rectangles
    // with the same style continue each other's grain.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) BlendPixel(img, x, y, WoodAt(x + 0.5f, y + 0.5f, s), 1);
}

// ---- Resampling -----------------------------------------------------------------------

Image Downsample2x(const Image& src) {
    Premul p = ToPremul(src);
    // Integer division drops the last column or row of an odd size: 5 x 5 becomes 2 x 2, and a
    // side of 1 becomes 0.
    Premul out{src.width / 2, src.height / 2, {}};
    out.px.assign(static_cast<size_t>(out.w) * out.h * 4, 0);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int xx, int yy) {
                    return p.px[(static_cast<size_t>(yy) * p.w + xx) * 4 + c];
                };
                out.px[(static_cast<size_t>(y) * out.w + x) * 4 + c] =
                    (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                     at(2 * x + 1, 2 * y + 1)) /
                    4;
            }
    return FromPremul(out);
}

Image ScaleBilinear(const Image& src, int width, int height) {
    Image out(width, height);
    DrawScaled(out, src, {0, 0, static_cast<float>(width), static_cast<float>(height)});
    return out;
}

void Blur(Image& img, int radius) {
    if (radius <= 0 || img.Empty()) return;
    Premul p = ToPremul(img);
    // Three box passes in each direction come close to a Gaussian. Radius 8 gives boxes of
    // half-width 4, which together reach 12 pixels; the image keeps its size, so anything
    // spreading past its edge is lost.
    int box = std::max(1, radius / 2);
    for (int pass = 0; pass < 3; ++pass) {
        BoxPass(p, box, true);
        BoxPass(p, box, false);
    }
    img = FromPremul(p);
}

Image Shadow(const Image& src, int radius, Color color) {
    // The result has a margin of `radius` on every side for the blur, so a caller must place it
    // that much further left and up than the source.
    Image out(src.width + 2 * radius, src.height + 2 * radius);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            std::uint8_t* d = out.At(x + radius, y + radius);
            // Colour is written even where the source is transparent; only alpha carries the
            // silhouette.
            d[0] = ToByte(color.r), d[1] = ToByte(color.g), d[2] = ToByte(color.b);
            d[3] = ToByte(src.At(x, y)[3] / 255.f * color.a);
        }
    // Small radii and tiny images are blurred at full size, where halving would cost visible
    // detail.
    if (radius < 6 || out.width < 8 || out.height < 8) {
        Blur(out, radius);
        return out;
    }
    // A blur this wide keeps no detail a quarter of the pixels cannot hold.
    Image small = Downsample2x(out);
    // One pixel here covers two in the result, so half the radius spreads over the same distance.
    Blur(small, radius / 2);
    Image up(out.width, out.height);
    DrawScaled(up, small, {0, 0, static_cast<float>(out.width), static_cast<float>(out.height)});
    return up;
}

}  // namespace platform::raster
