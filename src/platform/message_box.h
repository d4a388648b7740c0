#pragma once
// The phone's native message box and text prompt, drawn as an in-game modal overlay.
//
// MessageBox::Show puts a box with a caption, a message, an optional one-line text input and
// one to three buttons above everything else (nothing below it can be tapped while it is
// open). Pressing a button closes the box and calls the callback with the button's label and
// the entered text. A cancellable box is closed by the back key too; the callback then gets
// an empty label. A box of the scene being left is closed without a callback, like every
// other node of that scene.

#include <functional>
#include <string>
#include <vector>

#include "platform/node.h"

namespace platform {

class Application;
class TextInput;

struct MessageBoxRequest {
    std::string caption = {};
    std::string message = {};
    std::vector<std::string> buttons = {};  // one to three labels, shown left to right
    bool cancellable = true;
    bool withInput = false;      // a text prompt
    std::string inputText = {};  // the prompt's initial text
    std::string inputPlaceholder = {};
};

class MessageBox : public Node {
public:
    using Callback = std::function<void(const std::string& pressed, const std::string& text)>;

    static constexpr int kDepth = 1 << 20;  // above every page and dialog
    static constexpr float kWidth = 600;

    // Shows the box; nullptr (and a logged error) when the request has no buttons or more
    // than three.
    static MessageBox* Show(Application& app, MessageBoxRequest request, Callback callback);

    const MessageBoxRequest& Request() const { return request; }
    TextInput* Input() const { return input; }
    // What a press of button `index` (0-based) does.
    void Press(std::size_t index);
    void Cancel();  // what the back key does (when cancellable)

    bool OnBack() override;

    MessageBox(MessageBoxRequest request, Callback callback);

private:
    void Build();
    void Close(const std::string& pressed);
    MessageBoxRequest request;
    Callback callback;
    TextInput* input = nullptr;
    bool closed = false;
};

}  // namespace platform
