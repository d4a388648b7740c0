/*
 * Draws a modal box as a tree of nodes and reports one answer to its caller. Show checks the
 * request, hands the box to the world, has Build lay out the children from top to bottom and
 * focuses the text input if there is one. Button clicks, the enter key and the back key lead to
 * Close, which destroys the box and then runs the callback, at most once.
 */
#include "platform/message_box.h"

#include <spdlog/spdlog.h>

#include "platform/application.h"
#include "platform/button.h"
#include "platform/label.h"
#include "platform/sprite.h"
#include "platform/text_input.h"

namespace platform {

namespace {
constexpr float kPadding = 30;
constexpr float kCaptionSize = 34, kMessageSize = 28;
constexpr float kInputHeight = 64, kButtonHeight = 80;
constexpr Color kShade{0, 0, 0, 0.5f}, kPanel{0.96f, 0.96f, 0.96f, 1}, kText{0.1f, 0.1f, 0.1f, 1};
constexpr Color kButton{0.85f, 0.85f, 0.88f, 1}, kField{1, 1, 1, 1};

// Line breaks plus one, so "a\nb" gives 2; an empty text gives 0 and takes up no height in the
// panel.
int LineCount(const std::string& s) {
    int lines = 1;
    for (char c : s) lines += c == '\n';
    return s.empty() ? 0 : lines;
}
}  // namespace

MessageBox* MessageBox::Show(Application& app, MessageBoxRequest request, Callback callback) {
    if (request.buttons.empty() || request.buttons.size() > 3) {
        spdlog::error("Message box '{}' not shown: it needs one to three buttons, got {}",
                      request.caption, request.buttons.size());
        return nullptr;
    }
    auto box = std::make_unique<MessageBox>(std::move(request), std::move(callback));
    box->name = "NativeMessageBox";
    // The world owns the box from here on; the raw pointer serves to build, focus and return it.
    auto* shown = static_cast<MessageBox*>(app.World().AddChild(std::move(box)));
    shown->Build();
    if (shown->input) shown->input->Focus();
    return shown;
}

MessageBox::MessageBox(MessageBoxRequest r, Callback c)
    : request(std::move(r)), callback(std::move(c)) {
    modal = true;
    depth = kDepth;
}

// Shade over the canvas; a panel with the caption, the message, the input and a row of buttons.
void MessageBox::Build() {
    auto* shade = Add<ColorRect>("Shade", kShade);
    shade->size = {kCanvasWidth, kCanvasHeight};

    float captionH = LineCount(request.caption) * kCaptionSize * 1.2f;
    float messageH = LineCount(request.message) * kMessageSize * 1.2f;
    float inputH = request.withInput ? kInputHeight + kPadding : 0;
    // The four paddings lie above the caption, below it, below the message and below the buttons.
    // A one-line caption (40.8) and a two-line message (67.2) without input give 120 + 40.8 + 67.2
    // + 80 = 308.
    float height = kPadding * 4 + captionH + messageH + inputH + kButtonHeight;
    auto* panel = Add<ColorRect>("Panel", kPanel);
    panel->size = {kWidth, height};

    // Upper edge of the next free row, measured from the panel's centre: 124 for a height of 308.
    // Each child is placed by its centre, hence the half heights subtracted below.
    float top = height / 2 - kPadding;
    auto* caption = panel->Add<Label>("Caption", request.caption, kCaptionSize);
    caption->size = {kWidth - 2 * kPadding, captionH};
    caption->position.y = top - captionH / 2;
    caption->color = kText;
    top -= captionH + kPadding;

    auto* message = panel->Add<Label>("Message", request.message, kMessageSize);
    message->size = {kWidth - 2 * kPadding, messageH};
    message->position.y = top - messageH / 2;
    message->color = kText;
    top -= messageH + kPadding;

    if (request.withInput) {
        auto* field = panel->Add<ColorRect>("InputField", kField);
        field->size = {kWidth - 2 * kPadding, kInputHeight};
        field->position.y = top - kInputHeight / 2;
        input = field->Add<TextInput>("Input");
        input->size = field->size;
        input->color = kText;
        input->placeholder = request.inputPlaceholder;
        input->SetText(request.inputText);
        input->AddSubmitListener([this](const std::string&) {
            if (request.buttons.size() == 1) Press(0);  // enter answers a one-button prompt
        });
        top -= kInputHeight + kPadding;
    }

    std::size_t n = request.buttons.size();
    float gap = kPadding / 2;
    // Three buttons: the gap is 15 and w is (600 - 60 - 30) / 3 = 170, which puts the centres at x
    // = -185, 0 and 185.
    float w = (kWidth - 2 * kPadding - gap * (n - 1)) / n;
    for (std::size_t i = 0; i < n; ++i) {
        auto* button = panel->Add<Button>("Button" + std::to_string(i + 1));
        button->size = {w, kButtonHeight};
        button->color = kButton;
        button->position = {-kWidth / 2 + kPadding + w / 2 + i * (w + gap), top - kButtonHeight / 2,
                            0};
        button->SetText(request.buttons[i]);
        button->TextLabel().color = kText;
        button->AddClickListener([this, i] { Press(i); });
    }
}

void MessageBox::Press(std::size_t index) {
    if (index < request.buttons.size()) Close(request.buttons[index]);
}

void MessageBox::Cancel() {
    if (request.cancellable) Close("");
}

bool MessageBox::OnBack() {
    Cancel();
    return true;  // a box that cannot be cancelled still keeps the key from what lies below
}

void MessageBox::Close(const std::string& pressed) {
    // A second press or a late back key does nothing, so the callback cannot run twice.
    if (closed) return;
    closed = true;
    std::string text = input ? input->Text() : std::string{};
    std::string label = pressed;  // the request dies with the box
    Destroy();
    if (callback) {
        // Moved to a local, so the running function does not depend on a member of the destroyed
        // box.
        auto done = std::move(callback);
        done(label, text);
    }
}

}  // namespace platform
