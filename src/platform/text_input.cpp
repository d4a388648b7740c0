/*
 * Holds one line of UTF-8 text and edits it at its end: typed text is appended and Backspace takes
 * the last character off. Typing goes through SetText, which applies the length limit and skips
 * unchanged text; Backspace edits directly and calls Changed. Listeners run on copies of the list
 * and the text, so they may add listeners or set the text.
 */
#include "platform/text_input.h"

#include "platform/application.h"

namespace platform {

// ---- TextInput --------------------------------------------------------------------------

TextInput::TextInput() {
    tappable = true;
}

std::size_t TextInput::Length() const {
    return Utf8Length(text);
}

void TextInput::SetText(std::string value, bool notify) {
    if (maxLength > 0 && Utf8Length(value) > maxLength) value = Utf8Prefix(value, maxLength);
    if (value == text) return;
    text = std::move(value);
    if (notify) Changed();
}

void TextInput::AddChangeListener(std::function<void(const std::string&)> listener) {
    changeListeners.push_back(std::move(listener));
}

void TextInput::AddSubmitListener(std::function<void(const std::string&)> listener) {
    submitListeners.push_back(std::move(listener));
}

void TextInput::Changed() {
    auto copy = changeListeners;
    std::string now = text;
    for (auto& l : copy) l(now);
}

void TextInput::Focus() {
    if (Application* app = App()) app->Input().SetFocus(this);
}

void TextInput::OnClick(Vec2) {
    if (interactable) Focus();
}

void TextInput::OnText(std::string_view utf8) {
    if (!interactable) return;
    std::string next = text;
    for (char c : utf8)
        if (c != '\n' && c != '\r') next += c;  // one line
    // With maxLength 5, typing "efg" after "abcd" leaves "abcde"; typing on a full input changes
    // nothing, so no listener runs.
    SetText(std::move(next), true);
}

void TextInput::OnTextKey(TextKey key) {
    if (!interactable) return;
    if (key == TextKey::Backspace) {
        if (text.empty()) return;
        Utf8PopBack(text);
        Changed();
        return;
    }
    // Any key but Backspace arrives here as a submit, and the text is kept.
    auto copy = submitListeners;
    std::string now = text;
    for (auto& l : copy) l(now);
}

void TextInput::Draw(DrawList& list, const DrawContext& context) const {
    bool empty = text.empty();
    std::string shown = empty ? placeholder : password ? std::string(Length(), '*') : text;
    if (shown.empty()) return;
    DrawItem item =
        context.Item(DrawItem::Kind::Text, *this, LocalRect(), empty ? placeholderColor : color);
    item.text = std::move(shown);
    item.fontSize = fontSize;
    item.align = align;
    list.Add(std::move(item));
}

}  // namespace platform
