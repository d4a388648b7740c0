/*
 * Drives a match through moves, taps and stepped time, then reads the scene's nodes, the saved
 * settings and the recorded sounds to see what the player would get. StartMatch builds the page
 * that the checks reach through gc, so saved settings and the language have to be set before it.
 * Slides and dialogs take time to run, so checks on their end state follow an Advance or a Play.
 * The settings checks pass a default that differs from the expected value, so a missing entry
 * cannot pass for a saved one.
 */
#include "platform/localization.h"
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "match/game_option_bar.h"
#include "match_fixture.h"
#include "platform/device.h"
#include "platform/message_box.h"
#include "shell/android_common_plugins.h"
#include "support/fake_device.h"

namespace match::test {

namespace {

// Input().Tap takes canvas coordinates, so the node's world position is converted first. This is
// the node's own position, not its centre; the menu tests further down use WorldCentre instead.
platform::Vec2 CanvasOf(platform::Node& n) {
    return platform::WorldToCanvas(n.WorldPosition());
}

}  // namespace

// ---- Player panels ----------------------------------------------------------------------

TEST_F(MatchTest, TurnIndicatorFollowsTheSideToMove) {
    StartMatch(true);
    PlayerInfoController& info = *gc->playerInfo;
    struct Expect {
        // photo1 is compared with both the photo and its background, photo2 with the photo alone.
        float photo1, photo2;
        platform::Node* markerAnchor;
        platform::Node* timerPanel;
        platform::Vec3 timerAt;
    };
    // The label is printed on failure, since the same checks run for three different turns.
    auto check = [&](const Expect& e, const char* when) {
        EXPECT_FLOAT_EQ(info.imgPlayer1->opacity, e.photo1) << when;
        EXPECT_FLOAT_EQ(info.imgPlayer1BG->opacity, e.photo1) << when;
        EXPECT_FLOAT_EQ(info.imgPlayer2->opacity, e.photo2) << when;
        EXPECT_EQ(info.imgAction->Parent(), e.markerAnchor) << when;
        EXPECT_EQ(info.panTimer->Parent(), e.timerPanel) << when;
        EXPECT_EQ(info.panTimer->position, e.timerAt) << when;
    };
    // The marker and the timer change sides by being given a new parent, so the parent is checked
    // as well as the offset. The side to move has opacity 1 and the waiting side 0.3.
    check({1, 0.3f, info.imgActionPosPlayer1, info.playerInfo1, {0, -70, 0}}, "start");
    EXPECT_EQ(info.imgPlayer1BG->color, (platform::Color{1, 0, 0, 1}));
    EXPECT_EQ(info.imgPlayer2BG->color, (platform::Color{0, 0, 0, 1}));
    EXPECT_FALSE(info.imgSignal1->ActiveSelf());
    EXPECT_FALSE(info.imgSignal2->ActiveSelf());

    // The check follows without an Advance, so it relies on Play returning only after the turn has
    // passed.
    Play({{0, 3}, {0, 4}});
    check({0.3f, 1, info.imgActionPosPlayer2, info.playerInfo2, {0, -75, 0}}, "black to move");
    EXPECT_GT(info.imgAction->scale.x, 1.5f);  // starts at 2 and shrinks after 0.1 s
    app.Advance(0.35);
    EXPECT_GE(info.imgAction->scale.x, 1.f);  // back to 1, pulsing
    EXPECT_LE(info.imgAction->scale.x, 1.15f);
    Play({{0, 6}, {0, 5}});
    check({1, 0.3f, info.imgActionPosPlayer1, info.playerInfo1, {0, -70, 0}}, "red again");
}

TEST_F(MatchTest, HintsAreShownForTheRedSideAndToggle) {
    StartMatch(false, 2);
    EXPECT_TRUE(gc->tips[0]->ActiveSelf());
    EXPECT_FALSE(gc->tips[1]->ActiveSelf());
    for (auto* hint : gc->tips[0]->chess) EXPECT_TRUE(hint->ActiveSelf());
    // The button is checked on the common parent, which hides the whole set at once, apart from
    // the state of the single hints.
    gc->BtnTipsClicked();
    EXPECT_FALSE(gc->tipsParent->ActiveSelf());
    gc->BtnTipsClicked();
    EXPECT_TRUE(gc->tipsParent->ActiveSelf());
    // A black piece's index is 16 or more: no hint changes.
    Play({{0, 3}, {0, 4}});
    // The index is read at {0, 4}, where the first move has put the red piece. It stays with the
    // piece and also selects its hint in tips[0].
    const int redIndex = gc->Board().GetChessInGrid({0, 4})->originalIndex;
    Play({{0, 6}, {0, 5}});
    int shown = 0;
    for (auto* hint : gc->tips[0]->chess) shown += hint->ActiveSelf();
    // The total is taken after a move by each side; the next check shows that the moved red
    // piece's hint is among the hidden ones.
    EXPECT_EQ(shown, 14);
    EXPECT_FALSE(gc->tips[0]->chess[redIndex]->ActiveSelf());
}

// ---- Option bar -------------------------------------------------------------------------

class OptionBarTest : public MatchTest {
protected:
    // The plugin object is a singleton, so it is given the fake device after the base fixture is
    // ready and gives it up before the base is torn down. Otherwise this test's device would stay
    // bound for later tests.
    void SetUp() override {
        MatchTest::SetUp();
        device = std::make_shared<testing_support::FakeDevice>("d", false);
        shell::AndroidCommonPlugins::GetInstance().Bind(device);
    }
    void TearDown() override {
        shell::AndroidCommonPlugins::GetInstance().Unbind();
        MatchTest::TearDown();
    }
    // Goes through the input router, so the node has to be reachable by a tap and not merely have
    // a working handler.
    void TapNode(platform::Node& n) { app.Input().Tap(CanvasOf(n)); }
    // Kept here as well as bound, so that a test can read the recorded vibrations.
    std::shared_ptr<testing_support::FakeDevice> device;
};

TEST_F(OptionBarTest, ArrowOpensAndClosesTheBarAndAMoveClosesIt) {
    StartMatch(true);
    GameOptionBarController& bar = *gc->gameOptionBar;
    // Closed means x 800 with the arrow at 180 degrees; open means 0 for both.
    EXPECT_FLOAT_EQ(bar.position.x, 800.f);
    EXPECT_FLOAT_EQ(bar.imgArrow->rotation, 180.f);

    TapNode(*bar.btnArrow);
    EXPECT_TRUE(bar.isShowing);
    // isShowing is already true straight after the tap, but the bar has to slide, so its position
    // is read only after 0.45 s.
    app.Advance(0.45);
    EXPECT_FLOAT_EQ(bar.position.x, 0.f);
    EXPECT_FLOAT_EQ(bar.imgArrow->rotation, 0.f);

    TapNode(*bar.btnArrow);
    app.Advance(0.45);
    EXPECT_FALSE(bar.isShowing);
    EXPECT_FLOAT_EQ(bar.position.x, 800.f);
    EXPECT_FLOAT_EQ(bar.imgArrow->rotation, 180.f);

    // Closing a closed bar does nothing; a move closes an open one.
    bar.CloseOption();
    app.Advance(0.1);
    // No running tween shows that the call returned without starting a slide; the position alone
    // would look the same either way.
    EXPECT_FALSE(app.Tweens().IsTweening(bar));
    TapNode(*bar.btnArrow);
    app.Advance(0.45);
    Play({{0, 3}, {0, 4}});
    EXPECT_FALSE(bar.isShowing);
    // No Advance is needed here: the time that Play itself runs covers the closing slide.
    EXPECT_FLOAT_EQ(bar.position.x, 800.f);
}

TEST_F(OptionBarTest, ArrowIsIgnoredWhileTheMatchIsNotPlaying) {
    StartMatch(true);
    TapGrid({0, 3});
    TapGrid({0, 4});  // the turn switch is pending: not playing
    // The handler is called directly, so the refusal has to come from its own check of the match
    // state and not from a tap that missed.
    gc->gameOptionBar->OnArrowClicked();
    EXPECT_FALSE(gc->gameOptionBar->isShowing);
}

TEST_F(OptionBarTest, VibrationButtonsSaveTheChoiceAndVibrateOnce) {
    StartMatch(true);
    GameOptionBarController& bar = *gc->gameOptionBar;
    EXPECT_EQ(bar.btnVibrationOn->spriteName, "btn_2_active");  // the default is on
    bar.BtnVibrationOffClicked();
    EXPECT_EQ(bar.btnVibrationOn->spriteName, "btn_2_inactive");
    EXPECT_EQ(bar.btnVibrationOff->spriteName, "btn_2_active");
    // The default passed is true, so false can only come from the saved choice. The check after
    // switching on passes false for the same reason.
    EXPECT_FALSE(shell::PrefsUtil::GetBool(shell::PrefsUtil::HasVibration, true, false));
    EXPECT_TRUE(device->vibrations.empty());
    bar.BtnVibrationOnClicked();
    EXPECT_TRUE(shell::PrefsUtil::GetBool(shell::PrefsUtil::HasVibration, false, false));
    // The list covers the whole test, so one entry also shows that neither the start nor switching
    // off vibrated.
    EXPECT_EQ(device->vibrations, (std::vector<int>{100}));
}

TEST_F(OptionBarTest, SavedVibrationOffShowsOnTheButtons) {
    // Saved before StartMatch because the bar takes its button state from the settings when the
    // match starts.
    shell::PrefsUtil::SaveValue(shell::PrefsUtil::HasVibration, false, false);
    StartMatch(true);
    EXPECT_EQ(gc->gameOptionBar->btnVibrationOff->spriteName, "btn_2_active");
    EXPECT_FALSE(gc->gameOptionBar->isTargetVibrationOn);
}

TEST_F(OptionBarTest, SliderTakesTheTappedValue) {
    StartMatch(true);
    platform::Slider& s = *gc->gameOptionBar->sliderFX;
    // On the open bar, a tap at three quarters of the effects slider sets the effects volume.
    gc->gameOptionBar->ShowOption();
    // The slider moves with the bar, so its centre is read only once the slide is over; an earlier
    // reading would send the tap to the wrong place.
    app.Advance(0.5);
    const platform::Vec2 c = s.WorldCentre();
    // The left edge is half a width from the centre, so a quarter to the right is (1/2 + 1/4) =
    // 0.75 of the width. The tolerance of 0.02 allows for the conversion to canvas coordinates.
    app.Input().Tap(platform::WorldToCanvas({c.x + s.size.x / 4, c.y}));
    EXPECT_NEAR(s.Value(), 0.75f, 0.02f);
    EXPECT_NEAR(shell::AudioUtil::GetInstance().VolumeFX(), 0.75f, 0.02f);
    // With false the slider moves without telling its listener, so the volume stays at the tapped
    // 0.75.
    s.SetValue(0.25f, false);  // shown, not applied
    EXPECT_NEAR(shell::AudioUtil::GetInstance().VolumeFX(), 0.75f, 0.02f);
}

}  // namespace match::test

namespace match::test {

TEST_F(MatchTest, MenuAsksBeforeRestartingAndCancelKeepsTheMatch) {
    platform::Localization& texts = platform::Localization::Shared();
    ASSERT_TRUE(texts.LoadTable(HANVEL_BIN_DIR "/../assets/localization.tsv"));
    ASSERT_TRUE(texts.SetCurrentLanguage(platform::kLanguageEnglish));
    StartMatch(true);
    // The 0.2 s after the tap lets a box open, or close and leave the scene, before the next
    // check.
    auto tap = [&](platform::Node& n) {
        app.Input().Tap(platform::WorldToCanvas(n.WorldCentre()));
        app.Advance(0.2);
    };
    // Looked up anew on each call, because closing the box removes its node and a kept pointer
    // would dangle. The result is null when no box is open.
    auto box = [&]() -> platform::MessageBox* {
        return dynamic_cast<platform::MessageBox*>(app.World().Find("NativeMessageBox", false));
    };
    tap(*gc->Find("BtnMenu"));
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->Request().caption, "Restart");
    EXPECT_EQ(box()->Request().message, "Do you want Restart?");
    EXPECT_EQ(box()->Request().buttons, (std::vector<std::string>{"Restart", "Cancel"}));
    TapGrid({0, 3});  // the board is behind a modal
    // A tap that reached the piece would have selected it and shown its move markers.
    EXPECT_TRUE(VisibleMarkers().empty());
    // Buttons are numbered from 1 in the order of the request, so Button2 is "Cancel" and Button1
    // is "Restart".
    tap(*box()->Find("Button2"));  // Cancel
    EXPECT_EQ(box(), nullptr);
    EXPECT_EQ(app.Scenes().ActiveScene(), "Game");

    tap(*gc->Find("BtnMenu"));
    app.Input().BackKey();  // cancels the box
    app.Advance(0.1);
    EXPECT_EQ(box(), nullptr);
    EXPECT_EQ(app.Scenes().ActiveScene(), "Game");

    app.Input().BackKey();  // on the page itself: the same question
    app.Advance(0.1);
    ASSERT_NE(box(), nullptr);
    tap(*box()->Find("Button1"));  // Restart
    EXPECT_EQ(app.Scenes().ActiveScene(), "MainMenu");
}

// The question is the player's language, and its first button still restarts.
TEST_F(MatchTest, TheRestartQuestionSpeaksThePlayersLanguage) {
    platform::Localization& texts = platform::Localization::Shared();
    ASSERT_TRUE(texts.LoadTable(HANVEL_BIN_DIR "/../assets/localization.tsv"));
    ASSERT_TRUE(texts.SetCurrentLanguage(platform::kLanguageTraditionalChinese));
    StartMatch(true);
    app.Input().BackKey();
    app.Advance(0.1);
    auto* box = dynamic_cast<platform::MessageBox*>(app.World().Find("NativeMessageBox", false));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Request().caption, "重新開始");
    EXPECT_EQ(box->Request().buttons, (std::vector<std::string>{"重新開始", "取消"}));
    app.Input().Tap(platform::WorldToCanvas(box->Find("Button1")->WorldCentre()));
    app.Advance(0.2);
    // The localization object is shared by the whole process, so English is put back before later
    // tests read their texts.
    texts.SetCurrentLanguage(platform::kLanguageEnglish);
    EXPECT_EQ(app.Scenes().ActiveScene(), "MainMenu");
}

}  // namespace match::test

namespace match::test {

TEST_F(MatchTest, MusicSliderSetsTheSourceAndTheSavedSettings) {
    StartMatch(true);
    GameOptionBarController& bar = *gc->gameOptionBar;
    EXPECT_FLOAT_EQ(bar.sliderMusic->Value(), 0.7f);  // a fresh install
    EXPECT_FLOAT_EQ(bar.sliderFX->Value(), 1.f);
    EXPECT_FALSE(gc->bgAudio->IsPlaying());

    // Zero is saved twice, as the off flag and as a volume of 0. A later value above zero clears
    // the flag and starts the music.
    bar.sliderMusic->SetValue(0);
    EXPECT_TRUE(shell::PrefsUtil::GetBool(shell::PrefsUtil::IsMusicOff, false, false));
    EXPECT_FLOAT_EQ(shell::PrefsUtil::GetFloat(shell::PrefsUtil::VolumeMusic, 1, false), 0.f);

    bar.sliderMusic->SetValue(0.4f);
    EXPECT_FALSE(shell::PrefsUtil::GetBool(shell::PrefsUtil::IsMusicOff, true, false));
    EXPECT_FLOAT_EQ(gc->bgAudio->Volume(), 0.4f);
    EXPECT_TRUE(gc->bgAudio->IsPlaying());

    bar.sliderFX->SetValue(0);
    EXPECT_TRUE(shell::AudioUtil::GetInstance().IsFXOff());
    // Drops the sounds recorded so far, so the list below holds only what the move played.
    Audio().ClearEvents();
    Play({{0, 3}, {0, 4}});
    EXPECT_TRUE(Audio().OneShots().empty());  // effects off: not even the move sound
}

TEST_F(MatchTest, LastPlayedVolumesAreKeptWhenTheMatchStarts) {
    StartMatch(true);
    EXPECT_FLOAT_EQ(shell::PrefsUtil::GetFloat(shell::PrefsUtil::LastPlayVolumeMusic, 0, false),
                    0.7f);
    EXPECT_FLOAT_EQ(shell::PrefsUtil::GetFloat(shell::PrefsUtil::LastPlayVolumeFX, 0, false), 1.f);
}

}  // namespace match::test

namespace match::test {

// Declared outside the unnamed namespace on purpose of linkage: inside it the name would be local
// to this file and would not link with the definition.
std::vector<std::string> CatalogueNames();  // catalogue_names.cpp

namespace {
// Walks the tree depth first and records "path sprite" for each sprite that has a name. Children
// are visited even below a node that is no sprite, and hidden nodes are not skipped.
void CollectSprites(const platform::Node& n, std::vector<std::string>& out) {
    if (auto* s = dynamic_cast<const platform::Sprite*>(&n))
        if (!s->spriteName.empty()) out.push_back(n.Path() + " " + s->spriteName);
    for (const auto& c : n.Children()) CollectSprites(*c, out);
}
}  // namespace

// Every image the match page shows, at rest and after a capture and an ending, is one the
// code-drawn catalogue has.
TEST_F(MatchTest, EverySpriteOfThePageIsInTheCatalogue) {
    std::set<std::string> known;
    for (const std::string& name : CatalogueNames()) known.insert(name);
    StartMatch(true);
    PlayAll({{{1, 2}, {1, 9}}, {{2, 9}, {4, 7}}, {{1, 9}, {4, 9}}});
    app.Advance(1);
    gc->playerInfo->SetBeFirstChop(true, false);
    // These names are checked by hand because the page shows just one state at a time, and the
    // walk below sees only the current one.
    for (std::string s : {"signal_green", "signal_yellow", "signal_red", "signal_black"})
        EXPECT_TRUE(known.count(s)) << s;
    for (std::string s : {"char_win", "char_lose", "char_draw", "chop_be_first", "btn_2_active",
                          "btn_2_inactive", "marker_move", "marker_capture"})
        EXPECT_TRUE(known.count(s)) << s;
    std::vector<std::string> shown;
    CollectSprites(*gc, shown);
    for (const std::string& entry : shown) {
        // The sprite name follows the last space, so a path with spaces still works: "A B
        // btn_2_active" gives "btn_2_active". A sprite name must therefore hold no space itself.
        const std::string name = entry.substr(entry.rfind(' ') + 1);
        EXPECT_TRUE(known.count(name)) << entry;
    }
}

}  // namespace match::test
