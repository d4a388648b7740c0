/*
 * Checks the flat list of draw items built from a node tree: its order, transforms, opacity,
 * clipping and culling, and how labels and buttons appear in it. The tests build small trees, call
 * BuildDrawList and compare the items, which are stored in painting order. Link taps and pressed
 * buttons go through an Application's input, with world points converted to canvas points first.
 * Some label tests install a fixed text measurer, which is shared state and must be reset at the
 * end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/button.h"
#include "platform/label.h"
#include "platform/sprite.h"

namespace platform::test {

namespace {

// The items point back at their nodes, so the tree must still exist when the names are read.
std::vector<std::string> Names(const DrawList& list) {
    std::vector<std::string> names;
    for (auto& item : list.items) names.push_back(item.node->name);
    return names;
}

// Depth orders siblings only. The icon (0) and the title (1) are painted after "late" (0) because
// they belong to the panel (2). A hidden node takes its children with it.
TEST(DrawList, PaintsParentsFirstThenChildrenByDepth) {
    Node root("root");
    auto* back = root.Add<ColorRect>("back");
    back->depth = -1;
    auto* panel = root.Add<Sprite>("panel", "panel_bg");
    panel->depth = 2;
    panel->Add<Label>("title", "Hello")->depth = 1;
    panel->Add<Sprite>("icon", "icon")->depth = 0;
    auto* hidden = root.Add<Sprite>("hidden", "x");
    hidden->visible = false;
    hidden->Add<Sprite>("hiddenChild", "x");
    root.Add<Sprite>("inactive", "x")->SetActive(false);
    root.Add<Sprite>("late", "x");  // depth 0, after back (-1), before panel (2)
    root.Add<Node>("plain");        // draws nothing itself

    EXPECT_EQ(Names(BuildDrawList(root)),
              (std::vector<std::string>{"back", "late", "panel", "icon", "title"}));
}

TEST(DrawList, ItemsCarryWorldTransformColourAndInheritedOpacity) {
    SpriteCatalogue sprites;
    auto img = std::make_shared<Image>(4, 2);
    sprites.Add("piece", img);
    Node root("root");
    Node* group = root.Add("group");
    group->position = {100, 0, 0};
    group->opacity = 0.5f;
    auto* s = group->Add<Sprite>("s", "piece");
    s->position = {0, 50, 0};
    s->size = {40, 20};
    s->color = {1, 0, 0, 0.8f};
    s->opacity = 0.5f;
    auto* missing = group->Add<Sprite>("missing", "no_such_sprite");
    missing->size = {1, 1};

    DrawList list = BuildDrawList(root, &sprites);
    ASSERT_EQ(list.items.size(), 2u);
    const DrawItem& item = list.items[0];
    EXPECT_EQ(item.kind, DrawItem::Kind::Sprite);
    EXPECT_EQ(item.image, img);
    // The offsets of parent and child add up: (100, 0) and (0, 50) put the centre at (100, 50).
    Vec2 centre = item.transform.Apply({0, 0});
    EXPECT_FLOAT_EQ(centre.x, 100);
    EXPECT_FLOAT_EQ(centre.y, 50);
    // The rectangle is in the node's own space, centred on its origin, and comes from the node's
    // size of 40 by 20, not from the 4 by 2 image.
    EXPECT_EQ(item.rect, (Rect{-20, -10, 40, 20}));
    // The colour's alpha is multiplied by the node's own opacity and by its parent's: 0.8 * 0.5 *
    // 0.5 = 0.2.
    EXPECT_FLOAT_EQ(item.color.a, 0.8f * 0.5f * 0.5f);
    EXPECT_FLOAT_EQ(item.color.r, 1);
    EXPECT_EQ(list.items[1].image, nullptr);  // listed; the renderer shows it missing
    EXPECT_EQ(list.items[1].sprite, "no_such_sprite");
}

// A node that clips its children, as the scroll panel does.
class Clipper : public Node {
public:
    bool ClipsChildren() const override { return true; }
};

TEST(DrawList, ClippingNodesNarrowTheClipOfTheirSubtree) {
    Node root("root");
    auto* outer = root.Add<Clipper>("outer");
    outer->size = {200, 200};  // clip (-100, -100) .. (100, 100)
    auto* inner = outer->Add<Clipper>("inner");
    inner->position = {100, 0, 0};
    inner->size = {100, 400};  // clip (50, -200) .. (150, 200), cut by outer
    auto* a = inner->Add<ColorRect>("a");
    a->size = {10, 10};
    auto* b = outer->Add<ColorRect>("b");
    b->size = {10, 10};
    auto* c = root.Add<ColorRect>("c");
    c->size = {10, 10};
    auto* gone = inner->Add<Clipper>("gone");
    // The offset is relative to inner, so the node covers x from 595 to 605, far outside the clip
    // it inherits.
    gone->position = {500, 0, 0};  // clips to nothing: its children are left out
    gone->size = {10, 10};
    gone->Add<ColorRect>("d")->size = {10, 10};

    DrawList list = BuildDrawList(root);
    ASSERT_EQ(Names(list), (std::vector<std::string>{"a", "b", "c"}));
    // The overlap of both clips: x from 50 to 100 and y from -100 to 100, which is 50 wide and 200
    // high.
    EXPECT_EQ(list.items[0].clip, (Rect{50, -100, 50, 200}));
    // Although it comes after inner, this sibling gets only the clip of outer; a clip ends with
    // its subtree.
    EXPECT_EQ(list.items[1].clip, (Rect{-100, -100, 200, 200}));
    EXPECT_EQ(list.items[2].clip, Rect::Canvas());
}

TEST(DrawList, ButtonsDarkenWhilePressedAndWhenDisabled) {
    VirtualClock clock;
    Application app(clock);
    auto* b = app.World().Add<Button>("b", "btn");
    b->size = {100, 100};
    // Builds a new list at each call, so it sees the button's present state. Item 0 is the
    // button's face, and red stands for the whole tint.
    auto tint = [&] { return BuildDrawList(app.World()).items.at(0).color.r; };
    EXPECT_FLOAT_EQ(tint(), 1);
    app.Input().PointerDown(WorldToCanvas({0, 0}));
    EXPECT_LT(tint(), 1.0f);
    app.Input().PointerUp(WorldToCanvas({0, 0}));
    EXPECT_FLOAT_EQ(tint(), 1);
    b->interactable = false;
    EXPECT_FLOAT_EQ(tint(), b->disabledTint.r);
}

// ---- Labels -----------------------------------------------------------------------------

TEST(Label, LinksAreShownWithoutMarkup) {
    // Only a complete link is taken apart. If the closing tag or the bracket is missing, the
    // source is shown unchanged and gives no target.
    struct Case {
        const char* source;
        const char* shown;
        std::vector<std::string> targets;
    } cases[] = {
        {"plain", "plain", {}},
        {"Read [url=privacy]the policy[/url].", "Read the policy.", {"privacy"}},
        {"[url=a]A[/url] and [url=mailto:x@y.z]mail[/url]", "A and mail", {"a", "mailto:x@y.z"}},
        {"broken [url=a]never closed", "broken [url=a]never closed", {}},
        {"[url=a no bracket", "[url=a no bracket", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        Label label(c.source);
        EXPECT_EQ(label.ShownText(), c.shown) << c.source;
        std::vector<std::string> targets;
        for (auto& l : label.Links()) targets.push_back(l.target);
        EXPECT_EQ(targets, c.targets) << c.source;
        // Text keeps the markup; only ShownText removes it.
        EXPECT_EQ(label.Text(), c.source);
    }
}

TEST(Label, ATapOnALinkReportsItsTarget) {
    VirtualClock clock;
    Application app(clock);
    // A fixed-width measure: 10 units a byte, so positions are easy to tell.
    SetTextMeasurer([](std::string_view s, float) { return 10.0f * s.size(); });
    auto* label = app.World().Add<Label>("terms", "ab[url=x]cd[/url]ef\n[url=y]gh[/url]", 20);
    label->size = {200, 48};  // two lines of 24
    label->align = TextAlign::Left;
    std::vector<std::string> clicked;
    label->OnLinkClicked([&](const std::string& t) { clicked.push_back(t); });
    EXPECT_TRUE(label->tappable);
    // Line 1 "abcdef" from x = -100: "cd" spans -80 .. -60. Line 2 "gh" spans -100 .. -80.
    struct Tap {
        Vec2 at;
        const char* target;  // "" for none
    } taps[] = {
        {{-70, 12}, "x"}, {{-95, 12}, ""}, {{-55, 12}, ""}, {{-90, -12}, "y"}, {{-70, -12}, ""}};
    for (const Tap& t : taps) {
        // Without this, a tap that hits no link would still see the target of the tap before.
        clicked.clear();
        app.Input().Tap(WorldToCanvas(t.at));
        EXPECT_EQ(clicked.empty() ? "" : clicked[0], t.target) << t.at.x << "," << t.at.y;
    }
    // The line is 60 wide and now ends at the right edge, 100, so it starts at 40. Hit testing has
    // to follow the alignment just as drawing does.
    label->align = TextAlign::Right;  // "abcdef" now spans 40 .. 100: "cd" spans 60 .. 80
    clicked.clear();
    app.Input().Tap(WorldToCanvas({70, 12}));
    EXPECT_EQ(clicked, (std::vector<std::string>{"x"}));
    // The measurer is shared by all labels, so the fixed one is removed before other tests run.
    SetTextMeasurer({});
}

TEST(Label, DrawsItsShownText) {
    Node root;
    auto* label = root.Add<Label>("l", "[url=a]Hi[/url] there", 32);
    label->color = {0, 1, 0, 1};
    label->align = TextAlign::Right;
    DrawList list = BuildDrawList(root);
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].kind, DrawItem::Kind::Text);
    // The item carries the text without the markup, so the renderer needs to know nothing about
    // links.
    EXPECT_EQ(list.items[0].text, "Hi there");
    EXPECT_EQ(list.items[0].fontSize, 32);
    EXPECT_EQ(list.items[0].align, TextAlign::Right);
    EXPECT_EQ(list.items[0].color, (Color{0, 1, 0, 1}));
}

TEST(Label, AButtonCaptionTooWideForItsFaceIsDrawnSmaller) {
    // 10 units a byte at size 20 (half a unit a byte for each point of size).
    SetTextMeasurer([](std::string_view s, float size) { return size * 0.5f * s.size(); });
    // "Watch a Video!" has 14 bytes and measures 140 at size 20; to fit into 120 it is drawn at 20
    // * 120 / 140, about 17.1. In the two-line caption the 16-byte line measures 160, which gives
    // size 15.
    struct Case {
        const char* caption;
        float drawn;  // the face is 140 wide: 120 of room inside the margins
    } cases[] = {
        {"Computer", 20},                                // 80: fits
        {"Watch a Video!", 120.0f / 140 * 20},           // 140: scaled to 120
        {"short\nmuch longer line", 120.0f / 160 * 20},  // the widest line counts
    };
    for (const Case& c : cases) {
        Node root;
        auto* b = root.Add<Button>("b", "btn");
        b->size = {140, 72};
        b->SetText(c.caption);
        b->TextLabel().fontSize = 20;
        DrawList list = BuildDrawList(root);
        // The face comes first and the caption second, so the caption is painted on top.
        ASSERT_EQ(list.items.size(), 2u) << c.caption;
        EXPECT_FLOAT_EQ(list.items[1].fontSize, c.drawn) << c.caption;
    }
    // A plain label keeps its size: it may be laid out to overflow on purpose (wrapped text).
    Node root;
    auto* label = root.Add<Label>("l", "Watch a Video!", 20);
    label->size = {140, 72};
    EXPECT_FLOAT_EQ(BuildDrawList(root).items.at(0).fontSize, 20);
    SetTextMeasurer({});
}

}  // namespace

}  // namespace platform::test

namespace platform::test {
namespace {

TEST(DrawList, RefillingReplacesThePreviousItems) {
    Node root;
    auto* a = root.Add<ColorRect>("a");
    a->size = {10, 10};
    root.Add<ColorRect>("b")->size = {10, 10};
    DrawList list;
    // This form fills a list owned by the caller, which can then be used again for the next frame.
    // The null stands for no sprite catalogue.
    BuildDrawList(root, nullptr, list);
    ASSERT_EQ(list.items.size(), 2u);
    a->SetActive(false);
    BuildDrawList(root, nullptr, list);
    // One item, not three: the old items are removed before the new ones are added.
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].node->name, "b");
}

TEST(DrawList, ItemsWhollyOutsideTheirClipAreLeftOut) {
    // The right edge of the canvas is at x = 360. A rectangle 20 wide at 365 covers 355 to 375 and
    // is drawn; at 370 it covers 360 to 380, only touches the edge and is left out. A node of size
    // zero has no area to overlap with, so it counts as a point and is still drawn on the edge
    // itself.
    struct Case {
        const char* what;
        Vec3 position;
        Vec2 size;
        bool drawn;
    } cases[] = {
        {"inside", {0, 0, 0}, {10, 10}, true},
        {"straddling the edge", {365, 0, 0}, {20, 10}, true},
        {"right of the canvas", {380, 0, 0}, {20, 10}, false},
        {"touching the edge from outside", {370, 0, 0}, {20, 10}, false},
        {"below the canvas", {0, -700, 0}, {10, 10}, false},
        {"a point inside", {0, 0, 0}, {0, 0}, true},
        {"a point on the edge", {360, 0, 0}, {0, 0}, true},
        {"a point outside", {361, 0, 0}, {0, 0}, false},
    };
    for (const Case& c : cases) {
        Node root;
        auto* r = root.Add<ColorRect>("r");
        r->position = c.position;
        r->size = c.size;
        EXPECT_EQ(BuildDrawList(root).items.size(), c.drawn ? 1u : 0u) << c.what;
    }
}

}  // namespace
}  // namespace platform::test
