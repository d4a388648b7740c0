/*
 * Turns a press or drag into a value from 0 to 1 and draws the result. Both pointer handlers go
 * through SetFromWorld, which maps the point into local space, and then SetValue, which clamps,
 * snaps and tells listeners.
 */
#include "platform/slider.h"

#include <algorithm>
#include <cmath>

namespace platform {

Slider::Slider() {
    tappable = true;
}

void Slider::SetValue(float v, bool notify) {
    v = std::clamp(v, 0.0f, 1.0f);
    // With steps = 5 there are 4 gaps: 0.6 becomes 2.4, rounds to 2 and gives 0.5.
    if (steps > 1) v = std::round(v * (steps - 1)) / (steps - 1);
    // Compared after snapping, so a drag within one step stays silent.
    if (v == value) return;
    value = v;
    if (!notify) return;
    auto copy = listeners;  // a listener may add listeners
    for (auto& l : copy) l(value);
}

void Slider::AddValueListener(std::function<void(float)> listener) {
    listeners.push_back(std::move(listener));
}

void Slider::SetFromWorld(Vec2 world) {
    Affine inverse;
    // A point 30 units from the left edge of a 120-wide slider gives 0.25.
    if (!interactable || size.x <= 0 || !WorldTransform().Invert(inverse)) return;
    Rect r = LocalRect();
    SetValue((inverse.Apply(world).x - r.x) / r.w);
}

void Slider::OnPointerDown(Vec2 world) {
    SetFromWorld(world);
}

bool Slider::OnDrag(Vec2 world, Vec2) {
    SetFromWorld(world);
    return true;
}

void Slider::Draw(DrawList& list, const DrawContext& context) const {
    Rect r = LocalRect();
    auto part = [&](const std::string& sprite, Rect rect, Color tint) {
        DrawItem item = context.Item(sprite.empty() ? DrawItem::Kind::Rect : DrawItem::Kind::Sprite,
                                     *this, rect, tint);
        item.sprite = sprite;
        if (!sprite.empty()) item.image = context.SpriteImage(sprite);
        list.Add(std::move(item));
    };
    part(trackSprite, r, trackColor);
    if (value > 0) part(fillSprite, {r.x, r.y, r.w * value, r.h}, fillColor);
    float cx = r.x + r.w * value, cy = r.y + r.h / 2;
    part(thumbSprite, {cx - thumbSize.x / 2, cy - thumbSize.y / 2, thumbSize.x, thumbSize.y},
         color);
}

}  // namespace platform
