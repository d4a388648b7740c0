// A vibration of the desktop device shows as a short shake of the board: a few pixels
// sideways, back exactly to its place, only while vibration is on ("hvb"), restarted
// cleanly by a second vibration, and harmless once the match page is gone.

#include <algorithm>
#include <cmath>
#include <memory>

#include "match/game_option_bar.h"
#include "match_fixture.h"
#include "platform/device_desktop.h"
#include "shell/android_common_plugins.h"

namespace match::test {
namespace {

class BoardShakeTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        platform::DesktopDeviceConfig config;
        config.dataDir = dataDir.Path();
        device = std::make_shared<platform::DesktopDevice>(config);
        shell::AndroidCommonPlugins::GetInstance().Bind(device);
    }
    void TearDown() override {
        shell::AndroidCommonPlugins::GetInstance().Unbind();
        MatchTest::TearDown();
    }

    // Runs frames for `seconds` and returns the largest sideways distance from `home`;
    // the board never leaves its row.
    float LargestSwing(platform::Vec3 home, double seconds) {
        float largest = 0;
        for (double t = 0; t < seconds; t += platform::Application::kHeadlessFrame) {
            app.Advance(platform::Application::kHeadlessFrame);
            EXPECT_EQ(gc->board->position.y, home.y);
            EXPECT_EQ(gc->board->position.z, home.z);
            largest = std::max(largest, std::abs(gc->board->position.x - home.x));
        }
        return largest;
    }

    std::shared_ptr<platform::DesktopDevice> device;
};

TEST_F(BoardShakeTest, AVibrationShakesTheBoardAFewPixelsAndPutsItBackExactly) {
    StartMatch(true);
    const platform::Vec3 home = gc->board->position;
    services::Vibrate(100);
    EXPECT_TRUE(gc->IsBoardShaking());
    float swing = LargestSwing(home, GameController::kBoardShakeTime / 2);
    EXPECT_GT(swing, 1.0f) << "the shake is visible";
    EXPECT_LE(swing, GameController::kBoardShakePixels);
    app.Advance(GameController::kBoardShakeTime);
    EXPECT_FALSE(gc->IsBoardShaking());
    EXPECT_EQ(gc->board->position.x, home.x);
    EXPECT_EQ(gc->board->position.y, home.y);
}

TEST_F(BoardShakeTest, NoShakeWhileVibrationIsOff) {
    StartMatch(true);
    const platform::Vec3 home = gc->board->position;
    services::SetHasVibration(false);
    services::Vibrate(100);
    EXPECT_EQ(device->VibrationCount(), 1u) << "the device still gets the call";
    EXPECT_FALSE(gc->IsBoardShaking());
    EXPECT_EQ(LargestSwing(home, GameController::kBoardShakeTime), 0.0f);
}

TEST_F(BoardShakeTest, ASecondVibrationDuringAShakeStartsItAgainFromTheBoardsPlace) {
    StartMatch(true);
    const platform::Vec3 home = gc->board->position;
    services::Vibrate(100);
    LargestSwing(home, GameController::kBoardShakeTime * 0.6);
    services::Vibrate(100);
    EXPECT_EQ(gc->board->position.x, home.x) << "a restart begins at the place, not mid-swing";
    // Past the end of the first shake the second one still runs...
    EXPECT_GT(LargestSwing(home, GameController::kBoardShakeTime * 0.6), 1.0f);
    EXPECT_TRUE(gc->IsBoardShaking());
    // ...and ends at the very place the board had before either began.
    app.Advance(GameController::kBoardShakeTime);
    EXPECT_FALSE(gc->IsBoardShaking());
    EXPECT_EQ(gc->board->position.x, home.x);
}

TEST_F(BoardShakeTest, TheVibrationButtonOfTheOptionBarShakesTheBoard) {
    StartMatch(true);
    const platform::Vec3 home = gc->board->position;
    gc->gameOptionBar->BtnVibrationOnClicked();
    EXPECT_GT(LargestSwing(home, GameController::kBoardShakeTime / 2), 1.0f);
}

TEST_F(BoardShakeTest, AVibrationAfterTheMatchPageIsGoneDoesNothing) {
    StartMatch(true);
    services::Vibrate(100);  // the page is left during a shake
    ASSERT_EQ(device->VibrationListenerCalls(), 1u) << "the match page listens";
    app.Scenes().Load("MainMenu");
    app.Advance(0.05);
    gc = nullptr;
    services::Vibrate(100);
    app.Advance(GameController::kBoardShakeTime);
    EXPECT_EQ(device->VibrationCount(), 2u) << "the device still vibrates";
    EXPECT_EQ(device->VibrationListenerCalls(), 1u) << "the destroyed page's listener is called";
}

}  // namespace
}  // namespace match::test
