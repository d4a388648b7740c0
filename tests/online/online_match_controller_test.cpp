// The online match controller inside a real match scene on the virtual clock, fed with
// the messages the server sends (no connection: what it would send is dropped): the
// players of "ig", the second mover's mirrored board, the message ids of relayed moves
// (next, repeated, gap, old), the delay correction of the turn clock, the time-out and
// the lobby's small rules.

#include "online/online_match_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "match/board_geometry.h"
#include "match/game_controller.h"
#include "match/game_scene.h"
#include "online/gui_lobby.h"
#include "online/net_server_connection.h"
#include "online/online_match_fixture.h"
#include "online/online_match_scene.h"
#include "platform/application.h"
#include "platform/save_file.h"
#include "rules/move_rules.h"
#include "rules/setup.h"
#include "shell/audio_util.h"
#include "shell/dialog_base.h"
#include "shell/game_util.h"
#include "shell/prefs_util.h"
#include "support/temp_dir.h"
#include "wire/server_constants.h"

namespace online {
namespace {

using SC = wire::ServerConstants;

TEST(LobbyRules, ClockShowsMinutesAndTwoDigitSeconds) {
    struct Case {
        float seconds;
        const char* text;
    };
    for (const Case& c : {Case{0, "0:00"}, Case{5, "0:05"}, Case{59.9f, "0:59"}, Case{299, "4:59"},
                          Case{720, "12:00"}, Case{-1, "0:00"}})
        EXPECT_EQ(GUILobby::ClockText(c.seconds), c.text) << c.seconds;
}

TEST(LobbyRules, RoomNamesFollowTheZoneAndThePlayAgain) {
    struct Case {
        const char* zone;
        bool hasZone, playAgain;
        const char* name;
    };
    const Case cases[] = {
        {"Group1", true, false, "G1_251015001234"},
        {"NR1", true, false, "NR1_251015001234"},
        {"WR1", true, true, "RWR1_251015001234"},
        {"", false, false, "FD_251015001234"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GUILobby::RoomName(c.zone, c.hasZone, c.playAgain, "25101500123", 4), c.name);
}

TEST(LobbyRules, QuickJoinNeverOffersTheLastRoom) {
    EXPECT_EQ(GUILobby::QuickJoinExpression(""), "$gameStarted == false and $isPrivate == false");
    EXPECT_EQ(GUILobby::QuickJoinExpression("NR1_2512"),
              "$gameStarted == false and $isPrivate == false and $name != 'NR1_2512'");
    // A saved name that would end the quoted text is not put in the expression.
    EXPECT_EQ(GUILobby::QuickJoinExpression("x' or 1 == 1 or 'y"),
              "$gameStarted == false and $isPrivate == false");
}

TEST(TurnClock, TheServersTimeCorrectsALateStart) {
    struct Case {
        int local, server;
        float left;
    };
    const Case cases[] = {
        {10, 10, 30.9f},   // in step
        {15, 10, 30.9f},   // 5 s behind: not corrected
        {16, 10, 27.9f},   // 6 s behind: 30.9 - (6 - 3)
        {20, 8, 21.9f},    // 12 s behind
        {42, 9, 10.0f},    // 33 s behind: 0.9 is raised to 10
        {50, 10, 10.0f},   // 40 s behind: -6.1 is raised to 10
        {70, 10, -26.1f},  // 60 s behind: stays
    };
    for (const Case& c : cases)
        EXPECT_NEAR(OnlineMatchController::CorrectedTurnTime(c.local, c.server), c.left, 1e-4)
            << c.local << " " << c.server;
}

class OnlineControllerTest : public test::OnlineMatchFixture {
protected:
    void SetUp() override {
        OpenMatch("1#NR1#初級場#初级场#100#50#N#T#N",
                  wire::Object().PutIntArray("gre100", {3, 1, 2}).PutLong("con100", 777));
    }
    // A move of the first mover in its own view, relayed with id mi.
    wire::Object Move(rules::Point from, rules::Point to, int mi) {
        wire::Object m;
        m.PutInt(SC::GRID_X, from.x).PutInt(SC::GRID_Y, from.y);
        m.PutInt(SC::TARGET_GRID_X, to.x).PutInt(SC::TARGET_GRID_Y, to.y);
        m.PutInt(SC::SENDER_INDEX, 0).PutInt(SC::MESSAGE_ID, mi).PutInt(SC::PLAYER_INDEX, 1);
        return m;
    }
    // A first move of the first mover: a piece of its front row, one point forward if free.
    std::pair<rules::Point, rules::Point> SomeFirstMove() {
        for (rules::ChessId id = 0; id < 16; ++id) {
            const rules::Chess& c = gc->Board().GetChess(id);
            // In the first mover's view its pieces stand on y 0..3; here they are mirrored.
            const rules::Point own = c.grid.Mirrored();
            auto targets = rules::MoveTargetsOf(gc->Board(), rules::Side::Red, id).destinations;
            if (!targets.empty()) return {own, targets[0].Mirrored()};
        }
        return {};
    }
};

TEST_F(OnlineControllerTest, TheSecondMoverTakesIndexOneAndPlacesTheBoardMirroredAndDimmed) {
    EXPECT_EQ(omc->myIndex, 1);
    EXPECT_FALSE(shell::GameUtil::GetInstance().isFirstPlayer);
    EXPECT_EQ(gc->players[0].id, "100");
    EXPECT_EQ(gc->players[0].winCount, 3);
    EXPECT_EQ(gc->players[0].coins, 777);
    EXPECT_TRUE(omc->isWaitingBoardInfo);
    EXPECT_EQ(shell::PrefsUtil::GetInt(shell::PrefsUtil::FirstPlayerTimes, 0, false), -1);
    Start();
    for (int k = 0; k < rules::kChessCount; ++k) {
        const rules::Chess& c = gc->Board().GetChess(layout[k]);
        EXPECT_EQ(c.grid, rules::GetChessBeginGrid(k).Mirrored()) << k;
        EXPECT_EQ(c.faceUp, k % 16 == 15) << "only the kings face up";
        EXPECT_FLOAT_EQ(gc->ChessNode(layout[k])->opacity, 0.43f) << "dimmed";
    }
    EXPECT_EQ(omc->currentPlayerIndex, 0);
    EXPECT_FALSE(gc->isMyTurn);
    EXPECT_NEAR(omc->turnTimeLeft, 30.9f - 0.0f, 0.1) << "the clock waits for the banner";
}

TEST_F(OnlineControllerTest, OnlyTheNextIdIsAppliedAndARepeatedOneIsNotAppliedAgain) {
    Start();
    auto [from, to] = SomeFirstMove();
    const rules::ChessId piece = gc->Board().ChessIdAt(from.Mirrored());
    ASSERT_NE(piece, rules::kNoChess);
    struct Step {
        int mi;
        int lastAfter;
        bool movedAfter;
    };
    // A gap (2), the next (1), the same again (1), an old one (0).
    const Step steps[] = {{2, 0, false}, {1, 1, true}, {1, 1, true}, {0, 1, true}};
    for (const Step& s : steps) {
        omc->HandleMoveChess(Move(from, to, s.mi));
        EXPECT_EQ(omc->lastMessageId, s.lastAfter) << "mi " << s.mi;
        EXPECT_EQ(gc->Board().GetChess(piece).grid == to.Mirrored(), s.movedAfter) << "mi " << s.mi;
    }
    EXPECT_FLOAT_EQ(gc->ChessNode(piece)->opacity, 1) << "the first move undims";
    EXPECT_EQ(omc->currentPlayerIndex, 1);
    EXPECT_TRUE(gc->isMyTurn);
    EXPECT_TRUE(omc->isCountingDown);
}

TEST_F(OnlineControllerTest, ATapOnOwnPieceWhileTheOpponentsPieceSlidesOverItSelectsIt) {
    Start();
    // The opponent's capture that jumps one of my pieces: its piece slides over mine.
    std::optional<std::pair<rules::Point, rules::Point>> jump;  // in my view
    rules::Point screen{};
    for (rules::ChessId id = 0; id < rules::kChessCount && !jump; ++id) {
        const rules::Chess& c = gc->Board().GetChess(id);
        if (c.owner != rules::Side::Red || c.isEaten) continue;
        for (rules::Point to :
             rules::MoveTargetsOf(gc->Board(), rules::Side::Red, id).destinations) {
            if (to.x != c.grid.x || gc->Board().ChessIdAt(to) == rules::kNoChess) continue;
            const int step = to.y > c.grid.y ? 1 : -1;
            for (int y = c.grid.y + step; y != to.y; y += step)
                if (gc->Board().ChessIdAt({to.x, y}) != rules::kNoChess) screen = {to.x, y};
            jump = std::make_pair(c.grid, to);
            break;
        }
    }
    ASSERT_TRUE(jump) << "a cannon's capture at the start";
    const rules::ChessId mine = gc->Board().ChessIdAt(screen);
    ASSERT_NE(mine, rules::kNoChess);
    ASSERT_EQ(gc->Board().GetChess(mine).owner, rules::Side::Black) << "the jumped piece is mine";
    const rules::ChessId flying = gc->Board().ChessIdAt(jump->first);
    omc->HandleMoveChess(Move(jump->first.Mirrored(), jump->second.Mirrored(), 1));
    ASSERT_TRUE(gc->isMyTurn);
    ASSERT_TRUE(omc->CanAction());
    // Frames until the opponent's piece covers mine, half way through its slide.
    const platform::Vec3 over = match::GameController::GridPosition(screen);
    int frames = 0;
    for (; frames < 30; ++frames) {
        const platform::Vec3 at = gc->ChessNode(flying)->position;
        if (std::fabs(at.x - over.x) < 10 && std::fabs(at.y - over.y) < 10) break;
        app.Advance(1.0 / 60);
    }
    ASSERT_LT(frames, 30) << "the sliding piece passes over the jumped one";
    app.Input().Tap(match::GridCanvasPoint(screen));
    EXPECT_EQ(gc->currentChess, mine) << "the tap went to the piece in flight";
    // The other taps of the board keep their meaning: the flying piece's own point is its
    // point, and an empty point under it is that point.
    app.Advance(1);
    app.Input().Tap(match::GridCanvasPoint(jump->second));
    EXPECT_EQ(gc->currentChess, mine) << "a tap on the opponent's piece selects nothing new";
}

TEST_F(OnlineControllerTest, TheServersForcedEndOnMyTurnIsALossOnTime) {
    Start();
    auto [from, to] = SomeFirstMove();
    omc->HandleMoveChess(Move(from, to, 1));
    app.Advance(10);
    omc->HandleForceEndGame(wire::Object().PutInt(SC::WINNER_INDEX, 0));
    EXPECT_TRUE(omc->hasEnded);
    EXPECT_EQ(omc->endWinnerIndex, 0);
    EXPECT_EQ(omc->endType, EndGameType::TimesUp);
    EXPECT_TRUE(gc->isEnd);
    EXPECT_FALSE(omc->isCountingDown);
}

TEST_F(OnlineControllerTest, NoBoardInTimeGivesTheMatchUp) {
    app.Advance(15.2);
    EXPECT_FALSE(omc->isWaitingBoardInfo);
    ASSERT_NE(omc->dialogMessage, nullptr);
    EXPECT_TRUE(omc->dialogMessage->ActiveSelf());
    EXPECT_EQ(omc->dialogMessage->messageType, shell::DialogMessageType::NetworkError);
    EXPECT_EQ(shell::GameUtil::GetInstance().targetMainMenuScenePage, shell::GamePage::Rooms);
}

}  // namespace
}  // namespace online
