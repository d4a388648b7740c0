/*
 * Drives the widgets as a user would, with taps, drags and typed text sent through the
 * application's input, and reads back values, listener calls and draw lists. World coordinates
 * have their origin in the middle of the canvas with y pointing up, and helpers turn them into the
 * canvas points the input expects. Tests of plain logic, such as slider steps, UTF-8 helpers and
 * grid cells, build their objects directly and need no application. The scroll tests share a
 * fixture holding a list of ten button rows in a panel that shows three.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/button.h"
#include "platform/grid_layout.h"
#include "platform/scroll_panel.h"
#include "platform/slider.h"
#include "platform/text_input.h"

namespace platform::test {

namespace {

// ---- Slider -----------------------------------------------------------------------------

TEST_F(AppTest, SliderTakesItsValueFromThePointer) {
    // The value is the pointer's place along the width, (x + 200) / 400, so a tap at x = 100 gives
    // 0.75.
    auto* slider = app.World().Add<Slider>("Music");
    slider->size = {400, 40};  // x -200 .. 200
    std::vector<float> heard;
    slider->AddValueListener([&](float v) { heard.push_back(v); });
    struct Case {
        float x;
        float value;
    } cases[] = {{0, 0.5f}, {-200, 0}, {100, 0.75f}, {200, 1}};
    for (const Case& c : cases) {
        TapWorld({c.x, 0});
        EXPECT_NEAR(slider->Value(), c.value, 1e-5) << c.x;
    }
    // A drag beyond the end clamps.
    app.Input().PointerDown(WorldToCanvas({0, 0}));
    // The pointer is now far off the slider, yet the drag still belongs to it and the value stops
    // at 1.
    app.Input().PointerMove(WorldToCanvas({500, 0}));
    app.Input().PointerUp(WorldToCanvas({500, 0}));
    EXPECT_FLOAT_EQ(slider->Value(), 1);
    EXPECT_EQ(heard.size(), 6u);  // 0.5, 0, 0.75, 1, 0.5, 1: repeated values are not heard
    // A tap at the left end would set 0, so a value still at 1 shows that the tap was ignored.
    slider->interactable = false;
    TapWorld({-200, 0});
    EXPECT_FLOAT_EQ(slider->Value(), 1);
}

TEST(Slider, StepsAndClamping) {
    Slider s;
    // Five steps are five stops, hence four gaps of 0.25. 0.3 is 1.2 gaps and snaps to the first
    // stop, 0.4 is 1.6 gaps and snaps to the second.
    s.steps = 5;  // 0, .25, .5, .75, 1
    struct Case {
        float in, out;
    } cases[] = {{0.3f, 0.25f}, {0.4f, 0.5f}, {-3, 0}, {7, 1}, {0.99f, 1}};
    for (const Case& c : cases) {
        s.SetValue(c.in);
        EXPECT_FLOAT_EQ(s.Value(), c.out) << c.in;
    }
    int heard = 0;
    s.AddValueListener([&](float) { ++heard; });
    // The value was 1 after the last case, so this is a real change, and the silence comes from
    // the flag rather than from a repeated value.
    s.SetValue(0, /*notify=*/false);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(s.Value(), 0);
}

// ---- Text input -------------------------------------------------------------------------

TEST_F(AppTest, TypedTextGoesToTheFocusedInput) {
    auto* name = app.World().Add<TextInput>("Name");
    name->size = {300, 60};
    name->position.y = 100;
    // Counted in characters, not bytes: the full text below is five characters in seven bytes.
    name->maxLength = 5;
    auto* other = app.World().Add<TextInput>("Other");
    other->size = {300, 60};
    other->position.y = -100;
    std::vector<std::string> changes, submits;
    name->AddChangeListener([&](const std::string& t) { changes.push_back(t); });
    name->AddSubmitListener([&](const std::string& t) { submits.push_back(t); });

    EXPECT_FALSE(app.Input().TypeText("lost"));  // nothing focused
    TapWorld({0, 100});
    EXPECT_TRUE(name->IsFocused());
    EXPECT_TRUE(app.Input().TypeText("Mi"));
    // The literal is split because a hex escape takes as many hex digits as follow, and 'a' is
    // one: joined, it would be read as part of the last byte.
    EXPECT_TRUE(
        app.Input().TypeText("\xE9\xBE\x8D"
                             "a\n"));  // a CJK character, 'a', newline dropped
    EXPECT_EQ(name->Text(),
              "Mi\xE9\xBE\x8D"
              "a");
    // Text that is too long is cut, not refused: x goes in, y and z are lost.
    app.Input().TypeText("xyz");  // only one more character fits
    EXPECT_EQ(name->Length(), 5u);
    EXPECT_EQ(name->Text(),
              "Mi\xE9\xBE\x8D"
              "ax");
    app.Input().PressTextKey(TextKey::Backspace);
    app.Input().PressTextKey(TextKey::Backspace);
    app.Input().PressTextKey(TextKey::Backspace);  // removes the whole 3-byte character
    EXPECT_EQ(name->Text(), "Mi");
    app.Input().PressTextKey(TextKey::Enter);
    EXPECT_EQ(submits, (std::vector<std::string>{"Mi"}));
    EXPECT_EQ(changes.back(), "Mi");

    TapWorld({0, -100});  // focus moves
    EXPECT_FALSE(name->IsFocused());
    EXPECT_TRUE(other->IsFocused());
    app.Input().TypeText("b");
    EXPECT_EQ(name->Text(), "Mi");
    EXPECT_EQ(other->Text(), "b");
    // Both inputs reach only from -150 to 150 in x, so this point lies outside them.
    TapWorld({300, 500});  // a tap on nothing drops the focus
    EXPECT_EQ(app.Input().Focused(), nullptr);
    other->Focus();
    // Destroyed while it holds the focus, the case in which the input system could be left with a
    // dangling pointer.
    other->Destroy();
    EXPECT_FALSE(app.Input().TypeText("c"));  // a destroyed input is never typed into
}

TEST(TextInput, ShowsPlaceholderOrMaskedText) {
    Node root;
    auto* input = root.Add<TextInput>("Pwd");
    input->placeholder = "password";
    auto shown = [&] {
        DrawList list = BuildDrawList(root);
        return list.items.empty() ? std::string("<none>") : list.items[0].text;
    };
    EXPECT_EQ(shown(), "password");
    input->password = true;
    input->SetText("ab\xE9\xBE\x8D");
    // One asterisk for each character, so the five bytes give three. The placeholder shown before
    // was not masked.
    EXPECT_EQ(shown(), "***");
    input->placeholder.clear();
    input->SetText("");
    EXPECT_EQ(shown(), "<none>");
}

TEST(Utf8, LengthPrefixAndPop) {
    // The characters take 1, 2, 3 and 4 bytes, one of each UTF-8 length, so a helper that counted
    // bytes would give itself away.
    const std::string s = "a\xC3\xA9\xE9\xBE\x8D\xF0\x9F\x98\x80";  // a, e-acute, a CJK, an emoji
    EXPECT_EQ(Utf8Length(s), 4u);
    EXPECT_EQ(Utf8Prefix(s, 2), "a\xC3\xA9");
    // Asking for more characters than there are returns the whole string.
    EXPECT_EQ(Utf8Prefix(s, 9), s);
    EXPECT_EQ(Utf8Prefix(s, 0), "");
    std::string t = s;
    Utf8PopBack(t);
    EXPECT_EQ(t, "a\xC3\xA9\xE9\xBE\x8D");
    std::string empty;
    Utf8PopBack(empty);
    EXPECT_EQ(empty, "");
}

TEST(Utf8, TheTextHelpersCountMalformedBytesAsTheDecoderDoes) {
    // A stray continuation, an overlong slash, a truncated CJK at the end: the input field's
    // length, cut and back-space agree with the characters the font draws.
    const std::string s = "a\x80\xC0\xAF\xE9\xBE";
    std::u32string decoded = DecodeUtf8(s);
    // Six bytes make four characters: 'a', the lone 0x80, the pair C0 AF and the cut-off pair E9
    // BE, each bad sequence giving one replacement character.
    ASSERT_EQ(decoded, (std::u32string{U'a', 0xFFFD, 0xFFFD, 0xFFFD}));
    EXPECT_EQ(Utf8Length(s), decoded.size());
    // The helpers cut the original bytes and do not write replacement characters into the text.
    EXPECT_EQ(Utf8Prefix(s, 2), "a\x80");
    std::string t = s;
    Utf8PopBack(t);
    EXPECT_EQ(t, "a\x80\xC0\xAF");
}

// ---- GridLayout -------------------------------------------------------------------------------

TEST(GridLayout, PlacesActiveChildrenInCells) {
    // Positions are cell centres measured from the grid's top left corner with y going down as
    // negative, so the first 100 x 40 cell is at (50, -20). The inactive child takes no cell: in
    // rows of two, child 3 opens the second row at (50, -60). A limit of 0 means one line without
    // end.
    struct Case {
        const char* what;
        GridLayout::Arrangement arrangement;
        int maxPerLine;
        std::vector<Vec2> positions;  // of children 0, 1, 3, 4 (child 2 is inactive)
        Vec2 content;
    } cases[] = {
        {"rows of two",
         GridLayout::Arrangement::Horizontal,
         2,
         {{50, -20}, {150, -20}, {50, -60}, {150, -60}},
         {200, 80}},
        {"one row",
         GridLayout::Arrangement::Horizontal,
         0,
         {{50, -20}, {150, -20}, {250, -20}, {350, -20}},
         {400, 40}},
        {"columns of three",
         GridLayout::Arrangement::Vertical,
         3,
         {{50, -20}, {50, -60}, {50, -100}, {150, -20}},
         {200, 120}},
    };
    for (const Case& c : cases) {
        GridLayout grid;
        grid.cellSize = {100, 40};
        grid.arrangement = c.arrangement;
        grid.maxPerLine = c.maxPerLine;
        std::vector<Node*> kids;
        for (int i = 0; i < 5; ++i) kids.push_back(grid.Add("item" + std::to_string(i)));
        kids[2]->SetActive(false);
        grid.Reposition();
        std::vector<Vec2> got;
        for (int i : {0, 1, 3, 4}) got.push_back({kids[i]->position.x, kids[i]->position.y});
        EXPECT_EQ(got, c.positions) << c.what;
        EXPECT_EQ(grid.ContentSize(), c.content) << c.what;
    }
}

// ---- Scroll panel -----------------------------------------------------------------------

class ScrollTest : public AppTest {
protected:
    // The order matters: Reposition lays out the rows, the content size comes from that layout,
    // and ScrollTo clamps against the content size.
    void SetUp() override {
        panel = app.World().Add<ScrollPanel>("List");
        panel->size = {400, 300};  // y -150 .. 150
        auto* grid = panel->Content().Add<GridLayout>("GridLayout");
        grid->cellSize = {400, 100};
        grid->maxPerLine = 1;
        for (int i = 0; i < 10; ++i) {
            auto* b = grid->Add<Button>("Row" + std::to_string(i), "row_bg");
            b->size = {380, 90};
            b->AddClickListener([this, i] { clicked.push_back(i); });
        }
        grid->Reposition();
        panel->contentSize = grid->ContentSize();  // 400 x 1000
        panel->ScrollTo(0);
    }
    ScrollPanel* panel = nullptr;
    std::vector<int> clicked;
};

TEST_F(ScrollTest, ItemsOutsideThePanelAreClippedForTapsAndDrawing) {
    TapWorld({0, 100});   // row 0 spans 150 .. 50
    TapWorld({0, -100});  // row 2 spans -50 .. -150
    TapWorld({0, -200});  // row 3 lies below the panel: clipped
    EXPECT_EQ(clicked, (std::vector<int>{0, 2}));
    DrawList list = BuildDrawList(app.World());
    std::vector<std::string> drawn;
    // Row 3's button starts at y = -155, just below the panel's edge at -150, so it is left out of
    // the list altogether instead of being clipped to nothing.
    for (auto& item : list.items) {
        EXPECT_EQ(item.clip, (Rect{-200, -150, 400, 300}));
        drawn.push_back(item.node->name);
    }
    EXPECT_EQ(drawn, (std::vector<std::string>{"Row0", "Row1", "Row2"}));  // the rest scrolled out
}

TEST_F(ScrollTest, ADragScrollsWithinTheContentAndCancelsTheClick) {
    app.Input().PointerDown(WorldToCanvas({0, 100}));  // on row 0
    app.Input().PointerMove(WorldToCanvas({0, 105}));  // under the threshold: still a press
    app.Input().PointerMove(WorldToCanvas({0, 300}));  // up by 200
    app.Input().PointerUp(WorldToCanvas({0, 300}));
    EXPECT_TRUE(clicked.empty());
    // Counted from the press, 300 - 100: the 5 units spent below the threshold are not lost once
    // the drag begins.
    EXPECT_FLOAT_EQ(panel->Scroll(), 200);
    TapWorld({0, 100});  // now row 2 (its centre is at 200 - 250 + 150... ) sits at 50 .. 150
    EXPECT_EQ(clicked, (std::vector<int>{2}));
    struct Case {
        float to, expected;
    } cases[] = {{-50, 0}, {700, 700}, {5000, 700}};
    for (const Case& c : cases) {
        panel->ScrollTo(c.to);
        EXPECT_FLOAT_EQ(panel->Scroll(), c.expected);
    }
}

TEST_F(ScrollTest, ASmallTrembleStillClicks) {
    app.Input().PointerDown(WorldToCanvas({0, 100}));
    app.Input().PointerMove(WorldToCanvas({4, 104}));
    app.Input().PointerUp(WorldToCanvas({4, 104}));
    EXPECT_EQ(clicked, (std::vector<int>{0}));
    // Below the threshold the list must not creep either, not even by the 4 units the pointer
    // moved.
    EXPECT_FLOAT_EQ(panel->Scroll(), 0);
}

}  // namespace

}  // namespace platform::test
