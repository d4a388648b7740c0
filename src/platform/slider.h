#pragma once
// A horizontal slider with a value from 0 to 1 (music and effect volumes). A press or a drag
// sets the value from the pointer's position along the slider's width. It draws its track,
// the filled part up to the value and a thumb, each a sprite when a name is set and a plain
// rectangle otherwise.

#include <functional>
#include <string>
#include <vector>

#include "platform/draw_list.h"
#include "platform/node.h"

namespace platform {

class Slider : public Node {
public:
    Slider();

    float Value() const { return value; }
    // Clamps to [0, 1] (and to the nearest step when `steps` > 1); listeners hear a change.
    void SetValue(float v, bool notify = true);
    void AddValueListener(std::function<void(float)> listener);

    int steps = 0;  // > 1: the value snaps to steps evenly spaced values (0 and 1 included)
    bool interactable = true;
    std::string trackSprite, fillSprite, thumbSprite;
    Color trackColor{0.3f, 0.3f, 0.3f, 1}, fillColor{1, 0.8f, 0.2f, 1};
    Vec2 thumbSize{40, 40};

    void OnPointerDown(Vec2 world) override;
    bool OnDrag(Vec2 world, Vec2 delta) override;
    void Draw(DrawList& list, const DrawContext& context) const override;

private:
    void SetFromWorld(Vec2 world);
    float value = 0;
    std::vector<std::function<void(float)>> listeners;
};

}  // namespace platform
