// The in-match controls inside a real match scene on the virtual clock, with a client that
// never connects (what it would send is dropped): when draw and resign open by the zone's
// entry coins, the message board's kinds with their buttons and self-closing times, the
// multiplier's places and timing, and the chat panel's slides.

#include <gtest/gtest.h>

#include "online/dialog_chat.h"
#include "online/message_board.h"
#include "online/online_match_fixture.h"
#include "platform/localization.h"

namespace online {
namespace {

using SC = wire::ServerConstants;

// The fixture drives the controller directly: tests call its handlers with the messages the server
// would relay, move the virtual clock with app.Advance, and then read the controller, its board,
// labels and panels. SetUp loads the game's texts before the match opens and starts, and TearDown
// puts the shared state back. Index 0 is the opponent and index 1 this client throughout. The two
// parameterized suites, for draw answers and for endings, build on the same scene, so each of
// their cases gets a fresh match.
class MatchControls : public test::OnlineMatchFixture {
protected:
    void SetUp() override {
        // The game's own texts, in English.
        platform::Localization& texts = platform::Localization::Shared();
        // Read before anything is changed, so that TearDown has the right language to put back
        // even when loading the table fails.
        language = texts.CurrentLanguage();
        ASSERT_TRUE(texts.LoadTable(std::string(HANVEL_BIN_DIR) + "/../assets/localization.tsv"));
        texts.SetCurrentLanguage(platform::kLanguageEnglish);
        // The fifth field is the zone's entry coins, 1000 here; the draw and resign test replaces
        // the zone to vary it.
        OpenMatch("2#WR1#中級場#中级场#1000#200#R#T#N");
        Start();
        // The tests write the indexes 0 and 1 as plain numbers, so a match opened with the other
        // index must not reach their bodies; a fatal failure here skips them.
        ASSERT_EQ(omc->myIndex, 1);
    }
    // The localization is shared by the whole process and outlives the test. The table is replaced
    // by a header row without texts, and the language saved in SetUp is set again.
    void TearDown() override {
        OnlineMatchFixture::TearDown();
        platform::Localization& texts = platform::Localization::Shared();
        texts.LoadTableText("key\tTraditionalChinese\tSimplifiedChinese\tvi\tEnglish\n");
        texts.SetCurrentLanguage(language);
    }
    // The turn passes to that player, as a relayed move says.
    void TurnTo(int player) {
        // The message holds only the player index and no move. It is a temporary that dies at the
        // end of this statement, so the pointer is good only during the call.
        omc->RefreshPlayers(&wire::Object().PutInt(SC::PLAYER_INDEX, player));
    }

    std::string language;
};

TEST_F(MatchControls, DrawAndResignOpenOnTheOwnTurnAfterTheZonesNumberOfOwnMoves) {
    struct Case {
        int coinsRequired;  // -1: no zone
        bool developer;
        // The test looks for the first return of the turn at which the buttons are open, so
        // opening earlier fails as well as opening later.
        int ownMoves;  // after this many own moves, on the own turn
    };
    // The coin rows stand on both sides of each step: 1999 gives 8 and 2000 gives 7, 49999 still
    // gives 7 and 50000 gives 6. The developer flag brings it down to 2 even with only 100 coins.
    const Case cases[] = {{1999, false, 8},  {2000, false, 7}, {49999, false, 7},
                          {50000, false, 6}, {100, true, 2},   {-1, false, 11}};
    for (const Case& c : cases) {
        // The flag lives in a shared object. The last row has it false, so the loop leaves it off.
        shell::GameUtil::GetInstance().isDeveloperVersion = c.developer;
        if (c.coinsRequired < 0)
            omc->currentZone.reset();
        else
            omc->currentZone = shell::RoomGroup(
                "2#WR1#a#b#" + std::to_string(c.coinsRequired) + "#200#N#T#N", false);
        // Called after the flag and the zone are set, because the number of moves is worked out
        // from them.
        omc->SetTimeToEnableDrawResignButtons();
        TurnTo(1);
        int opened = 0;
        // The limit of 12 is one more than the largest expected count, 11. If the buttons never
        // open, opened stays 0 and the comparison after the loop fails.
        for (int n = 1; n <= 12 && !opened; ++n) {
            // On the first pass this also shows that the buttons opened by the previous case are
            // closed again.
            EXPECT_FALSE(omc->IsDrawButtonEnabled() || omc->IsResignButtonEnabled()) << n;
            // The request is dropped for want of a connection, but the move still counts towards
            // the opening.
            omc->SendMoveChessRequest(16, 0, 3, 0, 4, false);  // an own move goes out
            TurnTo(0);
            EXPECT_FALSE(omc->IsDrawButtonEnabled() || omc->IsResignButtonEnabled())
                << "never on the opponent's turn";
            TurnTo(1);
            if (omc->IsResignButtonEnabled()) opened = n;
        }
        EXPECT_EQ(opened, c.ownMoves)
            << "entry " << c.coinsRequired << " developer " << c.developer;
        // The loop stops on the resign button alone, so the draw button is checked here to have
        // opened with it.
        EXPECT_TRUE(omc->IsDrawButtonEnabled());
        EXPECT_EQ(omc->btnDraw->spriteName, "btn_draw_en");
        EXPECT_EQ(omc->btnDraw->size.x, 207);
        EXPECT_EQ(omc->btnDraw->size.y, 84);
        // Put back so that no case starts from the number the one before it left: the row without
        // a zone expects 11 and follows a row that opened after 2.
        omc->movesToShowMenuButtons = 10;
    }
}

TEST_F(MatchControls, EachBoardKindHasItsButtonsAndClosesItselfOnceAfterItsTime) {
    MessageBoard& board = *omc->messageBoard;
    // Holds one word for each callback in the order they run, so one comparison shows both which
    // ran and how often.
    std::vector<std::string> calls;
    board.onDrawAnswer = [&](bool yes) { calls.push_back(yes ? "accept" : "refuse"); };
    board.onDrawRejectedClosed = [&] { calls.push_back("rejected closed"); };
    board.onResignAnswer = [&](bool yes) { calls.push_back(yes ? "resign" : "keep"); };
    struct Case {
        BoardMessageType type;
        const char* text;
        bool hasNo;
        // Seconds counted from ShowMessage, not from the end of the slide.
        double closesAfter;
        // Running out of time counts as the negative answer: an offer is refused and a resignation
        // is not made.
        const char* onItself;
    };
    const Case cases[] = {
        {BoardMessageType::DrawRequest, "Your opponent offers a draw. Do you accept?", true, 10,
         "refuse"},
        {BoardMessageType::DrawRejected, "Your opponent declined the draw.", false, 5,
         "rejected closed"},
        {BoardMessageType::ResignConfirm, "Do you really want to resign?", true, 5, "keep"},
    };
    for (const Case& c : cases) {
        calls.clear();
        board.ShowMessage(c.type);
        app.Advance(0.5);
        EXPECT_FLOAT_EQ(board.position.y, economy::MessageBase::kShownY) << c.text;
        EXPECT_EQ(board.text, c.text);
        EXPECT_TRUE(board.btnYes->ActiveInHierarchy());
        EXPECT_EQ(board.btnNo->ActiveInHierarchy(), c.hasNo);
        // Stops 0.1 s short of the limit: for the draw offer 0.5 + 9.4 = 9.9 s. The next step of
        // 0.2 s goes to 10.1 s, just past it.
        app.Advance(c.closesAfter - 0.6);
        EXPECT_TRUE(calls.empty()) << c.text << " closed early";
        EXPECT_TRUE(board.IsShowing());
        app.Advance(0.2);
        EXPECT_EQ(calls, std::vector<std::string>{c.onItself}) << c.text;
        app.Advance(0.6);
        EXPECT_FALSE(board.ActiveSelf()) << "slid out and put away";
        EXPECT_FLOAT_EQ(board.position.y, economy::MessageBase::kHiddenY);
        // Waits one more full period, in which a timer left running would add a second call.
        app.Advance(c.closesAfter);
        EXPECT_EQ(calls.size(), 1u) << "closed once";
    }
}

TEST_F(MatchControls, AnAnswerByHandCancelsTheSelfClosingAndRunsOnce) {
    MessageBoard& board = *omc->messageBoard;
    std::vector<bool> answers;
    board.onDrawAnswer = [&](bool yes) { answers.push_back(yes); };
    struct Case {
        const char* button;
        bool yes;
    };
    for (const Case& c : {Case{"btnYes", true}, Case{"btnNo", false}}) {
        answers.clear();
        board.ShowMessage(BoardMessageType::DrawRequest);
        // The board has been open for 3 of its 10 seconds, so its self-closing is still pending
        // when the button is pressed.
        app.Advance(3);
        platform::Button* b = c.yes ? board.btnYes : board.btnNo;
        b->Click();
        b->Click();  // a second press in the same moment changes nothing
        EXPECT_TRUE(answers.empty()) << "the action runs 0.1 s after the press";
        app.Advance(0.15);
        EXPECT_EQ(answers, std::vector<bool>{c.yes}) << c.button;
        // This reaches 13.15 s after the board showed, well past the 10 s limit. A timer that was
        // not cancelled would add a false to the answers in both cases.
        app.Advance(10);
        EXPECT_EQ(answers, std::vector<bool>{c.yes}) << "no second answer at 10 s";
        EXPECT_FALSE(board.ActiveSelf());
    }
}

TEST_F(MatchControls, TheMultiplierOfABidIsShownHigherThanThatOfAMove) {
    platform::Label& times = *omc->lblBetTimes;
    // A claim in the bidding (no move yet): at y -200.
    omc->HandleBeFirst(
        wire::Object().PutInt(SC::SENDER_INDEX, 0).PutBool(SC::BE_FIRST_VALUE, true));
    EXPECT_TRUE(times.ActiveSelf());
    EXPECT_EQ(times.ShownText(), "x 2");
    EXPECT_FLOAT_EQ(times.position.y, -200);
    app.Advance(1.35);
    EXPECT_FALSE(times.ActiveSelf()) << "hidden 1.3 s after it showed";
    EXPECT_FLOAT_EQ(times.position.y, -600);
    // The first move, revealing a kind of ratio 2: at y 40, and the ratio doubles again.
    wire::Object mc;
    mc.PutInt(SC::MESSAGE_ID, 1).PutInt(SC::SENDER_INDEX, 0).PutInt(SC::BET_RATIO, 2);
    omc->ShowBetRatio(mc);
    EXPECT_EQ(times.ShownText(), "x 2");
    EXPECT_FLOAT_EQ(times.position.y, 40);
    app.Advance(0.3);
    EXPECT_NEAR(times.scale.x, 1, 1e-3) << "grown in 0.3 s";
    // Now 1.2 s after it showed, between the start of the fade at 1 s and the hiding at 1.3 s.
    app.Advance(0.9);
    EXPECT_LT(times.opacity, 1) << "fading after 1 s";
    // The label over the board shows the factor of this step, x 2, while the ratio holds the
    // product: 2 from the claim times 2 from the move makes 4.
    EXPECT_EQ(shell::GameUtil::GetInstance().betRatio, 4);
    EXPECT_EQ(omc->lblBetRatio->ShownText(), "Ratio: 4");
}

TEST_F(MatchControls, TheChatPanelSlidesInAndOutAndAChoiceShowsOnTheOwnSide) {
    DialogChat& chat = *omc->dialogChat;
    // Fatal, because the lines below index up to the last button.
    ASSERT_EQ(chat.emotionButtons.size(), 32u);
    EXPECT_EQ(chat.emotionButtons[0]->name, "e415");
    EXPECT_EQ(chat.emotionButtons[0]->spriteName, "e415");
    EXPECT_EQ(chat.emotionButtons[31]->spriteName, "dead");
    ASSERT_EQ(chat.sentenceButtons.size(), 12u);
    EXPECT_EQ(chat.sentenceButtons[2]->name, "sentence_3");
    EXPECT_EQ(chat.sentenceButtons[2]->TextLabel().ShownText(), "Good move!");
    // A pressed emotion rises above its neighbours and settles back when released; a
    // pressed sentence turns grey.
    DialogChatEmotions& e = *chat.emotionButtons[5];
    e.OnPointerDown(platform::Vec2{0, 0});
    EXPECT_EQ(e.depth, DialogChatEmotions::kPressedDepth);
    e.OnPointerUp(platform::Vec2{0, 0}, false);
    EXPECT_EQ(e.depth, DialogChatEmotions::kRestDepth);
    EXPECT_FLOAT_EQ(chat.sentenceButtons[0]->pressedTint.r, 0.5f);
    omc->BtnChatClicked();
    EXPECT_TRUE(chat.imgBackground->ActiveSelf());
    app.Advance(0.45);
    EXPECT_FLOAT_EQ(chat.panel->position.y, DialogChat::kShownY);
    chat.SelectTab(1);
    EXPECT_FALSE(chat.panEmotions->ActiveSelf());
    EXPECT_EQ(chat.btnTabSentences->spriteName, "chat_tab_sentences");
    // The chosen tab is drawn in front of the other one.
    EXPECT_EQ(chat.btnTabSentences->depth, 4);
    EXPECT_EQ(chat.btnTabEmotions->depth, 0);
    // Takes the number in the button's name, which counts from 1: sentence 3 is the button at
    // index 2.
    chat.SentenceClicked(3);
    // Here the index is a side of the screen, not a player's index: 0 is the own side, although
    // this client is player 1 of the match.
    EXPECT_EQ(omc->lastChatShown[0], "sentence_3");
    EXPECT_EQ(gc->playerInfo->lblChatMsg[0]->ShownText(), "Good move!");
    EXPECT_FALSE(chat.imgBackground->ActiveSelf()) << "the page takes taps again at once";
    app.Advance(0.35);
    EXPECT_FALSE(chat.panel->ActiveSelf());
    // The opponent's emotion shows on the opponent's side; its own relay is not shown twice.
    omc->HandleSendEmotion(
        wire::Object().PutInt(SC::SENDER_INDEX, 0).PutUtfString(SC::CHAT_MESSAGE, "bomb"));
    omc->HandleSendEmotion(
        wire::Object().PutInt(SC::SENDER_INDEX, 1).PutUtfString(SC::CHAT_MESSAGE, "kiss"));
    // Sender 0 lands on side 1. The relay from sender 1 is this client's own, so side 0 keeps the
    // sentence and never shows "kiss".
    EXPECT_EQ(omc->lastChatShown[1], "bomb");
    EXPECT_EQ(gc->playerInfo->emoPlayer[1]->spriteName, "bomb");
    EXPECT_EQ(omc->lastChatShown[0], "sentence_3");
}

// The relayed answers to draw offers, as each client sees them: who answered, accepted or
// not, forced by the rule or not.
struct DrawAnswerCase {
    const char* name;
    int from;  // 1 is this client
    bool accepted, forced;
    bool ends;           // the match ends at once, as a draw
    bool rejectedBoard;  // the offerer is told of the refusal
    bool ruleMessage;    // the move-count rule's message, to be confirmed
};

class DrawAnswers : public MatchControls, public ::testing::WithParamInterface<DrawAnswerCase> {};

TEST_P(DrawAnswers, EndOnlyWhatTheServerAccepted) {
    const DrawAnswerCase& c = GetParam();
    // Only the side that made the offer waits for a reply; when the answer comes from this client,
    // the opponent made the offer.
    omc->isWaitingDrawReply = c.from == 0;
    wire::Object dy;
    dy.PutInt(SC::PLAYER_INDEX, c.from).PutBool(SC::DRAW_REPLY_RESULT, c.accepted);
    // The key is left out rather than sent as false, so the unforced cases also show that a
    // missing key means not forced.
    if (c.forced) dy.PutBool(SC::FORCE_DRAW, true);
    omc->HandleDrawReply(dy);
    app.Advance(0.6);
    EXPECT_EQ(omc->hasEnded, c.ends);
    if (c.ends) {
        EXPECT_EQ(omc->endType, EndGameType::Draw);
    }
    // The type alone proves nothing, since a board that is not showing has one too.
    EXPECT_EQ(omc->messageBoard->IsShowing() &&
                  omc->messageBoard->messageType == BoardMessageType::DrawRejected,
              c.rejectedBoard);
    const bool ruleShown =
        omc->dialogMessage->ActiveSelf() &&
        omc->dialogMessage->messageType == shell::DialogMessageType::NoFlipEatCountExceed;
    EXPECT_EQ(ruleShown, c.ruleMessage);
    if (c.from == 0) {
        EXPECT_FALSE(omc->isWaitingDrawReply);
    }
    // A forced draw does not end the match on arrival, so ends is false in that row; the end comes
    // only after the message is confirmed.
    if (ruleShown) {
        EXPECT_FALSE(omc->canAction) << "no move after the rule's draw";
        omc->dialogMessage->BtnYesClicked();
        app.Advance(0.2);
        EXPECT_TRUE(omc->hasEnded) << "the confirmation ends it";
        EXPECT_EQ(omc->endType, EndGameType::Draw);
    }
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Relayed, DrawAnswers,
    ::testing::Values(DrawAnswerCase{"opponent_refuses", 0, false, false, false, true, false},
                      DrawAnswerCase{"opponent_accepts", 0, true, false, true, false, false},
                      DrawAnswerCase{"own_acceptance_relayed", 1, true, false, true, false, false},
                      DrawAnswerCase{"own_refusal_relayed", 1, false, false, false, false, false},
                      DrawAnswerCase{"rule_drew_the_opponents_move", 0, true, true, false, false,
                                     true}),
    [](const auto& info) { return std::string(info.param.name); });

// Resigning and breaking a chasing limit end the match on this client at once, even with
// nothing sent (this client has no connection); the claims of the opponent end it the
// other way round, and only in the receiver's favour.
struct EndingCase {
    const char* name;
    // A plain function pointer, so the lambdas below can capture nothing and work only through the
    // controller they are given.
    void (*act)(OnlineMatchController&);
    // With -1 the end type is not compared, and the one given in the row has no effect.
    int winner;  // -1: the match goes on
    EndGameType type;
};

class Endings : public MatchControls, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(Endings, EndTheMatchForTheRightPlayer) {
    const EndingCase& c = GetParam();
    c.act(*omc);
    EXPECT_EQ(omc->hasEnded, c.winner >= 0);
    if (c.winner >= 0) {
        EXPECT_EQ(omc->endWinnerIndex, c.winner);
        EXPECT_EQ(omc->endType, c.type);
        EXPECT_FALSE(omc->IsResignButtonEnabled());
    }
    EXPECT_FALSE(omc->isCountingDown) << "the clock stops in every case";
}

INSTANTIATE_TEST_SUITE_P(
    Claims, Endings,
    ::testing::Values(
        EndingCase{"own_resignation", [](OnlineMatchController& c) { c.ResignNow(); }, 0,
                   EndGameType::Resign},
        EndingCase{"own_chase_of_the_king",
                   [](OnlineMatchController& c) { c.SendKeptChasingMessage(true); }, 0,
                   EndGameType::ChasingKing8},
        EndingCase{"own_chase_of_a_piece",
                   [](OnlineMatchController& c) { c.SendKeptChasingMessage(false); }, 0,
                   EndGameType::ChasingSame8},
        EndingCase{"opponent_resigned",
                   [](OnlineMatchController& c) {
                       c.HandleResign(wire::Object().PutInt(SC::WINNER_INDEX, 1));
                   },
                   1, EndGameType::Resign},
        EndingCase{"resignation_naming_the_opponent",
                   [](OnlineMatchController& c) {
                       // The winner named is the opponent, so the message is not in the receiver's
                       // favour and the match goes on.
                       c.HandleResign(wire::Object().PutInt(SC::WINNER_INDEX, 0));
                   },
                   -1, EndGameType::Normal},
        EndingCase{"opponent_chased_the_king",
                   [](OnlineMatchController& c) {
                       // The type "ck" tells a chase of the king from that of a piece, which the
                       // next case gets by leaving the type out.
                       c.HandleForceResign(
                           wire::Object().PutInt(SC::WINNER_INDEX, 1).PutUtfString(SC::TYPE, "ck"));
                   },
                   1, EndGameType::ChasingKing8},
        EndingCase{"claim_without_a_type_is_a_piece",
                   [](OnlineMatchController& c) {
                       c.HandleForceResign(wire::Object().PutInt(SC::WINNER_INDEX, 1));
                   },
                   1, EndGameType::ChasingSame8},
        EndingCase{"opponents_move_broke_the_limit",
                   [](OnlineMatchController& c) {
                       // The flag turns the same call round: without it the chase is this client's
                       // own and player 0 wins, with it the opponent broke the limit and player 1
                       // wins. It is set only around the call.
                       c.applyingOpponentMove = true;
                       c.SendKeptChasingMessage(false);
                       c.applyingOpponentMove = false;
                   },
                   1, EndGameType::ChasingSame8}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace online
