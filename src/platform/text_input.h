#pragma once
// A one-line text input. A tap focuses it; while focused it receives typed text (the
// window's text events, the headless `type` command) and the backspace and enter keys. It
// shows its text, or the placeholder while empty; a password input shows one '*' a character.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw_list.h"
#include "platform/input.h"
#include "platform/node.h"
#include "platform/utf8.h"

namespace platform {

class TextInput : public Node, public TextReceiver {
public:
    TextInput();

    const std::string& Text() const { return text; }
    void SetText(std::string value, bool notify = false);  // cut to maxLength characters
    std::size_t Length() const;                            // in characters (code points)

    std::string placeholder;
    std::size_t maxLength = 0;  // characters; 0 = no limit
    bool password = false;
    bool interactable = true;
    float fontSize = 28;
    TextAlign align = TextAlign::Left;
    Color placeholderColor{0.6f, 0.6f, 0.6f, 1};

    void AddChangeListener(std::function<void(const std::string&)> listener);
    void AddSubmitListener(std::function<void(const std::string&)> listener);  // enter key

    bool IsFocused() const { return focused; }
    void Focus();  // takes the router's focus (needs to be in an application's tree)

    void OnClick(Vec2 world) override;
    void OnText(std::string_view utf8) override;
    void OnTextKey(TextKey key) override;
    void OnFocusChanged(bool focus) override { focused = focus; }
    void Draw(DrawList& list, const DrawContext& context) const override;

private:
    void Changed();
    std::string text;
    bool focused = false;
    std::vector<std::function<void(const std::string&)>> changeListeners, submitListeners;
};

}  // namespace platform
