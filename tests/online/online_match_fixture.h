#pragma once
// A real match scene on the virtual clock for the online controller's tests: this player is
// "200", the second mover (index 1), against "100"; the client never connects, so what the
// controller sends is dropped. Start() delivers the first mover's layout and the start.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "match/game_scene.h"
#include "online/net_server_connection.h"
#include "online/online_match_controller.h"
#include "online/online_match_scene.h"
#include "platform/application.h"
#include "platform/save_file.h"
#include "rules/setup.h"
#include "shell/audio_util.h"
#include "shell/dialog_base.h"
#include "shell/game_util.h"
#include "shell/prefs_util.h"
#include "support/temp_dir.h"
#include "wire/server_constants.h"

namespace online::test {

class OnlineMatchFixture : public ::testing::Test {
protected:
    using SC = wire::ServerConstants;

    // zone: the zone's text ("1#NR1#初級場#初级场#100#50#N#T#N"); extra: more keys of the
    // players' data ("gre100", "con100").
    void OpenMatch(const std::string& zone, const wire::Object& extra = {}) {
        shell::PrefsUtil::Bind(&store);
        shell::GameUtil::ResetInstance();
        shell::AudioUtil::ResetInstance();
        shell::DialogUtil::ResetInstance();
        shell::AudioUtil::BindDevice(&app.Audio());
        shell::GameUtil& util = shell::GameUtil::GetInstance();
        util.BindApplication(&app);
        util.isOnline = true;
        util.isChineseChess = false;
        util.myId = "200";
        util.SeedRandom(3);
        util.currentRoomGroup = shell::RoomGroup(zone, false);
        wire::Object ig = extra;
        ig.PutUtfStringArray(SC::PLAYER_ID, {"100", "200"})
            .PutUtfStringArray(SC::PLAYER_NICKNAME, {"first", "me"})
            .PutUtfStringArray(SC::PLAYER_PHOTO_ID, {"avatar_red", "avatar_red"})
            .PutUtfStringArray(SC::PLAYER_GENDER, {"N", "N"})
            .PutIntArray(SC::VERSION, {1, 1});
        util.initGameData = ig;
        util.serverConnection = std::make_shared<NetServerConnection>(platform::NetSettings{});
        app.Scenes().Register("MainMenu", [](platform::Node&) {});
        app.Scenes().Register("Game", [](platform::Node& root) {
            match::BuildGameScene(root);
            AddOnlineMatchNodes(root);
        });
        app.Scenes().LoadNow("Game");
        app.Advance(0.05);
        omc = FindOnlineMatchController(app.World());
        ASSERT_NE(omc, nullptr);
        gc = omc->gameController;
    }
    void TearDown() override {
        shell::GameUtil::GetInstance().BindApplication(nullptr);
        shell::AudioUtil::BindDevice(nullptr);
        shell::GameUtil::ResetInstance();
        shell::AudioUtil::ResetInstance();
        shell::DialogUtil::ResetInstance();
        shell::PrefsUtil::Bind(nullptr);
    }
    // The first mover's layout arrives, then "sg" with the first mover to move, and the
    // start banner runs.
    void Start() {
        rules::Board board;
        rules::SeededIntSource random(5);
        layout = rules::InitBoard(board, random);
        wire::Object bi;
        bi.PutIntArray(SC::CHESS_LIST, std::vector<std::int32_t>(layout.begin(), layout.end()));
        omc->HandleBoardInited(bi);
        omc->HandleStartGame(wire::Object().PutInt(SC::PLAYER_INDEX, 0).PutInt(SC::TIME_PASSED, 0));
        app.Advance(2.6);
        ASSERT_TRUE(gc->isPlaying);
    }

    testing_support::TempDir dataDir;
    platform::SaveStore store{dataDir.Path()};
    platform::VirtualClock clock;
    platform::Application app{clock};
    OnlineMatchController* omc = nullptr;
    match::GameController* gc = nullptr;
    rules::StartOrder layout{};
};

}  // namespace online::test
