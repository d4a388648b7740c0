/*
 * Draws the game's sprites in memory and checks them by counting and comparing pixels, with no
 * stored reference pictures. One group of tests walks the sprite list and a filled catalogue for
 * names, sizes and blank pictures; another draws single sprites by name and measures edges, ink
 * colours, board geometry and the badge's colours. The drawing tests share one font set, opened on
 * first use. The colour and brightness limits are thresholds on 0-255 channel values, so restyling
 * a sprite can fail a test although its shape is unchanged.
 */
#include "art/art.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

using platform::Image;

// The function-local static opens the fonts once, at the first call, and later calls return the
// same set. A failure aborts the whole test program instead of failing one test, since the
// reference returned here must point at a real font set.
platform::FontSet& Fonts() {
    static std::unique_ptr<platform::FontSet> fonts = [] {
        std::string error;
        auto f = platform::FontSet::Open(&error);
        if (!f) {
            std::fprintf(stderr, "cannot open the fonts: %s\n", error.c_str());
            std::abort();
        }
        return f;
    }();
    return *fonts;
}

// Pixels are four bytes in the order red, green, blue, alpha, so index 3 is the alpha. There is no
// bounds check here: callers keep x and y inside the image.
int Alpha(const Image& img, int x, int y) {
    return img.At(x, y)[3];
}

// Weighted brightness from 0 (black) to 255 (white). Alpha is ignored, so a transparent pixel with
// zero colour bytes reads as black; callers that count dark pixels on a sprite with transparent
// parts must test alpha too.
float Luma(const Image& img, int x, int y) {
    const std::uint8_t* p = img.At(x, y);
    return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
}

// The whole catalogue at once: every sprite present, at its size, with something drawn.
TEST(Art, CatalogueHoldsEverySpriteAtItsSizeAndNoneIsBlank) {
    platform::SpriteCatalogue cat;
    art::FillCatalogue(cat, Fonts());
    std::set<std::string> names;
    for (const auto& sprite : art::SpriteSpecs()) {
        // insert reports false in .second when the name is already in the set, which is how a
        // duplicate in the list shows up.
        EXPECT_TRUE(names.insert(sprite.name).second) << "twice: " << sprite.name;
        auto img = cat.Find(sprite.name);
        // An ASSERT, because the lines below dereference img.
        ASSERT_TRUE(img) << sprite.name;
        EXPECT_EQ(img->width, sprite.width) << sprite.name;
        EXPECT_EQ(img->height, sprite.height) << sprite.name;
        long painted = 0;
        std::set<std::uint32_t> colours;
        for (int y = 0; y < img->height; y += 2)
            for (int x = 0; x < img->width; x += 2) {
                const std::uint8_t* p = img->At(x, y);
                painted += p[3] > 16;
                if (p[3] > 16)
                    colours.insert(
                        static_cast<std::uint32_t>(p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]));
            }
        // The number of sampled pixels, as the loops take every second row and column from 0. The
        // +1 rounds odd sizes up: a width of 7 samples x = 0, 2, 4, 6, which is (7 + 1) / 2 = 4.
        long cells = static_cast<long>((img->width + 1) / 2) * ((img->height + 1) / 2);
        EXPECT_GT(painted, cells / 50) << sprite.name << " is almost empty";
        // "dim" is excused from the colour count alone; it must still have its size and enough
        // painted pixels.
        if (sprite.name != "dim") {
            EXPECT_GT(colours.size(), 3u) << sprite.name << " is one flat colour and alpha";
        }
    }
    EXPECT_EQ(cat.Size(), art::SpriteSpecs().size());
    EXPECT_EQ(cat.DrawnCount(), art::SpriteSpecs().size());
}

// Sprites the game's code asks for by name, at the sizes it sets where it sets one.
struct Named {
    std::string name;
    int width = 0, height = 0;  // 0: any size
};

// Feeds the parameterized test below, so it runs while gtest registers tests. It builds plain
// names and sizes and draws nothing, so it needs no fonts.
std::vector<Named> NamedSprites() {
    std::vector<Named> out;
    for (int kind = 1; kind <= 7; ++kind)
        for (const char* side : {"_r", "_b"})
            out.push_back(
                {"chess_" + std::to_string(kind) + side, art::kPieceSize, art::kPieceSize});
    for (const char* n : {"chess_back_r", "chess_back_b", "chess_empty"})
        out.push_back({n, art::kPieceSize, art::kPieceSize});
    out.push_back({"board", art::kBoardWidth, art::kBoardHeight});
    for (const char* n : {"img_draw", "img_draw_dis", "img_resign", "img_resign_dis"})
        out.push_back({n, 207, 84});
    for (const char* n : {"btn_2_active",
                          "btn_2_inactive",
                          "signal_green",
                          "signal_yellow",
                          "signal_red",
                          "signal_black",
                          "char_win",
                          "char_lose",
                          "char_draw",
                          "chop_be_first",
                          "chop_be_first_no",
                          "stamp_play_again",
                          "stamp_exited",
                          "badge_1",
                          "badge_2",
                          "badge_3",
                          "room_bg_0",
                          "room_bg_1",
                          "room_bg_2",
                          "room_bg_3",
                          "chat_tab_emotion",
                          "chat_tab_emotion_in",
                          "chat_tab_sentences",
                          "chat_tab_sentences_in",
                          "btn_box_open",
                          "btn_box_wait",
                          "treasure_box",
                          "treasure_box_open",
                          "avatar_red",
                          "coin",
                          "marker_move",
                          "marker_capture",
                          "marker_last",
                          "check_bg",
                          "check_spear_left",
                          "check_spear_right",
                          "dragon",
                          "dialog_frame",
                          "panel",
                          "btn_red_l",
                          "btn_red_l_pressed",
                          "loading",
                          "toast_bg",
                          "bg_menu",
                          "bg_game"})
        out.push_back({n});
    return out;
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Named.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Named& n, std::ostream* os) {
    *os << n.name;
}

class NamedSpriteTest : public ::testing::TestWithParam<Named> {};

TEST_P(NamedSpriteTest, IsInTheCatalogue) {
    const Named& n = GetParam();
    // Points into the list that SpriteSpecs() gives, so that list must outlive the loop.
    const art::SpriteSpec* found = nullptr;
    for (const auto& sprite : art::SpriteSpecs())
        if (sprite.name == n.name) found = &sprite;
    ASSERT_NE(found, nullptr) << n.name;
    // Width decides for both: a zero width skips the height check as well.
    if (n.width) {
        EXPECT_EQ(found->width, n.width);
        EXPECT_EQ(found->height, n.height);
    }
}

// The sprite name becomes the test's suffix. gtest accepts just letters, digits and underscores
// there and rejects duplicates, so names in the list must keep to that.
INSTANTIATE_TEST_SUITE_P(Names, NamedSpriteTest, ::testing::ValuesIn(NamedSprites()),
                         [](const auto& info) { return info.param.name; });

// Round sprites must have soft edges: partial alpha all around, and nowhere a transparent
// pixel beside an opaque one.
class SmoothEdgeTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SmoothEdgeTest, EdgesAreAntiAliased) {
    Image img = art::DrawSprite(GetParam(), Fonts());
    ASSERT_FALSE(img.Empty());
    int partial = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            int a = Alpha(img, x, y);
            partial += a > 0 && a < 255;
            if (x + 1 < img.width) {
                int b = Alpha(img, x + 1, y);
                // Compares horizontal neighbours only, and fails just for the full jump: 0 beside
                // 255 is an error, 0 beside 254 is not.
                EXPECT_FALSE((a == 0 && b == 255) || (a == 255 && b == 0))
                    << GetParam() << " at " << x << "," << y;
            }
        }
    EXPECT_GT(partial, img.width) << "too few edge pixels with partial alpha";
    // A row through the middle rises from transparent through partial to opaque.
    int y = img.height / 2, x = 0;
    while (x < img.width && Alpha(img, x, y) == 0) ++x;
    // A fully transparent middle row leaves x at the width; stopping here keeps the next line from
    // reading past the row.
    ASSERT_LT(x, img.width);
    EXPECT_LT(Alpha(img, x, y), 255);
}

INSTANTIATE_TEST_SUITE_P(Sprites, SmoothEdgeTest,
                         ::testing::Values("chess_4_r", "chess_7_b", "chess_back_r", "chess_back_b",
                                           "chess_empty", "coin", "marker_move", "btn_icon_back",
                                           "avatar_black", "slider_knob", "btn_green_m", "dragon"));

// Red pieces carry red ink, black pieces none.
class PieceInkTest : public ::testing::TestWithParam<int> {};

TEST_P(PieceInkTest, CharacterInTheSideColour) {
    // Red must beat both green and blue by more than 70: (180, 40, 30) counts, while a wood-like
    // (200, 150, 90) does not, as 200 is below 150 + 70.
    auto redInk = [](const Image& img) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const std::uint8_t* p = img.At(x, y);
                n += p[3] > 200 && p[0] > 120 && p[0] > p[1] + 70 && p[0] > p[2] + 70;
            }
        return n;
    };
    // The alpha test keeps transparent pixels, whose colour bytes may be zero, from counting as
    // dark ink.
    auto darkInk = [](const Image& img) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) n += img.At(x, y)[3] > 200 && Luma(img, x, y) < 70;
        return n;
    };
    int kind = GetParam();
    Image red = art::DrawSprite("chess_" + std::to_string(kind) + "_r", Fonts());
    Image black = art::DrawSprite("chess_" + std::to_string(kind) + "_b", Fonts());
    EXPECT_GT(redInk(red), 150);
    EXPECT_EQ(redInk(black), 0);
    EXPECT_GT(darkInk(black), 150);
    EXPECT_LT(darkInk(red), 20);
    EXPECT_NE(red.rgba, black.rgba);
}

// The end of Range is exclusive, so this gives kinds 1 to 7.
INSTANTIATE_TEST_SUITE_P(Kinds, PieceInkTest, ::testing::Range(1, 8));

TEST(Art, EveryPieceFaceIsDistinct) {
    std::set<std::string> faces;
    auto bytes = [](const Image& img) { return std::string(img.rgba.begin(), img.rgba.end()); };
    for (int kind = 1; kind <= 7; ++kind)
        for (const char* side : {"_r", "_b"})
            faces.insert(bytes(art::DrawSprite("chess_" + std::to_string(kind) + side, Fonts())));
    faces.insert(bytes(art::DrawSprite("chess_back_r", Fonts())));
    faces.insert(bytes(art::DrawSprite("chess_back_b", Fonts())));
    // Identical pictures collapse into one set entry, so 16 means that 7 kinds on 2 sides plus the
    // 2 backs all differ.
    EXPECT_EQ(faces.size(), 16u);
}

// The board's lines meet exactly where the match puts its pieces.
TEST(Art, BoardPointsLieOnTheGridLines) {
    Image board = art::DrawSprite("board", Fonts());
    for (int y = 0; y <= 9; ++y)
        for (int x = 0; x <= 8; ++x) {
            auto p = art::BoardPointPixel(x, y);
            EXPECT_LT(Luma(board, static_cast<int>(p.x), static_cast<int>(p.y)), 110)
                << "point " << x << "," << y;
        }
    // Middles of cells away from the palaces and the river are bare wood.
    for (auto [x, y] :
         {std::pair{0, 0}, std::pair{1, 1}, std::pair{6, 2}, std::pair{0, 6}, std::pair{7, 8}}) {
        // The midpoint of two diagonally opposite points is the cell's centre: cell 0,0 lies
        // between points 0,0 and 1,1.
        auto a = art::BoardPointPixel(x, y), b = art::BoardPointPixel(x + 1, y + 1);
        EXPECT_GT(Luma(board, static_cast<int>((a.x + b.x) / 2), static_cast<int>((a.y + b.y) / 2)),
                  150)
            << "cell " << x << "," << y;
    }
    // The pitch and the corners agree with the display positions.
    EXPECT_FLOAT_EQ(art::BoardPointLocal(8, 9).x, 280);
    // With the next line this fixes the vertical span: 320 - (-310) = 630 over nine steps, a pitch
    // of 70.
    EXPECT_FLOAT_EQ(art::BoardPointLocal(8, 9).y, 320);
    EXPECT_FLOAT_EQ(art::BoardPointLocal(0, 0).y, -310);
    EXPECT_FLOAT_EQ(art::BoardPointPixel(1, 0).x - art::BoardPointPixel(0, 0).x,
                    art::kPointSpacing);
}

TEST(Art, BoardRiverCarriesItsText) {
    Image board = art::DrawSprite("board", Fonts());
    auto inkIn = [&](float x0, float x1) {
        // Row 5 lies above row 4 in the picture, so it gives the smaller y; swapped, the loop
        // would count nothing. The 6-pixel inset keeps the river's bank lines out of the count.
        float y0 = art::BoardPointPixel(0, 5).y + 6, y1 = art::BoardPointPixel(0, 4).y - 6;
        int n = 0;
        for (int y = static_cast<int>(y0); y < y1; ++y)
            for (int x = static_cast<int>(x0); x < x1; ++x) n += Luma(board, x, y) < 120;
        return n;
    };
    float left = art::BoardPointPixel(1, 0).x, right = art::BoardPointPixel(3, 0).x;
    float mid0 = art::BoardPointPixel(3, 0).x + 8, mid1 = art::BoardPointPixel(5, 0).x - 8;
    EXPECT_GT(inkIn(left, right), 400) << "楚河";
    EXPECT_GT(inkIn(art::BoardPointPixel(5, 0).x, art::BoardPointPixel(7, 0).x), 400) << "漢界";
    EXPECT_LT(inkIn(mid0, mid1), 40) << "the middle of the river is bare";
}

TEST(Art, UnknownSpriteDrawsNothing) {
    EXPECT_TRUE(art::DrawSprite("no_such_sprite", Fonts()).Empty());
}

}  // namespace

// The ratio zones' badge reads as coins that multiply, not as a red round close button:
// most of it is a gold coin, and the red is a small tag beside it.
TEST(Art, BetRatioBadgeIsAGoldCoinWithARedTag) {
    Image badge = art::DrawSprite("icon_bet_ratio", Fonts());
    int gold = 0, red = 0, opaque = 0;
    for (int y = 0; y < badge.height; ++y)
        for (int x = 0; x < badge.width; ++x) {
            const std::uint8_t* p = badge.At(x, y);
            if (p[3] < 200) continue;
            ++opaque;
            // Gold and red can overlap: an orange (220, 140, 60) has a red-green gap of 80, which
            // is under 90 and over 70, so it counts as both.
            gold += p[0] > 170 && p[1] > 120 && p[2] < 130 && p[0] - p[1] < 90;
            red += p[0] > 120 && p[0] > p[1] + 70 && p[0] > p[2] + 70;
        }
    // Strict, so a badge with no opaque pixels fails here with 0 against 0.
    EXPECT_GT(gold, red) << "gold " << gold << ", red " << red;
    EXPECT_GT(gold, opaque / 4) << "gold " << gold << " of " << opaque;
    EXPECT_GT(red, 0) << "the tag";
    EXPECT_LT(red, opaque / 3) << "red " << red << " of " << opaque;
}
