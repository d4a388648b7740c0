/*
 * Opens message boxes over a page and checks what they answer, when they close and what they keep
 * from the page behind. The fixture lays one canvas-sized button under everything, so any tap that
 * gets past a box shows up in pageClicks. Answers are collected as "label|text", where the text
 * part is filled by a prompt's input field. A box answers at once but is looked for in the world
 * only after a further frame has run.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "platform/button.h"
#include "platform/text_input.h"

namespace platform::test {

namespace {

class MessageBoxTest : public AppTest {
protected:
    void SetUp() override {
        page = app.World().Add<Button>("PageButton");
        // Being as large as the canvas, it catches a tap at any spot the box lets through.
        page->size = {kCanvasWidth, kCanvasHeight};  // covers the canvas
        page->AddClickListener([this] { ++pageClicks; });
    }
    MessageBox* Show(MessageBoxRequest r) {
        return MessageBox::Show(app, std::move(r),
                                [this](const std::string& label, const std::string& text) {
                                    answers.push_back(label + "|" + text);
                                });
    }
    Node* Centre(const char* path) { return box->FindPath(path); }
    // Taps the node's place on the canvas instead of calling Press(), so the test also covers the
    // way from a touch to the button.
    void TapNode(Node* n) { TapWorld(n->WorldPosition()); }

    Button* page = nullptr;
    MessageBox* box = nullptr;
    int pageClicks = 0;
    std::vector<std::string> answers;
};

TEST_F(MessageBoxTest, AButtonAnswersWithItsLabelAndCloses) {
    // Shows boxes with one, two and three buttons and taps the last one each time. With n = 2 the
    // labels are Restart and Cancel, Button3 must not exist, and the answer is "Cancel|".
    for (std::size_t n = 1; n <= 3; ++n) {
        std::vector<std::string> labels = {"Restart", "Cancel", "Later"};
        labels.resize(n);
        answers.clear();
        box = Show({.caption = "Restart", .message = "Do you want Restart?", .buttons = labels});
        ASSERT_NE(box, nullptr);
        for (std::size_t i = 1; i <= 3; ++i)
            EXPECT_EQ(box->FindPath("Panel/Button" + std::to_string(i)) != nullptr, i <= n) << n;
        Node* last = box->FindPath("Panel/Button" + std::to_string(n));
        TapNode(last);
        EXPECT_EQ(answers, (std::vector<std::string>{labels[n - 1] + "|"})) << n;
        // Lets a frame pass so that the answered box can leave the world before the next round
        // opens another of the same name.
        app.Advance(1.0 / 60);
        EXPECT_EQ(app.World().FindChild("NativeMessageBox"), nullptr);
    }
    EXPECT_EQ(pageClicks, 0);
}

TEST_F(MessageBoxTest, WrongButtonCountsAreRefused) {
    EXPECT_EQ(Show({.caption = "c", .message = "m", .buttons = {}}), nullptr);
    EXPECT_EQ(Show({.caption = "c", .message = "m", .buttons = {"a", "b", "c", "d"}}), nullptr);
    EXPECT_EQ(app.World().FindChild("NativeMessageBox"), nullptr);
}

TEST_F(MessageBoxTest, NothingBelowCanBeTappedWhileItIsOpen) {
    box = Show({.caption = "alert_title", .message = "room_not_open", .buttons = {"ok"}});
    TapWorld({0, 600});  // the page, outside the box's panel
    TapWorld({0, 0});
    EXPECT_EQ(pageClicks, 0);
    EXPECT_TRUE(answers.empty());
    TapNode(box->FindPath("Panel/Button1"));
    app.Advance(1.0 / 60);
    TapWorld({0, 600});
    EXPECT_EQ(pageClicks, 1);
}

// A cancel is answered with an empty label and an empty text, which gives "|". A box that cannot
// be cancelled gives no answer and stays open, yet it still has to swallow the key, or the page
// behind would act on it.
TEST_F(MessageBoxTest, TheBackKeyCancelsOnlyACancellableBox) {
    struct Case {
        bool cancellable;
        std::vector<std::string> answers;
    } cases[] = {{true, {"|"}}, {false, {}}};
    for (const Case& c : cases) {
        answers.clear();
        box =
            Show({.caption = "c", .message = "m", .buttons = {"ok"}, .cancellable = c.cancellable});
        bool polled = false;
        Lifetime owner;
        app.OnFrame(owner, [&](float) { polled = polled || app.Input().BackKeyUp(); });
        app.Input().BackKey();
        app.Advance(1.0 / 60);
        EXPECT_EQ(answers, c.answers) << c.cancellable;
        EXPECT_FALSE(polled) << "the page behind never sees the key";
        EXPECT_EQ(app.World().FindChild("NativeMessageBox") != nullptr, !c.cancellable);
        // The key left this box open, so it is closed by its button.
        if (!c.cancellable) box->Press(0);
        app.Advance(1.0 / 60);
    }
}

// The field starts focused with the given text, and typing adds to the end: "Mia" and "!" give
// "Mia!".
TEST_F(MessageBoxTest, APromptReturnsTheEnteredText) {
    box = Show({.caption = "nick_title",
                .message = "nick_message",
                .buttons = {"ok", "cancel"},
                .cancellable = false,
                .withInput = true,
                .inputText = "Mia"});
    ASSERT_NE(box->Input(), nullptr);
    EXPECT_TRUE(box->Input()->IsFocused());
    app.Input().TypeText("!");
    TapNode(box->FindPath("Panel/Button1"));
    EXPECT_EQ(answers, (std::vector<std::string>{"ok|Mia!"}));
}

// All three calls come within one frame, while the box still exists, so the first answer alone has
// to block the others.
TEST_F(MessageBoxTest, AnsweringTwiceIsImpossible) {
    box = Show({.caption = "c", .message = "m", .buttons = {"a", "b"}});
    box->Press(0);
    box->Press(1);
    box->Cancel();
    EXPECT_EQ(answers, (std::vector<std::string>{"a|"}));
}

// Leaving the scene is not a choice by the player, so the callback must stay silent; it could
// otherwise act on a page that is going away.
TEST_F(MessageBoxTest, ABoxOfASceneBeingLeftClosesWithoutAnswer) {
    app.Scenes().Register("Game", [](Node& root) { root.Add("Board"); });
    box = Show({.caption = "c", .message = "m", .buttons = {"ok"}});
    app.Scenes().Load("Game");
    app.Advance(1.0 / 60);
    EXPECT_EQ(app.World().FindChild("NativeMessageBox"), nullptr);
    EXPECT_TRUE(answers.empty());
}

}  // namespace

}  // namespace platform::test
