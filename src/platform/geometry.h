#pragma once
// Small value types of the canvas: points, sizes, colours, rectangles and the 2-D affine
// transform that places a node in the world.
//
// World space is the 720 x 1280 portrait canvas with its origin at the centre, x to the
// right and y upwards. Canvas pixels (what a tap reports) have their origin at the top
// left with y downwards; CanvasToWorld and WorldToCanvas convert between the two.

#include <algorithm>
#include <cmath>

namespace platform {

constexpr float kCanvasWidth = 720.0f;
constexpr float kCanvasHeight = 1280.0f;

struct Vec2 {
    float x = 0, y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2 a, Vec2 b) = default;
};

// Positions and scales carry a z so that callers can keep the three-axis values they are
// given; z takes no part in drawing.
struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vec3 a, Vec3 b) = default;
};

// Colour channels 0..1, not premultiplied.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(Color a, Color b) = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// Axis-aligned rectangle by its lower-left corner and size (world space, y up).
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    bool Empty() const { return w <= 0 || h <= 0; }
    Rect Intersect(const Rect& o) const {
        float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
        float x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
        return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    friend bool operator==(const Rect& a, const Rect& b) = default;
    static Rect Canvas() {
        return {-kCanvasWidth / 2, -kCanvasHeight / 2, kCanvasWidth, kCanvasHeight};
    }
};

// p' = (a*x + c*y + tx, b*x + d*y + ty)
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // Translate * rotate (degrees, counter-clockwise) * scale: the local transform of a node.
    static Affine Trs(Vec2 t, float degrees, Vec2 s) {
        float rad = degrees * 3.14159265358979323846f / 180.0f;
        float cs = std::cos(rad), sn = std::sin(rad);
        return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
    }
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this * o: apply o first, then this.
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    float Determinant() const { return a * d - b * c; }
    // The inverse; a degenerate transform (a zero scale) yields false and leaves out unset.
    bool Invert(Affine& out) const {
        float det = Determinant();
        if (std::fabs(det) < 1e-12f) return false;
        float id = 1.0f / det;
        out = {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
        return true;
    }
    float ScaleX() const { return std::sqrt(a * a + b * b); }
    float ScaleY() const { return std::sqrt(c * c + d * d); }
    float RotationDegrees() const { return std::atan2(b, a) * 180.0f / 3.14159265358979323846f; }
};

inline Vec2 CanvasToWorld(Vec2 canvas) {
    return {canvas.x - kCanvasWidth / 2, kCanvasHeight / 2 - canvas.y};
}
inline Vec2 WorldToCanvas(Vec2 world) {
    return {world.x + kCanvasWidth / 2, kCanvasHeight / 2 - world.y};
}

}  // namespace platform
