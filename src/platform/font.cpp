/*
 * Chooses installed fonts through fontconfig, opens them with SDL2_ttf as sizes are asked for, and
 * lays out and draws text into RGBA images. Open builds a chain of faces for each style and has to
 * succeed before anything else can run. Measure and Render share one layout pass, which finds a
 * face for a character, fetches its cached glyph and places it at a moving pen. Even plain queries
 * may fill the caches, so they run under one mutex, and Render holds it until the glyph bitmaps
 * are copied.
 */
#include "platform/font.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace platform {

namespace {

// Characters every chosen Chinese face must have: both scripts' forms of the board text.
constexpr char32_t kChineseProbe[] = U"楚河漢界汉帥將車马";
constexpr int kMaxPixelSize = 512;

// One font file can hold several faces, so a face is identified by file and index together.
struct FaceFile {
    std::string file;
    int index = 0;
};

// The alpha values are stored row by row without padding, width * height bytes. A glyph that could
// not be rendered keeps zero sizes and an empty alpha, and then draws nothing.
struct Glyph {
    int width = 0, height = 0;  // of the coverage bitmap (height = the face's line height)
    int xOffset = 0;            // bitmap x relative to the pen
    int advance = 0;
    std::vector<std::uint8_t> alpha;
};

struct StyleQuery {
    const char* chinese;     // fontconfig pattern for the Chinese face
    const char* vietnamese;  // pattern for the second face, when the first lacks Vietnamese
};

constexpr StyleQuery kQueries[static_cast<int>(FontStyle::Count)] = {
    {"sans-serif:lang=zh-tw:weight=regular", "sans-serif:lang=vi:weight=regular"},
    {"sans-serif:lang=zh-tw:weight=bold", "sans-serif:lang=vi:weight=bold"},
    {"serif:lang=zh-tw:weight=bold", "serif:lang=vi:weight=bold"},
};

// The range runs from the CJK radicals through kana to the unified ideographs. It also contains
// the ideographic space 0x3000, so Layout tests for spaces separately.
bool IsBreakableCjk(char32_t c) {
    return c >= 0x2E80 && c <= 0x9FFF;
}
// The no-break space is left out on purpose of the break rule: Layout breaks after characters
// accepted here.
bool IsSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == 0x3000;
}

// The best font for a pattern, and whether it covers each language asked for.
bool MatchFont(FcConfig* config, const char* query, FaceFile* out, FcLangSet** langs) {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(query));
    if (!pat) return false;
    // Fontconfig expects both substitutions on a pattern before it is matched. The match is the
    // closest font, not necessarily one that has the language, so callers must check the returned
    // set.
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pat, &result);
    FcPatternDestroy(pat);
    if (!match) return false;
    FcChar8* file = nullptr;
    int index = 0;
    FcLangSet* ls = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    if (ok) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // The file name and language set belong to the match, so both are copied before it is
        // destroyed. The caller owns the copied set and must destroy it.
        out->file = reinterpret_cast<const char*>(file);
        out->index = index;
        if (FcPatternGetLangSet(match, FC_LANG, 0, &ls) == FcResultMatch && langs)
            *langs = FcLangSetCopy(ls);
    }
    FcPatternDestroy(match);
    return ok;
}

// Equality is asked for because fontconfig reports a separate result for the same language in
// another territory: a set with just zh-cn does not count for zh-tw. A null set covers nothing.
bool CoversLang(FcLangSet* ls, const char* lang) {
    return ls && FcLangSetHasLang(ls, reinterpret_cast<const FcChar8*>(lang)) == FcLangEqual;
}

}  // namespace

// These methods do not lock. Callers hold the lock, except Open, which works on an Impl that no
// one else has yet.
struct FontSet::Impl {
    std::mutex lock;
    std::vector<FaceFile> faces;                                  // every distinct face
    std::vector<int> chains[static_cast<int>(FontStyle::Count)];  // face ids per style
    // A null value records a font that failed to open.
    std::map<std::pair<int, int>, TTF_Font*> open;                // (face, size)
    std::map<std::tuple<int, int, char32_t>, Glyph> glyphs;       // (face, size, cp)
    // Character to face id per style, with -1 remembered for characters no face has.
    std::unordered_map<char32_t, int> faceOf[static_cast<int>(FontStyle::Count)];

    ~Impl() {
        // Fonts must be closed while SDL2_ttf is still running, hence before TTF_Quit.
        for (auto& [key, font] : open) TTF_CloseFont(font);
        TTF_Quit();
    }

    // Returns the existing id for a known face, so styles that resolve to the same face share its
    // open fonts and cached glyphs.
    int AddFace(const FaceFile& f) {
        for (size_t i = 0; i < faces.size(); ++i)
            if (faces[i].file == f.file && faces[i].index == f.index) return static_cast<int>(i);
        faces.push_back(f);
        return static_cast<int>(faces.size() - 1);
    }

    TTF_Font* Font(int face, int size) {
        auto key = std::make_pair(face, size);
        auto it = open.find(key);
        if (it != open.end()) return it->second;
        TTF_Font* f = TTF_OpenFontIndex(faces[face].file.c_str(), size, faces[face].index);
        if (!f) {
            spdlog::error("cannot open font {}#{}: {}", faces[face].file, faces[face].index,
                          TTF_GetError());
        } else {
            TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        }
        // Storing failures too means a bad face is tried and logged once per size, not for each
        // character.
        open[key] = f;
        return f;
    }

    // The face of the style's chain that draws cp, or -1 when none does.
    int FaceFor(char32_t cp, FontStyle style) {
        auto& memo = faceOf[static_cast<int>(style)];
        auto it = memo.find(cp);
        if (it != memo.end()) return it->second;
        int found = -1;
        for (int face : chains[static_cast<int>(style)]) {
            // Which characters a face has does not depend on the size, so one fixed size serves
            // for the test.
            TTF_Font* f = Font(face, 16);
            if (f && TTF_GlyphIsProvided32(f, cp)) {
                found = face;
                break;
            }
        }
        memo[cp] = found;
        return found;
    }

    // The pointer stays valid while more glyphs are added, since std::map does not move its
    // elements. ClearCache ends its life.
    const Glyph* GetGlyph(int face, int size, char32_t cp) {
        auto key = std::make_tuple(face, size, cp);
        auto it = glyphs.find(key);
        if (it != glyphs.end()) return &it->second;
        Glyph g;
        TTF_Font* font = Font(face, size);
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (font && TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance) == 0) {
            g.advance = advance;
            // A glyph with minx = -2 starts two pixels left of the pen; a positive minx leaves the
            // bitmap at the pen.
            g.xOffset = std::min(0, minx);
            // Rendered in white because only the coverage is kept. Render applies the colour, so
            // one cached glyph serves all colours.
            SDL_Surface* s = TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255});
            if (s) {
                SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
                SDL_FreeSurface(s);
                if (rgba) {
                    g.width = rgba->w;
                    g.height = rgba->h;
                    g.alpha.resize(static_cast<size_t>(g.width) * g.height);
                    SDL_LockSurface(rgba);
                    for (int y = 0; y < g.height; ++y) {
                        // Rows are found by pitch, which may be larger than width * 4.
                        auto* row =
                            static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
                        for (int x = 0; x < g.width; ++x) g.alpha[y * g.width + x] = row[x * 4 + 3];
                    }
                    SDL_UnlockSurface(rgba);
                    SDL_FreeSurface(rgba);
                }
            }
        }
        // A failed glyph is cached as well, with whatever metrics were obtained.
        return &glyphs.emplace(key, std::move(g)).first->second;
    }

    struct Placed {
        const Glyph* glyph;
        int x, y;  // top-left of the bitmap
        int line;
    };

    // lineWidths has one entry per line, which Render needs to align lines one by one.
    struct Laid {
        TextLayout layout;
        std::vector<Placed> glyphs;
        std::vector<int> lineWidths;
    };

    // Places glyphs left to right and, when wrapWidth is positive, breaks a line at its latest
    // break point or, lacking one, right before the glyph that does not fit.
    Laid Layout(std::string_view utf8, int size, FontStyle style, int wrapWidth) {
        Laid out;
        size = std::clamp(size, 1, kMaxPixelSize);
        const auto& chain = chains[static_cast<int>(style)];
        int ascent = 0, lineSkip = 0;
        // Indexed by face id, not by position in the chain, so it is sized for all faces.
        std::vector<int> faceAscent(faces.size(), 0);
        for (int face : chain) {
            TTF_Font* f = Font(face, size);
            if (!f) continue;
            faceAscent[face] = TTF_FontAscent(f);
            ascent = std::max(ascent, TTF_FontAscent(f));
            lineSkip = std::max(lineSkip, TTF_FontLineSkip(f));
        }
        std::u32string text = DecodeUtf8(utf8);
        int line = 0, pen = 0, prevFace = -1;
        char32_t prev = 0;
        size_t lineStart = 0;  // index into out.glyphs of the line's first glyph
        int breakAt = -1;      // glyph index where the line may be broken, -1 none
        int breakPen = 0;      // width of the line if broken there
        // Used as the width at a break, so that blanks before the break do not count when the line
        // is aligned.
        int lastInkPen = 0;    // pen after the last glyph that is not a space
        // Records pen as the width of the line being closed, so pen must hold the final width
        // before the call. Resetting prevFace prevents kerning across lines.
        auto newLine = [&]() {
            out.lineWidths.push_back(pen);
            ++line;
            pen = 0;
            prevFace = -1;
            lineStart = out.glyphs.size();
            breakAt = -1;
            lastInkPen = 0;
        };
        for (char32_t cp : text) {
            if (cp == U'\n') {
                newLine();
                continue;
            }
            // Other control characters, tab and carriage return included, take no room and leave
            // prev as it was.
            if (cp < 0x20 || cp == 0x7F) continue;
            int face = FaceFor(cp, style);
            if (face < 0) face = FaceFor(0xFFFD, style);
            if (face < 0) continue;
            const Glyph* g = GetGlyph(face, size, cp);
            // Kerning is defined between two glyphs of one font, so a change of face gets none.
            if (face == prevFace) pen += TTF_GetFontKerningSizeGlyphs32(Font(face, size), prev, cp);
            bool space = IsSpace(cp);
            // A line may break before a CJK character or before anything after a space.
            if (!space && pen > 0 && (IsBreakableCjk(cp) || IsSpace(prev))) {
                breakAt = static_cast<int>(out.glyphs.size());
                breakPen = lastInkPen;
            }
            if (wrapWidth > 0 && !space && pen > 0 && pen + g->advance > wrapWidth) {
                if (breakAt > static_cast<int>(lineStart)) {
                    // Carry the glyphs after the break to the next line.
                    std::vector<Placed> carry(out.glyphs.begin() + breakAt, out.glyphs.end());
                    out.glyphs.resize(breakAt);
                    // Subtracting xOffset recovers the pen at which the first carried glyph was
                    // placed. If that was 60 and pen is now 90, the carried part moves left by 60
                    // and the new line starts with pen = 30. With nothing to carry, shift equals
                    // pen and the new line starts at 0.
                    int shift =
                        carry.empty() ? pen : carry.front().x - carry.front().glyph->xOffset;
                    int carriedPen = pen - shift;
                    // The closed line gets the width up to its last visible glyph before the
                    // break, not the full pen.
                    pen = breakPen;
                    newLine();
                    for (Placed& p : carry) {
                        p.x -= shift;
                        p.y += lineSkip;
                        p.line = line;
                        out.glyphs.push_back(p);
                    }
                    pen = carriedPen;
                    lastInkPen = pen;
                } else {
                    newLine();
                }
            }
            // Applies to later lines only, so an indent at the start of the text survives.
            if (space && pen == 0 && line > 0 && wrapWidth > 0) continue;  // no leading blank
            // Puts all faces on one baseline: with ascent 18, a face whose own ascent is 14 is
            // lowered by 4.
            int y = line * lineSkip + (ascent - faceAscent[face]);
            out.glyphs.push_back({g, pen + g->xOffset, y, line});
            pen += g->advance;
            if (!space) lastInkPen = pen;
            prev = cp;
            prevFace = face;
        }
        // The last line has no newline to close it. Empty text therefore still counts as one line,
        // of width 0.
        out.lineWidths.push_back(pen);
        out.layout.lines = line + 1;
        out.layout.lineHeight = lineSkip;
        out.layout.ascent = ascent;
        out.layout.height = out.layout.lines * lineSkip;
        for (int w : out.lineWidths) out.layout.width = std::max(out.layout.width, w);
        return out;
    }
};

FontSet::FontSet(std::unique_ptr<Impl> i) : impl(std::move(i)) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
FontSet::~FontSet() = default;

// Returns null and fills error on failure; error must not be null. Missing Chinese is a failure,
// missing Vietnamese just a warning.
std::unique_ptr<FontSet> FontSet::Open(std::string* error) {
    if (TTF_Init() != 0) {
        *error = std::string("SDL2_ttf cannot start: ") + TTF_GetError();
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();  // from here on its destructor pairs TTF_Quit
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) {
        *error = "fontconfig cannot load its configuration";
        return nullptr;
    }
    for (int s = 0; s < static_cast<int>(FontStyle::Count); ++s) {
        FaceFile chinese;
        FcLangSet* langs = nullptr;
        if (!MatchFont(config, kQueries[s].chinese, &chinese, &langs)) {
            FcConfigDestroy(config);
            *error = std::string("fontconfig finds no font for ") + kQueries[s].chinese;
            return nullptr;
        }
        bool hasChinese = CoversLang(langs, "zh-tw") && CoversLang(langs, "zh-cn");
        bool hasVietnamese = CoversLang(langs, "vi");
        if (langs) FcLangSetDestroy(langs);
        if (!hasChinese) {
            FcConfigDestroy(config);
            *error = "no installed font covers traditional and simplified Chinese (best match " +
                     chinese.file + "); install fonts-noto-cjk";
            return nullptr;
        }
        // The Chinese face goes first and so wins for characters both faces have; the second is
        // asked for the rest.
        impl->chains[s].push_back(impl->AddFace(chinese));
        if (!hasVietnamese) {
            FaceFile vi;
            FcLangSet* viLangs = nullptr;
            if (MatchFont(config, kQueries[s].vietnamese, &vi, &viLangs) &&
                CoversLang(viLangs, "vi"))
                impl->chains[s].push_back(impl->AddFace(vi));
            else
                spdlog::warn("no font covers Vietnamese; its marks may be missing");
            // The set may have been filled even when the face was rejected, so it is released on
            // both paths.
            if (viLangs) FcLangSetDestroy(viLangs);
        }
    }
    FcConfigDestroy(config);
    for (int s = 0; s < static_cast<int>(FontStyle::Count); ++s) {
        // Fontconfig's answer is only a description of the font, so this opens the faces and looks
        // for real characters. The string view stops before the terminating zero, which looping
        // over the array would include.
        for (char32_t c : std::u32string_view(kChineseProbe)) {
            if (impl->FaceFor(c, static_cast<FontStyle>(s)) < 0) {
                *error = "the chosen font " + impl->faces[impl->chains[s][0]].file +
                         " cannot be opened or lacks Chinese characters";
                return nullptr;
            }
        }
    }
    return std::unique_ptr<FontSet>(new FontSet(std::move(impl)));
}

std::vector<std::string> FontSet::Files(FontStyle style) const {
    std::vector<std::string> out;
    // No lock is needed: chains and faces are filled in Open and do not change afterwards.
    for (int face : impl->chains[static_cast<int>(style)])
        out.push_back(impl->faces[face].file + "#" + std::to_string(impl->faces[face].index));
    return out;
}

bool FontSet::HasGlyph(char32_t cp, FontStyle style) {
    std::lock_guard guard(impl->lock);
    return impl->FaceFor(cp, style) >= 0;
}

std::u32string FontSet::MissingGlyphs(std::string_view utf8, FontStyle style) {
    std::lock_guard guard(impl->lock);
    std::u32string missing;
    for (char32_t cp : DecodeUtf8(utf8)) {
        // Controls, the byte order mark and blanks are not reported even if no face has them.
        // Other missing characters are listed once, in order of first appearance.
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp == 0xFEFF) continue;
        if (IsSpace(cp) || cp == 0x00A0) continue;
        if (impl->FaceFor(cp, style) < 0 && missing.find(cp) == std::u32string::npos)
            missing.push_back(cp);
    }
    return missing;
}

TextLayout FontSet::Measure(std::string_view utf8, int pixelSize, FontStyle style, int wrapWidth) {
    std::lock_guard guard(impl->lock);
    return impl->Layout(utf8, pixelSize, style, wrapWidth).layout;
}

Image FontSet::Render(std::string_view utf8, int pixelSize, raster::Color color, FontStyle style,
                      TextAlign align, int wrapWidth) {
    // A unique_lock, so that it can be released early. The placements point into the glyph cache,
    // which ClearCache could otherwise empty during the copy.
    std::unique_lock guard(impl->lock);
    Impl::Laid laid = impl->Layout(utf8, pixelSize, style, wrapWidth);
    // Glyph bitmaps may reach past the pen on either side (italic, marks): pad for them.
    int left = 0, right = laid.layout.width;
    for (const auto& p : laid.glyphs) {
        // If a glyph starts at -2 and the layout is 50 wide, the image becomes 52 wide and
        // everything moves right by 2.
        left = std::min(left, p.x);
        right = std::max(right, p.x + p.glyph->width);
    }
    // Empty text still yields an image at least one pixel wide and high.
    int width = std::max(1, right - left);
    int height = std::max(1, laid.layout.height);
    Image img(width, height);
    std::uint8_t rgb[3] = {
        static_cast<std::uint8_t>(std::lround(std::clamp(color.r, 0.f, 1.f) * 255)),
        static_cast<std::uint8_t>(std::lround(std::clamp(color.g, 0.f, 1.f) * 255)),
        static_cast<std::uint8_t>(std::lround(std::clamp(color.b, 0.f, 1.f) * 255))};
    // Colour everywhere, coverage in alpha: glyphs that overlap keep the larger coverage.
    for (size_t i = 0; i < img.rgba.size(); i += 4) std::copy_n(rgb, 3, &img.rgba[i]);
    for (const auto& p : laid.glyphs) {
        int lineWidth = laid.lineWidths[p.line];
        // In a layout 100 wide, a line of 60 moves by 20 when centred and by 40 when
        // right-aligned.
        int shift = align == TextAlign::Left     ? 0
                    : align == TextAlign::Center ? (laid.layout.width - lineWidth) / 2
                                                 : laid.layout.width - lineWidth;
        const Glyph& g = *p.glyph;
        for (int y = 0; y < g.height; ++y) {
            int dy = p.y + y;
            if (dy < 0 || dy >= height) continue;
            for (int x = 0; x < g.width; ++x) {
                int dx = p.x + x + shift - left;
                if (dx < 0 || dx >= width) continue;
                std::uint8_t& a = img.At(dx, dy)[3];
                a = std::max(a, g.alpha[y * g.width + x]);
            }
        }
    }
    // From here on only the finished image is touched, so other threads may use the caches.
    guard.unlock();
    if (color.a < 1) raster::Opacity(img, std::clamp(color.a, 0.f, 1.f));
    return img;
}

void FontSet::DrawCentred(Image& dst, std::string_view utf8, float cx, float cy, int pixelSize,
                          raster::Color color, FontStyle style) {
    // Render takes the lock itself. Holding it here would deadlock, as std::mutex is not
    // recursive.
    Image text = Render(utf8, pixelSize, color, style, TextAlign::Center);
    raster::DrawCentred(dst, text, cx, cy);
}

size_t FontSet::CachedGlyphCount() const {
    std::lock_guard guard(impl->lock);
    return impl->glyphs.size();
}

void FontSet::ClearCache() {
    std::lock_guard guard(impl->lock);
    // Open fonts and the remembered face choices stay, so glyphs are rendered again on demand
    // without reopening files.
    impl->glyphs.clear();
}

}  // namespace platform
