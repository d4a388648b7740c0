/*
 * Compares two draw lists pair by pair and folds every difference into one FrameDiff.
 * CompareFrames first checks that the lists can be paired at all. The local helpers then judge
 * place, content and colour separately, so one item can add to motion, fade and jump at once. No
 * state is kept between calls; the caller must hold on to the shown list.
 */
#include "platform/frame_diff.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The corner order is fixed, so that index i means the same corner of both items in CornerTravel.
void Corners(const DrawItem& item, Vec2 out[4]) {
    const Rect& r = item.rect;
    out[0] = item.transform.Apply({r.x, r.y});
    out[1] = item.transform.Apply({r.x + r.w, r.y});
    out[2] = item.transform.Apply({r.x, r.y + r.h});
    out[3] = item.transform.Apply({r.x + r.w, r.y + r.h});
}

// Corners are compared after the transform, so turns and scaling count too: a 100 x 100 square
// turned 90 degrees about its centre stays in place, yet each corner travels 100.
float CornerTravel(const DrawItem& a, const DrawItem& b) {
    Vec2 ca[4], cb[4];
    Corners(a, ca);
    Corners(b, cb);
    float most = 0;
    for (int i = 0; i < 4; ++i) most = std::max(most, std::hypot(ca[i].x - cb[i].x, ca[i].y - cb[i].y));
    return most;
}

float Levels(Color a, Color b) {
    float most = std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b),
                           std::fabs(a.a - b.a)});
    // Channels run from 0 to 1, so an alpha going from 1 to 0.5 gives 127.5 levels.
    return most * 255.0f;
}

bool SamePlace(const DrawItem& a, const DrawItem& b) {
    const Affine &m = a.transform, &n = b.transform;
    return m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d && m.tx == n.tx && m.ty == n.ty &&
           a.rect == b.rect && a.clip == b.clip;
}

bool SameContent(const DrawItem& a, const DrawItem& b) {
    return a.image == b.image && a.sprite == b.sprite && a.text == b.text &&
           a.fontSize == b.fontSize && a.align == b.align && a.valign == b.valign &&
           a.lineHeight == b.lineHeight;
}

}  // namespace

Rect Union(const Rect& a, const Rect& b) {
    // Skipping empty rectangles matters for the first changed item: the area starts as a zero
    // rectangle at the origin, and taking minima with it would stretch the result to the canvas
    // centre.
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect DrawnBounds(const DrawItem& item) {
    Vec2 c[4];
    Corners(item, c);
    Vec2 lo = c[0], hi = c[0];
    for (Vec2 p : c) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    Rect box{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    // Text may reach past its rectangle (a label given no size): its whole clip counts.
    if (item.kind == DrawItem::Kind::Text) return item.clip;
    return box.Intersect(item.clip);
}

FrameDiff CompareFrames(const DrawList& shown, const DrawList& next) {
    FrameDiff d;
    if (shown.items.size() != next.items.size()) {
        d.changed = d.whole = d.jump = true;
        return d;
    }
    for (std::size_t i = 0; i < next.items.size(); ++i) {
        const DrawItem &a = shown.items[i], &b = next.items[i];
        // Once a pair does not match, later pairs mean nothing either, so the loop stops; area
        // then covers only the earlier pairs and must not be used.
        if (a.node != b.node || a.kind != b.kind) {
            d.changed = d.whole = d.jump = true;
            return d;
        }
        bool place = SamePlace(a, b), content = SameContent(a, b), tint = a.color == b.color;
        if (place && content && tint) continue;
        d.changed = true;
        // Both boxes are needed: the old one to clear what the item leaves behind, the new one to
        // draw it.
        d.area = Union(d.area, Union(DrawnBounds(a), DrawnBounds(b)));
        if (!content) d.jump = true;
        if (!place) d.motion = std::max(d.motion, CornerTravel(a, b));
        if (!tint) d.fade = std::max(d.fade, Levels(a.color, b.color));
    }
    return d;
}

}  // namespace platform
