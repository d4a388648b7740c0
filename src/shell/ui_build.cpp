/*
 * Creates widgets as children of a given node, places them and returns plain pointers, while the
 * parent keeps the nodes. AddLabel and AddSprite are the base that titles, dialog texts and the
 * dialogs build on. Dialog text goes through SetDialogText, which uses Wrap to break lines by
 * measured width, and button captions take their colour from CaptionInk.
 */
#include "shell/ui_build.h"

#include <algorithm>

#include "art/art.h"
#include "platform/localization.h"
#include "platform/utf8.h"

namespace shell::ui {

platform::Label* AddLabel(platform::Node& parent, std::string name, std::string text,
                          float fontSize, platform::Vec2 position, platform::Vec2 size) {
    auto* label = parent.Add<platform::Label>(std::move(name), std::move(text), fontSize);
    label->position = {position.x, position.y, 0};
    label->size = size;
    return label;
}

platform::Button* AddButton(platform::Node& parent, std::string name, std::string sprite,
                            platform::Vec2 position, platform::Vec2 size, std::string text) {
    auto* button = parent.Add<platform::Button>(std::move(name), std::move(sprite));
    button->position = {position.x, position.y, 0};
    button->size = size;
    if (!text.empty()) {
        button->SetText(std::move(text));
        // The face name is read back from the button because the sprite argument has already been
        // moved into it.
        button->TextLabel().color = CaptionInk(button->spriteName);
    }
    return button;
}

platform::Color CaptionInk(std::string_view sprite) {
    // Two families match by prefix and one name exactly: "btn_gold_m" gives dark ink,
    // "btn_green_m" white.
    const bool light = sprite.starts_with("btn_gold_") || sprite.starts_with("btn_grey_") ||
                       sprite == "btn_2_active";
    return light ? kDialogInk : platform::Color::White();
}

void SetFace(platform::Button& button, std::string sprite) {
    // The cast gives null when there is no "Label" child, so a button without a caption only
    // changes its face. The ink is chosen before the sprite string is moved away below.
    if (platform::Label* caption = dynamic_cast<platform::Label*>(button.FindChild("Label")))
        caption->color = CaptionInk(sprite);
    button.SetSprite(std::move(sprite));
}

platform::Label* AddPageTitle(platform::Node& page, std::string text, float width) {
    constexpr float kHeight = 60;
    // Positions are centres with y upwards from the middle of the canvas; taking off half the
    // label's height puts its top edge exactly at the lower edge of the frieze.
    const float y = platform::kCanvasHeight / 2 - art::kMenuFriezeDepth - kHeight / 2;
    return AddLabel(page, "lblTitle", std::move(text), 40, {0, y}, {width, kHeight});
}

platform::Label* AddDialogTitle(platform::Node& dialog, std::string text,
                                platform::Vec2 frameSize) {
    // The ribbon spans the frame's middle two thirds, 4 to 76 pixels below the top of
    // the 380-pixel-high drawing; the frame is scaled to frameSize.
    const float scale = frameSize.y / 380;
    // 40 is the middle of the 4 to 76 band. A frame 420 high has scale 1.105, so the title sits at
    // 210 - 44.2 = 165.8 and its label is about 62 high.
    const float y = frameSize.y / 2 - 40 * scale;
    platform::Label* title = AddLabel(dialog, "lblDialogTitle", std::move(text), 34, {0, y},
                                      {frameSize.x * kDialogRibbonWidth, 56 * scale});
    title->shrinkToFit = true;  // a long title in some language stays on the ribbon
    return title;
}

platform::Sprite* AddSprite(platform::Node& parent, std::string name, std::string sprite,
                            platform::Vec2 position, platform::Vec2 size) {
    auto* s = parent.Add<platform::Sprite>(std::move(name), std::move(sprite));
    s->position = {position.x, position.y, 0};
    s->size = size;
    return s;
}

// No click listener is attached here; a dialog that should react to a tap on the dimmed area adds
// one to the returned button.
platform::Button* AddDialogBackground(platform::Node& parent, std::string name, int depth) {
    auto* bg = parent.Add<platform::Button>(std::move(name), "dim");
    bg->size = {platform::kCanvasWidth, platform::kCanvasHeight};
    bg->depth = depth;
    bg->pressedTint = platform::Color::White();
    bg->SetActive(false);
    return bg;
}

// Fills lines greedily, one code point at a time, measuring the line with the next character
// added. With room for four characters, "ab cd" overflows at "d": "ab" goes out, "c" is carried
// over and the result is "ab\ncd".
std::string Wrap(std::string_view text, float fontSize, float width) {
    std::string out;
    std::string line;
    std::size_t lastSpace = std::string::npos;  // in `line`
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t begin = i;
        const char32_t cp = platform::NextCodePoint(text, i);  // the client's one decoder
        std::string_view ch = text.substr(begin, i - begin);
        if (ch == "\n") {
            out += line + "\n";
            line.clear();
            lastSpace = std::string::npos;
            continue;
        }
        // CJK scripts break between characters; Vietnamese letters (Latin Extended
        // Additional, below U+2E80) are letters of words and break only at spaces.
        const bool wide = cp >= 0x2E80;
        // An empty line takes its first character whatever the width, so a width narrower than one
        // glyph still makes progress.
        if (!line.empty() && platform::MeasureText(line + std::string(ch), fontSize) > width) {
            // A space that does not fit becomes the break itself and is dropped, so the next line
            // does not start with it.
            if (ch == " ") {
                out += line + "\n";
                line.clear();
                lastSpace = std::string::npos;
                continue;
            }
            // A letter takes the begun word along to the next line. The carried part starts after
            // the last space and so holds none, which is why lastSpace is reset afterwards.
            if (!wide && lastSpace != std::string::npos) {
                out += line.substr(0, lastSpace) + "\n";
                line = line.substr(lastSpace + 1);
            } else {
                // A wide character, or a word with no space before it on the line, breaks right
                // here.
                out += line + "\n";
                line.clear();
            }
            lastSpace = std::string::npos;
        }
        if (ch == " ") lastSpace = line.size();
        line += ch;
    }
    return out + line;
}

platform::Label* AddDialogText(platform::Node& parent, std::string name, std::string_view text,
                               float fontSize, platform::Vec2 at, platform::Vec2 size) {
    // Created empty because wrapping needs the label's font size and width, which must be set
    // first.
    platform::Label* label = AddLabel(parent, std::move(name), "", fontSize, at, size);
    label->color = kDialogInk;
    SetDialogText(*label, text);
    return label;
}

void SetDialogText(platform::Label& label, std::string_view text) {
    // A text that carries its own line breaks was laid out by its author: kept as written.
    if (text.find('\n') != std::string_view::npos)
        label.SetText(std::string(text));
    else
        label.SetText(Wrap(text, label.fontSize, label.size.x));
}

std::string Text(std::string_view key) {
    return platform::Localization::Shared().Text(key);
}

// Inserted text is not scanned again, so `by` may itself contain the mark. The reserved size fits
// one replacement; further ones let the string grow.
std::string ReplaceAll(std::string_view text, char mark, std::string_view by) {
    std::string out;
    out.reserve(text.size() + by.size());
    for (char c : text)
        if (c == mark)
            out += by;
        else
            out += c;
    return out;
}

}  // namespace shell::ui
