// What the match page does for an online match, driven as the online controller drives
// it through OnlineMatchLink.

#include <gtest/gtest.h>

#include "match/match_dump.h"
#include "match_fixture.h"
#include "platform/house_ads.h"

namespace match::test {

namespace {

// Stands in for the online controller: records what the match tells it.
class LinkRecorder : public OnlineMatchLink {
public:
    bool CanAction() const override { return canAction; }
    // Permission to act is used up by a move and stays off until a test grants it again.
    void ClearCanAction() override { canAction = false; }
    void SendMoveChessRequest(rules::ChessId, int fx, int fy, int tx, int ty, bool king) override {
        // Keeps the two points and whether a king was taken as 1 or 0; the piece's id is dropped,
        // as the start point already identifies it.
        sent.push_back({fx, fy, tx, ty, king ? 1 : 0});
    }
    void SendKeptChasingMessage(bool) override {}
    void ForceDrawGame(bool) override {}
    void EndOnlineGame(int winner) override { ended = winner; }
    bool IsMyId(const std::string& id) const override { return id == "me"; }
    void OnPausedEvent(double s) override { paused = s; }
    bool canAction = true;
    std::vector<std::array<int, 5>> sent;
    int ended = -2;
    double paused = -1;
};

class OnlineTest : public MatchTest {
protected:
    void StartOnline(bool firstMover) {
        SetVariant(false, 3);
        // Has to come after SetVariant, which sets the page to local play.
        shell::GameUtil::GetInstance().isOnline = true;
        app.Scenes().Register(kSceneGame, [this](platform::Node& root) {
            gc = &BuildGameScene(root);
            // The link is attached while the scene is being built, so it is in place before the
            // first frame runs.
            gc->online = &link;
        });
        app.Scenes().LoadNow(kSceneGame);
        // StartMatch cannot be used here: it requires play to be open, while an online page stays
        // closed until the start display has run.
        app.Advance(0.05);
        // Slot 0 is the first mover and red. The id "me" is the one that IsMyId accepts, so
        // firstMover decides which slot is the local user.
        gc->players[0] = shell::Player(0, firstMover ? "me" : "them", "A", "avatar_red", 0, "N");
        gc->players[0].isRed = true;
        gc->players[1] = shell::Player(1, firstMover ? "them" : "me", "B", "avatar_red", 0, "N");
        gc->playerInfo->InitPlayerInfoDisplay(true, "loading");
    }
    LinkRecorder link;
};

// The banner as the advertising service shows it: whenever it is asked to.
class BannerRecorder : public BannerAds {
public:
    bool DisplayAds() const override { return true; }
    bool IsNoAdsRoom() const override { return false; }
    void HideBanner() override { shown = false; }
    void ShowBanner() override { shown = true; }
    bool shown = false;
};

// y grows upward from the middle of the canvas, so the lower edge is the centre less half the
// height.
float BottomEdge(const platform::Node& n) {
    return n.WorldCentre().y - n.size.y / 2;
}

}  // namespace

// The banner takes the strip at the bottom of the screen 3 s into the match: the hints of
// the hidden kinds and the bottom player's clock move out from under it, and the hints do
// not cover the bottom panel either.
TEST_F(OnlineTest, WithTheBannerTheHintsAndTheBottomClockStayAboveIt) {
    StartOnline(true);
    BannerRecorder banner;
    // Attached before the board is laid out and the start display runs, so both can take the
    // banner into account.
    gc->bannerAds = &banner;
    gc->InitBoard();
    shell::GameUtil::GetInstance().isFirstPlayer = true;
    // The canvas is centred on zero, so its bottom edge is minus half its height and the banner's
    // top lies one banner height above that.
    constexpr float kBannerTop =
        -platform::kCanvasHeight / 2 + platform::HouseAdOverlay::kBannerHeight;
    // Collects the hints afresh on each call, as the test needs their places both before and after
    // the banner appears. Hidden groups and hidden hints are left out.
    auto tips = [&] {
        std::vector<const platform::Node*> shown;
        for (const auto& group : gc->tipsParent->Children())
            if (group->ActiveInHierarchy())
                for (const auto& tip : group->Children())
                    if (tip->ActiveInHierarchy()) shown.push_back(tip.get());
        return shown;
    };
    ASSERT_FALSE(tips().empty());
    // Shows that the hints really start in the banner's strip; without this the later checks could
    // pass though nothing had moved.
    EXPECT_LT(BottomEdge(*tips().front()), kBannerTop) << "without a banner the hints sit low";
    gc->PlayStartGameAnim();
    // Just past the 3 s at which the banner appears.
    app.Advance(3.2);
    ASSERT_TRUE(banner.shown);
    // Half of the panel's height of 90 above its centre is its upper edge.
    const float panelTop = gc->playerInfo->playerInfo1->WorldPosition().y + 45;  // 90 high
    for (const platform::Node* tip : tips()) {
        EXPECT_GT(BottomEdge(*tip), kBannerTop) << tip->name;
        EXPECT_GE(BottomEdge(*tip), panelTop) << tip->name;
    }
    // The clock is placed according to who is to move, so both positions are tried.
    for (int mover : {0, 1}) {
        gc->playerInfo->RefreshPlayerIndicator(true, mover);
        EXPECT_GT(BottomEdge(*gc->lblTimer), kBannerTop) << "mover " << mover;
    }
}

TEST_F(OnlineTest, PageWaitsForTheServerThenTheStartDisplayOpensPlay) {
    StartOnline(true);
    // Building the page does not open play; that is left to the start display.
    EXPECT_FALSE(gc->isPlaying);
    EXPECT_FALSE(gc->isMyTurn);
    EXPECT_EQ(gc->playerInfo->lblName1->Text(), "loading");
    gc->InitBoard();
    shell::GameUtil::GetInstance().isFirstPlayer = true;
    gc->PlayStartGameAnim();
    // Stops just short of the end of the start display; the next step, at 2.55 s, is just past it.
    // Play must open when the display closes and not earlier.
    app.Advance(2.4);
    EXPECT_FALSE(gc->isPlaying);
    EXPECT_TRUE(gc->imgGameStart->ActiveSelf());
    app.Advance(0.15);
    EXPECT_TRUE(gc->isPlaying);
    EXPECT_FALSE(gc->imgGameStart->ActiveSelf());
    // Shown because isFirstPlayer was set before the animation began.
    EXPECT_TRUE(gc->imgActFirst->ActiveSelf());
    EXPECT_TRUE(gc->bgAudio->IsPlaying());
    EXPECT_EQ(gc->bgAudio->Clip(), "audio/BG2");
    // 4.25 s after the start, by when the notice about moving first has gone as well.
    app.Advance(1.7);
    EXPECT_FALSE(gc->imgActFirst->ActiveSelf());

    // The page does not deal with a pause itself but hands the time away on to the link.
    gc->OnPausedEvent(12.5);
    EXPECT_DOUBLE_EQ(link.paused, 12.5);
}

TEST_F(OnlineTest, OwnMoveIsSentOnceAndAnOpponentsCaptureOfAHiddenPieceShowsItsBack) {
    StartOnline(true);
    gc->InitBoard();
    // Opens play directly instead of waiting for the start display, which has a test of its own.
    gc->isPlaying = true;
    gc->currentChess = rules::kNoChess;
    // isMyTurn is a stored result, so it has to be worked out again whenever play opens or the
    // current player changes.
    gc->RefreshIsMyTurn();
    ASSERT_TRUE(gc->isMyTurn);
    TapGrid({0, 3});
    TapGrid({0, 4});
    ASSERT_EQ(link.sent.size(), 1u);
    // From (0, 3) to (0, 4), and the last 0 says that no king was taken.
    EXPECT_EQ(link.sent[0], (std::array<int, 5>{0, 3, 0, 4, 0}));
    // Sending uses up the permission, so a second move cannot go out before the server answers.
    EXPECT_FALSE(link.canAction);
    app.Advance(0.5);
    EXPECT_EQ(gc->match.currentPlayer, rules::Side::Red);  // online the server passes the turn

    // The opponent's move arrives: performed here, not sent back.
    gc->match.SwitchPlayer();
    gc->RefreshIsMyTurn();
    EXPECT_FALSE(gc->isMyTurn);
    TapGrid({0, 6});  // not the local user's turn
    EXPECT_TRUE(VisibleMarkers().empty());
    const rules::ChessId victim = gc->Board().ChessIdAt({7, 0});
    // Picks the piece directly, as a remote move does not come through taps. It stands on the
    // cannon point (7, 7) and jumps the one on (7, 2) to reach (7, 0).
    gc->currentChess = gc->Board().ChessIdAt({7, 7});
    gc->MoveChess(7, 0, false, -1);
    // Still the one message from before: a move that came from the opponent must not be echoed.
    EXPECT_EQ(link.sent.size(), 1u);
    app.Advance(0.5);
    ChessEatenController& p2 = *gc->eatenPanels[1];
    ASSERT_EQ(p2.Count, 1);
    EXPECT_TRUE(p2.Chess[0]->ActiveSelf());
    // Unlike a local match, the panel keeps the kind secret: the local user sees only that a
    // hidden red piece was lost.
    EXPECT_EQ(p2.Chess[0]->spriteName, "chess_back_r");
    EXPECT_TRUE(gc->Board().GetChess(victim).isEaten);
}

TEST_F(OnlineTest, ReceivedBoardIsMirroredAndDimmed) {
    StartOnline(false);
    rules::StartOrder order;
    // Every piece on its own start index, so the expected places can be read straight from the
    // rules' start points.
    for (int k = 0; k < 32; ++k) order[k] = static_cast<rules::ChessId>(k);
    gc->PlaceReceivedBoard(order);
    // Red's king stands at the top for the receiving (black) user.
    EXPECT_EQ(gc->Board().GetChessInGrid({4, 9})->type, rules::ChessType::King);
    EXPECT_EQ(gc->Board().GetChessInGrid({4, 9})->owner, rules::Side::Red);
    // The receiver's own king is at the bottom, so each user sees their own side nearest.
    EXPECT_EQ(gc->Board().GetChessInGrid({4, 0})->owner, rules::Side::Black);
    // The dimming applies to all 32 pieces, the kings included.
    for (int id = 0; id < 32; ++id) EXPECT_FLOAT_EQ(gc->ChessNode(id)->opacity, 0.43f);
    // No piece is turned for a top player, as online both users look at their own screen.
    EXPECT_FLOAT_EQ(gc->ChessNode(0)->rotation, 0.f);
    // The bottom panel normally stands for red, so for a black user the panel colours change
    // places.
    EXPECT_TRUE(gc->playerInfo->hasSwappedColour);
    EXPECT_EQ(gc->playerInfo->imgPlayer1BG->color, (platform::Color{0, 0, 0, 1}));
    // Only one hint group is shown online, here the second, for the user who plays black.
    EXPECT_TRUE(gc->tips[1]->ActiveSelf());
    EXPECT_FALSE(gc->tips[0]->ActiveSelf());
}

TEST_F(OnlineTest, TwoEmotionsOnOneSideTheSecondStaysItsFullTime) {
    StartOnline(true);
    PlayerInfoController& info = *gc->playerInfo;
    info.ShowEmotion(0, false, "emo_smile", true);
    app.Advance(2);
    // Replaces the first emotion halfway through its 4 s, while its hide is still pending.
    info.ShowEmotion(0, false, "emo_cry", true);
    EXPECT_EQ(info.emoPlayer[0]->spriteName, "emo_cry");
    // 4.1 s after the first and 2.1 s after the second: the older hide must not take the newer
    // picture away.
    app.Advance(2.1);  // the first one's 4 s are over
    EXPECT_TRUE(info.emoPlayer[0]->ActiveSelf());
    // Now 4.1 s after the second one, so its own hide has come due.
    app.Advance(2);  // the second one's too
    EXPECT_FALSE(info.emoPlayer[0]->ActiveSelf());
    // An empty name shows nothing rather than a blank picture.
    info.ShowEmotion(0, false, "", true);
    EXPECT_FALSE(info.emoPlayer[0]->ActiveSelf());

    info.ShowDefinedSentence(1, false, "cannot_move", false);
    EXPECT_TRUE(info.chatMsg[1]->ActiveSelf());
    EXPECT_EQ(info.lblChatMsg[1]->Text(), "cannot_move");  // no table loaded: the key
    app.Advance(4.1);
    EXPECT_FALSE(info.chatMsg[1]->ActiveSelf());
}

TEST(NetworkSignal, DelaysPickTheIcon) {
    // The limits belong to the worse icon: 299.9 is still green and 300 is yellow, 799 is yellow
    // and 800 is red.
    struct Case {
        double ms;
        const char* sprite;
    } cases[] = {{0, "signal_green"},    {250, "signal_green"},  {299.9, "signal_green"},
                 {300, "signal_yellow"}, {799, "signal_yellow"}, {800, "signal_red"},
                 {5000, "signal_red"}};
    for (const Case& c : cases) {
        // Starts from a picture that no case expects, so each case proves that the icon was set.
        platform::Sprite s("signal_black");
        PlayerInfoController::SetNetWorkStatusDisplay(&s, c.ms);
        EXPECT_EQ(s.spriteName, c.sprite) << c.ms;
    }
    platform::Sprite s("signal_green");
    // A negative delay means there is no measurement, and the icon stays as it was.
    PlayerInfoController::SetNetWorkStatusDisplay(&s, -1);
    EXPECT_EQ(s.spriteName, "signal_green");
}

TEST_F(OnlineTest, SignalMeasuresTheLocalAndOpponentDelays) {
    StartOnline(true);
    PlayerInfoController& info = *gc->playerInfo;
    // Remembers when message 7 was sent; both delays below are measured from this moment.
    info.RefreshLastMessageSentTime(7);
    app.Advance(0.25);
    info.RefreshNetworkStatus(false);
    EXPECT_EQ(info.imgSignal1->spriteName, "signal_green");
    // The clock moves in frames, so the 0.25 s may be off by a little; 20 ms allows for that.
    EXPECT_NEAR(info.myLastMsDifference, 250, 20);
    app.Advance(0.9);
    // Message 6 is not the one being timed, so its answer says nothing about the delay of message
    // 7.
    info.RefreshOpponentNetworkStatus(6);  // an older message: ignored
    EXPECT_NE(info.imgSignal2->spriteName, "signal_red");
    info.RefreshOpponentNetworkStatus(7);
    // 0.25 + 0.9 s have passed since sending. Taking off the local user's own 250 ms leaves about
    // 900 ms for the opponent, which is over the red limit of 800.
    EXPECT_EQ(info.imgSignal2->spriteName, "signal_red");  // about 1150 - 250 ms
    // Passing true shows the black icon whatever was measured before.
    info.RefreshNetworkStatus(true);
    EXPECT_EQ(info.imgSignal1->spriteName, "signal_black");
}

TEST_F(OnlineTest, FirstMoveStamps) {
    StartOnline(true);
    PlayerInfoController& info = *gc->playerInfo;
    info.SetBeFirstChop(true, true);
    info.SetBeFirstChop(false, false);
    EXPECT_EQ(info.imgChopBeFirst[0]->spriteName, "chop_be_first");
    EXPECT_EQ(info.imgChopBeFirst[1]->spriteName, "chop_be_first_no");
    // The stamp starts at double size and shrinks into place, reaching normal size within 0.45 s.
    EXPECT_FLOAT_EQ(info.imgChopBeFirst[0]->scale.x, 2.f);
    app.Advance(0.45);
    EXPECT_FLOAT_EQ(info.imgChopBeFirst[0]->scale.x, 1.f);
    info.HideBeFirstChops();
    EXPECT_FALSE(info.imgChopBeFirst[0]->ActiveSelf());
    EXPECT_FALSE(info.imgChopBeFirst[1]->ActiveSelf());
}

}  // namespace match::test

namespace match::test {

TEST_F(OnlineTest, EachPanelShowsItsSidesDefaultPhotoAndTheRecordsText) {
    // Both roles run in one test. Each pass loads the scene again and gc moves to the new page, so
    // nothing read from the first page may be kept.
    for (bool firstMover : {true, false}) {
        SCOPED_TRACE(firstMover ? "this player moves first (red)" : "this player is black");
        StartOnline(firstMover);
        // The local user sits in slot 0 as first mover and in slot 1 otherwise, while the page
        // shows them in the first panel both times.
        shell::Player& me = gc->players[firstMover ? 0 : 1];
        shell::Player& them = gc->players[firstMover ? 1 : 0];
        me.winCount = 3, me.drawCount = 1, me.loseCount = 2;
        them.winCount = 0, them.drawCount = 4, them.loseCount = 7;
        // The first mover builds the board, the second places the one it receives.
        gc->playerInfo->SetPlayersColours(gc->players, firstMover);
        // StartOnline gives both players the red picture, so the black one can only come from the
        // side they play.
        const char* mine = firstMover ? "avatar_red" : "avatar_black";
        const char* theirs = firstMover ? "avatar_black" : "avatar_red";
        EXPECT_EQ(gc->playerInfo->imgPlayer1->spriteName, mine);
        EXPECT_EQ(gc->playerInfo->imgPlayer2->spriteName, theirs);
        // Filling in the names and records must not put the stored red picture back over the one
        // chosen by side.
        gc->playerInfo->DisplayPlayersInfo(me, them, firstMover);
        EXPECT_EQ(gc->playerInfo->imgPlayer1->spriteName, mine);
        EXPECT_EQ(gc->playerInfo->imgPlayer2->spriteName, theirs);
        // Wins, losses, draws, each with its word (the keys themselves without a table).
        EXPECT_EQ(gc->playerInfo->lblRecord[0]->Text(), "3win 2lose 1draw");
        // The text puts losses before draws, though the fields were set in the order wins, draws,
        // losses: 0, 4, 7 reads as 0, 7, 4.
        EXPECT_EQ(gc->playerInfo->lblRecord[1]->Text(), "0win 7lose 4draw");
    }
}

}  // namespace match::test
