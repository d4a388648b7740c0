// The sprite catalogue draws a sprite when it is first asked for, once, whichever threads
// ask; a draw list draws the sprites a frame shows and no others.

#include "platform/sprite_catalogue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/draw_list.h"
#include "platform/node.h"
#include "platform/sprite.h"

namespace platform::test {
namespace {

// Recipes that count their drawings; each image holds its own size.
struct CountingCatalogue {
    SpriteCatalogue sprites;
    std::atomic<int> drawn[3] = {0, 0, 0};
    CountingCatalogue() {
        const char* names[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i)
            sprites.AddRecipe(names[i], 10 + i, 20, [this, i] {
                ++drawn[i];
                std::this_thread::yield();
                return Image(10 + i, 20);
            });
    }
    int Total() const { return drawn[0] + drawn[1] + drawn[2]; }
};

TEST(SpriteCatalogue, ARecipeIsDrawnOnFirstUseAndKept) {
    CountingCatalogue c;
    EXPECT_EQ(c.sprites.Size(), 3u);
    EXPECT_TRUE(c.sprites.Has("b"));
    int w = 0, h = 0;
    ASSERT_TRUE(c.sprites.SizeOf("b", &w, &h));  // known without drawing
    EXPECT_EQ(w, 11);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(c.Total(), 0);
    EXPECT_EQ(c.sprites.FindDrawn("b"), nullptr);
    ImageRef b = c.sprites.Find("b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->width, 11);
    EXPECT_EQ(c.sprites.Find("b"), b);
    EXPECT_EQ(c.sprites.FindDrawn("b"), b);
    EXPECT_EQ(c.drawn[1], 1);
    EXPECT_EQ(c.Total(), 1);
    EXPECT_EQ(c.sprites.DrawnCount(), 1u);
    EXPECT_EQ(c.sprites.DrawnBytes(), 11u * 20 * 4);
    EXPECT_EQ(c.sprites.Find("nothing"), nullptr);
    EXPECT_FALSE(c.sprites.SizeOf("nothing", &w, &h));
}

TEST(SpriteCatalogue, ThreadsAskingTogetherGetOneDrawing) {
    CountingCatalogue c;
    std::vector<std::thread> threads;
    std::vector<ImageRef> got(8);
    for (int t = 0; t < 8; ++t) threads.emplace_back([&, t] { got[t] = c.sprites.Find("c"); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(c.drawn[2], 1);
    for (const ImageRef& image : got) EXPECT_EQ(image, got[0]);
}

TEST(SpriteCatalogue, PrepareDrawsWhatIsMissingOnSeveralThreads) {
    CountingCatalogue c;
    c.sprites.Find("a");
    c.sprites.Prepare({"a", "b", "c", "c", "unknown"}, 4);
    EXPECT_EQ(c.drawn[0], 1);
    EXPECT_EQ(c.drawn[1], 1);
    EXPECT_EQ(c.drawn[2], 1);
    EXPECT_EQ(c.sprites.DrawnCount(), 3u);
}

TEST(SpriteCatalogue, AddedImageReplacesARecipe) {
    CountingCatalogue c;
    auto mine = std::make_shared<Image>(3, 3);
    c.sprites.Add("a", mine);
    EXPECT_EQ(c.sprites.Find("a"), mine);
    EXPECT_EQ(c.drawn[0], 0);
}

TEST(SpriteCatalogue, ADrawListDrawsOnlyTheSpritesItShows) {
    CountingCatalogue c;
    Node root("root");
    auto* shown = root.Add<Sprite>("shown", "a");
    shown->size = {10, 20};
    auto* hidden = root.Add<Sprite>("hidden", "b");
    hidden->size = {10, 20};
    hidden->SetActive(false);
    auto* offCanvas = root.Add<Sprite>("off", "c");
    offCanvas->size = {10, 20};
    offCanvas->position = {5000, 0, 0};
    DrawList list = BuildDrawList(root, &c.sprites);
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].image, c.sprites.FindDrawn("a"));
    ASSERT_TRUE(list.items[0].image);
    EXPECT_EQ(c.drawn[0], 1);
    EXPECT_EQ(c.drawn[1], 0);
    EXPECT_EQ(c.drawn[2], 0);
    // The next frame finds it drawn.
    BuildDrawList(root, &c.sprites);
    EXPECT_EQ(c.drawn[0], 1);
}

// What an earlier period showed and this one did not is let go and drawn again on demand;
// pinned sprites, sprites drawn but never shown and sprites added drawn stay.
TEST(SpriteCatalogue, ForgetsWhatTheLastPeriodShowedAndThisOneDoesNot) {
    CountingCatalogue c;
    auto added = std::make_shared<Image>(2, 2);
    c.sprites.Add("added", added);
    c.sprites.AddRecipe("ahead", 5, 5, [] { return Image(5, 5); });
    c.sprites.Pin("c");
    c.sprites.Find("a");
    c.sprites.Find("b");
    c.sprites.Find("c");
    c.sprites.Find("added");
    c.sprites.Prepare({"ahead"}, 1);  // drawn, not shown
    c.sprites.StartPeriod();
    c.sprites.FindDrawn("a");  // the new scene shows "a" again
    EXPECT_EQ(c.sprites.ForgetUnshown(), 11u * 20 * 4);  // "b" alone
    EXPECT_EQ(c.sprites.FindDrawn("b"), nullptr);
    EXPECT_TRUE(c.sprites.FindDrawn("a"));
    EXPECT_TRUE(c.sprites.FindDrawn("c"));
    EXPECT_EQ(c.sprites.FindDrawn("added"), added);
    EXPECT_TRUE(c.sprites.FindDrawn("ahead"));
    EXPECT_EQ(c.Total(), 3);
    ASSERT_TRUE(c.sprites.Find("b"));  // drawn again when a page shows it again
    EXPECT_EQ(c.drawn[1], 2);
    EXPECT_EQ(c.sprites.ForgetUnshown(), 0u);  // everything was shown in this period
}

}  // namespace
}  // namespace platform::test
