#pragma once
// A button: a sprite that takes taps and calls its click listeners.
//
// The game's rule for buttons is one call here: AddClickWithSound(action) plays the click
// sound at once and runs the action kClickActionDelay (0.1 s) later in a delayed task owned
// by the button, so the press animation is seen and a button destroyed in between never
// acts. While not `interactable` the button still blocks taps but does nothing.

#include <functional>
#include <string>
#include <vector>

#include "platform/label.h"
#include "platform/sprite.h"

namespace platform {

constexpr double kClickActionDelay = 0.1;

class Button : public Sprite {
public:
    explicit Button(std::string spriteName = {});

    bool interactable = true;
    Color pressedTint{0.78f, 0.78f, 0.78f, 1};  // multiplies `color` while pressed
    Color disabledTint{0.5f, 0.5f, 0.5f, 1};    // multiplies `color` while not interactable

    void AddClickListener(std::function<void()> listener);  // runs at the click
    void AddClickWithSound(std::function<void()> action);   // sound now, action 0.1 s later
    void AddPressListener(std::function<void(bool pressed)> listener);  // press and release
    void RemoveClickListeners();

    // The label child named "Label", created on first use; SetText sizes it like the button.
    Label& TextLabel();
    void SetText(std::string text);

    bool IsPressed() const { return pressed; }
    void Click();  // what a tap does (when interactable)

    void OnPointerDown(Vec2 world) override;
    void OnPointerUp(Vec2 world, bool inside) override;
    void OnClick(Vec2 world) override;

protected:
    Color DrawColor() const override;

private:
    std::vector<std::function<void()>> clickListeners;
    std::vector<std::function<void(bool)>> pressListeners;
    bool pressed = false;
};

}  // namespace platform
