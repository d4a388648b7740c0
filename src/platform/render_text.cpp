#include "platform/render_text.h"

#include <cmath>

#include "platform/font.h"

namespace platform {

namespace {
// Widths are measured at a fixed size and scaled, so one cached glyph set serves every size
// a layout asks about.
constexpr int kMeasureSize = 64;
}  // namespace

std::unique_ptr<TextRasterizer> TextRasterizer::Open(std::string* error) {
    std::unique_ptr<FontSet> fonts = FontSet::Open(error);
    if (!fonts) return nullptr;
    return std::make_unique<TextRasterizer>(std::move(fonts));
}

TextRasterizer::TextRasterizer(std::unique_ptr<FontSet> f) : fonts(std::move(f)) {}
TextRasterizer::~TextRasterizer() = default;

Image TextRasterizer::RenderLine(std::string_view utf8, int pixelSize) {
    return fonts->Render(utf8, pixelSize, raster::Color{1, 1, 1, 1}, FontStyle::Regular,
                         platform::TextAlign::Left, 0);
}

float TextRasterizer::Width(std::string_view utf8, float fontSize) {
    if (utf8.empty() || fontSize <= 0) return 0;
    TextLayout layout = fonts->Measure(utf8, kMeasureSize, FontStyle::Regular, 0);
    return layout.width * fontSize / kMeasureSize;
}

}  // namespace platform
