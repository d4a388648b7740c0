/*
 * Turns pointer events into listener calls and a tint. A press or release updates the pressed
 * flag, which DrawColor reads, and then tells the press listeners; a click goes through Click to
 * the click listeners.
 */
#include "platform/button.h"

#include <cassert>

#include "platform/application.h"

namespace platform {

Button::Button(std::string spriteName) : Sprite(std::move(spriteName)) {
    tappable = true;
}

void Button::AddClickListener(std::function<void()> listener) {
    assert(listener);
    clickListeners.push_back(std::move(listener));
}

void Button::AddClickWithSound(std::function<void()> action) {
    assert(action);
    AddClickListener([this, action = std::move(action)] {
        Application* app = App();
        // With no application there is neither sound nor task, so the action does not run.
        if (!app) return;
        app->PlayClickSound();
        app->Tasks().After(Life(), kClickActionDelay, action);
    });
}

void Button::AddPressListener(std::function<void(bool)> listener) {
    assert(listener);
    pressListeners.push_back(std::move(listener));
}

void Button::RemoveClickListeners() {
    clickListeners.clear();
}

Label& Button::TextLabel() {
    // A child named "Label" of another type fails the cast, and a new label is added.
    if (auto* label = dynamic_cast<Label*>(FindChild("Label"))) return *label;
    Label* label = Add<Label>("Label");
    label->size = size;
    label->valign = TextVAlign::Middle;  // a caption sits in the middle of its button
    label->shrinkToFit = true;           // and on its face, however long the language's word
    return *label;
}

void Button::SetText(std::string text) {
    Label& label = TextLabel();
    // Set again at each call so the caption follows a button resized since its label was made.
    label.size = size;
    label.SetText(std::move(text));
}

void Button::Click() {
    if (!interactable) return;
    // A listener may add or remove listeners (or destroy the button): run a copy.
    auto listeners = clickListeners;
    for (auto& l : listeners) {
        if (IsDestroyed()) return;
        l();
    }
}

void Button::OnPointerDown(Vec2) {
    if (!interactable) return;
    pressed = true;
    auto listeners = pressListeners;
    for (auto& l : listeners) l(true);
}

void Button::OnPointerUp(Vec2, bool) {
    // Tests pressed, not interactable, so a button disabled during a press still sends its
    // release.
    if (!pressed) return;
    pressed = false;
    auto listeners = pressListeners;
    for (auto& l : listeners) l(false);
}

void Button::OnClick(Vec2) {
    Click();
}

Color Button::DrawColor() const {
    Color c = color;
    // Disabled wins over pressed. A red of 0.5 under the default pressed tint draws as 0.39.
    Color t = !interactable ? disabledTint : pressed ? pressedTint : Color::White();
    return {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
}

}  // namespace platform
