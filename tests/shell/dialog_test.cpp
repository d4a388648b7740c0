/*
 * Drives the shell's dialogs, toast and loading text through simulated time and checks their state
 * just before and just after each timed step. The fixtures register a small main menu scene whose
 * builder creates the objects under test, then load it. A test shows or hides something, moves the
 * clock with Advance() and reads the flags, the position and the separate background node. Time
 * adds up over the calls of a test, so changing one step shifts every later check in it. Ordinary
 * dialogs replace each other through DialogUtil, which remembers the last one, while a top-most
 * dialog leaves that record alone. Button actions arrive 0.1 s after the click, through callbacks
 * or the small recording classes defined here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/button.h"
#include "platform/text_input.h"
#include "shell/dialog_base.h"
#include "shell/dialog_computer.h"
#include "shell/dialog_loading.h"
#include "shell/dialog_menu_message.h"
#include "shell/dialog_message.h"
#include "shell/dialog_message2.h"
#include "shell/loading_dots.h"
#include "shell/loading_text_animator.h"
#include "shell/toast_message_controller.h"
#include "shell/ui_build.h"
#include "shell_fixture.h"

namespace shell {
namespace {

// Used where a test needs a single frame to pass, such as the one that starts a newly shown
// object.
constexpr double kFrame = 1.0 / 60;

// Holds three plain dialogs and two message dialogs in a scene of its own. The builder runs again
// on each load of the main menu and points the members at the new objects, so pointers copied
// before a reload must not be used after it.
class DialogTest : public test::ShellTest {
protected:
    DialogTest() {
        app.Scenes().Register("MainMenu", [this](platform::Node& root) {
            ++loads;
            a = Make<DialogBase>(root, "A");
            b = Make<DialogBase>(root, "B");
            top = Make<DialogBase>(root, "Top");
            message = Make<DialogMessage>(root, "DialogMessage");
            message2 = Make<DialogMessage2>(root, "DialogMessage2");
        });
        app.Scenes().LoadNow("MainMenu");
        // The dialogs are inactive during this step and so do not start in it. Their first frame
        // comes after the first ShowDialog(), which is what the first-showing tests depend on.
        app.Step();
    }
    template <class D>
    D* Make(platform::Node& root, const char* name) {
        // The background is a node apart from the dialog, reached through imgBackground.
        // Deactivating the dialog therefore does not hide it, and the tests check the two
        // separately.
        platform::Button* bg = ui::AddDialogBackground(root, std::string(name) + "Bg", 99);
        D* d = root.Add<D>(name, name);
        d->imgBackground = platform::NodeRef(bg);
        d->SetActive(false);
        return d;
    }
    static bool BackgroundShown(DialogBase* d) { return d->imgBackground.Get()->ActiveSelf(); }
    // Shows d and lets its entrance finish.
    void ShowAndSettle(DialogBase* d) {
        d->ShowDialog();
        // 0.7 s covers the 0.5 s slide and the frame a first showing waits for. It is too short
        // for the end-of-match entrance, which takes 0.8 s.
        app.Advance(0.7);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(d->IsActive());
    }

    DialogBase *a = nullptr, *b = nullptr, *top = nullptr;
    DialogMessage* message = nullptr;
    DialogMessage2* message2 = nullptr;
    // Counts runs of the scene builder, so a test can tell a reload of the main menu even though
    // the scene name stays the same.
    int loads = 0;
};

// ShowDialog() activates the object at once, but a dialog that has never started begins its
// entrance in its first frame. IsDisplaying() turns true when the entrance begins and IsActive()
// only when it has ended.
TEST_F(DialogTest, FirstShowingEntersWhenTheObjectStarts) {
    a->ShowDialog();
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_FALSE(a->IsDisplaying()) << "the entrance waits for the object's first frame";
    EXPECT_FALSE(BackgroundShown(a));
    app.Advance(kFrame);
    EXPECT_TRUE(a->IsDisplaying());
    EXPECT_TRUE(BackgroundShown(a));
    EXPECT_FALSE(a->IsActive());
    EXPECT_GT(a->position.y, 500) << "starts near hidePosY 650";

    // The clock stands at 0.48 s after this step and at 0.52 s after the next, one on each side of
    // the end of the 0.5 s slide.
    app.Advance(0.5 - kFrame - 0.02);
    EXPECT_FALSE(a->IsActive()) << "the slide lasts 0.5 s";
    app.Advance(0.04);
    EXPECT_TRUE(a->IsActive());
    EXPECT_FLOAT_EQ(a->position.y, 0);
}

TEST_F(DialogTest, LaterShowingsEnterAtOnce) {
    ShowAndSettle(a);
    a->HideDialog(true);
    a->ShowDialog();
    EXPECT_TRUE(a->IsDisplaying()) << "started before: the entrance runs in the call";
    // No frame has passed since the call, so the dialog is still exactly at its starting height.
    EXPECT_FLOAT_EQ(a->position.y, 650);
}

TEST_F(DialogTest, ImmediateShowAndHide) {
    // The first flag of ShowDialog() skips the slide. A dialog that has never started still needs
    // one frame before it is active.
    a->ShowDialog(true);
    app.Advance(kFrame);
    EXPECT_TRUE(a->IsActive());
    EXPECT_FLOAT_EQ(a->position.y, 0);
    a->HideDialog(true);
    EXPECT_FALSE(a->ActiveSelf());
    EXPECT_FALSE(a->IsDisplaying());
    EXPECT_FALSE(a->IsActive());
    EXPECT_FALSE(BackgroundShown(a));
    EXPECT_EQ(DialogUtil::GetInstance().LastDialog(), nullptr);
    a->HideDialog(true);  // hiding an inactive dialog does nothing
    EXPECT_FALSE(a->ActiveSelf());
}

TEST_F(DialogTest, AnimatedHideKeepsDisplayingUntilItHasLeft) {
    ShowAndSettle(a);
    a->HideDialog(false);
    // The checks fall at 0.28, 0.32 and 0.52 s of the exit. The background goes at 0.3 s and the
    // dialog at 0.5 s, so in between the dialog is still displayed without its background.
    app.Advance(0.28);
    EXPECT_TRUE(BackgroundShown(a)) << "the background goes 0.3 s into the exit";
    app.Advance(0.04);
    EXPECT_FALSE(BackgroundShown(a));
    EXPECT_TRUE(a->IsDisplaying());
    EXPECT_TRUE(a->ActiveSelf());
    app.Advance(0.2);
    EXPECT_FALSE(a->IsDisplaying());
    EXPECT_FALSE(a->ActiveSelf());
    EXPECT_FALSE(a->IsActive());
    // It enters from 650 above and leaves to 650 below, so it does not go back the way it came.
    EXPECT_FLOAT_EQ(a->position.y, -650);
    EXPECT_EQ(DialogUtil::GetInstance().LastDialog(), nullptr);
}

TEST_F(DialogTest, ShowingAnotherRemovesTheFirstAtOnceWithItsBackgroundAndFlags) {
    ShowAndSettle(a);
    // The replacement happens inside this call: the checks on the first dialog run before the
    // clock moves. The new dialog is already the remembered one, although its own entrance has not
    // begun.
    b->ShowDialog();
    EXPECT_FALSE(a->ActiveSelf()) << "no exit animation";
    EXPECT_FALSE(a->IsDisplaying()) << "a removed dialog is no longer on screen";
    EXPECT_FALSE(a->IsActive());
    EXPECT_FALSE(BackgroundShown(a)) << "its dimming background goes with it";
    EXPECT_EQ(DialogUtil::GetInstance().LastDialog(), b);
    app.Advance(0.7);
    EXPECT_TRUE(BackgroundShown(b));
    b->HideDialog(false);
    app.Advance(0.7);
    EXPECT_FALSE(BackgroundShown(a));
    EXPECT_FALSE(BackgroundShown(b));
}

TEST_F(DialogTest, TopMostDialogLeavesTheOrdinaryOneAndTheBackground) {
    ShowAndSettle(a);
    // The third flag makes the dialog top-most; the second one selects the end-of-match entrance.
    // A top-most dialog lies over the ordinary one without replacing it, so neither showing nor
    // hiding it may change the ordinary dialog, its background or LastDialog().
    top->ShowDialog(false, false, true);
    app.Advance(0.7);
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_TRUE(BackgroundShown(a));
    EXPECT_FALSE(BackgroundShown(top)) << "a top-most dialog never touches a background";
    EXPECT_EQ(DialogUtil::GetInstance().LastDialog(), a);
    top->HideDialog(false);
    app.Advance(0.7);
    EXPECT_FALSE(top->ActiveSelf());
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_TRUE(BackgroundShown(a));
    EXPECT_EQ(DialogUtil::GetInstance().LastDialog(), a) << "the ordinary dialog is remembered";
}

TEST_F(DialogTest, ShowingStopsAnExitWhereItIs) {
    ShowAndSettle(a);
    a->HideDialog(false);
    // At 0.2 s the exit is under way but has not reached its background step at 0.3 s, so stopping
    // it now must leave the background on.
    app.Advance(0.2);
    float stoppedAt = a->position.y;
    top->ShowDialog(false, false, true);  // keeps a on screen
    // Long enough for the old exit to have passed both its 0.3 s and its 0.5 s step, had it gone
    // on.
    app.Advance(0.6);
    EXPECT_FLOAT_EQ(a->position.y, stoppedAt);
    EXPECT_TRUE(a->ActiveSelf()) << "the exit never completed";
    EXPECT_TRUE(a->IsDisplaying());
    EXPECT_TRUE(BackgroundShown(a)) << "the exit's background step was stopped with it";
}

TEST_F(DialogTest, EndOfMatchDialogScalesInAndShowsTheBackgroundLater) {
    a->ShowDialog(false, true);
    app.Advance(kFrame);
    EXPECT_TRUE(a->IsDisplaying());
    // The entrance grows the dialog from nearly nothing, so one frame in, the scale is still
    // small.
    EXPECT_LT(a->scale.x, 0.2f);
    EXPECT_FALSE(BackgroundShown(a));
    // The background check points are at about 0.49 and 0.54 s, around its appearance at 0.5 s;
    // the last step brings the clock to about 0.84 s, past the 0.8 s scale-in.
    app.Advance(0.47);
    EXPECT_FALSE(BackgroundShown(a));
    app.Advance(0.05);
    EXPECT_TRUE(BackgroundShown(a));
    EXPECT_FALSE(a->IsActive());
    app.Advance(0.3);
    EXPECT_TRUE(a->IsActive()) << "the scale-in lasts 0.8 s";
    EXPECT_FLOAT_EQ(a->scale.x, 1);
}

TEST_F(DialogTest, EndOfMatchBackgroundStaysHiddenWhenTheDialogWentFirst) {
    a->ShowDialog(false, true);
    app.Advance(0.2);
    // Hidden at 0.2 s, while the background's appearance at 0.5 s is still pending. The clock then
    // runs to 0.7 s to show that the pending step no longer brings up a background without a
    // dialog.
    a->HideDialog(true);
    app.Advance(0.5);
    EXPECT_FALSE(BackgroundShown(a));
}

TEST_F(DialogTest, HideMeWithoutBackgroundKeepsFlagsAndBackground) {
    ShowAndSettle(a);
    // Only the object itself is switched off. IsDisplaying() stays true, so after this call it
    // does not tell whether the dialog can be seen.
    a->HideMeWithoutBackground();
    EXPECT_FALSE(a->ActiveSelf());
    EXPECT_TRUE(a->IsDisplaying());
    EXPECT_TRUE(BackgroundShown(a));
}

// ---- DialogMessage ----------------------------------------------------------------------

struct MessageCase {
    DialogMessageType type;
    // The types with a fixed text are given "x", which must not appear in the result. The
    // rejection types put the message in front of their own text, and the public and general ones
    // show it unchanged.
    const char* message;
    const char* shown;
};

class MessageTextTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageTextTest, TextOfEachType) {
    EXPECT_EQ(MessageTextFor(GetParam().type, GetParam().message), GetParam().shown);
}

// Without a table a key shows as itself, so the keys are what is compared.
INSTANTIATE_TEST_SUITE_P(
    Types, MessageTextTest,
    ::testing::Values(
        MessageCase{DialogMessageType::NetworkError, "x", "network_error"},
        MessageCase{DialogMessageType::CannotMoveSameSteps, "x", "cannot_move"},
        MessageCase{DialogMessageType::NoFlipEatCountExceed, "x", "rule_3_2_msg"},
        MessageCase{DialogMessageType::PublicMessage, "Hello", "Hello"},
        MessageCase{DialogMessageType::InvitationRejected, "Mia", "Mia fd_ivt_rejected"},
        MessageCase{DialogMessageType::PlayAgainInvitationRejected, "Mia", "Mia pg_ivt_rejcted"},
        MessageCase{DialogMessageType::PlayAgainInvitationAutoRejected, "Mia",
                    "Mia pg_ivt_rejcted_auto"},
        MessageCase{DialogMessageType::GeneralMessage, "Hi", "Hi"}));

// Stands in for the page that opened a message and records the type of each one reported closed.
class Lobby : public platform::Node, public MessageDialogListener {
public:
    void MessageDialogClosed(DialogMessageType type) override { closed.push_back(type); }
    std::vector<DialogMessageType> closed;
};

// Records what a message does to the online match: how often the room was left, and the send flag
// of every forced draw in order.
class Room : public OnlineMatchLink {
public:
    void LeaveRoom() override { ++left; }
    void ForceDrawGame(bool send) override { draws.push_back(send); }
    int left = 0;
    std::vector<bool> draws;
};

TEST_F(DialogTest, MessageClosesAfterTheClickDelay) {
    message->SetMessage(DialogMessageType::GeneralMessage, "Hi");
    ShowAndSettle(message);
    EXPECT_EQ(message->lblMessage->Text(), "Hi");
    Audio().ClearEvents();
    message->btnYes->Click();
    EXPECT_EQ(Audio().OneShots(), std::vector<std::string>{"audio/ButtonClick"});
    // The click sounds at once but acts after 0.1 s, so the dialog is still active at 0.08 s. The
    // next 0.7 s cover the rest of the delay and the 0.5 s exit.
    app.Advance(0.08);
    EXPECT_TRUE(message->IsActive()) << "acts 0.1 s after the click";
    app.Advance(0.7);
    EXPECT_FALSE(message->ActiveSelf());
}

TEST_F(DialogTest, MessageTellsItsPageInsteadOfItsOwnAction) {
    Lobby lobby;
    // With a listener given, the close is reported to it instead of running the type's own action.
    // NetworkError is a telling choice because its own action leaves the page and loads the main
    // menu. The listener has to live until the delayed action has run.
    message->SetMessage(DialogMessageType::NetworkError, "", &lobby);
    ShowAndSettle(message);
    message->BtnYesClicked();
    app.Advance(0.8);
    EXPECT_EQ(lobby.closed, std::vector<DialogMessageType>{DialogMessageType::NetworkError});
    EXPECT_FALSE(message->ActiveSelf());
    EXPECT_EQ(app.Scenes().ActiveScene(), "MainMenu");
}

TEST_F(DialogTest, ForcedDrawMessageRunsTheDrawAndStays) {
    Room room;
    message->gameKordoController = &room;
    message->SetMessage(DialogMessageType::NoFlipEatCountExceed, "");
    // The flag holds for one draw: it is passed on to ForceDrawGame() as false and is true again
    // afterwards, so a later message sends as usual.
    message->SetSendMessageToServer(false);
    ShowAndSettle(message);
    message->BtnYesClicked();
    app.Advance(0.2);
    EXPECT_EQ(room.draws, std::vector<bool>{false});
    EXPECT_TRUE(message->sendMessageToServer) << "set back to true";
    EXPECT_TRUE(message->ActiveSelf()) << "the match result replaces it";
}

TEST_F(DialogTest, NetworkErrorLeavesTheRoomAndLoadsTheMainMenu) {
    bool bannerHidden = false;
    AdsHooks::Get().hideBannerAds = [&] { bannerHidden = true; };
    Room room;
    message->gameKordoController = &room;
    GameUtil::GetInstance().isOnline = true;
    message->SetMessage(DialogMessageType::NetworkError, "");
    ShowAndSettle(message);
    message->BtnYesClicked();
    // Taken before the delay ends, because the reload happens during the next step. That reload
    // also points message at a new object, so the checks below read only the room, the hook and
    // the counter.
    int loadsBefore = loads;
    app.Advance(0.15);
    EXPECT_EQ(room.left, 1);
    EXPECT_TRUE(bannerHidden);
    EXPECT_EQ(loads, loadsBefore + 1) << "the main menu was loaded again";
}

// ---- DialogMessage2 ---------------------------------------------------------------------

TEST_F(DialogTest, OneButtonMessageClosesWithTheBackKey) {
    std::vector<std::string> pressed;
    message2->ShowDialog("T", "M", {"ok"}, [&](const std::string& n) { pressed.push_back(n); });
    EXPECT_FALSE(message2->Button2Shown());
    app.Advance(0.2);
    // At 0.2 s the entrance is still running. The key must be dropped and not kept for later,
    // which is why pressed is still empty at 0.7 s, when the dialog is active.
    app.Input().BackKey();  // not active yet: nothing
    app.Advance(0.5);
    EXPECT_TRUE(pressed.empty());
    app.Input().BackKey();
    // 0.12 s is just past the click delay, so the callback has run with the name of the button;
    // the exit then needs its own 0.5 s.
    app.Advance(0.12);
    EXPECT_EQ(pressed, std::vector<std::string>{"ok"});
    app.Advance(0.6);
    EXPECT_FALSE(message2->ActiveSelf());
}

TEST_F(DialogTest, OneButtonMessageClosesWithABackspaceUnlessAnInputHasTheFocus) {
    std::vector<std::string> pressed;
    message2->ShowDialog("T", "M", {"ok"}, [&](const std::string& n) { pressed.push_back(n); });
    app.Advance(0.7);
    ASSERT_TRUE(message2->IsActive());
    // An input somewhere has the focus: the backspace deletes there.
    auto* input = app.Scenes().SceneRoot()->Add<platform::TextInput>("input");
    // The same key serves the text input and the dialog, and the focus decides. Once the focus is
    // cleared, the same key press closes the message.
    app.Input().SetFocus(input);
    app.Input().BackspaceKey();
    app.Advance(0.2);
    EXPECT_TRUE(pressed.empty());
    app.Input().SetFocus(nullptr);
    app.Input().BackspaceKey();
    app.Advance(0.12);
    EXPECT_EQ(pressed, std::vector<std::string>{"ok"});

    // With two buttons the backspace does nothing.
    pressed.clear();
    // Shown again only 0.12 s after the key, before the 0.5 s exit could have ended. The new
    // showing must win over the old one's exit and end up active.
    message2->ShowDialog("T", "M", {"yes", "no"},
                         [&](const std::string& n) { pressed.push_back(n); });
    app.Advance(0.7);
    app.Input().BackspaceKey();
    app.Advance(0.3);
    EXPECT_TRUE(pressed.empty());
    EXPECT_TRUE(message2->IsActive());
}

TEST_F(DialogTest, TwoButtonMessageIgnoresTheBackKey) {
    std::vector<std::string> pressed;
    message2->ShowDialog("T", "M", {"yes", "no"},
                         [&](const std::string& n) { pressed.push_back(n); });
    app.Advance(0.7);
    EXPECT_TRUE(message2->Button2Shown());
    app.Input().BackKey();
    // Neither the back key nor a click beside the dialog may choose for the player when there are
    // two answers; only a button does.
    message2->BackgroundClick();
    app.Advance(0.5);
    EXPECT_TRUE(pressed.empty());
    EXPECT_TRUE(message2->IsActive());
    message2->button2->Click();
    app.Advance(0.12);
    EXPECT_EQ(pressed, std::vector<std::string>{"no"});
}

TEST_F(DialogTest, ButtonTwoCanHaveItsOwnCallbackOrNone) {
    std::vector<std::string> log;
    message2->ShowDialog("T", "M", {"a", "b"},
                         [&](const std::string& n) { log.push_back("1:" + n); });
    // Set after ShowDialog(), which supplies the callback for the buttons. From then on button 2
    // calls this one instead, with its own name "b" as the argument.
    message2->SetOnClickAction2([&](const std::string& n) { log.push_back("2:" + n); });
    app.Advance(0.7);
    message2->Btn2Clicked();
    app.Advance(0.7);
    EXPECT_EQ(log, std::vector<std::string>{"2:b"});
    message2->ShowDialog("T", "M", {"a", "b"},
                         [&](const std::string& n) { log.push_back("1:" + n); });
    message2->SetBtn2HideDialog();
    app.Advance(0.7);
    message2->Btn2Clicked();
    app.Advance(0.7);
    // The log keeps its single entry from the first showing, so neither callback ran this time.
    EXPECT_EQ(log.size(), 1u);
    EXPECT_FALSE(message2->ActiveSelf()) << "button 2 only closes";
}

TEST_F(DialogTest, EmptyButtonListKeepsThePreviousButtons) {
    message2->ShowDialog("T", "M", {"yes", "no"}, nullptr);
    // An empty list changes the title and message but leaves both button texts and the visibility
    // of button 2 alone. A list with one name, as in the third showing, hides button 2.
    message2->ShowDialog("T2", "M2", {}, nullptr);
    EXPECT_EQ(message2->lblButton1->Text(), "yes");
    EXPECT_EQ(message2->lblButton2->Text(), "no");
    EXPECT_TRUE(message2->Button2Shown());
    EXPECT_EQ(message2->lblTitle->Text(), "T2");
    message2->ShowDialog("T3", "M3", {"only"}, nullptr);
    EXPECT_FALSE(message2->Button2Shown());
    EXPECT_EQ(message2->lblButton1->Text(), "only");
}

// ---- Busy indicator, loading dots, toast ------------------------------------------------

// ---- DialogMessage, DialogMenuMessage ---------------------------------------------------

// The back key is the one button of a one-button message, once it has entered; before that
// it does nothing (and the page below does not take it either).
TEST_F(DialogTest, TheOneButtonMessagesCloseWithTheBackKeyOnceEntered) {
    message->SetMessage("M");
    message->ShowDialog();
    // The key comes at 0.2 s, and the dialog is still there at 0.5 s and active at 0.8 s, so the
    // early press had no delayed effect either.
    app.Advance(0.2);
    app.Input().BackKey();
    app.Advance(0.3);
    EXPECT_TRUE(message->ActiveSelf()) << "not active yet: nothing";
    app.Advance(0.3);
    ASSERT_TRUE(message->IsActive());
    app.Input().BackKey();
    app.Advance(0.12 + 0.6);
    EXPECT_FALSE(message->ActiveSelf());
    EXPECT_FALSE(BackgroundShown(message));

    // Added to the scene already running instead of through its builder, so it is not made again
    // when the main menu reloads.
    auto* menuMessage = Make<DialogMenuMessage>(*app.Scenes().SceneRoot(), "DialogMenuMessage");
    struct Settings : SettingsPageLink {
        int backs = 0;
        void BackToMainMenu() override { ++backs; }
    } settings;
    menuMessage->guiSettings = &settings;
    // The order matters: settings.backs is not reset between the rounds, so false must come first
    // and leave it at 0 before true raises it to 1.
    for (bool toMainMenu : {false, true}) {
        menuMessage->SetMessage("M", toMainMenu);
        ShowAndSettle(menuMessage);
        app.Input().BackKey();
        app.Advance(0.12 + 0.6);
        EXPECT_FALSE(menuMessage->ActiveSelf()) << toMainMenu;
        EXPECT_EQ(settings.backs, toMainMenu ? 1 : 0) << "as its button would";
    }
}

// A title wider than its ribbon is drawn smaller so that it stays on the ribbon: the
// dialogs' own ribbon title and the computer choice's (whose Vietnamese title ran past it).
TEST_F(DialogTest, ATitleTooWideForItsRibbonIsDrawnSmaller) {
    // 10 units a byte at size 20.
    platform::SetTextMeasurer(
        [](std::string_view s, float size) { return size * 0.5f * s.size(); });
    platform::Node& root = *app.Scenes().SceneRoot();
    auto* dialog = root.Add<platform::Node>("D");
    platform::Label* title = ui::AddDialogTitle(*dialog, std::string(60, 'x'), {600, 380});
    auto* computer = root.Add<DialogComputer>("DialogComputer");
    computer->lblTitle->SetText(std::string(60, 'x'));
    // With this measurer 60 letters take 30 units for each unit of font size, for example 600 at
    // size 20. The label keeps its fontSize, and DrawnFontSize() gives the reduced size at which
    // the text fits the label's width.
    for (platform::Label* label : {title, computer->lblTitle}) {
        EXPECT_LE(label->size.x, 620 * ui::kDialogRibbonWidth) << label->name;
        const float drawn = label->DrawnFontSize();
        EXPECT_LT(drawn, label->fontSize) << label->name;
        EXPECT_LE(platform::MeasureText(label->Text(), drawn), label->size.x) << label->name;
    }
    title->SetText("OK");
    EXPECT_FLOAT_EQ(title->DrawnFontSize(), title->fontSize) << "a short title keeps its size";
    // The measurer is set for the whole process, so it is put back for the tests that follow. The
    // checks above are EXPECTs, which do not return early, so this line is reached even when one
    // fails.
    platform::SetTextMeasurer({});
}

TEST(LoadingDots, BaseTextThenTheCycle) {
    LoadingDots dots;
    std::vector<std::string> seen;
    std::string suffix;
    // Tick() returns true only when the suffix changes, so seen holds the steps and not the
    // frames. 180 frames of 1/60 s make 3 s, which gives about 3 / 0.5 + 1 = 7 steps, the extra
    // one being the step at the start.
    for (int frame = 0; frame < 60 * 3; ++frame)
        if (dots.Tick(1.0f / 60, suffix)) seen.push_back(suffix);
    // Must be an ASSERT: the next check takes the first six entries and would read past the end of
    // a shorter list.
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 6),
              (std::vector<std::string>{".", "..", "...", "", ".", ".."}));
    EXPECT_NEAR(static_cast<double>(seen.size()), 3 / 0.5 + 1, 1) << "one step about every 0.5 s";
}

TEST_F(DialogTest, LoadingTextAnimatorCyclesAndHidesItsIcon) {
    auto* icon = app.Scenes().SceneRoot()->Add("icon");
    auto* anim = app.Scenes().SceneRoot()->Add<LoadingTextAnimator>("anim");
    // Switched off while the icon is assigned, so that the activation below finds the icon and
    // hides it. Switching the text off again gives the icon back.
    anim->SetActive(false);
    anim->goIcon = platform::NodeRef(icon);
    anim->SetActive(true);
    EXPECT_FALSE(icon->ActiveSelf());
    EXPECT_EQ(anim->lblLoading->Text(), "");
    app.Step();  // a frame of no time starts it: the base text
    EXPECT_EQ(anim->lblLoading->Text(), "loading_nd");
    app.Advance(kFrame);  // the countdown falls below 0: the first dot
    EXPECT_EQ(anim->lblLoading->Text(), "loading_nd.");
    // Just over one 0.5 s step, so exactly one more dot appears.
    app.Advance(0.51);
    EXPECT_EQ(anim->lblLoading->Text(), "loading_nd..");
    anim->SetActive(false);
    EXPECT_TRUE(icon->ActiveSelf());
}

TEST_F(DialogTest, BusyIndicatorTurnsWhileShown) {
    auto* loading = Make<DialogLoading>(*app.Scenes().SceneRoot(), "DialogLoading");
    loading->ShowDialog(true);
    app.Advance(kFrame);
    EXPECT_TRUE(loading->isLoading);
    EXPECT_EQ(loading->lblMessage->Text(), "loading_nd.");
    app.Advance(1.5);
    // A full turn in 3 s is 120 degrees a second, so 1.5 s gives half a turn, in the negative
    // direction. The tolerance of 8 degrees equals about four frames and absorbs the frame already
    // run above.
    EXPECT_NEAR(loading->imgLoading->rotation, -180, 8) << "a full turn every 3 s";
    loading->HideDialog(true);
    EXPECT_FALSE(loading->isLoading);
    // Hiding must stop the turning itself, so the angle is compared again half a second later.
    float stopped = loading->imgLoading->rotation;
    app.Advance(0.5);
    EXPECT_FLOAT_EQ(loading->imgLoading->rotation, stopped);
}

// Registers a main menu that holds nothing but the toast, which starts inactive. No time has
// passed when a test begins, so times given to AdvanceTo() count from the first Display().
class ToastTest : public test::ShellTest {
protected:
    ToastTest() {
        app.Scenes().Register("MainMenu", [this](platform::Node& root) {
            toast = root.Add<ToastMessageController>("ToastMessageController");
            toast->SetActive(false);
        });
        app.Scenes().LoadNow("MainMenu");
        app.Step();
    }
    ToastMessageController* toast = nullptr;
};

TEST_F(ToastTest, SlidesInStaysFiveSecondsAndLeaves) {
    toast->Display("Coming soon");
    EXPECT_TRUE(toast->ActiveSelf());
    EXPECT_EQ(toast->lblMessage->Text(), "Coming soon");
    EXPECT_FLOAT_EQ(toast->position.y, -500);
    EXPECT_FLOAT_EQ(toast->lblMessage->opacity, 0);
    // The slide and the fade run side by side with different lengths: at 0.55 s the toast is in
    // place but not yet opaque, and at 1.05 s it is both.
    app.Advance(0.25);
    EXPECT_GT(toast->position.y, -500);
    EXPECT_LT(toast->position.y, 0);
    app.Advance(0.3);
    EXPECT_FLOAT_EQ(toast->position.y, 0);
    EXPECT_LT(toast->imgBackground->opacity, 1) << "the fade takes 1 s";
    app.Advance(0.5);
    EXPECT_FLOAT_EQ(toast->imgBackground->opacity, 1);
    AdvanceTo(4.98);
    EXPECT_FLOAT_EQ(toast->position.y, 0) << "stays until 5 s";
    // Leaving begins at 5 s and the toast is back at -500 by 5.6 s, but the object stays active
    // until 5 + 2 = 7 s, hence the checks at 6.95 and 7.1 s.
    AdvanceTo(5.6);
    EXPECT_FLOAT_EQ(toast->position.y, -500);
    AdvanceTo(6.95);
    EXPECT_TRUE(toast->ActiveSelf());
    AdvanceTo(7.1);
    EXPECT_FALSE(toast->ActiveSelf()) << "off 2 s after leaving began";
}

TEST_F(ToastTest, AnEarlierToastMayEndALaterOneEarly) {
    toast->Display("first");
    app.Advance(3);
    // Shown at 3 s, this toast would by itself last until 3 + 7 = 10 s. The first showing's end at
    // 7 s is not cancelled and switches the shared object off.
    toast->Display("second");
    EXPECT_EQ(toast->lblMessage->Text(), "second");
    AdvanceTo(7.1);
    EXPECT_FALSE(toast->ActiveSelf()) << "the first showing's end takes it away";
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

TEST_F(DialogTest, AMessageIsDarkOnTheLightFaceAndStaysInsideTheFrame) {
    const std::string text =
        "The server restarts at noon for a short maintenance; your coins and records are kept.";
    message->SetMessage(DialogMessageType::GeneralMessage, text);
    platform::Label* label = message->lblMessage;
    EXPECT_EQ(label->color.r, ui::kDialogInk.r);
    EXPECT_LT(label->color.r, 0.5f) << "white ink on the cream face cannot be read";
    std::string shown = label->Text();
    EXPECT_NE(shown.find('\n'), std::string::npos) << "a long message is wrapped";
    std::size_t start = 0;
    // Checks each line of the wrapped text against the label's width. The last line has no break
    // after it, so its end is the length of the text; start then moves one past that and ends the
    // loop.
    while (start <= shown.size()) {
        std::size_t end = shown.find('\n', start);
        if (end == std::string::npos) end = shown.size();
        EXPECT_LE(platform::MeasureText(shown.substr(start, end - start), label->fontSize),
                  label->size.x);
        start = end + 1;
    }
    // Turning the breaks back into spaces must give the original text, which shows that wrapping
    // neither dropped nor added a character.
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    EXPECT_EQ(shown, text) << "only spaces became line breaks";

    // A text laid out with its own breaks is kept as its author wrote it.
    message->SetMessage(DialogMessageType::GeneralMessage, "First line\nsecond line");
    EXPECT_EQ(label->Text(), "First line\nsecond line");
}

}  // namespace
}  // namespace shell
