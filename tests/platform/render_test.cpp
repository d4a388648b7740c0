// The drawing pass, checked on the pixels of the off-screen renderer: colours, opacity,
// depth, transforms, clipping, label text and the texture caches.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app_fixture.h"
#include "platform/label.h"
#include "platform/png.h"
#include "platform/render_offscreen.h"
#include "platform/render_sdl.h"
#include "platform/render_text.h"
#include "platform/sprite.h"
#include "support/temp_dir.h"

namespace platform::test {
namespace {

// Channels are ints so that differences between them can go negative before the absolute value is
// taken.
struct Rgb {
    int r, g, b;
};

// Drops alpha, so checks made through it compare colour alone.
Rgb PixelAt(const Image& img, int x, int y) {
    const std::uint8_t* p = img.At(x, y);
    return {p[0], p[1], p[2]};
}

// Each channel must be within the tolerance by itself, and a difference equal to it still passes.
bool Near(Rgb a, Rgb b, int tolerance = 6) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

std::string Show(Rgb c) {
    std::ostringstream out;
    out << '(' << c.r << ',' << c.g << ',' << c.b << ')';
    return out.str();
}

// An image whose left half is red and right half blue, top row green: enough to tell
// mirrors and turns apart.
ImageRef Marker() {
    auto img = std::make_shared<Image>(40, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            std::uint8_t* p = img->At(x, y);
            // Four of the 20 rows are green. At native size around the world origin they cover y
            // from 6 to 10, which is why the transform cases probe y = 8.
            bool top = y < 4;
            p[0] = top ? 0 : x < 20 ? 255 : 0;
            p[1] = top ? 255 : 0;
            p[2] = top ? 0 : x < 20 ? 0 : 255;
            p[3] = 255;
        }
    return img;
}

// A bare node that only switches clipping on, so the clipping test does not rely on any real panel
// class.
class ClipBox final : public Node {
public:
    bool ClipsChildren() const override { return true; }
};

class RenderTest : public AppTest {
protected:
    // The null argument means that no text rasterizer is attached; the text fixture below supplies
    // one. The marker is added here so that any test can name it in a sprite.
    void SetUp() override {
        std::string error;
        offscreen = OffscreenRenderer::Create(nullptr, &error);
        ASSERT_TRUE(offscreen) << error;
        app.Sprites().Add("marker", Marker());
    }
    // Rebuilds the draw list from the world on each call, so a property changed between two calls
    // shows in the second. The image is returned by value, and a later frame does not alter one
    // already held.
    Image Frame() {
        offscreen->Render(BuildDrawList(app.World(), &app.Sprites()));
        return offscreen->Pixels();
    }
    // Canvas pixel of a world point.
    static std::pair<int, int> At(float wx, float wy) {
        Vec2 c = WorldToCanvas({wx, wy});
        return {static_cast<int>(c.x), static_cast<int>(c.y)};
    }
    // Reads the colour at a world position, so tests can state positions in the same units as the
    // nodes they place.
    Rgb World(const Image& img, float wx, float wy) {
        auto [x, y] = At(wx, wy);
        return PixelAt(img, x, y);
    }
    std::unique_ptr<OffscreenRenderer> offscreen;
};

TEST_F(RenderTest, FrameIsCanvasSizedAndBlackWhereNothingIsDrawn) {
    Image img = Frame();
    ASSERT_EQ(img.width, 720);
    ASSERT_EQ(img.height, 1280);
    EXPECT_TRUE(Near(PixelAt(img, 10, 10), {0, 0, 0}));
}

TEST_F(RenderTest, RectanglesTakeTheirColourOpacityAndDepth) {
    auto* low = app.World().Add<ColorRect>("Low", Color{1, 0, 0, 1});
    low->size = {200, 200};
    low->depth = 5;
    auto* high = app.World().Add<ColorRect>("High", Color{0, 0, 1, 1});
    high->size = {100, 100};
    // Centred on x = 100 and 100 wide, it spans 50 to 150, while the red one spans -100 to 100.
    // The probe at x = 90 therefore lies in both, and x = -50 only in the red.
    high->position = {100, 0, 0};
    high->depth = 6;
    auto* faded = app.World().Add<ColorRect>("Faded", Color{0, 1, 0, 1});
    faded->size = {100, 100};
    faded->position = {0, -300, 0};
    // Half-opaque green over the black background gives about 128.
    faded->opacity = 0.5f;

    Image img = Frame();
    EXPECT_TRUE(Near(World(img, -50, 0), {255, 0, 0})) << Show(World(img, -50, 0));
    EXPECT_TRUE(Near(World(img, 90, 0), {0, 0, 255})) << "higher depth paints above";
    EXPECT_TRUE(Near(World(img, 0, -300), {0, 128, 0}, 8)) << Show(World(img, 0, -300));
    EXPECT_TRUE(Near(World(img, 0, 150), {0, 0, 0})) << "nothing outside the rectangles";

    low->depth = 7;  // now above the blue one
    // Depth is changed on a node that has already been drawn, so this also shows that the paint
    // order is worked out afresh for the new frame.
    img = Frame();
    EXPECT_TRUE(Near(World(img, 90, 0), {255, 0, 0}));
}

struct TransformCase {
    const char* name;
    Vec3 scale;
    float rotation;
    // What lies at world (-8, -3) and (8, -3), left and right below the sprite's centre,
    // and at (-8, 8), left above it.
    Rgb left, right, above;
};

class SpriteTransformTest : public RenderTest,
                            public ::testing::WithParamInterface<TransformCase> {};

TEST_P(SpriteTransformTest, PlacesTheImageByItsTransform) {
    const TransformCase& c = GetParam();
    auto* s = app.World().Add<Sprite>("S", "marker");
    // Takes the size from the image, 40 x 20, so that one image pixel covers one canvas pixel at
    // scale 1. It must succeed, or the probe points below would mean nothing.
    ASSERT_TRUE(s->SetNativeSize());
    s->scale = c.scale;
    s->rotation = c.rotation;
    Image img = Frame();
    // The tolerance of 40 allows for filtering while still telling the pure colours apart.
    EXPECT_TRUE(Near(World(img, -8, -3), c.left, 40)) << "left " << Show(World(img, -8, -3));
    EXPECT_TRUE(Near(World(img, 8, -3), c.right, 40)) << "right " << Show(World(img, 8, -3));
    EXPECT_TRUE(Near(World(img, -8, 8), c.above, 40)) << "above " << Show(World(img, -8, 8));
}

constexpr Rgb kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kBlack{0, 0, 0};

// Flipped upside down, the green band covers y -10 to -6, so the probes at -3 miss it and the one
// at 8 finds red. At half size the image reaches only y = 5, leaving black at 8. At double size
// the band starts at y = 12, so 8 is still red. For the quarter turn, (-8, -3) comes from image
// point (-3, 8), which is green, and (8, -3) from (-3, -8), which is red.
INSTANTIATE_TEST_SUITE_P(
    Transforms, SpriteTransformTest,
    ::testing::Values(TransformCase{"identity", {1, 1, 1}, 0, kRed, kBlue, kGreen},
                      TransformCase{"mirrored", {-1, 1, 1}, 0, kBlue, kRed, kGreen},
                      TransformCase{"upside down", {1, -1, 1}, 0, kRed, kBlue, kRed},
                      TransformCase{"turned 180", {1, 1, 1}, 180, kBlue, kRed, kBlue},
                      TransformCase{"turned -180", {1, 1, 1}, -180, kBlue, kRed, kBlue},
                      // A quarter turn counter-clockwise: the image's top (green) faces left.
                      TransformCase{"turned 90", {1, 1, 1}, 90, kGreen, kRed, kGreen},
                      TransformCase{"half size", {0.5f, 0.5f, 1}, 0, kRed, kBlue, kBlack},
                      TransformCase{"double size", {2, 2, 1}, 0, kRed, kBlue, kRed}),
    [](const auto& info) {
        // Anything but letters and digits becomes an underscore. "turned 180" and "turned -180"
        // stay distinct, as they must, because the minus sign adds a second underscore. The cast
        // matters since isalnum is undefined for negative values.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(RenderTest, SpritesAreTintedAndFaded) {
    auto* s = app.World().Add<Sprite>("S", "marker");
    s->SetNativeSize();
    // The colour multiplies the image and its alpha fades it: 255 red at half alpha over black
    // gives about 128.
    s->color = {1, 1, 1, 0.5f};
    Image img = Frame();
    EXPECT_TRUE(Near(World(img, -10, 0), {128, 0, 0}, 8)) << Show(World(img, -10, 0));
    EXPECT_TRUE(Near(World(img, 10, 0), {0, 0, 128}, 8));
    s->color = {0, 1, 1, 1};  // red removed by the tint
    img = Frame();
    EXPECT_TRUE(Near(World(img, -10, 0), {0, 0, 0}, 8));
    // Blue passes through a tint whose blue is 1, which shows that the tint works on each channel
    // separately.
    EXPECT_TRUE(Near(World(img, 10, 0), {0, 0, 255}, 8));
}

TEST_F(RenderTest, ClippingCutsChildrenToTheirPanel) {
    auto* box = app.World().Add<ClipBox>("Box");
    // The box spans -50 to 50 and its child -200 to 200. The probes at 60 and -150 lie inside the
    // child but outside the box, so only clipping can make them black.
    box->size = {100, 100};
    auto* wide = box->Add<ColorRect>("Wide", Color{1, 1, 0, 1});
    wide->size = {400, 40};
    Image img = Frame();
    EXPECT_TRUE(Near(World(img, 40, 0), {255, 255, 0}));
    EXPECT_TRUE(Near(World(img, 60, 0), {0, 0, 0})) << "cut at the panel's edge";
    EXPECT_TRUE(Near(World(img, -150, 0), {0, 0, 0}));
}

TEST_F(RenderTest, ScreenshotIsAReadablePngAndABadPathIsReported) {
    // The rectangle has the canvas's full size, so the middle pixel is green without any need to
    // work out a position.
    app.World().Add<ColorRect>("R", Color{0, 1, 0, 1})->size = {720, 1280};
    testing_support::TempDir dir;
    std::string error;
    std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(offscreen->Screenshot(BuildDrawList(app.World()), path, &error)) << error;
    Image back;
    ASSERT_TRUE(ReadPngFile(path, &back, &error)) << error;
    EXPECT_EQ(back.width, 720);
    EXPECT_EQ(back.height, 1280);
    EXPECT_TRUE(Near(PixelAt(back, 360, 640), {0, 255, 0}));

    std::string bad = (dir / "missing-folder" / "shot.png").string();
    EXPECT_FALSE(offscreen->Screenshot(BuildDrawList(app.World()), bad, &error));
    EXPECT_FALSE(error.empty());
    // The failed attempt must not leave a file behind either.
    EXPECT_FALSE(std::filesystem::exists(bad));
}

TEST_F(RenderTest, ImagesAreUploadedOnceAndKeptWhileTheyLive) {
    for (const char* name : {"S0", "S1", "S2"})
        app.World().Add<Sprite>(name, "marker")->SetNativeSize();
    Frame();
    // Three sprites share one image, so a single upload serves them all. The counters describe the
    // latest frame only, which is why the second frame reports 0 uploads but still 3 items.
    EXPECT_EQ(offscreen->Renderer().Stats().textureUploads, 1);
    Frame();
    EXPECT_EQ(offscreen->Renderer().Stats().textureUploads, 0);
    EXPECT_EQ(offscreen->Renderer().Stats().items, 3);
}

TEST(ViewportTest, FitsTheCanvasAndMapsPointsBothWays) {
    struct Case {
        int w, h;
        float scale, offsetX, offsetY;
    } cases[] = {
        {720, 1280, 1, 0, 0},        // the canvas itself
        {540, 960, 0.75f, 0, 0},     // the default window
        {1000, 960, 0.75f, 230, 0},  // wider: bars left and right
        {540, 1200, 0.75f, 0, 120},  // taller: bars above and below
    };
    for (const Case& c : cases) {
        // The scale is the smaller of width / 720 and height / 1280, and the space left over is
        // split evenly. For 1000 x 960 that is 0.75; the canvas takes 540 of the width, leaving
        // (1000 - 540) / 2 = 230 on each side.
        Viewport vp = Viewport::Fit(c.w, c.h);
        EXPECT_FLOAT_EQ(vp.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(vp.offsetX, c.offsetX) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(vp.offsetY, c.offsetY) << c.w << "x" << c.h;
        // Mapping out and back must return the same point even with bars, which fails if the
        // offset and scale are undone in the wrong order.
        Vec2 p = vp.OutputToCanvas(vp.CanvasToOutput({123, 456}));
        EXPECT_NEAR(p.x, 123, 1e-3);
        EXPECT_NEAR(p.y, 456, 1e-3);
    }
}

// ---- Text ------------------------------------------------------------------------------

class TextRenderTest : public RenderTest {
protected:
    // Replaces the base set-up instead of extending it, so the marker sprite is not registered in
    // these tests. The rasterizer must exist first, because both the renderer and the label
    // measurer are given a pointer to it.
    void SetUp() override {
        std::string error;
        text = TextRasterizer::Open(&error);
        ASSERT_TRUE(text) << error;
        offscreen = OffscreenRenderer::Create(text.get(), &error);
        ASSERT_TRUE(offscreen) << error;
        InstallLabelMeasurer(text.get());
    }
    // The measurer was installed with a raw pointer to this fixture's rasterizer. It is cleared
    // here, before the fixture is destroyed, so that no later label measures through a dead
    // object.
    void TearDown() override { InstallLabelMeasurer(nullptr); }

    // Bounding box (canvas pixels) of every pixel brighter than the background.
    struct Ink {
        // The limits start inverted so that the first ink pixel sets all four. With a count of 0
        // they mean nothing, so a test should check for ink before relying on them.
        int count = 0, x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
    };
    static Ink InkOf(const Image& img) {
        Ink ink;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const std::uint8_t* p = img.At(x, y);
                // The three channels must add up to at least 120, which leaves out the black
                // background and the faintest edge pixels.
                if (p[0] + p[1] + p[2] < 120) continue;
                ++ink.count;
                ink.x0 = std::min(ink.x0, x), ink.x1 = std::max(ink.x1, x);
                ink.y0 = std::min(ink.y0, y), ink.y1 = std::max(ink.y1, y);
            }
        return ink;
    }
    std::unique_ptr<TextRasterizer> text;
};

TEST_F(TextRenderTest, LabelsDrawTheirTextInTheirBoxAndColour) {
    auto* label = app.World().Add<Label>("L", "楚河 Hanvel Tiếng Việt", 40.0f);
    // A box 60 high centred on canvas y = 640 covers 610 to 670, the limits checked below.
    label->size = {700, 60};
    label->color = {1, 0.2f, 0.2f, 1};
    Image img = Frame();
    Ink ink = InkOf(img);
    ASSERT_GT(ink.count, 400);
    EXPECT_GE(ink.y0, 610);
    EXPECT_LE(ink.y1, 670);
    // Centred: about as much room on either side.
    EXPECT_NEAR((ink.x0 + ink.x1) / 2.0, 360, 12);
    // Its width agrees with what the label measures.
    float measured = MeasureText(label->ShownText(), 40);
    // The measured width may include spacing around the glyphs that leaves no ink, hence the slack
    // of 16.
    EXPECT_NEAR(ink.x1 - ink.x0, measured, 16);
    // Looks for a pixel with strong red, since thin strokes are blended with the background and
    // say little about the tint. Untinted white text would have equally strong green there. Both
    // loops stop at the first match.
    const std::uint8_t* p = nullptr;
    for (int x = ink.x0; x <= ink.x1 && !p; ++x)
        for (int y = ink.y0; y <= ink.y1 && !p; ++y)
            if (img.At(x, y)[0] > 200) p = img.At(x, y);
    ASSERT_NE(p, nullptr);
    EXPECT_LT(p[1], 120) << "tinted red";
}

TEST_F(TextRenderTest, AlignmentMovesTheTextWithinItsBox) {
    auto* label = app.World().Add<Label>("L", "Hanvel", 40.0f);
    // A box 600 wide centred on the 720-wide canvas runs from x = 60 to 660, where the left and
    // right edges of the ink are expected.
    label->size = {600, 60};
    label->align = TextAlign::Left;
    Ink left = InkOf(Frame());
    label->align = TextAlign::Right;
    Ink right = InkOf(Frame());
    EXPECT_NEAR(left.x0, 60, 6);
    EXPECT_NEAR(right.x1, 660, 6);
}

TEST_F(TextRenderTest, LinesStackDownwardsFromTheTop) {
    auto* label = app.World().Add<Label>("L", "one", 40.0f);
    label->size = {600, 400};
    Ink one = InkOf(Frame());
    label->SetText("one\ntwo\nthree");
    Ink three = InkOf(Frame());
    EXPECT_NEAR(one.y0, three.y0, 3) << "the first line stays at the top";
    // Two more lines at 1.2 times the size of 40 move the bottom by 2 * 48 = 96. The first and
    // last words both end on the baseline, with no descenders to disturb the comparison.
    EXPECT_NEAR(three.y1 - one.y1, 2 * 40 * 1.2, 8);
}

TEST_F(TextRenderTest, VerticalAlignmentPlacesTheLinesAndLinkTapsFollow) {
    // Two lines of 48 make a block 96 high, so its middle lies 48 from the top or bottom edge of
    // the box, or at the centre, 640.
    auto* label = app.World().Add<Label>("L", "[url=a]first[/url]\n[url=b]second[/url]", 40.0f);
    label->size = {600, 400};  // canvas y 440 to 840
    std::string tapped;
    label->OnLinkClicked([&](const std::string& target) { tapped = target; });
    struct Case {
        TextVAlign valign;
        double inkCentre;  // canvas y of the middle of the two lines
    } cases[] = {
        {TextVAlign::Top, 440 + 48}, {TextVAlign::Middle, 640}, {TextVAlign::Bottom, 840 - 48}};
    for (const Case& c : cases) {
        label->valign = c.valign;
        Ink ink = InkOf(Frame());
        EXPECT_NEAR((ink.y0 + ink.y1) / 2.0, c.inkCentre, 8) << static_cast<int>(c.valign);
        // A tap on the second line's ink reaches the second link.
        tapped.clear();
        // Ten pixels above the lowest ink is still within the second line, and x = 360 is its
        // middle. The target is emptied first so that a "b" from the previous alignment cannot
        // pass for this tap.
        app.Input().Tap({360, static_cast<float>(ink.y1 - 10)});
        EXPECT_EQ(tapped, "b") << static_cast<int>(c.valign);
    }
}

TEST_F(TextRenderTest, LineImagesAreCachedAcrossFrames) {
    app.World().Add<Label>("A", "Hanvel", 30.0f)->size = {300, 50};
    app.World().Add<Label>("B", "Hanvel", 30.0f)->size = {300, 50};
    Frame();
    // Two labels with the same text and size share one rendered line. On the next frame nothing is
    // rendered again, so the cache outlives the frame that filled it.
    EXPECT_EQ(offscreen->Renderer().Stats().textRenders, 1);
    Frame();
    EXPECT_EQ(offscreen->Renderer().Stats().textRenders, 0);
}

}  // namespace
}  // namespace platform::test
