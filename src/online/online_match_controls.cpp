// The in-match controls of an online match, beside the relay of OnlineMatchController: when
// draw and resign open, the draw offer and its answer, the forced draw of the move-count
// rule, resignation, the chasing claims, the first mover's bet ratio and the chat.
//
// The server decides every ending from its own state; what this side sends is a request.
// So an accepted draw ends the match when the server relays the acceptance (on both
// clients), and a move that reaches a limit is sent like any other move, followed by the
// claim: the server ends the match on that move by its own count.

#include <spdlog/spdlog.h>

#include "match/game_option_bar.h"
#include "match/match_presentation.h"
#include "online/dialog_chat.h"
#include "online/message_board.h"
#include "online/net_server_connection.h"
#include "online/online_match_controller.h"
#include "platform/application.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/ui_build.h"
#include "wire/server_constants.h"

namespace online {

using shell::GameUtil;
using SC = wire::ServerConstants;

namespace {

std::string Game(std::string_view code) {
    return std::string(SC::ACT_GAME) + std::string(code);
}

void CloseOptionBar(match::GameController* gc) {
    if (gc && gc->gameOptionBar) gc->gameOptionBar->CloseOption();
}

}  // namespace

// ---- When draw and resign open --------------------------------------------------------

void OnlineMatchController::ShowMenuButtons(bool online) {
    // Draw and resign are null when the match has no option bar to hold them, hence the test of
    // each pointer.
    for (platform::Button* b : {btnDraw, btnResign, btnChat})
        if (b) b->SetActive(online);
    // Online the option bar grows a row for draw and resign.
    if (match::GameOptionBarController* bar = gameController->gameOptionBar)
        if (platform::Node* bg = bar->Find("imgOptionBG"); bg && online) {
            // The buttons sit at y -210 on the bar; a background 420 high centred at -60 reaches
            // down to -270, below their centres. A later call with false hides the buttons but
            // keeps this size.
            bg->size = {560, 420};
            bg->position.y = -60;
            bar->size = bg->size;
        }
}

// movesToShowMenuButtons is a waiting count: the checks below keep draw and resign closed until it
// is under zero.
void OnlineMatchController::SetTimeToEnableDrawResignButtons() {
    if (GameUtil::GetInstance().isDeveloperVersion) {
        movesToShowMenuButtons = 1;
    } else if (currentZone) {
        const int coins = currentZone->coinsRequired;
        // Dearer zones wait less: 1999 coins gives 7, 2000 gives 6 and 50000 gives 5. Without a
        // zone the count keeps its former value.
        movesToShowMenuButtons = coins < 2000 ? 7 : coins < 50000 ? 6 : 5;
    }
    SetBtnDraw(false);
    SetBtnResign(false);
}

// The waiting count is tested here and not in SetOnlineMenuButtons, so calling that method
// directly can open the buttons too early.
void OnlineMatchController::RefreshResignDrawButtons() {
    if (movesToShowMenuButtons < 0) SetOnlineMenuButtons(gameController->isMyTurn);
}

void OnlineMatchController::SetOnlineMenuButtons(bool isToEnable) {
    if (isToEnable && gameController->isMyTurn && !hasEnded) {
        SetBtnResign(true);
        // A draw offer needs more than a resignation: an attempt left and no earlier offer still
        // unanswered.
        SetBtnDraw(!isWaitingDrawReply && drawRequestTimesRemain > 0);
    } else {
        SetBtnDraw(false);
        SetBtnResign(false);
    }
}

// The sprite is the button's state, since IsDrawButtonEnabled compares its name with the same
// looked-up key. A button that looks disabled still takes taps, and BtnDrawClicked then shows a
// notice instead of making an offer.
void OnlineMatchController::SetBtnDraw(bool enabled) {
    if (!btnDraw) return;
    btnDraw->SetSprite(shell::ui::Text(enabled ? kSpriteDrawKey : kSpriteDrawDisabledKey));
    btnDraw->size = kMenuButtonSize;
}

void OnlineMatchController::SetBtnResign(bool enabled) {
    if (!btnResign) return;
    btnResign->SetSprite(shell::ui::Text(enabled ? kSpriteResignKey : kSpriteResignDisabledKey));
    btnResign->size = kMenuButtonSize;
}

bool OnlineMatchController::IsDrawButtonEnabled() const {
    return btnDraw && btnDraw->spriteName == shell::ui::Text(kSpriteDrawKey);
}

bool OnlineMatchController::IsResignButtonEnabled() const {
    return btnResign && btnResign->spriteName == shell::ui::Text(kSpriteResignKey);
}

// Works the state out afresh when the notice of a rejected offer closes, because the turn may have
// passed while it was showing.
void OnlineMatchController::ResetBtnDraw() {
    SetBtnDraw(gameController->isMyTurn && !hasEnded && !isWaitingDrawReply &&
               drawRequestTimesRemain > 0 && movesToShowMenuButtons < 0);
}

// Runs after a no to the resign question, to undo the disabling done by the tap.
void OnlineMatchController::ResetBtnResign() {
    SetBtnResign(gameController->isMyTurn && !hasEnded && movesToShowMenuButtons < 0);
}

// ---- Draw offer ---------------------------------------------------------------------------

void OnlineMatchController::BtnDrawClicked() {
    if (IsDrawButtonEnabled() && drawRequestTimesRemain > 0) {
        shell::AudioUtil::GetInstance().PlayButtonClickSound();
        CloseOptionBar(gameController);
        SetBtnDraw(false);  // at once, so a second tap meanwhile sends nothing
        auto offer = [this] {
            // The match can end during the click delay; the offer is then dropped without using up
            // an attempt.
            if (hasEnded) return;
            --drawRequestTimesRemain;
            // Keeps the draw button closed across turns, through SetOnlineMenuButtons and
            // ResetBtnDraw, until HandleDrawReply sees the opponent's answer.
            isWaitingDrawReply = true;
            SendDrawRequest(false);
            SetBtnDraw(false);
            GameUtil::GetInstance().TrackEvent("draw_request", "action", std::string("clicked"));
        };
        if (platform::Application* app = App())
            app->Tasks().After(Life(), platform::kClickActionDelay, offer);
        else
            offer();
        return;
    }
    if (dialogMessage) {
        dialogMessage->SetMessage(shell::DialogMessageType::GeneralMessage,
                                  shell::ui::Text("cannot_draw"));
        dialogMessage->ShowDialog();
    }
}

// One action carries two meanings: without the flag it is an offer to be answered, with it a claim
// that the move-count limit is reached. Offers can leave the flag out because the receiver reads a
// missing one as false.
void OnlineMatchController::SendDrawRequest(bool forceDraw) {
    wire::Object m;
    m.PutInt(SC::PLAYER_INDEX, myIndex);
    if (forceDraw) m.PutBool(SC::FORCE_DRAW, true);
    SendToServer(Game(SC::DRAW_REQUEST), m, false, false);
}

void OnlineMatchController::HandleDrawRequest(const wire::Object& message) {
    // A message without an index reads as -1, which matches neither player, so it is handled as
    // the opponent's.
    const int from = message.GetIntOr(SC::PLAYER_INDEX, -1);
    if (from == myIndex) return;  // the relay of the own offer
    if (message.GetBoolOr(SC::FORCE_DRAW, false)) {
        // The opponent's move reached the move-count limit and it claimed the draw.
        ShowForcedDrawMessage();
        return;
    }
    if (hasEnded || !messageBoard) return;
    messageBoard->ShowMessage(BoardMessageType::DrawRequest);
}

void OnlineMatchController::ReplyDrawRequest(bool isAccept) {
    if (hasEnded) return;
    wire::Object m;
    m.PutBool(SC::DRAW_REPLY_RESULT, isAccept);
    m.PutInt(SC::PLAYER_INDEX, myIndex);
    SendToServer(Game(SC::DRAW_REPLY), m, false, false);
    // The match ends when the server relays the acceptance: it alone decides whether the
    // offer still stands.
    GameUtil::GetInstance().TrackEvent("draw_reqeust", "action",
                                       std::string(isAccept ? "accepted" : "rejected"));
}

void OnlineMatchController::HandleDrawReply(const wire::Object& message) {
    const int from = message.GetIntOr(SC::PLAYER_INDEX, -1);
    const bool accepted = message.GetBoolOr(SC::DRAW_REPLY_RESULT, false);
    const bool forced = message.GetBoolOr(SC::FORCE_DRAW, false);
    // The relay of this side's own reply must not clear the flag, as it says nothing about an
    // offer made from here.
    if (from != myIndex) isWaitingDrawReply = false;
    if (accepted && forced) {
        // The side that claimed has already ended its match in ForceDrawGame, so its own relay
        // needs no notice.
        if (from != myIndex) ShowForcedDrawMessage();
        return;
    }
    if (accepted) {
        // Runs for an ordinary acceptance whoever sent it, so it has to stand before the sender
        // check below. A draw names no winner, and each side passes its own index.
        EndOnlineGame(myIndex, EndGameType::Draw);
        return;
    }
    if (from == myIndex || hasEnded) return;
    if (messageBoard) messageBoard->ShowMessage(BoardMessageType::DrawRejected);
}

void OnlineMatchController::ShowForcedDrawMessage() {
    if (hasEnded) return;
    // Play is frozen before the dialog opens: the clock stops, moves are barred and a question
    // still on the board is taken back.
    limitReached = true;
    StopCountDown();
    canAction = false;
    if (messageBoard) messageBoard->Withdraw();
    if (!dialogMessage) return ForceDrawGame(false);
    if (dialogMessage->messageType == shell::DialogMessageType::NoFlipEatCountExceed &&
        (dialogMessage->IsDisplaying() || dialogMessage->ActiveSelf()))
        return;  // shown already (the move and the claim both tell it)
    dialogMessage->SetMessage(shell::DialogMessageType::NoFlipEatCountExceed, "");
    // The claim is the opponent's to send, so the dialog is told not to send one from this side.
    dialogMessage->SetSendMessageToServer(false);
    dialogMessage->ShowDialog();
}

// applyingOpponentMove tells the two sides apart. The side whose own move reached the limit claims
// if asked to and ends at once; the other gets the notice first.
void OnlineMatchController::ForceDrawGame(bool sendMsgToServer) {
    if (applyingOpponentMove) {
        // The opponent's move reached the limit: the opponent claims, this side is told.
        ShowForcedDrawMessage();
        return;
    }
    limitReached = true;
    if (sendMsgToServer) {
        SendDrawRequest(true);
        GameUtil::GetInstance().TrackEvent("end_force_draw");
    }
    EndOnlineGame(myIndex, EndGameType::Draw);
}

// ---- Resignation --------------------------------------------------------------------------

void OnlineMatchController::BtnResignClicked() {
    // A tap just raises the question on the board; ResignNow sends the resignation after a yes.
    if (IsResignButtonEnabled()) {
        shell::AudioUtil::GetInstance().PlayButtonClickSound();
        CloseOptionBar(gameController);
        SetBtnResign(false);
        auto confirm = [this] {
            if (hasEnded) return;
            if (messageBoard) messageBoard->ShowMessage(BoardMessageType::ResignConfirm);
            // A refresh during the click delay may have enabled the button again, so it is
            // disabled once more while the question stands.
            SetBtnResign(false);
        };
        if (platform::Application* app = App())
            app->Tasks().After(Life(), platform::kClickActionDelay, confirm);
        else
            confirm();
        return;
    }
    if (dialogMessage) {
        dialogMessage->SetMessage(shell::DialogMessageType::GeneralMessage,
                                  shell::ui::Text("cannot_draw"));
        dialogMessage->ShowDialog();
    }
}

void OnlineMatchController::ResignNow() {
    if (hasEnded) return;
    // Players are numbered 0 and 1, so 1 - myIndex is the opponent: index 0 gives winner 1.
    const int winner = 1 - myIndex;
    wire::Object m;
    m.PutInt(SC::WINNER_INDEX, winner);
    m.PutUtfString(SC::PLAYER_ID, Opponent().id);
    SendToServer(Game(SC::RESIGN), m, false, true);
    // A resignation needs no consent, so unlike an accepted draw it ends the match here without
    // waiting for the relay.
    EndOnlineGame(winner, EndGameType::Resign);
    GameUtil::GetInstance().TrackEvent("end_resigned");
}

void OnlineMatchController::HandleResign(const wire::Object& message) {
    // The relay of the own resignation names the opponent as winner, so it stops the clock and
    // does nothing more. A missing winner reads as -1 and has the same effect.
    StopCountDown();
    if (message.GetIntOr(SC::WINNER_INDEX, -1) == myIndex)
        EndOnlineGame(myIndex, EndGameType::Resign);
}

// ---- Chasing claims -----------------------------------------------------------------------

void OnlineMatchController::SendKeptChasingMessage(bool isKing) {
    // The player who made the chasing move loses. While an opponent's move is being applied this
    // side wins and sends nothing; otherwise it reports the opponent as winner and ends its own
    // match.
    limitReached = true;
    if (applyingOpponentMove) {
        // The opponent broke the limit with the move just applied; the server ended the match
        // on that move by its own rules, and the opponent's claim follows.
        StopCountDown();
        EndOnlineGame(myIndex, isKing ? EndGameType::ChasingKing8 : EndGameType::ChasingSame8);
        return;
    }
    const int winner = 1 - myIndex;
    wire::Object m;
    m.PutInt(SC::WINNER_INDEX, winner);
    // HandleForceResign tells the two endings apart by these codes and takes a missing type as
    // "cc".
    m.PutUtfString(SC::TYPE, isKing ? "ck" : "cc");
    m.PutInt(SC::SENDER_INDEX, myIndex);
    SendToServer(Game(SC::FORCE_RESIGN), m, false, true);
    EndOnlineGame(winner, isKing ? EndGameType::ChasingKing8 : EndGameType::ChasingSame8);
    GameUtil::GetInstance().TrackEvent(isKing ? "chase_king_8_times" : "chase_same_chess_8_times");
}

void OnlineMatchController::HandleForceResign(const wire::Object& message) {
    StopCountDown();
    // The side that sent the claim named the other player as winner and has already ended its
    // match, so it returns here.
    if (message.GetIntOr(SC::WINNER_INDEX, -1) != myIndex) return;
    const bool king = message.GetUtfStringOr(SC::TYPE, "cc") == "ck";
    EndOnlineGame(myIndex, king ? EndGameType::ChasingKing8 : EndGameType::ChasingSame8);
}

// ---- Bet ratio ----------------------------------------------------------------------------

bool OnlineMatchController::IsBetRatioRoom() const {
    return currentZone && currentZone->IsRatioZone();
}

void OnlineMatchController::TellServerBetRatio(int betRatio) {
    // Just the first player reports the ratio; on the other side the call does nothing.
    if (!GameUtil::GetInstance().isFirstPlayer) return;
    wire::Object m;
    m.PutInt(SC::BET_RATIO, betRatio);
    SendToServer(Game(SC::SET_BET_RATIO), m, false, false);
}

// ---- Chat ---------------------------------------------------------------------------------

void OnlineMatchController::BtnChatClicked() {
    CloseOptionBar(gameController);
    if (dialogChat && !hasEnded) dialogChat->Show();
}

void OnlineMatchController::ShowEmotion(const std::string& name, bool isLeftSide) {
    if (!hasChatOn) return;
    // Slot 0 is the left side, used for the own player, and slot 1 the opponent. Emotions and
    // sentences share the slots, so the later one overwrites the earlier.
    lastChatShown[isLeftSide ? 0 : 1] = name;
    if (match::PlayerInfoController* info = gameController->playerInfo)
        info->ShowEmotion(currentPlayerIndex, isMenuDisplayed, name, isLeftSide);
}

void OnlineMatchController::SendEmotion(const std::string& name) {
    if (!hasChatOn || !isOnline || name.empty()) return;
    wire::Object m;
    m.PutUtfString(SC::CHAT_MESSAGE, name);
    m.PutInt(SC::SENDER_INDEX, myIndex);
    SendToServer(Game(SC::SEND_EMOTION), m, false, false);
}

void OnlineMatchController::HandleSendEmotion(const wire::Object& message) {
    // The sender showed its emotion before sending it, so the relay coming back is dropped to keep
    // it from showing twice.
    if (message.GetIntOr(SC::SENDER_INDEX, -1) == myIndex || !hasChatOn) return;
    const std::string name = message.GetUtfStringOr(SC::CHAT_MESSAGE, "");
    if (!name.empty()) ShowEmotion(name, false);
}

void OnlineMatchController::ShowDefinedSentence(const std::string& id, bool isLeftSide) {
    if (!hasChatOn) return;
    lastChatShown[isLeftSide ? 0 : 1] = id;
    if (match::PlayerInfoController* info = gameController->playerInfo)
        info->ShowDefinedSentence(currentPlayerIndex, isMenuDisplayed, id, isLeftSide);
}

// The id travels, not the sentence's text; the receiver hands it to ShowDefinedSentence.
void OnlineMatchController::SendDefinedSentence(const std::string& id) {
    if (!hasChatOn || !isOnline || id.empty()) return;
    wire::Object m;
    m.PutUtfString(SC::CHAT_MESSAGE, id);
    m.PutInt(SC::SENDER_INDEX, myIndex);
    SendToServer(Game(SC::SEND_DEFINDED_SENTENCE), m, false, false);
}

void OnlineMatchController::HandleSendDefinedSentence(const wire::Object& message) {
    if (message.GetIntOr(SC::SENDER_INDEX, -1) == myIndex || !hasChatOn) return;
    const std::string id = message.GetUtfStringOr(SC::CHAT_MESSAGE, "");
    if (!id.empty()) ShowDefinedSentence(id, false);
}

// ---- The end ------------------------------------------------------------------------------

void OnlineMatchController::CloseMatchControls() {
    // Takes away what could still raise a request once play is over. The two buttons are shown
    // disabled, not hidden.
    if (messageBoard) messageBoard->Withdraw();
    if (dialogChat) dialogChat->Hide();
    SetBtnDraw(false);
    SetBtnResign(false);
}

}  // namespace online
