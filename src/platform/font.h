#pragma once
// Text: fonts found through fontconfig, glyphs rendered with SDL2_ttf and cached.
//
// Every style is a short chain of font faces. The first face is the best installed font
// that covers traditional and simplified Chinese (Noto Sans/Serif CJK on Debian); when
// fontconfig says that face lacks Vietnamese (Noto CJK has the precomposed letters but not
// the combining marks) the best Vietnamese face (DejaVu on Debian) is added behind it.
// Each character is drawn by the first face of the chain that provides it, so a line may
// mix faces; baselines are shared. One lock guards each call, so art drawn on several
// threads at start-up may share the set.
//
// Sizes are pixels per em. Text is white-on-transparent coverage tinted with the colour
// asked for; Render returns straight-alpha RGBA like every Image.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw_list.h"  // TextAlign, shared with labels
#include "platform/image.h"
#include "platform/raster.h"
#include "platform/utf8.h"  // DecodeUtf8

namespace platform {

enum class FontStyle {
    Regular,    // sans serif: labels, dialogs, buttons
    Bold,       // sans serif bold: titles, button captions
    SerifBold,  // serif bold: piece characters, calligraphic titles
    Count
};

struct TextLayout {
    int width = 0;       // of the widest line
    int height = 0;      // lines * lineHeight
    int ascent = 0;      // baseline of the first line from the top
    int lineHeight = 0;  // distance between baselines
    int lines = 0;
};

class FontSet {
public:
    // Looks up and opens the fonts of every style. Returns null, with a reason in *error,
    // when fontconfig or SDL2_ttf fails or no installed font covers Chinese.
    static std::unique_ptr<FontSet> Open(std::string* error);
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // ---- Fonts ----
    std::vector<std::string> Files(FontStyle style) const;  // chain order, "file#index"
    bool HasGlyph(char32_t cp, FontStyle style = FontStyle::Regular);
    // The characters of the text that no face of the style provides; white space and
    // control characters are not asked for.
    std::u32string MissingGlyphs(std::string_view utf8, FontStyle style = FontStyle::Regular);

    // ---- Text ----
    // Lines break at "\n" and, when wrapWidth > 0, before a word or CJK character that
    // would pass wrapWidth pixels.
    TextLayout Measure(std::string_view utf8, int pixelSize, FontStyle style = FontStyle::Regular,
                       int wrapWidth = 0);
    Image Render(std::string_view utf8, int pixelSize, raster::Color color,
                 FontStyle style = FontStyle::Regular, TextAlign align = TextAlign::Left,
                 int wrapWidth = 0);
    // Renders and draws the text so that its box is centred on (cx, cy).
    void DrawCentred(Image& dst, std::string_view utf8, float cx, float cy, int pixelSize,
                     raster::Color color, FontStyle style = FontStyle::Regular);

    // ---- Cache ----
    size_t CachedGlyphCount() const;  // rendered glyphs kept for reuse
    void ClearCache();

private:
    struct Impl;
    explicit FontSet(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace platform
