#pragma once
// A text label. Links are written in the text as [url=TARGET]shown text[/url]; the label
// shows the text without the markup, and a tap on a link's text reports its target to the
// link listener. Lines are separated by '\n' and laid out from the top of the rectangle
// (or its middle or bottom, by `valign`; see TextBlockTop).
//
// Text is measured by the installed TextMeasurer (the renderer installs one that knows its
// font); until then an estimate is used: 0.55 em for ASCII, 1 em for other characters.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw_list.h"
#include "platform/node.h"

namespace platform {

using TextMeasurer = std::function<float(std::string_view utf8, float fontSize)>;
void SetTextMeasurer(TextMeasurer measurer);  // empty: back to the estimate
float MeasureText(std::string_view utf8, float fontSize);

struct TextLink {
    std::string target;
    std::size_t begin = 0, end = 0;  // byte range in the shown text
};

class Label : public Node {
public:
    explicit Label(std::string text = {}, float fontSize = 28);

    void SetText(std::string text);                     // may hold link markup
    const std::string& Text() const { return source; }  // as set, markup included
    const std::string& ShownText() const { return shown; }
    const std::vector<TextLink>& Links() const { return links; }

    float fontSize;
    TextAlign align = TextAlign::Center;
    TextVAlign valign = TextVAlign::Top;  // where the lines sit in the rectangle
    float lineHeight = 1.2f;              // in em
    // Drawn at a smaller size when its widest line would run past the rectangle (less a
    // small margin each side): a button's caption stays on its face in every language.
    bool shrinkToFit = false;
    // The size the text is drawn at: fontSize, or smaller for shrinkToFit.
    float DrawnFontSize() const;

    // A tap on a link calls the listener with its target; a label with a listener and at
    // least one link takes taps.
    void OnLinkClicked(std::function<void(const std::string& target)> listener);
    // The link under a world point, or nullptr.
    const TextLink* LinkAt(Vec2 world) const;

    void Draw(DrawList& list, const DrawContext& context) const override;
    void OnClick(Vec2 world) override;

private:
    void Parse();
    std::string source;
    std::string shown;
    std::vector<TextLink> links;
    std::function<void(const std::string&)> linkListener;
};

}  // namespace platform
