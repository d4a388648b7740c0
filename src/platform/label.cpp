/*
 * Turns link markup into plain shown text plus byte ranges, and later maps a tap back to one of
 * those ranges. SetText parses; LinkAt repeats the line layout with MeasureText to find the line
 * and then the link under a point. The ranges index the shown text, so both are rebuilt together.
 */
#include "platform/label.h"

#include <algorithm>

#include "platform/utf8.h"

namespace platform {

namespace {

TextMeasurer& Measurer() {
    static TextMeasurer measurer;
    return measurer;
}

// NextCodePoint moves i past each character. Two ASCII letters and one Chinese character at size
// 20 give 11 + 11 + 20 = 42.
float EstimateText(std::string_view s, float fontSize) {
    float w = 0;
    for (std::size_t i = 0; i < s.size();)
        w += NextCodePoint(s, i) < 0x80 ? 0.55f * fontSize : fontSize;  // ASCII is narrower
    return w;
}

}  // namespace

void SetTextMeasurer(TextMeasurer measurer) {
    Measurer() = std::move(measurer);
}

float MeasureText(std::string_view utf8, float fontSize) {
    return Measurer() ? Measurer()(utf8, fontSize) : EstimateText(utf8, fontSize);
}

Label::Label(std::string text, float size) : fontSize(size) {
    SetText(std::move(text));
}

void Label::SetText(std::string text) {
    source = std::move(text);
    Parse();
    // Worked out here and in OnLinkClicked, so text and listener may be set in either order.
    tappable = linkListener && !links.empty();
}

// [url=TARGET]shown[/url]; an opening tag without its closing tag is shown as written.
void Label::Parse() {
    static constexpr std::string_view kOpen = "[url=", kClose = "[/url]";
    shown.clear();
    links.clear();
    std::size_t i = 0;
    while (i < source.size()) {
        // A failed search passes npos on to the next, so one test of close covers all three. In
        // "Go [url=a]x[/url]!" they are 3, 9 and 11, which gives the target "a", the shown text
        // "Go x!" and the range 3 to 4.
        std::size_t open = source.find(kOpen, i);
        std::size_t bracket = open == std::string::npos ? open : source.find(']', open);
        std::size_t close = bracket == std::string::npos ? bracket : source.find(kClose, bracket);
        if (close == std::string::npos) {
            shown.append(source, i, std::string::npos);
            break;
        }
        shown.append(source, i, open - i);
        TextLink link;
        link.target = source.substr(open + kOpen.size(), bracket - open - kOpen.size());
        link.begin = shown.size();
        shown.append(source, bracket + 1, close - bracket - 1);
        link.end = shown.size();
        links.push_back(std::move(link));
        i = close + kClose.size();
    }
}

void Label::OnLinkClicked(std::function<void(const std::string&)> listener) {
    linkListener = std::move(listener);
    tappable = linkListener && !links.empty();
}

// The pointer refers into links and is valid only until the text is set again.
const TextLink* Label::LinkAt(Vec2 world) const {
    Affine inverse;
    if (links.empty() || !WorldTransform().Invert(inverse)) return nullptr;
    Vec2 p = inverse.Apply(world);
    Rect r = LocalRect();
    float lh = fontSize * lineHeight;
    int lines = 1 + static_cast<int>(std::count(shown.begin(), shown.end(), '\n'));
    float top = TextBlockTop(r, lines, fontSize, lineHeight, valign);
    if (p.y > top) return nullptr;
    int line = static_cast<int>((top - p.y) / lh);
    if (line >= lines) return nullptr;
    // Find the byte range of that line.
    std::size_t lineBegin = 0;
    for (int l = 0; l < line; ++l) {
        lineBegin = shown.find('\n', lineBegin);
        if (lineBegin == std::string::npos) return nullptr;
        ++lineBegin;
    }
    // The last line has no newline; npos is then cut to the text's length.
    std::size_t lineEnd = std::min(shown.find('\n', lineBegin), shown.size());
    std::string_view text(shown.data() + lineBegin, lineEnd - lineBegin);
    float width = MeasureText(text, fontSize);
    float x0 = align == TextAlign::Left    ? r.x
               : align == TextAlign::Right ? r.x + r.w - width
                                           : r.x + (r.w - width) / 2;
    for (const TextLink& link : links) {
        // Cuts the link to this line, so a link that spans a newline can be tapped on each of its
        // lines.
        std::size_t b = std::max(link.begin, lineBegin), e = std::min(link.end, lineEnd);
        if (b >= e) continue;
        float lx0 =
            x0 + MeasureText(std::string_view(shown).substr(lineBegin, b - lineBegin), fontSize);
        float lx1 = lx0 + MeasureText(std::string_view(shown).substr(b, e - b), fontSize);
        if (p.x >= lx0 && p.x <= lx1) return &link;
    }
    return nullptr;
}

void Label::OnClick(Vec2 world) {
    if (!linkListener) return;
    const TextLink* link = LinkAt(world);
    if (!link) return;
    // Copies: the listener may change the text (and so the links) or replace itself.
    std::string target = link->target;
    auto listener = linkListener;
    listener(target);
}

float Label::DrawnFontSize() const {
    if (!shrinkToFit || size.x <= 0) return fontSize;
    constexpr float kMargin = 10;  // each side
    // The floor of 1 keeps the size positive when the rectangle is narrower than both margins.
    const float room = std::max(size.x - 2 * kMargin, 1.0f);
    float widest = 0;
    std::size_t begin = 0;
    // With <= an empty text still makes one pass; begin then moves past the end and stops the
    // loop.
    while (begin <= shown.size()) {
        std::size_t end = shown.find('\n', begin);
        if (end == std::string::npos) end = shown.size();
        widest = std::max(
            widest, MeasureText(std::string_view(shown).substr(begin, end - begin), fontSize));
        begin = end + 1;
    }
    // A width of 200 leaves 180 of room, so a widest line of 240 at size 28 is drawn at 21.
    return widest > room ? fontSize * room / widest : fontSize;
}

void Label::Draw(DrawList& list, const DrawContext& context) const {
    if (shown.empty()) return;
    DrawItem item = context.Item(DrawItem::Kind::Text, *this, LocalRect(), color);
    item.text = shown;
    item.fontSize = DrawnFontSize();
    item.align = align;
    item.valign = valign;
    item.lineHeight = lineHeight;
    list.Add(std::move(item));
}

}  // namespace platform
