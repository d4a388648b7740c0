// The dirty check and the frame pacing: what differs between two frames' draw lists, and
// how soon the window steps the next frame because of it.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/draw_list.h"
#include "platform/frame_diff.h"
#include "platform/frame_pacer.h"
#include "platform/label.h"
#include "platform/node.h"
#include "platform/sprite.h"

namespace platform::test {
namespace {

// A small page: a background, an emblem, a label.
struct Page {
    Node root{"root"};
    SpriteCatalogue sprites;
    ColorRect* bg;
    Sprite* emblem;
    Label* title;
    Page() {
        sprites.Add("emblem", std::make_shared<Image>(100, 100));
        sprites.Add("other", std::make_shared<Image>(100, 100));
        bg = root.Add<ColorRect>("bg", Color{0.2f, 0.3f, 0.4f, 1});
        bg->size = {720, 1280};
        emblem = root.Add<Sprite>("emblem", "emblem");
        emblem->size = {100, 100};
        emblem->position = {0, 200, 0};
        title = root.Add<Label>("title", "Hanvel", 40.0f);
        title->size = {400, 60};
        title->position = {0, -300, 0};
    }
    DrawList List() { return BuildDrawList(root, &sprites); }
};

TEST(FrameDiff, AnUnchangedTreeGivesAnUnchangedFrame) {
    Page page;
    FrameDiff d = CompareFrames(page.List(), page.List());
    EXPECT_FALSE(d.changed);
    EXPECT_FALSE(d.whole);
}

TEST(FrameDiff, AMovedItemIsMotionOverWhereItWasAndIs) {
    Page page;
    DrawList before = page.List();
    page.emblem->position = {30, 240, 0};  // 50 canvas pixels away
    FrameDiff d = CompareFrames(before, page.List());
    EXPECT_TRUE(d.changed);
    EXPECT_FALSE(d.whole);
    EXPECT_FALSE(d.jump);
    EXPECT_NEAR(d.motion, 50.0f, 1e-3);
    // The area holds the old box (-50..50, 150..250) and the new one (-20..80, 190..290),
    // and nothing of the label far below.
    EXPECT_NEAR(d.area.x, -50, 1e-3);
    EXPECT_NEAR(d.area.y, 150, 1e-3);
    EXPECT_NEAR(d.area.w, 130, 1e-3);
    EXPECT_NEAR(d.area.h, 140, 1e-3);
}

TEST(FrameDiff, ATurnIsMeasuredAtTheFarthestCorner) {
    Page page;
    DrawList before = page.List();
    page.emblem->rotation = 90;
    FrameDiff d = CompareFrames(before, page.List());
    // A corner 50 * sqrt(2) from the centre goes a quarter turn: the chord is 100.
    EXPECT_NEAR(d.motion, 100.0f, 1e-2);
}

struct ContentCase {
    const char* what;
    void (*change)(Page&);
    bool whole, jump;
    float fade;
};

class FrameDiffContent : public ::testing::TestWithParam<ContentCase> {};

TEST_P(FrameDiffContent, TellsAJumpAFadeAndANewShape) {
    Page page;
    DrawList before = page.List();
    GetParam().change(page);
    FrameDiff d = CompareFrames(before, page.List());
    EXPECT_TRUE(d.changed) << GetParam().what;
    EXPECT_EQ(d.whole, GetParam().whole) << GetParam().what;
    EXPECT_EQ(d.jump, GetParam().jump) << GetParam().what;
    EXPECT_NEAR(d.fade, GetParam().fade, 0.01) << GetParam().what;
    EXPECT_EQ(d.motion, 0.0f) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FrameDiffContent,
    ::testing::Values(
        ContentCase{"another sprite", [](Page& p) { p.emblem->SetSprite("other"); }, false, true, 0},
        ContentCase{"another text", [](Page& p) { p.title->SetText("Xiangqi"); }, false, true, 0},
        ContentCase{"a fade", [](Page& p) { p.emblem->opacity = 0.8f; }, false, false, 51},
        ContentCase{"a tint", [](Page& p) { p.bg->color.g = 0.4f; }, false, false, 25.5f},
        ContentCase{"a node hidden", [](Page& p) { p.emblem->SetActive(false); }, true, true, 0},
        ContentCase{"a node added",
                    [](Page& p) { p.root.Add<ColorRect>("new", Color::White())->size = {5, 5}; },
                    true, true, 0}),
    [](const auto& info) { return std::string("Case") + std::to_string(info.index); });

TEST(FramePacing, NothingChangedWaitsTheIdleStep) {
    EXPECT_DOUBLE_EQ(NextFrameDelay(FrameDiff{}, 0.05, 0.75f), FramePacing::kIdle);
}

TEST(FramePacing, AJumpOrANewPageStepsAtTheFastestRate) {
    FrameDiff jump;
    jump.changed = jump.jump = true;
    EXPECT_DOUBLE_EQ(NextFrameDelay(jump, 0.5, 1), FramePacing::kFastest);
    FrameDiff whole;
    whole.changed = whole.whole = true;
    EXPECT_DOUBLE_EQ(NextFrameDelay(whole, 0.5, 1), FramePacing::kFastest);
}

// Seconds between frames for motion at a speed in output pixels a second.
double DelayAt(double pixelsPerSecond, float scale) {
    FrameDiff d;
    d.changed = true;
    double since = 0.1;
    d.motion = static_cast<float>(pixelsPerSecond * since / scale);
    return NextFrameDelay(d, since, scale);
}

TEST(FramePacing, MotionSetsTheRateFromHowFarThingsGoBetweenFrames) {
    // A slide across the board: as fast as frames go.
    EXPECT_DOUBLE_EQ(DelayAt(2000, 0.75f), FramePacing::kFastest);
    // A slow turn of about 80 output pixels a second: one frame per kStepPixels.
    EXPECT_NEAR(DelayAt(80, 0.75f), FramePacing::kStepPixels / 80.0, 1e-6);
    EXPECT_NEAR(DelayAt(80, 1.5f), FramePacing::kStepPixels / 80.0, 1e-6);  // output pixels count
    // A crawl is still drawn kSlowestFps times a second.
    EXPECT_DOUBLE_EQ(DelayAt(1, 0.75f), 1.0 / FramePacing::kSlowestFps);
}

TEST(FramePacing, AFadeSetsTheRateFromItsLevelsASecond) {
    FrameDiff d;
    d.changed = true;
    d.fade = 85;  // a full fade over 0.3 s, seen after 0.1 s
    EXPECT_DOUBLE_EQ(NextFrameDelay(d, 0.1, 1), FramePacing::kFastest);
    d.fade = 6;  // 60 levels a second: a slow pulse
    EXPECT_NEAR(NextFrameDelay(d, 0.1, 1), FramePacing::kStepLevels / 60.0, 1e-6);
}

}  // namespace
}  // namespace platform::test
