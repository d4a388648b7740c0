/*
 * Turns image widgets into draw items: each Draw builds one item for the node's local rectangle,
 * or adds nothing when a Sprite has no name or a Texture no image. Sprite looks its image up by
 * name through the draw context, while Texture hands over the one it holds.
 */
#include "platform/sprite.h"

#include <spdlog/spdlog.h>

#include <unordered_set>

#include "platform/application.h"

namespace platform {

bool Sprite::SetNativeSize() {
    Application* app = App();
    int w = 0, h = 0;
    if (!app || !app->Sprites().SizeOf(spriteName, &w, &h)) return false;
    size = {static_cast<float>(w), static_cast<float>(h)};
    return true;
}

void Sprite::Draw(DrawList& list, const DrawContext& context) const {
    if (spriteName.empty()) return;
    DrawItem item = context.Item(DrawItem::Kind::Sprite, *this, LocalRect(), DrawColor());
    item.sprite = spriteName;
    if (context.sprites) {
        item.image = context.SpriteImage(spriteName);
        static std::unordered_set<std::string> reported;  // once per name, not every frame
        // A null image alone is no reason to warn, the name must also be unknown; insert comes
        // last so that only missing names are remembered.
        if (!item.image && !context.sprites->Has(spriteName) && reported.insert(spriteName).second)
            spdlog::warn("Sprite '{}' of node '{}' is not in the catalogue", spriteName, Path());
    }
    list.Add(std::move(item));
}

void Texture::SetNativeSize() {
    if (image) size = {static_cast<float>(image->width), static_cast<float>(image->height)};
}

void Texture::Draw(DrawList& list, const DrawContext& context) const {
    if (!image) return;
    DrawItem item = context.Item(DrawItem::Kind::Texture, *this, LocalRect(), color);
    item.image = image;
    list.Add(std::move(item));
}

void ColorRect::Draw(DrawList& list, const DrawContext& context) const {
    list.Add(context.Item(DrawItem::Kind::Rect, *this, LocalRect(), color));
}

}  // namespace platform
