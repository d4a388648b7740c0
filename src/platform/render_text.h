#pragma once
// Label text for the renderers: the font module's glyphs turned into one white line image
// per (text, pixel size), which a renderer uploads once and tints when it draws.
//
// Kept apart from the renderer so that the font module's header and the draw list's header
// never meet in one file.

#include <memory>
#include <string>
#include <string_view>

#include "platform/image.h"

namespace platform {

class FontSet;

class TextRasterizer {
public:
    // Opens the installed fonts; null with a reason in *error when none covers Chinese.
    static std::unique_ptr<TextRasterizer> Open(std::string* error);
    explicit TextRasterizer(std::unique_ptr<FontSet> fonts);
    ~TextRasterizer();
    TextRasterizer(const TextRasterizer&) = delete;
    TextRasterizer& operator=(const TextRasterizer&) = delete;

    // One line of text, white on transparent, `pixelSize` pixels per em. Its height is the
    // face's line height; the glyphs sit on a shared baseline.
    Image RenderLine(std::string_view utf8, int pixelSize);
    // Width of one line in the units of `fontSize` (what Label measures with).
    float Width(std::string_view utf8, float fontSize);
    FontSet& Fonts() { return *fonts; }

private:
    std::unique_ptr<FontSet> fonts;
};

// Installs `text` as the measurer of every Label, so layout and drawing agree. The
// rasterizer must outlive the installation; InstallLabelMeasurer(nullptr) removes it.
void InstallLabelMeasurer(TextRasterizer* text);

}  // namespace platform
