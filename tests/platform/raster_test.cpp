/*
 * Draws small shapes, blends, blurs, shadows and textures into in-memory images and checks the
 * resulting RGBA bytes. Shapes and blends run as tables of cases, while the other operations have
 * a test of their own. Most checks read alpha, because a new image starts transparent and coverage
 * therefore shows up directly in that channel. Rounding and filtering are allowed for with small
 * tolerances, and exact equality is kept for fully opaque, fully clear or repeated results.
 */
#include "platform/raster.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace platform;
using namespace platform::raster;

// At gives a pointer to the pixel's four bytes in RGBA order, so index 3 is alpha.
int AlphaAt(const Image& img, int x, int y) {
    return img.At(x, y)[3];
}

// Pixels whose alpha is neither 0 nor 255: the anti-aliased edge.
int PartialPixels(const Image& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) n += AlphaAt(img, x, y) > 0 && AlphaAt(img, x, y) < 255;
    return n;
}

// A transparent pixel right beside an opaque one is a jagged edge.
bool HasHardEdge(const Image& img) {
    // Horizontal neighbours are compared first and vertical ones in the second pass. Diagonal
    // pairs are not compared, and each loop stops one short so that the neighbour stays inside the
    // image.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x + 1 < img.width; ++x) {
            int a = AlphaAt(img, x, y), b = AlphaAt(img, x + 1, y);
            if ((a == 0 && b == 255) || (a == 255 && b == 0)) return true;
        }
    for (int y = 0; y + 1 < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            int a = AlphaAt(img, x, y), b = AlphaAt(img, x, y + 1);
            if ((a == 0 && b == 255) || (a == 255 && b == 0)) return true;
        }
    return false;
}

struct ShapeCase {
    const char* name;
    std::function<void(Image&)> draw;
    Point inside;   // a pixel well inside the shape
    Point outside;  // a pixel well outside it
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

class ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

// The two probes catch a misplaced or unfilled shape. The last two checks catch a jagged outline,
// since a smooth one needs partly covered pixels between clear and opaque.
TEST_P(ShapeTest, OpaqueInsideClearOutsideSmoothEdge) {
    const ShapeCase& c = GetParam();
    Image img(64, 64);
    c.draw(img);
    EXPECT_EQ(AlphaAt(img, static_cast<int>(c.inside.x), static_cast<int>(c.inside.y)), 255);
    EXPECT_EQ(AlphaAt(img, static_cast<int>(c.outside.x), static_cast<int>(c.outside.y)), 0);
    EXPECT_GT(PartialPixels(img), 8) << "no anti-aliased edge";
    EXPECT_FALSE(HasHardEdge(img)) << "a transparent pixel touches an opaque one";
}

const Color kRed = Hex(0xFF0000);

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeTest,
    ::testing::Values(ShapeCase{"circle",
                                [](Image& i) {
                                    FillCircle(i, {32.3f, 31.7f}, 20.4f, kRed);
                                },
                                {32, 32},
                                {2, 2}},
                      ShapeCase{"ring",
                                [](Image& i) {
                                    // The inside probe (52, 32) lies exactly 20 from the centre,
                                    // on the stroke, and the outside probe is the middle of the
                                    // hole, which must stay clear.
                                    StrokeCircle(i, {32, 32}, 20, 5, kRed);
                                },
                                {52, 32},
                                {32, 32}},
                      ShapeCase{"ellipse",
                                [](Image& i) {
                                    FillEllipse(i, {32, 32}, 25, 12.5f, kRed);
                                },
                                {32, 32},
                                {32, 4}},
                      ShapeCase{"slanted line",
                                [](Image& i) {
                                    // The inside probe (32, 30) is the midpoint of the two ends.
                                    DrawLine(i, {6, 10}, {58, 50}, 6, kRed);
                                },
                                {32, 30},
                                {58, 6}},
                      ShapeCase{"round rect",
                                [](Image& i) {
                                    // The outside probe (7, 11) is within the bounding rectangle
                                    // but beyond the rounding. The corner's arc is centred at
                                    // (18.5, 22.5), and the pixel's centre (7.5, 11.5) is about
                                    // 15.6 from it, more than the radius of 12.
                                    FillRoundRect(i, {6.5f, 10.5f, 50, 40}, 12, kRed);
                                },
                                {32, 30},
                                {7, 11}},
                      ShapeCase{"star",
                                [](Image& i) {
                                    FillPolygon(i, StarPoints({32, 33}, 5, 28, 12), kRed);
                                },
                                {32, 33},
                                {4, 60}}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, so spaces are
        // replaced.
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

// The destination holds stored bytes and the source holds floats from 0 to 1. Expected values are
// on the 0 to 255 scale, with colour not multiplied by alpha.
struct BlendCase {
    const char* name;
    std::array<std::uint8_t, 4> dst;
    Color src;
    float coverage;
    std::array<int, 4> expected;
};

void PrintTo(const BlendCase& c, std::ostream* os) {
    *os << c.name;
}

class BlendTest : public ::testing::TestWithParam<BlendCase> {};

TEST_P(BlendTest, SourceOver) {
    const BlendCase& c = GetParam();
    Image img(1, 1);
    std::copy(c.dst.begin(), c.dst.end(), img.At(0, 0));
    BlendPixel(img, 0, 0, c.src, c.coverage);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(img.At(0, 0)[k], c.expected[k], 1) << "channel " << k;
}

// In half_over_half the new alpha is 0.5 + 0.5 * 0.5 = 0.75, or 191. Red contributes 0.5 of that
// and blue 0.25, and dividing by 0.75 gives 170 and 85. Without that division the colours would
// come out too dark.
INSTANTIATE_TEST_SUITE_P(
    Blending, BlendTest,
    ::testing::Values(
        BlendCase{"opaque_replaces", {0, 0, 255, 255}, {1, 0, 0, 1}, 1, {255, 0, 0, 255}},
        BlendCase{"half_over_opaque", {0, 0, 255, 255}, {1, 0, 0, 1}, 0.5f, {128, 0, 128, 255}},
        BlendCase{"half_alpha_colour", {0, 0, 255, 255}, {1, 0, 0, 0.5f}, 1, {128, 0, 128, 255}},
        // Over transparent, the colour stays pure: no darkening toward black.
        BlendCase{"over_transparent", {0, 0, 0, 0}, {1, 0, 0, 0.5f}, 1, {255, 0, 0, 128}},
        BlendCase{"half_over_half", {0, 0, 255, 128}, {1, 0, 0, 0.5f}, 1, {170, 0, 85, 191}},
        BlendCase{"nothing_changes_nothing", {10, 20, 30, 40}, {1, 1, 1, 1}, 0, {10, 20, 30, 40}}),
    [](const auto& info) { return std::string(info.param.name); });

// One point lies left of the image and the other is one row below its last row, y = 1. Neither may
// wrap round to another pixel.
TEST(Raster, BlendOutsideTheImageIsIgnored) {
    Image img(2, 2);
    BlendPixel(img, -1, 0, kRed, 1);
    BlendPixel(img, 0, 2, kRed, 1);
    for (std::uint8_t b : img.rgba) EXPECT_EQ(b, 0);
}

TEST(Raster, DownsampleAveragesPremultiplied) {
    // Opaque red beside transparent black must halve alpha, not darken the red.
    Image img(2, 2);
    BlendPixel(img, 0, 0, kRed, 1);
    BlendPixel(img, 1, 1, kRed, 1);
    Image half = Downsample2x(img);
    ASSERT_EQ(half.width, 1);
    ASSERT_EQ(half.height, 1);
    EXPECT_EQ(half.At(0, 0)[0], 255);
    EXPECT_EQ(half.At(0, 0)[1], 0);
    // Two of the four pixels are opaque, so alpha averages (255 + 255) / 4 = 127.5. Red stays at
    // 255 because the clear pixels carry no weight in the colour.
    EXPECT_NEAR(half.At(0, 0)[3], 128, 1);
}

TEST(Raster, BilinearScalingKeepsUniformColourAndSize) {
    Image img(10, 6);
    Clear(img, Hex(0x336699));
    // Covers enlarging, shrinking, a change of proportions and a single pixel. A flat colour must
    // survive them all, so any weights that do not add up to one would show.
    for (auto [w, h] : {std::pair{20, 12}, std::pair{5, 3}, std::pair{3, 17}, std::pair{1, 1}}) {
        Image out = ScaleBilinear(img, w, h);
        ASSERT_EQ(out.width, w);
        ASSERT_EQ(out.height, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                EXPECT_NEAR(out.At(x, y)[0], 0x33, 1);
                EXPECT_NEAR(out.At(x, y)[2], 0x99, 1);
                EXPECT_EQ(out.At(x, y)[3], 255) << w << "x" << h << " at " << x << "," << y;
            }
    }
}

TEST(Raster, BilinearScalingInterpolatesAGradient) {
    Image img(2, 1);
    Clear(img, Hex(0x000000));
    img.At(1, 0)[0] = 255;
    // Sampled at pixel centres, x = 4 falls at source position 4.5 / 4 - 0.5 = 0.625, which gives
    // about 159. Nearest-pixel scaling would give 0 or 255 there and miss the middle band.
    Image out = ScaleBilinear(img, 8, 1);
    for (int x = 1; x < 8; ++x) EXPECT_GE(out.At(x, 0)[0], out.At(x - 1, 0)[0]);
    EXPECT_LT(out.At(0, 0)[0], 40);
    EXPECT_GT(out.At(7, 0)[0], 215);
    EXPECT_GT(out.At(4, 0)[0], 60);
    EXPECT_LT(out.At(4, 0)[0], 200);
}

TEST(Raster, BlurSpreadsAndKeepsTheTotal) {
    Image img(41, 41);
    // The square spans 15 to 25 in a 41-pixel image, leaving 15 clear pixels on each side. A blur
    // of 6 therefore has room to spread without losing alpha over the border.
    FillRect(img, {15, 15, 11, 11}, Hex(0xFFFFFF));
    long before = 0, after = 0;
    // Starting at 3 and stepping by 4 visits only the alpha bytes.
    for (int i = 3; i < static_cast<int>(img.rgba.size()); i += 4) before += img.rgba[i];
    Blur(img, 6);
    for (int i = 3; i < static_cast<int>(img.rgba.size()); i += 4) after += img.rgba[i];
    EXPECT_NEAR(static_cast<double>(after), static_cast<double>(before), before * 0.02);
    EXPECT_GT(AlphaAt(img, 12, 20), 0);  // spread outside the square
    EXPECT_LT(AlphaAt(img, 20, 20), 255);
    EXPECT_GT(AlphaAt(img, 20, 20), AlphaAt(img, 13, 20));
}

TEST(Raster, ShadowIsPaddedAndSoft) {
    Image shape(40, 30);
    FillRect(shape, {0, 0, 40, 30}, Hex(0xFFFFFF));
    for (int radius : {3, 8}) {
        Image s = Shadow(shape, radius, Hex(0x000000, 0.5f));
        // The result grows by the radius on all four sides: with a radius of 3, 40 x 30 becomes 46
        // x 36. The shape itself therefore starts at (radius, radius).
        EXPECT_EQ(s.width, 40 + 2 * radius);
        EXPECT_EQ(s.height, 30 + 2 * radius);
        EXPECT_LE(s.At(s.width / 2, s.height / 2)[0], 2);
        EXPECT_NEAR(AlphaAt(s, s.width / 2, s.height / 2), 128, 24);
        EXPECT_LE(AlphaAt(s, 0, 0), 3);
        // x = radius is the shape's own left edge, where the blur mixes in the clear padding, so
        // it must be clearly weaker than the centre.
        EXPECT_LT(AlphaAt(s, radius, s.height / 2), AlphaAt(s, s.width / 2, s.height / 2) * 0.75);
        EXPECT_GT(PartialPixels(s), 20);
    }
}

TEST(Raster, SoftShadowFadesAcrossTheEdge) {
    Image img(60, 60);
    SoftShadowRoundRect(img, {15, 15, 30, 30}, 6, 5, Hex(0x000000, 1));
    EXPECT_EQ(AlphaAt(img, 30, 30), 255);
    EXPECT_EQ(AlphaAt(img, 2, 30), 0);
    // Alpha falls steadily from inside to outside across the edge at x = 15.
    for (int x = 9; x < 21; ++x) EXPECT_LE(AlphaAt(img, x, 30), AlphaAt(img, x + 1, 30)) << x;
    // The edge itself should be near half strength. The wide tolerance leaves room for the exact
    // falloff curve.
    EXPECT_NEAR(AlphaAt(img, 15, 30), 128, 40);
}

TEST(Raster, NoiseIsDeterministicBoundedAndVaries) {
    // The limits start the wrong way round so that samples inside 0 to 1 pull them apart.
    float lo = 1, hi = 0;
    for (int i = 0; i < 500; ++i) {
        float x = i * 0.37f, y = i * 0.11f;
        float v = ValueNoise(x, y, 3);
        EXPECT_EQ(v, ValueNoise(x, y, 3));
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 1);
        lo = std::min(lo, v), hi = std::max(hi, v);
        float f = Fbm(x, y, 4, 3);
        EXPECT_GE(f, 0);
        EXPECT_LE(f, 1);
    }
    EXPECT_GT(hi - lo, 0.5f);
    // The same point under another seed must differ, otherwise the seed would have no effect.
    EXPECT_NE(ValueNoise(1.5f, 2.5f, 3), ValueNoise(1.5f, 2.5f, 4));
}

TEST(Raster, WoodGrainIsOpaqueBetweenItsTwoColours) {
    Image img(64, 64);
    WoodStyle style;
    FillWoodGrain(img, {0, 0, 64, 64}, style);
    int distinct = 0, prev = -1;
    for (int y = 0; y < 64; ++y) {
        const std::uint8_t* p = img.At(5, y);
        EXPECT_EQ(p[3], 255);
        // The style's floats are truncated to bytes here, so one step of slack on either side
        // absorbs the rounding.
        EXPECT_GE(p[0], static_cast<int>(style.dark.r * 255) - 1);
        EXPECT_LE(p[0], static_cast<int>(style.light.r * 255) + 1);
        // Counts the rows whose red differs from the row above, not the number of different
        // values. The first row always counts because prev starts at -1.
        distinct += p[0] != prev;
        prev = p[0];
    }
    EXPECT_GT(distinct, 8) << "no grain across the rings";
}

TEST(Raster, DrawComposesAtAnOffsetAndClips) {
    Image dst(4, 4), src(3, 3);
    Clear(src, kRed);
    // Only the top-left 2 x 2 of the source fits, covering destination pixels 2 and 3 on each
    // axis.
    Draw(dst, src, 2, 2);
    EXPECT_EQ(AlphaAt(dst, 1, 1), 0);
    EXPECT_EQ(AlphaAt(dst, 2, 2), 255);
    EXPECT_EQ(AlphaAt(dst, 3, 3), 255);
    // At (-2, -2) only source pixel (2, 2) lands inside, on (0, 0), and half opacity over a clear
    // pixel gives about 128. Its neighbour (1, 0) must stay clear.
    Draw(dst, src, -2, -2, 0.5f);
    EXPECT_NEAR(AlphaAt(dst, 0, 0), 128, 1);
    EXPECT_EQ(AlphaAt(dst, 1, 0), 0);
}

}  // namespace
