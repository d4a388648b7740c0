#pragma once
// The drawing contract between the tree and a renderer. BuildDrawList flattens the active,
// visible tree into items in paint order (first item at the bottom); the window renderer and
// the off-screen renderer only execute the list, so what is drawn can be tested here.

#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/image.h"
#include "platform/sprite_catalogue.h"

namespace platform {

class Node;

enum class TextAlign { Left = 0, Center = 1, Right = 2 };
enum class TextVAlign { Top = 0, Middle = 1, Bottom = 2 };

// Where the first of `lines` lines of text begins (its top, local y up) inside `rect`, the
// lines being lineHeight em apart. A rectangle lower than the text has it centred on the
// rectangle, whatever the alignment (a label given no size shows its text on its position).
float TextBlockTop(const Rect& rect, int lines, float fontSize, float lineHeight,
                   TextVAlign valign);

struct DrawItem {
    enum class Kind { Rect, Sprite, Texture, Text };
    Kind kind = Kind::Rect;
    const Node* node = nullptr;         // who emitted it (for tests and debugging)
    Affine transform;                   // local to world (canvas space, origin at the centre, y up)
    Rect rect;                          // the item's rectangle in the node's local space
    Color color;                        // tint; `a` already includes the inherited opacity
    Rect clip;                          // world-space rectangle outside which nothing is drawn
    std::string sprite;                 // Sprite: catalogue name
    ImageRef image;                     // Sprite: the catalogue's image (null if unknown); Texture
    std::string text;                   // Text: shown text, markup removed
    float fontSize = 0;                 // Text
    TextAlign align = TextAlign::Left;  // Text
    TextVAlign valign = TextVAlign::Top;  // Text
    float lineHeight = 1.2f;              // Text: distance of the lines, in em
};

// What a node's Draw receives: where it is and what it inherits.
struct DrawContext {
    Affine world;
    float opacity = 1;
    Rect clip = Rect::Canvas();
    const SpriteCatalogue* sprites = nullptr;

    // The sprite's image if it is drawn already, else null: BuildDrawList draws the missing
    // ones of a frame together once the walk is over.
    ImageRef SpriteImage(const std::string& name) const;
    DrawItem Item(DrawItem::Kind kind, const Node& node, Rect rect, Color color) const;
};

class DrawList {
public:
    std::vector<DrawItem> items;
    // Keeps the item unless it lies wholly outside its clip rectangle.
    void Add(DrawItem item);
};

// Flattens `root` (itself included) into paint order. Items wholly outside their clip
// rectangle (scrolled out of a panel, off the canvas) are left out. Sprite items get their
// catalogue image; sprites not drawn yet are drawn first (on a few threads).
DrawList BuildDrawList(const Node& root, const SpriteCatalogue* sprites = nullptr);
// The same into `out`, which is cleared first and keeps its capacity: what a renderer calls
// every frame.
void BuildDrawList(const Node& root, const SpriteCatalogue* sprites, DrawList& out);

}  // namespace platform
