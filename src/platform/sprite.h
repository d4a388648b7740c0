#pragma once
// Image widgets: Sprite (a named image of the sprite catalogue), Texture (an Image held by
// the node, e.g. a downloaded photo) and ColorRect (a plain filled rectangle). Each draws
// its rectangle tinted by `color` and the inherited opacity.

#include <string>

#include "platform/draw_list.h"
#include "platform/image.h"
#include "platform/node.h"

namespace platform {

class Sprite : public Node {
public:
    explicit Sprite(std::string spriteName = {}) : spriteName(std::move(spriteName)) {}

    std::string spriteName;  // empty: draws nothing
    void SetSprite(std::string name) { spriteName = std::move(name); }
    // Sets `size` to the image's pixel size; false when the catalogue does not have it.
    bool SetNativeSize();

    void Draw(DrawList& list, const DrawContext& context) const override;

protected:
    // What the drawn tint is (buttons darken while pressed).
    virtual Color DrawColor() const { return color; }
};

class Texture : public Node {
public:
    explicit Texture(ImageRef img = nullptr) : image(std::move(img)) {}
    ImageRef image;  // null: draws nothing
    void SetNativeSize();
    void Draw(DrawList& list, const DrawContext& context) const override;
};

class ColorRect : public Node {
public:
    explicit ColorRect(Color c = Color::White()) { color = c; }
    void Draw(DrawList& list, const DrawContext& context) const override;
};

}  // namespace platform
