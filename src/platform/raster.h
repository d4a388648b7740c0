#pragma once
// Software drawing into an Image: what code-drawn art is made of.
//
// Index
//   Colours          Color, Hex, Mix, Lighten, Darken
//   Compositing      Clear, BlendPixel, Draw, DrawScaled, Multiply, Opacity
//   Shapes           signed distances (Sd...), FillSdf with a paint, and the usual shapes
//   Paints           Solid, LinearGradient, RadialGradient
//   Noise and wood   ValueNoise, Fbm, FillWoodGrain
//   Resampling       ScaleBilinear, Downsample2x, Blur, Shadow
//
// Coordinates are pixels with y down; pixel (x, y) covers [x, x+1) x [y, y+1), so its
// centre is (x + 0.5, y + 0.5). Every shape is anti-aliased from its exact signed distance
// (coverage = clamp(0.5 - d, 0, 1)), so edges get intermediate alpha without supersampling;
// Downsample2x is there for art drawn at twice the size on purpose. Colours are straight
// (not premultiplied) alpha, as Image stores them; blending is source-over.

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/image.h"

namespace platform::raster {

// ---- Colours --------------------------------------------------------------------------

struct Color {
    float r = 0, g = 0, b = 0, a = 1;  // 0..1, straight alpha
};

constexpr Color Hex(std::uint32_t rgb, float alpha = 1) {  // Hex(0xB3221A)
    return {((rgb >> 16) & 0xFF) / 255.f, ((rgb >> 8) & 0xFF) / 255.f, (rgb & 0xFF) / 255.f, alpha};
}
constexpr Color Mix(Color a, Color b, float t) {  // t 0 gives a, 1 gives b
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}
constexpr Color Lighten(Color c, float t) {
    return Mix(c, {1, 1, 1, c.a}, t);
}  // toward white
constexpr Color Darken(Color c, float t) {
    return Mix(c, {0, 0, 0, c.a}, t);
}  // toward black
constexpr Color WithAlpha(Color c, float alpha) {
    return {c.r, c.g, c.b, alpha};
}

struct Point {
    float x = 0, y = 0;
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
};

// ---- Compositing ----------------------------------------------------------------------

void Clear(Image& img, Color c);                                            // every pixel = c
inline void BlendPixel(Image& img, int x, int y, Color c, float coverage);  // source-over, clipped
// Source-over of src with its top-left corner at (x, y), times opacity.
void Draw(Image& dst, const Image& src, int x, int y, float opacity = 1);
// Source-over of src scaled (bilinear) into the rectangle.
void DrawScaled(Image& dst, const Image& src, Rect to, float opacity = 1);
// Draws src centred on (cx, cy).
void DrawCentred(Image& dst, const Image& src, float cx, float cy, float opacity = 1);
void Multiply(Image& img, Color c);  // every channel times c's (alpha too)
void Opacity(Image& img, float a);   // alpha times a

// ---- Shapes ---------------------------------------------------------------------------
// Signed distances: negative inside, in pixels.

float SdCircle(Point p, Point centre, float radius);
float SdRoundRect(Point p, Rect r, float radius);
float SdSegment(Point p, Point a, Point b);  // distance to the segment (never negative)
float SdPolygon(Point p, const std::vector<Point>& poly);    // any simple polygon
float SdEllipse(Point p, Point centre, float rx, float ry);  // close approximation

inline float Coverage(float d) {
    return d <= -0.5f ? 1.f : d >= 0.5f ? 0.f : 0.5f - d;
}

// Fills every pixel of `bounds` (clipped to the image) whose centre lies inside the shape,
// anti-aliased: sdf(Point) -> float, paint(Point, float d) -> Color.
template <class Sdf, class Paint>
void FillSdf(Image& img, Rect bounds, Sdf&& sdf, Paint&& paint) {
    int x0 = bounds.x < 0 ? 0 : static_cast<int>(bounds.x) - 1;
    int y0 = bounds.y < 0 ? 0 : static_cast<int>(bounds.y) - 1;
    int x1 = static_cast<int>(bounds.x + bounds.w) + 2;
    int y1 = static_cast<int>(bounds.y + bounds.h) + 2;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > img.width) x1 = img.width;
    if (y1 > img.height) y1 = img.height;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Point p{x + 0.5f, y + 0.5f};
            float d = sdf(p);
            float cov = Coverage(d);
            if (cov > 0) BlendPixel(img, x, y, paint(p, d), cov);
        }
}

// ---- Paints ---------------------------------------------------------------------------

struct Solid {
    Color c;
    Color operator()(Point, float) const { return c; }
};

struct LinearGradient {  // c0 at `from`, c1 at `to`, clamped beyond
    Point from, to;
    Color c0, c1;
    Color operator()(Point p, float) const;
};

struct RadialGradient {  // c0 at the centre, c1 at `radius` and beyond
    Point centre;
    float radius;
    Color c0, c1;
    Color operator()(Point p, float) const;
};

void FillCircle(Image& img, Point c, float r, Color color);
// A disc filled with any paint (a gradient, ...), its edge anti-aliased.
template <typename Paint>
void FillCircleWith(Image& img, Point c, float r, Paint&& paint) {
    FillSdf(
        img, {c.x - r - 1, c.y - r - 1, 2 * r + 2, 2 * r + 2},
        [&](Point p) { return SdCircle(p, c, r); }, std::forward<Paint>(paint));
}
void StrokeCircle(Image& img, Point c, float r, float width, Color color);  // centred on r
void FillEllipse(Image& img, Point c, float rx, float ry, Color color);
void DrawLine(Image& img, Point a, Point b, float width, Color color);      // round caps
void DrawLineButt(Image& img, Point a, Point b, float width, Color color);  // flat ends
void FillRect(Image& img, Rect r, Color color);  // anti-aliased at fractional edges
void FillRoundRect(Image& img, Rect r, float radius, Color color);
void StrokeRoundRect(Image& img, Rect r, float radius, float width, Color color);
void FillRoundRectGradient(Image& img, Rect r, float radius, Color top, Color bottom);
void FillPolygon(Image& img, const std::vector<Point>& poly, Color color);
// Soft shadows of simple shapes, from their distance alone (no blur pass): full `color` well
// inside, fading to nothing over `blur` pixels either side of the edge.
void SoftShadowRoundRect(Image& img, Rect r, float radius, float blur, Color color);
void SoftShadowCircle(Image& img, Point c, float r, float blur, Color color);
void StrokePolyline(Image& img, const std::vector<Point>& pts, float width, Color color,
                    bool closed);
// Regular star with n points, outer and inner radius, first point straight up.
std::vector<Point> StarPoints(Point c, int n, float outer, float inner, float turn = 0);

// ---- Noise and wood -------------------------------------------------------------------

float ValueNoise(float x, float y, std::uint32_t seed);        // smooth, 0..1, lattice 1 px
float Fbm(float x, float y, int octaves, std::uint32_t seed);  // 0..1, octaves halve

struct WoodStyle {
    Color light = Hex(0xE9C48B);
    Color dark = Hex(0xC08A4E);
    float ringScale = 0.055f;  // rings per pixel across the grain
    float warp = 5.f;          // how far the noise bends the rings
    float fibre = 0.18f;       // strength of the fine fibres along the grain
    std::uint32_t seed = 7;
};
// The colour of wood at a point, grain running horizontally.
Color WoodAt(float x, float y, const WoodStyle& style);
// Fills the rectangle with wood whose grain runs horizontally.
void FillWoodGrain(Image& img, Rect r, const WoodStyle& style);

// ---- Resampling -----------------------------------------------------------------------

Image ScaleBilinear(const Image& src, int width, int height);
Image Downsample2x(const Image& src);  // box filter over premultiplied colour
void Blur(Image& img, int radius);     // three box passes, premultiplied
// A blurred silhouette of src's alpha in `color`, padded by `radius` on every side.
Image Shadow(const Image& src, int radius, Color color);

// ---- Inline definitions ---------------------------------------------------------------

namespace detail {
inline std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>((v < 0 ? 0 : v > 1 ? 1 : v) * 255.f + 0.5f);
}
}  // namespace detail

inline void BlendPixel(Image& img, int x, int y, Color c, float coverage) {
    using detail::ToByte;
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    float sa = c.a * coverage;
    if (sa <= 0) return;
    if (sa > 1) sa = 1;
    std::uint8_t* d = img.At(x, y);
    if (sa >= 1 || d[3] == 0) {  // nothing shows through: plain write
        d[0] = ToByte(c.r), d[1] = ToByte(c.g), d[2] = ToByte(c.b), d[3] = ToByte(sa);
        return;
    }
    float da = d[3] * (1 / 255.f);
    float k = da * (1 - sa);
    float oa = sa + k;
    float inv = 1 / oa;
    d[0] = ToByte((c.r * sa + d[0] * (1 / 255.f) * k) * inv);
    d[1] = ToByte((c.g * sa + d[1] * (1 / 255.f) * k) * inv);
    d[2] = ToByte((c.b * sa + d[2] * (1 / 255.f) * k) * inv);
    d[3] = ToByte(oa);
}

}  // namespace platform::raster
