/*
 * Drives pointer and back-key input through an application on a virtual clock and checks which
 * node receives it. A tap goes from centred world coordinates to canvas pixels, then to the
 * topmost eligible node, whose press and click listeners run; depth, sibling order and modal nodes
 * decide who is topmost. Delayed clicks and back keys take effect only as frames advance, so those
 * tests step the clock before checking the outcome.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/button.h"

namespace platform::test {

namespace {

Node* AddBox(Node* parent, const char* n, int depth) {
    Node* b = parent->Add(n);
    b->size = {100, 100};
    b->depth = depth;
    b->tappable = true;
    return b;
}

// Three overlapping tappable squares on the canvas centre, in a page.
struct ThreeBoxes {
    // Members initialise in declaration order, and this order matters: the application takes the
    // clock, and the boxes need the page. Mid is also added after High, which the equal-depth
    // cases rely on.
    VirtualClock clock;
    Application app{clock};
    Node* page = app.World().Add("Page");
    Node* low = AddBox(page, "Low", 1);
    Node* high = AddBox(page, "High", 5);
    Node* mid = AddBox(page, "Mid", 3);
    // Returns the node that was hit, or null; the point is in world units with the origin at the
    // canvas centre.
    Node* TapWorld(Vec2 w) { return app.Input().Tap(WorldToCanvas(w)); }
};

class HitTest : public AppTest {
protected:
    void SetUp() override {
        page = app.World().Add("Page");
        low = AddBox(page, "Low", 1);
        high = AddBox(page, "High", 5);
        mid = AddBox(page, "Mid", 3);
    }
    Node* page = nullptr;
    Node *low = nullptr, *mid = nullptr, *high = nullptr;
};

// Each case changes one thing in a fresh scene and taps the centre, where all three boxes overlap.
// With High lowered to 3 it ties with Mid, and Mid wins as the later sibling; with Low raised to 5
// it ties with High and loses as the earlier one.
TEST(HitTesting, TopmostByDepthWins) {
    struct Case {
        const char* what;
        std::function<void(ThreeBoxes&)> change;
        const char* expected;  // name of the hit node, "" for none
    } cases[] = {
        {"highest depth", [](ThreeBoxes&) {}, "High"},
        {"inactive skipped", [](ThreeBoxes& t) { t.high->SetActive(false); }, "Mid"},
        {"invisible skipped", [](ThreeBoxes& t) { t.high->visible = false; }, "Mid"},
        {"untappable skipped", [](ThreeBoxes& t) { t.high->tappable = false; }, "Mid"},
        {"destroyed skipped", [](ThreeBoxes& t) { t.high->Destroy(); }, "Mid"},
        {"depth raised", [](ThreeBoxes& t) { t.low->depth = 9; }, "Low"},
        {"equal depth: later sibling wins", [](ThreeBoxes& t) { t.high->depth = 3; }, "Mid"},
        {"equal depth: earlier sibling loses", [](ThreeBoxes& t) { t.low->depth = 5; }, "High"},
        {"moved away",
         [](ThreeBoxes& t) {
             // The box is 100 wide, so it now spans x 150 to 250 and the centre misses it.
             t.high->position = {200, 0, 0};
         },
         "Mid"},
        {"scaled to nothing",
         [](ThreeBoxes& t) {
             t.high->scale = {0, 0, 1};
         },
         "Mid"},
        {"inactive parent", [](ThreeBoxes& t) { t.page->SetActive(false); }, ""},
        {"zero opacity still takes taps", [](ThreeBoxes& t) { t.high->opacity = 0; }, "High"},
        {"child paints above its parent",
         [](ThreeBoxes& t) {
             // The child keeps its own default depth, yet beats its parent at 9: depth ranks
             // siblings, and a child lies above its parent. Raising Low is what puts the pair
             // above High.
             Node* c = t.low->Add("LowChild");
             c->size = {10, 10};
             c->tappable = true;
             t.low->depth = 9;
         },
         "LowChild"},
        {"a parent's depth lifts its whole subtree",
         [](ThreeBoxes& t) {
             Node* top = t.app.World().Add("Top");
             top->depth = 1;  // above the page (depth 0), whatever depths inside it
             AddBox(top, "Inner", -50);
         },
         "Inner"},
    };
    for (const Case& c : cases) {
        ThreeBoxes t;
        c.change(t);
        Node* hit = t.TapWorld({0, 0});
        // A miss is compared as an empty name, so cases that expect no hit use "".
        EXPECT_EQ(hit ? hit->name : "", c.expected) << c.what;
    }
}

TEST_F(HitTest, ModalOverlayBlocksWhatLiesBelow) {
    Node* overlay = app.World().Add("Overlay");
    overlay->depth = 100;
    overlay->modal = true;  // takes no taps itself, covers nothing: still blocks
    Node* ok = AddBox(overlay, "Ok", 0);
    // Moves the button to y -350 to -250, so a tap on the centre touches nothing inside the
    // overlay and only the modal flag can stop it.
    ok->position = {0, -300, 0};
    EXPECT_EQ(TapWorld({0, 0}), nullptr);
    EXPECT_EQ(TapWorld({0, -300}), ok);
    overlay->SetActive(false);
    EXPECT_EQ(TapWorld({0, 0}), high);
}

TEST_F(HitTest, CanvasPixelsMapToTheCentredWorld) {
    // Canvas y runs down from the top left while world y runs up from the centre. The box spans x
    // -360 to -260 and y 540 to 640, so its outermost corner is canvas (0, 0), and a tap exactly
    // on the edge counts as a hit.
    high->position = {-310, 590, 0};  // the top left corner of the canvas
    EXPECT_EQ(app.Input().Tap({0, 0}), high);
    EXPECT_EQ(app.Input().Tap({360, 640}), mid);
}

TEST_F(AppTest, ClickNeedsPressAndReleaseOnTheSameNode) {
    auto* a = app.World().Add<Button>("A");
    a->size = {100, 100};
    a->position = {-100, 0, 0};
    auto* b = app.World().Add<Button>("B");
    b->size = {100, 100};
    b->position = {100, 0, 0};
    int clicks = 0;
    a->AddClickListener([&] { ++clicks; });
    std::vector<bool> presses;
    a->AddPressListener([&](bool p) { presses.push_back(p); });
    app.Input().PointerDown(WorldToCanvas({-100, 0}));
    EXPECT_TRUE(a->IsPressed());
    app.Input().PointerUp(WorldToCanvas({100, 0}));  // released over B
    EXPECT_EQ(clicks, 0);
    TapWorld({-100, 0});
    EXPECT_EQ(clicks, 1);
    // The cancelled press also reports its release, giving true and false without a click; the
    // full tap adds the second pair.
    EXPECT_EQ(presses, (std::vector<bool>{true, false, true, false}));
    a->interactable = false;
    TapWorld({-100, 0});
    EXPECT_EQ(clicks, 1);
}

TEST_F(AppTest, SoundedClickPlaysAtOnceAndActsATenthLater) {
    auto* button = app.World().Add<Button>("Btn");
    button->size = {100, 100};
    // Records frame numbers rather than a count, so the exact frame of the action can be checked.
    std::vector<std::uint64_t> actedIn;
    button->AddClickWithSound([&] { actedIn.push_back(app.FrameCount()); });
    app.Advance(1.0);  // frame 60
    TapWorld({0, 0});
    EXPECT_EQ(Audio().OneShots(), (std::vector<std::string>{"audio/ButtonClick"}));
    EXPECT_TRUE(actedIn.empty());
    // At 60 frames a second a tenth of a second is six frames. The tap came at frame 60, so
    // nothing may happen up to frame 65, and the action runs in frame 66.
    app.Advance(5.0 / 60);
    EXPECT_TRUE(actedIn.empty());
    app.Advance(1.0 / 60);
    EXPECT_EQ(actedIn, (std::vector<std::uint64_t>{66}));
}

TEST_F(AppTest, SoundedClickOfADestroyedButtonNeverActs) {
    auto* button = app.World().Add<Button>("Btn");
    button->size = {100, 100};
    int acted = 0;
    button->AddClickWithSound([&] { ++acted; });
    TapWorld({0, 0});
    // Destroyed after the sound has played but before the delayed action is due; the pending
    // action must go with the button.
    button->Destroy();
    app.Advance(0.5);
    EXPECT_EQ(acted, 0);
    EXPECT_EQ(Audio().OneShots().size(), 1u);
}

TEST_F(AppTest, ClickSoundCanBeReplaced) {
    int played = 0;
    app.SetClickSound([&] { ++played; });
    auto* button = app.World().Add<Button>("Btn");
    button->size = {100, 100};
    button->AddClickWithSound([] {});
    TapWorld({0, 0});
    EXPECT_EQ(played, 1);
    // The replacement plays instead of the default sound, not in addition to it.
    EXPECT_TRUE(Audio().OneShots().empty());
}

// ---- Back key ---------------------------------------------------------------------------

class BackTaker : public Node {
public:
    // Counts every offer of the key, then answers whether this node takes it; false passes it on
    // to the next candidate.
    bool OnBack() override { return ++taken, take; }
    bool take = true;
    int taken = 0;
};

TEST_F(AppTest, BackKeyGoesToTheTopmostTakerThenToPolling) {
    auto* page = app.World().Add<BackTaker>("Page");
    page->take = false;
    auto* dialog = app.World().Add<BackTaker>("Dialog");
    dialog->depth = 10;
    bool polledUp = false;
    Lifetime owner;
    // Polled inside the frame and latched, because the flag holds for one frame only and is
    // already down when Advance returns.
    app.OnFrame(owner, [&](float) { polledUp = polledUp || app.Input().BackKeyUp(); });

    app.Input().BackKey();
    app.Advance(1.0 / 60);
    EXPECT_EQ(dialog->taken, 1);
    EXPECT_EQ(page->taken, 0);
    EXPECT_FALSE(polledUp);

    // With the dialog inactive the key reaches the page, which declines it, and only then does it
    // become visible to polling.
    dialog->SetActive(false);
    app.Input().BackKey();
    EXPECT_FALSE(app.Input().BackKeyUp());  // seen during the next frame, not now
    app.Advance(1.0 / 60);
    EXPECT_EQ(page->taken, 1);
    EXPECT_TRUE(polledUp);
    EXPECT_FALSE(app.Input().BackKeyUp());  // only for one frame
}

TEST_F(AppTest, ModalStopsTheBackKey) {
    auto* page = app.World().Add<BackTaker>("Page");
    Node* overlay = app.World().Add("Overlay");
    overlay->depth = 5;
    overlay->modal = true;
    app.Input().BackKey();
    app.Advance(1.0 / 60);
    EXPECT_EQ(page->taken, 0);
    // The overlay does not handle the key itself, yet the key is swallowed: neither the page below
    // nor polling sees it.
    EXPECT_FALSE(app.Input().BackKeyUp());
}

}  // namespace

}  // namespace platform::test
