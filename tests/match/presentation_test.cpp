#include <gtest/gtest.h>

#include <memory>

#include "match/game_option_bar.h"
#include "match/restart_question.h"
#include "match_fixture.h"
#include "platform/device.h"
#include "shell/android_common_plugins.h"

namespace match::test {

namespace {

// Records vibrations, as the phone would feel them.
class VibrationRecorder : public platform::DeviceServices {
public:
    std::string DeviceId() override { return "d"; }
    bool HaveInternetConnection() override { return false; }
    void Vibrate(int ms) override { vibrations.push_back(ms); }
    void BrowsePhoto(const std::string&) override {}
    std::string Language() override { return {}; }
    std::string CountryCode() override { return {}; }
    std::string OSVersion() override { return {}; }
    void ShowShareDialog(const std::string&, const std::string&, const std::string&) override {}
    void CopyToClipboard(const std::string&) override {}
    int ShowMessageDialog(const std::string&, const std::string&, const std::vector<std::string>&,
                          bool) override {
        return 0;
    }
    void ShowProgressDialog(const std::string&, const std::string&, bool) override {}
    void DismissProgressDialog() override {}
    void OpenFacebookURL(const std::string&, const std::string&) override {}
    std::vector<int> vibrations;
};

platform::Vec2 CanvasOf(platform::Node& n) {
    return platform::WorldToCanvas(n.WorldPosition());
}

}  // namespace

// ---- Player panels ----------------------------------------------------------------------

TEST_F(MatchTest, TurnIndicatorFollowsTheSideToMove) {
    StartMatch(true);
    PlayerInfoController& info = *gc->playerInfo;
    struct Expect {
        float photo1, photo2;
        platform::Node* markerAnchor;
        platform::Node* timerPanel;
        platform::Vec3 timerAt;
    };
    auto check = [&](const Expect& e, const char* when) {
        EXPECT_FLOAT_EQ(info.imgPlayer1->opacity, e.photo1) << when;
        EXPECT_FLOAT_EQ(info.imgPlayer1BG->opacity, e.photo1) << when;
        EXPECT_FLOAT_EQ(info.imgPlayer2->opacity, e.photo2) << when;
        EXPECT_EQ(info.imgAction->Parent(), e.markerAnchor) << when;
        EXPECT_EQ(info.panTimer->Parent(), e.timerPanel) << when;
        EXPECT_EQ(info.panTimer->position, e.timerAt) << when;
    };
    check({1, 0.3f, info.imgActionPosPlayer1, info.playerInfo1, {0, -40, 0}}, "start");
    EXPECT_EQ(info.imgPlayer1BG->color, (platform::Color{1, 0, 0, 1}));
    EXPECT_EQ(info.imgPlayer2BG->color, (platform::Color{0, 0, 0, 1}));
    EXPECT_FALSE(info.imgSignal1->ActiveSelf());
    EXPECT_FALSE(info.imgSignal2->ActiveSelf());

    Play({{0, 3}, {0, 4}});
    check({0.3f, 1, info.imgActionPosPlayer2, info.playerInfo2, {0, 115, 0}}, "black to move");
    EXPECT_GT(info.imgAction->scale.x, 1.5f);  // starts at 2 and shrinks after 0.1 s
    app.Advance(0.35);
    EXPECT_GE(info.imgAction->scale.x, 1.f);  // back to 1, pulsing
    EXPECT_LE(info.imgAction->scale.x, 1.15f);
    Play({{0, 6}, {0, 5}});
    check({1, 0.3f, info.imgActionPosPlayer1, info.playerInfo1, {0, -40, 0}}, "red again");
}

TEST_F(MatchTest, HintsAreShownForTheRedSideAndToggle) {
    StartMatch(false, 2);
    EXPECT_TRUE(gc->tips[0]->ActiveSelf());
    EXPECT_FALSE(gc->tips[1]->ActiveSelf());
    for (auto* hint : gc->tips[0]->chess) EXPECT_TRUE(hint->ActiveSelf());
    gc->BtnTipsClicked();
    EXPECT_FALSE(gc->tipsParent->ActiveSelf());
    gc->BtnTipsClicked();
    EXPECT_TRUE(gc->tipsParent->ActiveSelf());
    // A black piece's index is 16 or more: no hint changes.
    Play({{0, 3}, {0, 4}});
    const int redIndex = gc->Board().GetChessInGrid({0, 4})->originalIndex;
    Play({{0, 6}, {0, 5}});
    int shown = 0;
    for (auto* hint : gc->tips[0]->chess) shown += hint->ActiveSelf();
    EXPECT_EQ(shown, 14);
    EXPECT_FALSE(gc->tips[0]->chess[redIndex]->ActiveSelf());
}

// ---- Option bar -------------------------------------------------------------------------

class OptionBarTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        device = std::make_shared<VibrationRecorder>();
        shell::AndroidCommonPlugins::GetInstance().Bind(device);
    }
    void TearDown() override {
        shell::AndroidCommonPlugins::GetInstance().Unbind();
        MatchTest::TearDown();
    }
    void TapNode(platform::Node& n) { app.Input().Tap(CanvasOf(n)); }
    std::shared_ptr<VibrationRecorder> device;
};

TEST_F(OptionBarTest, ArrowOpensAndClosesTheBarAndAMoveClosesIt) {
    StartMatch(true);
    GameOptionBarController& bar = *gc->gameOptionBar;
    EXPECT_FLOAT_EQ(bar.position.x, 800.f);
    EXPECT_FLOAT_EQ(bar.imgArrow->rotation, 180.f);

    TapNode(*bar.btnArrow);
    EXPECT_TRUE(bar.isShowing);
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
    EXPECT_FALSE(app.Tweens().IsTweening(bar));
    TapNode(*bar.btnArrow);
    app.Advance(0.45);
    Play({{0, 3}, {0, 4}});
    EXPECT_FALSE(bar.isShowing);
    EXPECT_FLOAT_EQ(bar.position.x, 800.f);
}

TEST_F(OptionBarTest, ArrowIsIgnoredWhileTheMatchIsNotPlaying) {
    StartMatch(true);
    TapGrid({0, 3});
    TapGrid({0, 4});  // the turn switch is pending: not playing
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
    EXPECT_FALSE(shell::PrefsUtil::GetBool(shell::PrefsUtil::HasVibration, true, false));
    EXPECT_TRUE(device->vibrations.empty());
    bar.BtnVibrationOnClicked();
    EXPECT_TRUE(shell::PrefsUtil::GetBool(shell::PrefsUtil::HasVibration, false, false));
    EXPECT_EQ(device->vibrations, (std::vector<int>{100}));
}

TEST_F(OptionBarTest, SavedVibrationOffShowsOnTheButtons) {
    shell::PrefsUtil::SaveValue(shell::PrefsUtil::HasVibration, false, false);
    StartMatch(true);
    EXPECT_EQ(gc->gameOptionBar->btnVibrationOff->spriteName, "btn_2_active");
    EXPECT_FALSE(gc->gameOptionBar->isTargetVibrationOn);
}

TEST_F(OptionBarTest, SliderTakesTheTappedValue) {
    StartMatch(true);
    Slider& s = *gc->gameOptionBar->sliderFX;
    float seen = -1;
    s.onValueChanged = [&](float v) { seen = v; };
    s.SetValue(1.5f);
    EXPECT_FLOAT_EQ(seen, 1.f);
    s.SetValueWithoutNotify(0.25f);
    EXPECT_FLOAT_EQ(seen, 1.f);
    EXPECT_FLOAT_EQ(s.Value(), 0.25f);
}

}  // namespace match::test

namespace match::test {

TEST_F(MatchTest, MenuAsksBeforeRestartingAndCancelKeepsTheMatch) {
    StartMatch(true);
    auto tap = [&](platform::Node& n) {
        app.Input().Tap(platform::WorldToCanvas(n.WorldPosition()));
        app.Advance(0.2);
    };
    tap(*gc->Find("BtnMenu"));
    RestartQuestion& q = *gc->restartQuestion;
    ASSERT_TRUE(q.ActiveSelf());
    EXPECT_EQ(q.lblTitle->Text(), "Restart");
    EXPECT_EQ(q.lblText->Text(), "Do you want Restart?");
    TapGrid({0, 3});  // the board is behind a modal
    EXPECT_TRUE(VisibleMarkers().empty());
    tap(*q.btnCancel);
    EXPECT_FALSE(q.ActiveSelf());
    EXPECT_EQ(app.Scenes().ActiveScene(), "Game");

    tap(*gc->Find("BtnMenu"));
    app.Input().BackKey();
    app.Advance(0.1);
    EXPECT_FALSE(q.ActiveSelf());
    EXPECT_EQ(app.Scenes().ActiveScene(), "Game");

    tap(*gc->Find("BtnMenu"));
    tap(*q.btnRestart);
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

    bar.sliderMusic->SetValue(0);
    EXPECT_TRUE(shell::PrefsUtil::GetBool(shell::PrefsUtil::IsMusicOff, false, false));
    EXPECT_FLOAT_EQ(shell::PrefsUtil::GetFloat(shell::PrefsUtil::VolumeMusic, 1, false), 0.f);

    bar.sliderMusic->SetValue(0.4f);
    EXPECT_FALSE(shell::PrefsUtil::GetBool(shell::PrefsUtil::IsMusicOff, true, false));
    EXPECT_FLOAT_EQ(gc->bgAudio->Volume(), 0.4f);
    EXPECT_TRUE(gc->bgAudio->IsPlaying());

    bar.sliderFX->SetValue(0);
    EXPECT_TRUE(shell::AudioUtil::GetInstance().IsFXOff());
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
