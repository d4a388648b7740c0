/*
 * Exercises UTF-8 decoding, glyph coverage, layout, rendering, caching and concurrent use against
 * the fonts the machine really opens. Apart from the decoding cases, the tests share one font set
 * that lives for the whole run, so glyphs cached by one test are still there in the next; tests
 * that count glyphs or need cold caches clear it first. Rendered images are judged by their alpha
 * bytes rather than against stored pictures, which keeps the checks independent of exact glyph
 * shapes.
 */
#include "platform/font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using platform::FontSet;
using platform::FontStyle;

// The set is opened on first use and kept in a function-local static, whose initialisation C++
// makes thread-safe. A failed open aborts the whole run, because callers get a plain reference and
// would otherwise dereference null.
FontSet& Fonts() {
    static std::unique_ptr<FontSet> fonts = [] {
        std::string error;
        auto f = FontSet::Open(&error);
        if (!f) {
            std::fprintf(stderr, "cannot open the fonts: %s\n", error.c_str());
            std::abort();
        }
        return f;
    }();
    return *fonts;
}

// Counts the pixels that are not fully transparent. Alpha is the fourth byte of each pixel, so two
// pixels (8 bytes) are judged by bytes 3 and 7. An image without pixels gives 0.
int Ink(const platform::Image& img) {
    int n = 0;
    for (size_t i = 3; i < img.rgba.size(); i += 4) n += img.rgba[i] > 0;
    return n;
}

// Lists code points for failure messages, since a character without a glyph may not show in a
// terminal either. Values are not padded: U+0323 prints as "U+323 ".
std::string Hexes(const std::u32string& s) {
    std::ostringstream out;
    for (char32_t c : s)
        out << "U+" << std::hex << std::uppercase << static_cast<unsigned>(c) << ' ';
    return out.str();
}

// ---- UTF-8 ----

struct Utf8Case {
    // Becomes the suffix of the test name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // Built from a plain literal, which ends at the first zero byte, so a case with an embedded
    // NUL would need an explicit length.
    std::string bytes;
    std::u32string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of dumping the
// raw, possibly malformed bytes.
void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << c.name;
}

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, Decodes) {
    EXPECT_EQ(platform::DecodeUtf8(GetParam().bytes), GetParam().expected);
}

// Each malformed sequence becomes a single U+FFFD, not one per byte: E6 BC lacks its third byte,
// C0 AF spells "/" in too many bytes, ED A0 80 is the surrogate U+D800, and F4 90 80 80 would be
// U+110000, one past the last code point. The "b" after \x80 is a separate literal because a hex
// escape swallows every hex digit that follows it.
INSTANTIATE_TEST_SUITE_P(Sequences, Utf8Test,
                         ::testing::Values(Utf8Case{"ascii", "Ab1", U"Ab1"},
                                           Utf8Case{"two_bytes", "\xC3\xA9", U"\u00E9"},
                                           Utf8Case{"three_bytes", "\xE6\xBC\xA2", U"\u6F22"},
                                           Utf8Case{"four_bytes", "\xF0\x9F\x98\x80",
                                                    U"\U0001F600"},
                                           Utf8Case{"lone_continuation",
                                                    "a\x80"
                                                    "b",
                                                    U"a\uFFFDb"},
                                           Utf8Case{"truncated", "a\xE6\xBC", U"a\uFFFD"},
                                           Utf8Case{"overlong", "\xC0\xAF", U"\uFFFD"},
                                           Utf8Case{"surrogate", "\xED\xA0\x80", U"\uFFFD"},
                                           Utf8Case{"past_unicode", "\xF4\x90\x80\x80", U"\uFFFD"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Coverage ----

TEST(Font, ChineseFaceComesFirstAndVietnameseIsCovered) {
    for (FontStyle style : {FontStyle::Regular, FontStyle::Bold, FontStyle::SerifBold}) {
        auto files = Fonts().Files(style);
        ASSERT_FALSE(files.empty());
        // The order of the files matters, not just their presence: the path listed first for each
        // style must contain "CJK". The assertion before it stops the test when the list is empty,
        // so this index is valid.
        EXPECT_NE(files[0].find("CJK"), std::string::npos) << files[0];
        // Noto CJK lacks the Vietnamese combining marks; a second face must supply them.
        EXPECT_TRUE(Fonts().HasGlyph(0x0323, style)) << "combining dot below";
        EXPECT_TRUE(Fonts().HasGlyph(0x0303, style)) << "combining tilde";
    }
}

struct Sample {
    const char* language;
    const char* text;
};

// One sample per language of the localization table, with the letters each needs most.
const Sample kSamples[] = {
    {"traditional_chinese",
     "楚河 漢界 帥仕相俥傌炮兵 將士象車馬砲卒 勝負和 將軍 先後 開局 龍 載入中…"},
    {"simplified_chinese",
     "楚河 汉界 帅仕相车马炮兵 将士象车马炮卒 胜负和 将军 加载中… 设置 排行榜 金币"},
    {"vietnamese", "Người chơi Đỏ thắng! Hòa. Đang tải… Trung cấp, Cao thủ, ữ ỹ ặ ệ ộ ờ ự ẵ ẳ Ơ Ư"},
    {"vietnamese_decomposed", "Tie\xCC\x82\xCC\x81ng Vie\xCC\xA3\xCC\x82t"},
    {"english", "Player Red Win! Draw - Coins: 1,234,567 (x2) @ 100% #1 ?"},
};

void PrintTo(const Sample& c, std::ostream* os) {
    *os << c.language;
}

class SampleTest : public ::testing::TestWithParam<Sample> {};

// The decomposed Vietnamese sample spells its accents as separate marks, such as e followed by
// U+0302 and U+0301, so the marks themselves need glyphs. The lower bounds on width and ink are
// loose on purpose: they catch blank or collapsed output without depending on a font's metrics.
TEST_P(SampleTest, EveryGlyphIsProvidedAndRenders) {
    for (FontStyle style : {FontStyle::Regular, FontStyle::Bold, FontStyle::SerifBold}) {
        std::u32string missing = Fonts().MissingGlyphs(GetParam().text, style);
        EXPECT_TRUE(missing.empty()) << Hexes(missing);
        platform::Image img = Fonts().Render(GetParam().text, 28, {0, 0, 0, 1}, style);
        EXPECT_GT(img.width, 100);
        EXPECT_GT(Ink(img), 300);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, SampleTest, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string(info.param.language); });

TEST(Font, ReportsCharactersNoFontHas) {
    // U+10FFFD is a private-use character no installed font draws.
    EXPECT_EQ(Fonts().MissingGlyphs("a\xF4\x8F\xBF\xBD"
                                    "b"),
              std::u32string(U"\U0010FFFD"));
    // Blanks and control characters draw nothing, so they must not be reported as missing.
    EXPECT_TRUE(Fonts().MissingGlyphs("  \t\n").empty());
}

// Every text of the localization table, when the table is among the assets.
TEST(Font, LocalizationTableHasNoMissingGlyph) {
    std::filesystem::path assets = std::filesystem::path(HANVEL_TEST_DATA) / ".." / ".." / "assets";
    int tables = 0;
    if (std::filesystem::exists(assets))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(assets)) {
            // Comparing the stem accepts the table under any extension and in any subdirectory.
            if (!entry.is_regular_file() || entry.path().stem() != "localization") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            // The raw file is checked as it stands, so keys and separators must have glyphs as
            // well as the texts. No style is passed, so only the default one is covered.
            std::u32string missing = Fonts().MissingGlyphs(text);
            EXPECT_TRUE(missing.empty()) << entry.path() << ": " << Hexes(missing);
            ++tables;
        }
    // Skipping keeps a run without a table from looking like a pass.
    if (tables == 0) GTEST_SKIP() << "no localization table in " << assets;
}

// ---- Layout and rendering ----

TEST(Font, RenderedTextIsColouredCoverage) {
    platform::Image img = Fonts().Render("紅 Red", 40, {1, 0, 0, 1});
    int partial = 0;
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        // The colour of a fully transparent pixel is left open; only pixels with some coverage are
        // held to the text colour.
        if (img.rgba[i + 3] == 0) continue;
        // Colour is not premultiplied by alpha: a half-covered edge pixel keeps red at 255 and
        // carries the coverage in alpha alone.
        EXPECT_EQ(img.rgba[i], 255);
        EXPECT_EQ(img.rgba[i + 1], 0);
        partial += img.rgba[i + 3] < 255;
    }
    EXPECT_GT(partial, 20) << "glyph edges are not anti-aliased";
}

TEST(Font, MeasureMatchesRenderAndGrowsWithText) {
    auto one = Fonts().Measure("漢", 32), two = Fonts().Measure("漢漢", 32);
    EXPECT_GT(one.width, 20);
    // The tolerance leaves room for rounding: if one glyph measures 32, two may measure 62 to 66.
    EXPECT_NEAR(two.width, 2 * one.width, 2);
    EXPECT_EQ(one.lines, 1);
    EXPECT_GE(one.lineHeight, 32);
    auto big = Fonts().Measure("漢", 64);
    EXPECT_NEAR(big.width, 2 * one.width, 3);
    platform::Image img = Fonts().Render("Hello 漢", 32, {1, 1, 1, 1});
    EXPECT_NEAR(img.width, Fonts().Measure("Hello 漢", 32).width, 4);
    EXPECT_EQ(img.height, Fonts().Measure("Hello 漢", 32).height);
}

TEST(Font, LineBreaks) {
    auto two = Fonts().Measure("one\ntwo", 24);
    EXPECT_EQ(two.lines, 2);
    EXPECT_EQ(two.height, 2 * two.lineHeight);
}

struct WrapCase {
    const char* name;
    const char* text;
};

void PrintTo(const WrapCase& c, std::ostream* os) {
    *os << c.name;
}

class WrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, EveryLineFitsTheWidth) {
    const int width = 240;
    auto free = Fonts().Measure(GetParam().text, 26);
    auto wrapped = Fonts().Measure(GetParam().text, 26, FontStyle::Regular, width);
    // Guards the test itself: a text that already fitted into 240 would pass the checks below
    // without any wrapping. The Chinese case has no spaces, so its breaks must fall between
    // characters.
    EXPECT_GT(free.width, width);
    EXPECT_LE(wrapped.width, width);
    EXPECT_GE(wrapped.lines, 2);
    // Nothing is lost: the wrapped text holds as much ink as the unwrapped one.
    int inkFree = Ink(Fonts().Render(GetParam().text, 26, {1, 1, 1, 1}));
    int inkWrapped = Ink(Fonts().Render(GetParam().text, 26, {1, 1, 1, 1}, FontStyle::Regular,
                                        platform::TextAlign::Centre, width));
    // Three percent leaves room for edge pixels that differ once lines move: 10,000 inked pixels
    // may become 9,700 to 10,300. A dropped word or character should exceed that.
    EXPECT_NEAR(inkWrapped, inkFree, inkFree * 0.03);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WrapTest,
    ::testing::Values(
        WrapCase{"english", "The quick brown fox jumps over the lazy dog again and again"},
        WrapCase{"chinese", "每日簽到可以獲得金幣獎勵連續簽到獎勵更多請記得每天回來"},
        WrapCase{"vietnamese", "Bạn có muốn chơi lại với đối thủ này không? Hãy chọn nhanh"},
        WrapCase{"mixed", "送你 1,000 金幣 coins 今天 today 明天 tomorrow 後天"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Font, GlyphsAreCachedAndReused) {
    // Other tests may already have filled the shared cache, which would make the absolute count
    // below depend on test order.
    Fonts().ClearCache();
    Fonts().Render("將軍 abc", 30, {1, 1, 1, 1});
    size_t after = Fonts().CachedGlyphCount();
    EXPECT_EQ(after, 6u);  // 將 軍 space a b c
    // Both the order and the colour differ from the first call, so an unchanged count shows that
    // neither takes part in identifying a cached glyph.
    Fonts().Render("abc 將軍", 30, {0, 0, 0, 1});
    EXPECT_EQ(Fonts().CachedGlyphCount(), after) << "same glyphs, same size: nothing new";
    Fonts().Render("abc", 31, {1, 1, 1, 1});
    EXPECT_EQ(Fonts().CachedGlyphCount(), after + 3) << "another size is another glyph";
}

// Sprites with text are drawn on several threads at start-up: concurrent calls must give
// exactly what one thread gives, with cold caches.
TEST(Font, ThreadsMayShareTheSet) {
    const char* texts[4] = {"楚河漢界", "Người chơi", "将军 胜负", "Draw 1,234"};
    std::vector<std::string> alone;
    for (const char* t : texts) {
        // Each reference image starts from an empty cache, so none relies on glyphs left by the
        // text before it.
        Fonts().ClearCache();
        auto img = Fonts().Render(t, 37, {1, 0, 0, 1}, FontStyle::SerifBold);
        alone.emplace_back(img.rgba.begin(), img.rgba.end());
    }
    Fonts().ClearCache();
    // All 32 slots exist before any thread starts. Each thread writes only its own eight, from t *
    // 8 on, so the vector never reallocates and needs no lock.
    std::vector<std::string> together(4 * 8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 8; ++round) {
                // Staggers the texts so that the threads render different ones in the same round:
                // in round 2, thread 3 draws text (3 + 2) % 4 = 1. Over eight rounds each thread
                // draws every text twice.
                int which = (t + round) % 4;
                auto img = Fonts().Render(texts[which], 37, {1, 0, 0, 1}, FontStyle::SerifBold);
                together[t * 8 + round].assign(img.rgba.begin(), img.rgba.end());
                // The result is ignored; the call mixes a lookup in another style with the
                // rendering on other threads.
                Fonts().HasGlyph(U'漢', FontStyle::Bold);
            }
        });
    // The results may be read only after every thread has been joined.
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t)
        for (int round = 0; round < 8; ++round)
            EXPECT_EQ(together[t * 8 + round], alone[(t + round) % 4])
                << "thread " << t << " round " << round;
}

TEST(Font, EmptyTextGivesATransparentImage) {
    platform::Image img = Fonts().Render("", 20, {1, 1, 1, 1});
    EXPECT_FALSE(img.Empty());
    EXPECT_EQ(Ink(img), 0);
}

}  // namespace
