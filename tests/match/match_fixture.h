/*
 * Sets up a complete match page that runs without a screen or real time, and gives tests short
 * ways to tap, wait and read the result. SetUp clears the process-wide helpers and ties them to
 * this test's application and save store; TearDown unties them before those objects are destroyed.
 * A scene has to be loaded before any helper that reads gc is used, since the scene builder is
 * what fills it in.
 */
#pragma once
// A match scene on a virtual clock: the "Game" scene built and started, taps on board
// points, and a way to play a list of moves.

#include <gtest/gtest.h>

#include <vector>

#include "match/board_geometry.h"
#include "match/game_controller.h"
#include "match/game_scene.h"
#include "match/match_services.h"
#include "platform/application.h"
#include "platform/save_file.h"
#include "shell/audio_util.h"
#include "shell/dialog_base.h"
#include "shell/game_util.h"
#include "shell/prefs_util.h"
#include "support/temp_dir.h"

namespace match::test {

struct MoveStep {
    rules::Point from;
    rules::Point to;
};

class MatchTest : public ::testing::Test {
protected:
    testing_support::TempDir dataDir;
    // The order of these members matters: the store needs the folder's path and the application
    // needs the clock, so each is declared after what it uses and destroyed before it.
    platform::SaveStore store{dataDir.Path()};
    platform::VirtualClock clock;
    platform::Application app{clock};
    // Not owned: it points into the loaded scene and is null until one has been built.
    GameController* gc = nullptr;

    void SetUp() override {
        shell::PrefsUtil::Bind(&store);
        shell::GameUtil::ResetInstance();
        shell::AudioUtil::ResetInstance();
        shell::DialogUtil::ResetInstance();
        shell::AudioUtil::BindDevice(&app.Audio());
        shell::GameUtil::GetInstance().BindApplication(&app);
    }
    void TearDown() override {
        shell::GameUtil::GetInstance().BindApplication(nullptr);
        shell::AudioUtil::BindDevice(nullptr);
        shell::GameUtil::ResetInstance();
        shell::AudioUtil::ResetInstance();
        shell::DialogUtil::ResetInstance();
        shell::PrefsUtil::Bind(nullptr);
    }

    // The shared state a local match starts from: not online, the variant, the seed.
    static void SetVariant(bool chineseChess, std::uint64_t seed) {
        shell::GameUtil& util = shell::GameUtil::GetInstance();
        util.isOnline = false;
        util.isChineseChess = chineseChess;
        util.SeedRandom(seed);
    }

    void StartMatch(bool chineseChess, std::uint64_t seed = 7) {
        SetVariant(chineseChess, seed);
        app.Scenes().Register("MainMenu", [](platform::Node&) {});
        app.Scenes().Register(kSceneGame,
                              [this](platform::Node& root) { gc = &BuildGameScene(root); });
        app.Scenes().LoadNow(kSceneGame);
        // Runs the first frames so the page can start; only then is isPlaying expected to be true.
        app.Advance(0.05);
        ASSERT_NE(gc, nullptr);
        ASSERT_TRUE(gc->isPlaying);
    }

    platform::NullAudioDevice& Audio() {
        // The cast holds because an application built from just a clock is expected to carry the
        // silent device, which records sounds instead of playing them.
        return static_cast<platform::NullAudioDevice&>(app.Audio());
    }

    platform::Node* TapGrid(rules::Point p) { return app.Input().Tap(GridCanvasPoint(p)); }

    // Taps the piece, then the marker, then waits out the turn switch.
    void Play(MoveStep m, double wait = 0.5) {
        TapGrid(m.from);
        TapGrid(m.to);
        app.Advance(wait);
    }
    void PlayAll(const std::vector<MoveStep>& moves) {
        for (const MoveStep& m : moves) Play(m);
    }

    const rules::Chess* At(rules::Point p) const { return gc->Board().GetChessInGrid(p); }
    std::vector<rules::Point> VisibleMarkers() const {
        std::vector<rules::Point> out;
        // Column by column, so results come out sorted by x and then y; expected lists must use
        // the same order.
        for (int x = 0; x < 9; ++x)
            for (int y = 0; y < 10; ++y)
                if (gc->PointMarker(x, y)->ActiveInHierarchy()) out.push_back({x, y});
        return out;
    }
    std::string Message() const { return gc->lblMessage->Text(); }
};

}  // namespace match::test
