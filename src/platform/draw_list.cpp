/*
 * Flattens a node tree into draw items by a depth-first walk. Visit derives a node's world
 * transform, opacity and clip from its parent's, lets the node add its items, then passes the
 * context on to the children. DrawList::Add drops items whose bounds miss their clip. During the
 * walk a sprite gets an image only if one is drawn already; the rest are prepared in one batch
 * afterwards and filled in, so the walk must finish first.
 */
#include "platform/draw_list.h"

#include "platform/node.h"

namespace platform {

namespace {

constexpr unsigned kSpriteDrawingThreads = 4;

// World-space bounding box of a node's rectangle.
Rect WorldBounds(const Affine& world, const Rect& local) {
    // All four corners are needed, since under rotation any of them can be the extreme one.
    Vec2 corners[4] = {{local.x, local.y},
                       {local.x + local.w, local.y},
                       {local.x, local.y + local.h},
                       {local.x + local.w, local.y + local.h}};
    Vec2 lo = world.Apply(corners[0]), hi = lo;
    for (Vec2 c : corners) {
        Vec2 p = world.Apply(c);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

void Visit(const Node& node, const DrawContext& parent, DrawList& list) {
    // Returning here skips the whole subtree, not just this node.
    if (!node.ActiveSelf() || !node.visible || node.IsDestroyed()) return;
    DrawContext here = parent;
    here.world = parent.world * node.LocalTransform();
    here.opacity = parent.opacity * node.opacity;
    // The node draws under the clip it inherited; its own rectangle narrows the clip afterwards,
    // for the children alone.
    if (!here.clip.Empty()) node.Draw(list, here);
    if (node.ClipsChildren())
        here.clip = here.clip.Intersect(WorldBounds(here.world, node.LocalRect()));
    for (Node* child : node.PaintOrder()) Visit(*child, here, list);
}

// Whether [b, b + bw] misses [c, c + cw]; a zero-width extent counts as a point.
bool Misses(float b, float bw, float c, float cw) {
    // Touching edges miss for a real extent but not for a point: against [0, 10], b = 10 misses
    // with bw = 5 and is kept with bw = 0.
    return bw > 0 ? (b >= c + cw || b + bw <= c) : (b > c + cw || b < c);
}

// Sprites the walk found not drawn yet are drawn together, on a few threads: the first
// frame of a page draws all it shows at once.
void ResolveUndrawn(const SpriteCatalogue& sprites, DrawList& list) {
    std::vector<std::string> names;
    for (const DrawItem& item : list.items)
        if (item.kind == DrawItem::Kind::Sprite && !item.image && !item.sprite.empty())
            names.push_back(item.sprite);
    if (names.empty()) return;
    sprites.Prepare(names, kSpriteDrawingThreads);
    for (DrawItem& item : list.items)
        if (item.kind == DrawItem::Kind::Sprite && !item.image && !item.sprite.empty())
            item.image = sprites.Find(item.sprite);
}

}  // namespace

ImageRef DrawContext::SpriteImage(const std::string& name) const {
    return sprites ? sprites->FindDrawn(name) : nullptr;
}

float TextBlockTop(const Rect& r, int lines, float fontSize, float lineHeight, TextVAlign valign) {
    float block = fontSize * lineHeight * static_cast<float>(lines < 1 ? 1 : lines);
    // With r.y = 0, r.h = 0 and one line of size 20 at 1.2, block is 24 and the text runs from 12
    // down to -12.
    if (r.h < block || valign == TextVAlign::Middle) return r.y + r.h / 2 + block / 2;
    return valign == TextVAlign::Bottom ? r.y + block : r.y + r.h;
}

void DrawList::Add(DrawItem item) {
    Rect b = WorldBounds(item.transform, item.rect);
    const Rect& c = item.clip;
    if (Misses(b.x, b.w, c.x, c.w) || Misses(b.y, b.h, c.y, c.h)) return;
    items.push_back(std::move(item));
}

DrawItem DrawContext::Item(DrawItem::Kind kind, const Node& node, Rect rect, Color c) const {
    DrawItem item;
    item.kind = kind;
    item.node = &node;
    item.transform = world;
    item.rect = rect;
    item.color = c;
    item.color.a *= opacity;
    item.clip = clip;
    return item;
}

DrawList BuildDrawList(const Node& root, const SpriteCatalogue* sprites) {
    DrawList list;
    BuildDrawList(root, sprites, list);
    return list;
}

void BuildDrawList(const Node& root, const SpriteCatalogue* sprites, DrawList& out) {
    out.items.clear();
    DrawContext top;
    top.sprites = sprites;
    // The root's own ancestors (if any) still place it.
    if (root.Parent()) top.world = root.Parent()->WorldTransform();
    Visit(root, top, out);
    if (sprites) ResolveUndrawn(*sprites, out);
}

}  // namespace platform
