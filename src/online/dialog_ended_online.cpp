/*
 * Shows the result of an online match, settles coins and win records, and leads on to a rematch or
 * the main menu. SetGameResult fills the page from a local estimate, which ApplyServerResult may
 * later replace; both go through ShowOutcome and ShowFigures. The buttons and the opponent's
 * messages then lead to GoToMainMenu, which leaves the room and loads the scene. The flags
 * closing, hasLeftRoom and canPlayAgain keep late clicks, timers and messages from repeating a
 * step. GameUtil carries the target page and the rematch roles to the next scene.
 */
#include "online/dialog_ended_online.h"

#include <spdlog/spdlog.h>

#include "online/online_match_controller.h"
#include "platform/application.h"
#include "platform/message_box.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/prefs_util.h"
#include "shell/ui_build.h"

namespace online {

namespace ui = shell::ui;
using shell::GamePage;
using shell::GameType;
using shell::GameUtil;
using shell::PrefsUtil;

namespace {

constexpr platform::Color kGainColour{0.1333f, 0.6039f, 0.0549f, 1};
constexpr platform::Color kLossColour{0.7843f, 0.0314f, 0.0314f, 1};

// Formats the magnitude and puts the sign in front: -500 becomes "-" and the text for 500, while
// zero gets no sign.
std::string Signed(std::int64_t change) {
    std::string text = change > 0 ? "+" : change < 0 ? "-" : "";
    text += GameUtil::GetCoinsStr(change < 0 ? -change : change, false);
    return text;
}

}  // namespace

// One set of hooks shared by the whole process. The page tests each hook before calling it, so an
// unset one skips its step or leads to a plain message box.
ResultPageHooks& ResultPageHooks::Get() {
    static ResultPageHooks hooks;
    return hooks;
}

DialogEndedOnline::DialogEndedOnline(std::string name) : DialogBase(std::move(name)) {
    modal = true;
    size = {660, 980};
    ui::AddSprite(*this, "imgFrame", "dialog_frame", {0, 0}, size);
    // The frame's ribbon names the zone the match was played in.
    lblZone = ui::AddLabel(*this, "lblZone", "", 34, {0, 418}, {420, 50});
    lblZone->valign = platform::TextVAlign::Middle;
    lblZone->color = {1, 0.95f, 0.8f, 1};
    imgResult = ui::AddSprite(*this, "imgResult", "char_win", {0, 300}, {300, 250});
    lblMessage = ui::AddLabel(*this, "lblMessage", "", 30, {0, 130}, {540, 90});
    lblMessage->valign = platform::TextVAlign::Middle;
    lblMessage->color = ui::kDialogInk;
    lblBase = ui::AddLabel(*this, "lblBase", "", 26, {-130, 55}, {260, 40});
    lblRatio = ui::AddLabel(*this, "lblRatio", "", 26, {130, 55}, {260, 40});
    // Index 0 is the own side on the left and 1 the opponent on the right, the same order as
    // players and the arrays in ShowFigures.
    for (int i = 0; i < 2; ++i) {
        const float x = i == 0 ? -140.f : 140.f;
        const char* side = i == 0 ? "My" : "Opponent";
        lblNames[i] =
            ui::AddLabel(*this, std::string("lbl") + side + "Name", "", 28, {x, -20}, {260, 44});
        lblResults[i] =
            ui::AddLabel(*this, std::string("lbl") + side + "Result", "", 30, {x, -75}, {270, 80});
        lblResults[i]->valign = platform::TextVAlign::Middle;
    }
    lblCharge = ui::AddLabel(*this, "lblCharge", "", 26, {0, -215}, {520, 40});
    lblTotalCoins = ui::AddLabel(*this, "lblTotalCoins", "", 30, {0, -265}, {520, 44});
    // The result labels are left out because ShowFigures colours them by gain or loss.
    for (platform::Label* l :
         {lblBase, lblRatio, lblNames[0], lblNames[1], lblCharge, lblTotalCoins})
        l->color = ui::kDialogInk;
    imgMyPlayAgain = ui::AddSprite(*this, "imgMyPlayAgain", "stamp_play_again",
                                   {kMyStampX, kStampY}, {kStampSize, kStampSize});
    imgOpponentPlayAgain = ui::AddSprite(*this, "imgOpponentPlayAgain", "stamp_play_again",
                                         {kOpponentStampX, kStampY}, {kStampSize, kStampSize});
    imgOpponentExited = ui::AddSprite(*this, "imgOpponentExited", "stamp_exited",
                                      {kOpponentStampX, kStampY}, {kStampSize, kStampSize});
    // The opponent's two stamps share one spot, so OnExitPlayAgainReceived hides the first before
    // it shows the second.
    for (platform::Sprite* s : {imgMyPlayAgain, imgOpponentPlayAgain, imgOpponentExited}) {
        s->depth = 5;
        s->SetActive(false);
    }
    panRewardedVideo = Add("panRewardedVideo");
    panRewardedVideo->position = {200, -265, 0};
    panRewardedVideo->SetActive(false);
    btnClose =
        ui::AddButton(*this, "btnClose", "btn_wood_m", {-150, -360}, {240, 88}, ui::Text("close"));
    btnPlayAgain = ui::AddButton(*this, "btnPlayAgain", "btn_red_m", {150, -360}, {240, 88},
                                 ui::Text("play_again"));
    btnClose->AddClickWithSound([this] { BtnCloseClicked(); });
    // The sound is played by hand so that a dimmed button stays silent. The action runs after a
    // short delay, and BtnPlayAgainClicked tests canPlayAgain again because the opponent may have
    // left in the meantime.
    btnPlayAgain->AddClickListener([this] {
        if (!canPlayAgain) return;  // dimmed: no sound, nothing
        shell::AudioUtil::GetInstance().PlayButtonClickSound();
        if (platform::Application* app = App())
            app->Tasks().After(Life(), platform::kClickActionDelay,
                               [this] { BtnPlayAgainClicked(); });
    });
}

// ---- Result ------------------------------------------------------------------------------

std::string DialogEndedOnline::MessageKey(EndGameType type, bool draw, bool won) {
    // A draw overrides the reason. Otherwise each reason has a pair of texts, and the winner gets
    // the "_opp" one because the opponent caused the end: a win by TimesUp gives "times_up_opp", a
    // loss "times_up". MyDelay shares the texts of an exit.
    if (draw) return "you_draw";
    switch (type) {
        case EndGameType::TimesUp:
            return won ? "times_up_opp" : "times_up";
        case EndGameType::Resign:
            return won ? "resigned_opp" : "resigned";
        case EndGameType::PlayerExit:
        case EndGameType::MyDelay:
            return won ? "exited_opp" : "exited";
        case EndGameType::ChasingSame8:
            return won ? "chasesame8_opp" : "chasesame8";
        case EndGameType::ChasingKing8:
            return won ? "chaseking8_opp" : "chaseking8";
        case EndGameType::Normal:
        case EndGameType::Draw:
            break;
    }
    return won ? "you_win" : "you_lose";
}

// Sets up the page from what this client saw of the match. The order matters: the starting coins
// go into the estimate, and the new balance is saved before SetButtons reads it back to decide on
// a rematch.
void DialogEndedOnline::SetGameResult(const std::array<shell::Player, 2>& matchPlayers,
                                      int myMatchIndex, int winner, bool isWinner,
                                      EndGameType type) {
    GameUtil& util = GameUtil::GetInstance();
    myIndex = myMatchIndex == 1 ? 1 : 0;
    // From here on players is ordered (me, opponent), while myIndex and winnerIndex still count in
    // match order. With myIndex 1, players[0] is matchPlayers[1].
    players = {matchPlayers[myIndex], matchPlayers[1 - myIndex]};  // (me, opponent)
    endType = type;
    isDraw = type == EndGameType::Draw;
    winnerIndex = isDraw ? -1 : winner;
    hasWon = !isDraw && isWinner;
    myCoinsAtStart = players[0].coins;
    opponentCoinsAtStart = players[1].coins;
    const shell::RoomGroup zone = util.currentRoomGroup.value_or(shell::RoomGroup{});
    // The winner given to the estimate follows from hasWon rather than from the winner argument,
    // so the figures agree with the text shown. With myIndex 1 and a loss it is 0.
    figures = EstimateResult(zone.coinsBase, util.betRatio, isDraw, myIndex,
                             hasWon ? myIndex : 1 - myIndex, myCoinsAtStart, opponentCoinsAtStart);
    // Friend matches and zones marked as not recording leave the win, lose and draw counts
    // untouched; ShowOutcome turns this flag into Counted::None.
    figures.recordsCounted =
        util.NotPlayWithFriend() && zone.roomGroupType != shell::MatchSetup::ROOM_GROUP_DONT_RECORD;
    lblZone->SetText(zone.displayName);
    lblBase->SetText(ui::Text("bet_base") + GameUtil::GetCoinsStr(zone.coinsBase, false));
    lblRatio->SetText(ui::Text("bet_ratio") + "x" + std::to_string(util.betRatio));
    lblNames[0]->SetText(players[0].NickName());
    lblNames[1]->SetText(players[1].NickName());
    SaveBalance(figures.myBalance);
    ShowOutcome();
    ShowFigures();
    GameUtil::GetInstance().TrackEvent("match_ended", "status",
                                       std::string(isDraw   ? "Draw"
                                                   : hasWon ? "Win"
                                                            : "Lose"));
    if (hasWon)
        if (auto& prepare = ResultPageHooks::Get().prepareRewardedVideo) prepare(*this);
    SetButtons(type);
}

// Runs for the estimate and again for the server's result. Repeating it is harmless to the
// records, since CountRecords compares the outcome with the one already booked.
void DialogEndedOnline::ShowOutcome() {
    message = ui::Text(MessageKey(endType, isDraw, hasWon));
    ui::SetDialogText(*lblMessage, message);
    imgResult->SetSprite(isDraw ? "char_draw" : hasWon ? "char_win" : "char_lose");
    CountRecords(!figures.recordsCounted ? Counted::None
                 : isDraw                ? Counted::Draw
                 : hasWon                ? Counted::Win
                                         : Counted::Lose);
}

void DialogEndedOnline::ShowFigures() {
    // Kept for SetButtons, which needs the opponent's balance after the match to tell whether they
    // can afford another.
    opponentCoins = figures.opponentBalance;
    lblCharge->SetText(ui::Text("bet_charge") + GameUtil::GetCoinsStr(figures.charge, false));
    lblTotalCoins->SetText(ui::Text("total_coins") +
                           GameUtil::GetCoinsStr(figures.myBalance, false));
    const std::int64_t changes[2] = {figures.myChange, figures.opponentChange};
    const bool bankrupt[2] = {figures.myBankrupt, figures.opponentBankrupt};
    for (int i = 0; i < 2; ++i) {
        // A bankrupt result takes a second line of its own rather than breaking inside it.
        std::string bankruptText = bankrupt[i] ? ui::Text("result_bankrupted") : "";
        // The text may start with a space meant for use on the same line; after the line break it
        // would push the centred line aside.
        if (!bankruptText.empty() && bankruptText.front() == ' ') bankruptText.erase(0, 1);
        lblResults[i]->SetText(Signed(changes[i]) + (bankruptText.empty() ? "" : "\n") +
                               bankruptText);
        lblResults[i]->color = changes[i] > 0   ? kGainColour
                               : changes[i] < 0 ? kLossColour
                                                : ui::kDialogInk;
    }
}

// Brings the saved records in line with the outcome, with counted holding what this page has
// booked so far. If a win was booked and the server reports a loss, wins go from 12 back to 11 and
// losses from 7 to 8. The same outcome again changes nothing, and None only takes the earlier
// booking back.
void DialogEndedOnline::CountRecords(Counted outcome) {
    if (outcome == counted) return;
    shell::Player* me = GameUtil::GetInstance().me.get();
    auto step = [me](Counted which, int by) {
        std::string_view tag = which == Counted::Win    ? PrefsUtil::WinCount
                               : which == Counted::Lose ? PrefsUtil::LoseCount
                                                        : PrefsUtil::DrawCount;
        // The saved count is the base and the player object only receives the result, so the two
        // agree even if the object was stale.
        const std::int32_t now = PrefsUtil::GetInt(tag, 0, false) + by;
        PrefsUtil::SaveValue(tag, now, false);
        if (me)
            (which == Counted::Win    ? me->winCount
             : which == Counted::Lose ? me->loseCount
                                      : me->drawCount) = now;
    };
    if (counted != Counted::None) step(counted, -1);  // the server decided otherwise
    if (outcome != Counted::None) step(outcome, +1);
    // A loss or a draw ends both running streaks; a win leaves them as they are here.
    if (outcome == Counted::Lose || outcome == Counted::Draw) {
        PrefsUtil::SaveValue(PrefsUtil::ContinueWinCount, std::int32_t{0}, false);
        PrefsUtil::SaveValue(PrefsUtil::ContinueEatAllWinCount, std::int32_t{0}, false);
    }
    counted = outcome;
}

// Writes the balance to the player object, if there is one, and to the save together; SetButtons
// and GoToMainMenu read the saved one.
void DialogEndedOnline::SaveBalance(std::int64_t balance) {
    GameUtil& util = GameUtil::GetInstance();
    if (util.me) util.me->coins = balance;
    GameUtil::SaveCoins(balance);
}

// Replaces the estimate with the server's figures. If they cannot be read for both players,
// nothing changes and the estimate remains. The winner may change too, and then the message,
// picture and records follow.
void DialogEndedOnline::ApplyServerResult(const wire::Object& rsl) {
    std::optional<ResultFigures> server = ServerResult(rsl, players[0].id, players[1].id);
    if (!server) {
        spdlog::warn("result: \"rsl\" without both players' figures; the estimate stays");
        return;
    }
    if (server->myChange != figures.myChange || server->opponentChange != figures.opponentChange ||
        server->charge != figures.charge)
        spdlog::info(
            "result: the server's figures {:+}/{:+} charge {} replace the estimate "
            "{:+}/{:+} charge {}",
            server->myChange, server->opponentChange, server->charge, figures.myChange,
            figures.opponentChange, figures.charge);
    const bool serverDraw = server->winnerIndex < 0;
    const bool serverWon = !serverDraw && server->winnerIndex == myIndex;
    // This replaces recordsCounted along with the amounts, so the ShowOutcome call below can also
    // withdraw a record booked from the estimate.
    figures = *server;
    SaveBalance(figures.myBalance);
    if (serverDraw != isDraw || serverWon != hasWon) {
        // The server decided the match otherwise than this client saw it.
        spdlog::warn("result: the server's winner {} replaces {}", server->winnerIndex,
                     winnerIndex);
        isDraw = serverDraw;
        hasWon = serverWon;
        winnerIndex = server->winnerIndex;
        // Keeps endType in step with isDraw. A match that is no longer a draw has no reason of its
        // own and becomes Normal, which gives the plain win or lose text. Other reasons stay:
        // TimesUp with a changed winner only switches to the other text of its pair.
        if (isDraw)
            endType = EndGameType::Draw;
        else if (endType == EndGameType::Draw)
            endType = EndGameType::Normal;
    }
    ShowOutcome();  // the records follow the server's decision
    ShowFigures();
    // Once the page is closing the button must stay off; SetButtons would work out canPlayAgain
    // afresh and could turn it on again.
    if (!closing) SetButtons(endType);
}

// Offers a rematch only for quick play and replays, with a known zone, both players still there
// and no press made yet. Both must also hold the zone's required coins: with 1000 required, 1200
// against 900 leaves the button dimmed.
void DialogEndedOnline::SetButtons(EndGameType type) {
    GameUtil& util = GameUtil::GetInstance();
    const GameType gt = util.gameType;
    bool possible = false;
    if ((gt == GameType::QuickPlay || gt == GameType::ReplayInvitor ||
         gt == GameType::ReplayInvitee) &&
        type != EndGameType::PlayerExit && util.currentRoomGroup && !hasOpponentLeft &&
        !hasLeftRoom && !iClickedPlayAgain) {
        const int required = util.currentRoomGroup->coinsRequired;
        possible = GameUtil::GetCoinsFromSave() >= required && opponentCoins >= required;
    }
    canPlayAgain = possible;
    btnPlayAgain->opacity = canPlayAgain ? 1.f : 0.5f;
    btnPlayAgain->TextLabel().opacity = btnPlayAgain->opacity;
}

// ---- Showing -----------------------------------------------------------------------------

void DialogEndedOnline::OnEntrance() {
    platform::Application* app = App();
    if (!app) return;
    // An entrance tween still running is dropped, so a repeated entrance starts cleanly from
    // double size.
    app->Tweens().CancelGroup(kTweenId);
    imgResult->scale = {2, 2, 1};
    app->Tweens()
        .Scale(*imgResult, {1, 1, 1}, 0.3)
        .SetEase(platform::Ease::InCubic)
        .SetId(kTweenId);
    // The entrance can run more than once, but the chain of timers below must start only once.
    // Each delay counts from the step before it, not from the entrance.
    if (leaveScheduled) return;
    leaveScheduled = true;
    // The page left open: the video offer goes, then the room, then the listeners.
    app->Tasks().After(Life(), kHideVideoAfter, [this] {
        // If the page is no longer displayed when a timer fires, that step does nothing and the
        // later ones are never scheduled.
        if (!IsDisplaying()) return;
        panRewardedVideo->SetActive(false);
        if (platform::Application* a = App())
            a->Tasks().After(Life(), kLeaveRoomAfter, [this] {
                if (!IsDisplaying()) return;
                // Leaves the room but keeps the server listeners until the last timer. It also
                // sets hasLeftRoom, so a later SetButtons call cannot offer a rematch again.
                LeaveRoom(false);
                canPlayAgain = false;
                btnPlayAgain->opacity = 0.5f;
                btnPlayAgain->TextLabel().opacity = 0.5f;
                if (platform::Application* b = App())
                    b->Tasks().After(Life(), kRemoveListenersAfter, [this] {
                        if (IsDisplaying() && onlineMatchController)
                            onlineMatchController->RemoveServerListeners();
                    });
            });
    });
}

// ---- Buttons -----------------------------------------------------------------------------

void DialogEndedOnline::BtnCloseClicked() {
    // Setting closing first shuts out a second click and the opponent's later messages. The
    // opponent is told only if they have not left already.
    if (closing) return;
    closing = true;
    GameUtil& util = GameUtil::GetInstance();
    util.targetMainMenuScenePage = GamePage::Rooms;
    util.replayOpponentID = -1;
    canPlayAgain = false;
    if (!hasOpponentLeft && onlineMatchController)
        onlineMatchController->TellOpponentIHaveLeftRoom();
    util.TrackEvent("online_end_btn", "type", std::string("exit"));
    GoToMainMenuWithRateNowDialog();
}

// Handles both orders of pressing. If the opponent pressed first, this side is the invited one and
// goes to the lobby after a short delay. Otherwise it stamps its own wish and waits for
// OnWantToPlayAgainMsgReceived or OnExitPlayAgainReceived.
void DialogEndedOnline::BtnPlayAgainClicked() {
    GameUtil& util = GameUtil::GetInstance();
    if (!canPlayAgain || !util.currentRoomGroup || closing) return;
    canPlayAgain = false;
    iClickedPlayAgain = true;
    btnPlayAgain->opacity = 0.5f;
    btnPlayAgain->TextLabel().opacity = 0.5f;
    imgMyPlayAgain->SetActive(true);
    if (onlineMatchController)
        onlineMatchController->TellOpponentIWantToPlayAgain(opponentClickedPlayAgain);
    util.TrackEvent("online_end_btn", "type", std::string("play_again"));
    if (opponentClickedPlayAgain) {
        util.targetMainMenuScenePage = GamePage::Lobby;
        util.isPlayAgainInvitor = false;
        // Set before the delay rather than after it, so that a message or a click on close during
        // the wait cannot start a second way out.
        closing = true;
        if (platform::Application* app = App())
            app->Tasks().After(Life(), kPlayAgainDelay, [this] { GoToMainMenu(); });
    } else {
        AnimateStamp(*imgMyPlayAgain);
    }
}

// Records the opponent's wish and, if this side has already pressed, starts the rematch at once.
// When the opponent answers this side's press, afterMine is true and this side invites. When the
// presses crossed, it is false for both, and only the side with myIndex 0 invites.
void DialogEndedOnline::OnWantToPlayAgainMsgReceived(int playerServerId, bool afterMine) {
    GameUtil& util = GameUtil::GetInstance();
    if (closing || hasOpponentLeft) return;
    opponentClickedPlayAgain = true;
    util.replayOpponentID = playerServerId;
    if (iClickedPlayAgain) {
        // Without a valid opponent ID the rematch cannot start, so the page stays open with the
        // wish recorded.
        if (playerServerId < 0) return;
        // The first to press invites. Both pressed before either heard of the other: the
        // first mover of this match invites, so exactly one of the two creates the room.
        util.isPlayAgainInvitor = afterMine || myIndex == 0;
        util.targetMainMenuScenePage = GamePage::Lobby;
        closing = true;
        GoToMainMenu();
        return;
    }
    imgOpponentPlayAgain->SetActive(true);
    AnimateStamp(*imgOpponentPlayAgain);
}

// Ends the chance of a rematch. The flag hasOpponentLeft keeps SetButtons from offering it again
// and spares BtnCloseClicked the farewell message.
void DialogEndedOnline::OnExitPlayAgainReceived() {
    GameUtil& util = GameUtil::GetInstance();
    if (closing) return;
    util.replayOpponentID = -1;
    hasOpponentLeft = true;
    canPlayAgain = false;
    btnPlayAgain->opacity = 0.5f;
    btnPlayAgain->TextLabel().opacity = 0.5f;
    imgOpponentPlayAgain->SetActive(false);
    imgOpponentExited->SetActive(true);
    AnimateStamp(*imgOpponentExited);
    // A player already waiting for the rematch gets a message and then goes to the zone list.
    // Otherwise the stamp is enough and the page stays open until it is closed.
    if (iClickedPlayAgain)
        ShowSystemMessage("pg_opponent_exit", [this] {
            GameUtil::GetInstance().targetMainMenuScenePage = GamePage::Rooms;
            closing = true;
            GoToMainMenuWithRateNowDialog();
        });
}

int DialogEndedOnline::GetOpponentID() const {
    return GameUtil::GetInstance().replayOpponentID;
}

void DialogEndedOnline::AnimateStamp(platform::Sprite& stamp) {
    stamp.SetActive(true);
    stamp.scale = {2, 2, 1};
    if (platform::Application* app = App())
        app->Tweens().Scale(stamp, {1, 1, 1}, 0.4).SetEase(platform::Ease::OutCubic);
}

void DialogEndedOnline::ShowSystemMessage(const std::string& textKey, std::function<void()> then) {
    platform::Application* app = App();
    // With no application to show the box, the follow-up step still runs, so the caller's flow
    // does not stall.
    if (!app) {
        if (then) then();
        return;
    }
    platform::MessageBoxRequest request;
    request.caption = ui::Text("fd_invite_play");
    request.message = ui::Text(textKey);
    request.buttons = {ui::Text("ok")};
    request.cancellable = false;
    platform::MessageBox::Show(*app, std::move(request),
                               [then = std::move(then)](const std::string&, const std::string&) {
                                   if (then) then();
                               });
}

// ---- Leaving -----------------------------------------------------------------------------

void DialogEndedOnline::GoToMainMenuWithRateNowDialog() {
    // The rating question comes only after a win and until the player has commented. It appears at
    // every 6th win up to 50, every 10th up to 100 and every 50th beyond: 48, 60 and 150 ask,
    // while 50 and 110 do not. A win counted for this match is already in the number.
    if (hasWon && !PrefsUtil::GetBool(PrefsUtil::HasCommented, false, false)) {
        const int w = PrefsUtil::GetInt(PrefsUtil::WinCount, 0, false);
        const int m = w <= 50 ? 6 : w <= 100 ? 10 : 50;
        if (w > 0 && w % m == 0) {
            // When the hook accepts, the page hides and GoToMainMenu is not called on this path.
            if (auto& rate = ResultPageHooks::Get().showRateNow; rate && rate(*this)) {
                HideDialog(true);
                return;
            }
            // Without the prompt's own dialog: its question, then on to the zone list.
            platform::Application* app = App();
            if (app) {
                platform::MessageBoxRequest request;
                request.message = ui::Text("rate_now_msg");
                request.buttons = {ui::Text("ok")};
                request.cancellable = false;
                platform::MessageBox::Show(
                    *app, std::move(request),
                    [this](const std::string&, const std::string&) { GoToMainMenu(); });
                return;
            }
        }
    }
    GoToMainMenu();
}

// The last step of every way out. It leaves the room before the scene changes, then chooses by the
// saved coins between an interstitial, the bankruptcy notice and going straight on. A rematch
// skips the first two, since the target page is the lobby.
void DialogEndedOnline::GoToMainMenu() {
    GameUtil& util = GameUtil::GetInstance();
    LeaveRoom(true);
    const std::int64_t coins = GameUtil::GetCoinsFromSave();
    if (coins <= 0) util.TrackEvent("match_end_bankrupt");
    const bool toLobby = util.targetMainMenuScenePage == GamePage::Lobby;
    platform::Application* app = App();
    if (coins >= kBankruptBelow) {
        if (!toLobby && util.needDisplayInterstitial)
            if (auto& show = ResultPageHooks::Get().showInterstitial) show();
    } else if (!toLobby) {
        // A hook that returns true takes over, and the scene is not loaded here. If it is unset or
        // declines, the message box below loads the scene when answered.
        if (auto& bankrupt = ResultPageHooks::Get().showBankrupt; bankrupt && bankrupt(coins))
            return;
        // Without the relief's own dialog: tell the player, then the zone list.
        if (app) {
            platform::MessageBoxRequest request;
            request.caption = ui::Text("alert_title");
            std::string text = ui::Text("bankrupt_msg");
            // The translated text marks the place of the amount with '#'; a text without one is
            // shown unchanged.
            if (auto at = text.find('#'); at != std::string::npos)
                text.replace(at, 1, GameUtil::GetCoinsStr(coins, false));
            request.message = std::move(text);
            request.buttons = {ui::Text("ok")};
            request.cancellable = false;
            // The callback captures only the application, so loading the scene does not depend on
            // this page still existing.
            platform::MessageBox::Show(*app, std::move(request),
                                       [app](const std::string&, const std::string&) {
                                           app->Scenes().Load(GameUtil::SCENE_MAIN_MENU);
                                       });
            return;
        }
    }
    if (app) app->Scenes().Load(GameUtil::SCENE_MAIN_MENU);
}

// Takes effect once, whichever of the timer and GoToMainMenu comes first. The flag is set before
// the online check, so the room counts as left even when there is no controller to tell.
void DialogEndedOnline::LeaveRoom(bool removeServerListeners) {
    if (hasLeftRoom) return;
    hasLeftRoom = true;
    if (!GameUtil::GetInstance().isOnline || !onlineMatchController) return;
    if (removeServerListeners)
        onlineMatchController->LeaveRoom();
    else
        onlineMatchController->LeaveRoomWithoutRemoveListeners();
}

}  // namespace online
