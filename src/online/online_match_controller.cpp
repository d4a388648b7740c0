/*
 * Runs one online match on the client: board exchange, moves, turn clock, connection trouble and
 * end. Start takes the connection and the "ig" data from GameUtil, Dispatch routes server messages
 * to their handlers, FixedUpdate pumps the network events and Update drives the countdowns. Moves
 * are numbered through lastMessageId: an own move goes out as the next number and is repeated
 * while no receipt comes, and the number advances when the server relays the move.
 * isWaitingBoardInfo, isPlaying and hasEnded mark the phases, and most handlers depend on them.
 */
#include "online/online_match_controller.h"

#include <spdlog/spdlog.h>

#include <cmath>

#include "match/match_presentation.h"
#include "online/connection_controller.h"
#include "online/dialog_ended_online.h"
#include "online/message_board.h"
#include "online/net_server_connection.h"
#include "online/online_match_dialogs.h"
#include "online/result_video_bonus.h"
#include "platform/application.h"
#include "shell/ads_hooks.h"
#include "shell/android_common_plugins.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/prefs_util.h"
#include "shell/ui_build.h"
#include "wire/message.h"
#include "wire/server_constants.h"

namespace online {

using platform::NetEvent;
using platform::NetEventType;
using shell::GameUtil;
using shell::PrefsUtil;
using SC = wire::ServerConstants;

namespace {

// Match requests carry a prefix in front of the code, while the messages coming back are compared
// in Dispatch by the bare code.
std::string Game(std::string_view code) {
    return std::string(SC::ACT_GAME) + std::string(code);
}
std::string Init(std::string_view code) {
    return std::string(SC::ACT_INIT) + std::string(code);
}

// On screen or about to be: a dialog shown in this frame starts its entrance only in its
// first frame, and must count (and be hidden) before that too.
bool Showing(const shell::DialogBase* d) {
    return d && (d->IsDisplaying() || d->ActiveSelf());
}

}  // namespace

// Used for the log. The switch has no default, so a compiler can point out a kind that was added
// without a name; a value outside the enum gives "?".
const char* EndGameTypeName(EndGameType type) {
    switch (type) {
        case EndGameType::Normal:
            return "Normal";
        case EndGameType::TimesUp:
            return "TimesUp";
        case EndGameType::Resign:
            return "Resign";
        case EndGameType::Draw:
            return "Draw";
        case EndGameType::PlayerExit:
            return "PlayerExit";
        case EndGameType::MyDelay:
            return "MyDelay";
        case EndGameType::ChasingSame8:
            return "ChasingSame8";
        case EndGameType::ChasingKing8:
            return "ChasingKing8";
    }
    return "?";
}

OnlineMatchController::OnlineMatchController(std::string name) : Node(std::move(name)) {}

std::vector<std::pair<std::string, wire::Object>>& OnlineMatchController::EarlyMessages() {
    // A function-local static, so one list serves the whole process and can be filled before a
    // controller exists. Start swaps it empty and replays what it held.
    static std::vector<std::pair<std::string, wire::Object>> messages;
    return messages;
}
OnlineMatchController::~OnlineMatchController() = default;

double OnlineMatchController::Now() {
    platform::Application* app = App();
    return app ? app->Time() : 0;
}

platform::NetClient* OnlineMatchController::Client() const {
    // Null when there is no connection object. A non-null client may still be disconnected, so the
    // senders test IsConnected as well.
    return serverConnection ? &serverConnection->Client() : nullptr;
}

match::Player& OnlineMatchController::Me() {
    // players is ordered by seat and myIndex tells which seat is ours. A value other than 1 counts
    // as seat 0, so the lookup stays inside the array. SwapPlayers changes the order and myIndex
    // together, which keeps Me and Opponent correct.
    return gameController->players[myIndex == 1 ? 1 : 0];
}

match::Player& OnlineMatchController::Opponent() {
    return gameController->players[myIndex == 1 ? 0 : 1];
}

bool OnlineMatchController::IsMyId(const std::string& playerId) const {
    return playerId == GameUtil::GetInstance().myId;
}

// ---- Node --------------------------------------------------------------------------------

void OnlineMatchController::Start() {
    GameUtil& util = GameUtil::GetInstance();
    // The ratio starts from 1 for each match; a yes in the be-first round doubles it, and in a
    // ratio zone the first two moves multiply it further.
    util.betRatio = 1;
    stepCount = 0;
    isOnline = util.isOnline;
    serverConnection = NetServerConnection::FromGameUtil();
    if (!gameController) return;
    if (isOnline) gameController->online = this;
    if (dialogMessage) dialogMessage->gameKordoController = this;
    if (match::PlayerInfoController* info = gameController->playerInfo)
        info->InitPlayerInfoDisplay(isOnline, shell::ui::Text("loading"));
    hasVibration = PrefsUtil::GetBool(PrefsUtil::HasVibration, true, false);
    currentZone = util.currentRoomGroup;
    ShowMenuButtons(isOnline);
    SetTimeToEnableDrawResignButtons();
    if (panBet) {
        const bool ratioZone = currentZone && currentZone->IsRatioZone();
        panBet->SetActive(ratioZone && isOnline);
        if (lblBetBase && currentZone)
            lblBetBase->SetText(shell::ui::Text("bet_base") +
                                GameUtil::GetCoinsStr(currentZone->coinsBase, false));
        RefreshBetRatioLabel();
    }
    // Online the status plate names the zone (a ratio zone shows its bet panel over it).
    if (gameController->lblMessage && isOnline) {
        gameController->lblMessage->SetText(currentZone ? currentZone->displayName : "");
        gameController->lblMessage->color = shell::ui::kDialogInk;
    }
    if (isOnline && serverConnection && util.initGameData) {
        // The listeners go on before the start data is handled, because HandleInitGame may already
        // send the board, and the replies need someone to receive them.
        AddServerListeners();
        // HandleInitGame resets util.initGameData, so it is given a copy that outlives the reset.
        wire::Object data = *util.initGameData;
        HandleInitGame(data);
    }
    std::vector<std::pair<std::string, wire::Object>> early;
    // Messages stored before the scene was up are replayed last and in their stored order, since
    // their handlers need the players and the phase that "ig" sets up. The swap empties the list
    // even when offline, so nothing is carried into a later match.
    early.swap(EarlyMessages());
    if (isOnline)
        for (const auto& [cmd, params] : early) Dispatch(cmd, params);
}

void OnlineMatchController::FixedUpdate() {
    // The local shared pointer keeps the client alive while its events are processed, even if a
    // handler lets go of serverConnection.
    if (std::shared_ptr<NetServerConnection> keep = serverConnection)
        keep->Client().ProcessEvents();
}

void OnlineMatchController::OnDestroy() {
    // The listeners capture this, so they have to be off the client before the controller is gone.
    LeaveRoom();
}

void OnlineMatchController::Update(float dt) {
    if (!isOnline || !gameController) return;
    // The board exchange counts down in turnTimeLeft, the same field the turn clock uses, so the
    // two must not run in the same frame.
    if (isWaitingBoardInfo) {
        BoardExchangeCountDown(dt);
        return;
    }
    if (!gameController->isPlaying) return;
    TurnClock(dt);
    AcknowledgeTimer(dt);
    KeepAlive(dt);
}

// ---- Listeners ---------------------------------------------------------------------------

void OnlineMatchController::AddServerListeners() {
    platform::NetClient* c = Client();
    if (!c) return;
    // Remembered because the listener ids are valid for this client alone; RemoveServerListeners
    // checks against it.
    listenedClient = c;
    listeners.push_back(c->AddEventListener(NetEventType::ExtensionResponse,
                                            [this](const NetEvent& e) { OnExtensionResponse(e); }));
    listeners.push_back(
        c->AddEventListener(NetEventType::ModeratorMessage, [this](const NetEvent& e) {
            if (!dialogMessage) return;
            dialogMessage->SetMessage(shell::DialogMessageType::GeneralMessage, e.message);
            dialogMessage->ShowDialog();
        }));
    listeners.push_back(c->AddEventListener(NetEventType::ConnectionLost,
                                            [this](const NetEvent& e) { OnConnectionLost(e); }));
    listeners.push_back(c->AddEventListener(NetEventType::ConnectionRetry,
                                            [this](const NetEvent&) { OnConnectionRetry(); }));
    listeners.push_back(c->AddEventListener(NetEventType::ConnectionResume,
                                            [this](const NetEvent&) { OnConnectionResume(); }));
    listeners.push_back(c->AddEventListener(NetEventType::Invitation,
                                            [this](const NetEvent& e) { OnInvitation(e); }));
}

void OnlineMatchController::RemoveServerListeners() {
    // If the connection was replaced, listenedClient may point to a destroyed client. It is
    // therefore compared first and used only when it is still the current one; otherwise the ids
    // are just forgotten.
    if (listenedClient && Client() == listenedClient)
        for (auto id : listeners) listenedClient->RemoveEventListener(id);
    listeners.clear();
    listenedClient = nullptr;
}

void OnlineMatchController::OnExtensionResponse(const NetEvent& e) {
    spdlog::debug("match: \"{}\" received", e.cmd);
    Dispatch(e.cmd, e.params);
}

void OnlineMatchController::Dispatch(const std::string& cmd, const wire::Object& params) {
    // Live messages and the early ones replayed by Start both pass through here. A code without a
    // branch is ignored. COUNT_Z answers the probe of PingServer and merely raises the flag that
    // CheckServerPingFeedback reads later.
    if (cmd == SC::MOVE_CHESS)
        HandleMoveChess(params);
    else if (cmd == SC::ACKNOWLEDGMENT)
        CancelAcknowledgmentCountDown(params.GetIntOr(SC::MESSAGE_ID, -1));
    else if (cmd == SC::BE_FIRST)
        HandleBeFirst(params);
    else if (cmd == SC::BOARD_INITED)
        HandleBoardInited(params);
    else if (cmd == SC::START_GAME)
        HandleStartGame(params);
    else if (cmd == SC::STOP_BE_FIRST)
        QuitGameBePlaying();
    else if (cmd == SC::FORCE_END_GAME)
        HandleForceEndGame(params);
    else if (cmd == SC::COUNT_Z)
        hasReceivedPingFeedback = true;
    else if (cmd == SC::MATCH_RESULT)
        HandleMatchResult(params);
    else if (cmd == SC::PLAYAGAIN_WANT)
        HandleWantToPlayAgain(params);
    else if (cmd == SC::PLAYAGAIN_EXIT)
        HandleExitPlayAgain(params);
    else if (cmd == SC::DRAW_REQUEST)
        HandleDrawRequest(params);
    else if (cmd == SC::DRAW_REPLY)
        HandleDrawReply(params);
    else if (cmd == SC::RESIGN)
        HandleResign(params);
    else if (cmd == SC::FORCE_RESIGN)
        HandleForceResign(params);
    else if (cmd == SC::SEND_EMOTION)
        HandleSendEmotion(params);
    else if (cmd == SC::SEND_DEFINDED_SENTENCE)
        HandleSendDefinedSentence(params);
    else if (cmd == SC::ADD_FREE_COINS)
        HandleFreeCoinsReply(params);
}

// The answer to the result page's video bonus ("afc" "rve"); the server decides what it pays.
void OnlineMatchController::HandleFreeCoinsReply(const wire::Object& params) {
    ResultVideoBonus* bonus =
        dialogEndedOnline ? ResultVideoBonus::Of(*dialogEndedOnline) : nullptr;
    // The bonus belongs to the result dialog; without one there is nowhere to show the answer, and
    // it is dropped.
    if (!bonus) return;
    bonus->AfterAddedRewardedVideoCoins(params.GetBoolOr(SC::SUCCESS, false),
                                        params.GetIntOr(SC::COINS, 0),
                                        params.GetLong(wire::coin_key::Balance));
}

bool OnlineMatchController::SendZoneRequest(const std::string& command,
                                            const wire::Object& message) {
    platform::NetClient* client = Client();
    // Unlike SendToServer this does not ask for the match room and passes -1 as the room, so it
    // also works after the room was left. False tells the caller that nothing was sent.
    if (!client || !client->IsConnected()) return false;
    client->SendExtensionRequest(command, message, -1);
    return true;
}

// ---- Start -------------------------------------------------------------------------------

void OnlineMatchController::HandleInitGame(const wire::Object& data) {
    GameUtil& util = GameUtil::GetInstance();
    const auto* ids = data.GetUtfStringArray(SC::PLAYER_ID);
    if (ids && ids->size() >= 2) {
        // A missing or short list gives an empty string instead of an out-of-range read, so one
        // absent field does not stop the setup. An empty photo id is replaced by the default photo
        // below.
        auto at = [&](std::string_view key, std::size_t i) {
            const auto* list = data.GetUtfStringArray(key);
            return list && list->size() > i ? (*list)[i] : std::string();
        };
        const auto* versions = data.GetIntArray(SC::VERSION);
        const auto* botLevels = data.GetIntArray("bl");  // the server's computer opponent
        for (std::size_t i = 0; i < 2; ++i) {
            match::Player p(static_cast<int>(i), (*ids)[i], at(SC::PLAYER_NICKNAME, i),
                            at(SC::PLAYER_PHOTO_ID, i),
                            versions && versions->size() > i ? (*versions)[i] : 0,
                            at(SC::PLAYER_GENDER, i));
            if (p.photoId.empty()) p.photoId = std::string(GameUtil::DEFAULT_PHOTO);
            if (botLevels && botLevels->size() > i && (*botLevels)[i] > 0)
                p.nickname = shell::ui::Text("computer_player");
            SetGameRecords(p, data, true);
            SetCoins(p, data, true);
            gameController->players[i] = p;
        }
        // The first id decides: if it is ours we sit in seat 0, otherwise seat 1 is assumed. With
        // ids "7" and "9" and myId "9", myIndex becomes 1.
        myIndex = (*ids)[0] == util.myId ? 0 : 1;
        if (util.me) util.me->index = myIndex;
        if (match::PlayerInfoController* info = gameController->playerInfo) {
            info->DisplayPlayersInfo(Me(), Opponent(), myIndex == 0);
            // The computer holds no coins: its panel shows none rather than a 0.
            const std::size_t other = static_cast<std::size_t>(1 - myIndex);
            if (botLevels && botLevels->size() > other && (*botLevels)[other] > 0 &&
                info->lblCoins[1])
                info->lblCoins[1]->SetText("");
        }
        // In a be-first zone the player named first chooses first, and the board waits for
        // ToInitBoard. In other zones seat 0 moves first and the board exchange begins right away.
        if (currentZone && currentZone->hasBeFirst) {
            StartBeFirstProcess((*ids)[0] == util.myId);
        } else {
            util.isFirstPlayer = myIndex == 0;
            UpdateFirstPlayTimes(util.isFirstPlayer);
            StartGameOnline();
        }
    } else {
        spdlog::warn("match: \"ig\" names fewer than two players; nothing is set up");
    }
    // Used up, and cleared even when too few players were named, so a later Start cannot set up a
    // match from old data.
    util.initGameData.reset();
}

void OnlineMatchController::UpdateFirstPlayTimes(bool imTheFirstOne) {
    // This is a balance rather than a count: +1 for going first, -1 for going second. From 0,
    // three matches as first and one as second leave 2.
    const int fpt = PrefsUtil::GetInt(PrefsUtil::FirstPlayerTimes, 0, false);
    PrefsUtil::SaveValue(PrefsUtil::FirstPlayerTimes, fpt + (imTheFirstOne ? 1 : -1), false);
}

void OnlineMatchController::StartBeFirstProcess(bool imTheFirstOne) {
    UpdateFirstPlayTimes(imTheFirstOne);
    if (!dialogBeFirst) return;
    dialogBeFirst->isMyTurn = imTheFirstOne;
    dialogBeFirst->ShowDialog();
}

void OnlineMatchController::SendBeFirst(bool value) {
    if (match::PlayerInfoController* info = gameController->playerInfo)
        info->SetBeFirstChop(true, value);
    // The own choice is stored here because HandleBeFirst skips storing it when the server relays
    // it back. The relay still counts as a step of the round and applies the doubling.
    Me().beFirstValue = value;
    wire::Object m;
    m.PutInt(SC::SENDER_INDEX, myIndex);
    m.PutBool(SC::BE_FIRST_VALUE, value);
    SendToServer(Init(SC::BE_FIRST), m, false, false);
}

void OnlineMatchController::HandleBeFirst(const wire::Object& message) {
    GameUtil& util = GameUtil::GetInstance();
    // Counts the choices of both players, own relays included. The first passes the turn; the
    // second settles the round unless both said yes. Then a third choice decides: yes puts its
    // sender first, no puts the other player first.
    ++beFirstTimes;
    const int si = message.GetIntOr(SC::SENDER_INDEX, -1);
    const bool bfv = message.GetBoolOr(SC::BE_FIRST_VALUE, false);
    if (si != myIndex) {
        if (match::PlayerInfoController* info = gameController->playerInfo)
            info->SetBeFirstChop(false, bfv);
        Opponent().beFirstValue = bfv;
    }
    // A yes raises the stake before the round is decided: two of them turn a ratio of 1 into 4,
    // and a third makes it 8.
    if (bfv) {
        shell::AudioUtil::GetInstance().PlayBeFirstClick();
        ShowBetTimes(2);
        util.betRatio *= 2;
        RefreshBetRatioLabel();
    }
    if (!dialogBeFirst) return;
    if (beFirstTimes == 1) {
        dialogBeFirst->isMyTurn = si != myIndex;
        dialogBeFirst->Refresh();
    } else if (beFirstTimes == 2) {
        // The own value comes from SendBeFirst, the other from the relays handled above. A single
        // yes wins the first move.
        const bool own = Me().beFirstValue, opp = Opponent().beFirstValue;
        if (own && !opp)
            ToInitBoard(true, false);
        else if (opp && !own)
            ToInitBoard(false, false);
        else if (!own && !opp)
            ToInitBoard(si != myIndex, true);  // the one who did not send this moves first
        else {
            dialogBeFirst->isMyTurn = si != myIndex;
            dialogBeFirst->Refresh();
        }
    } else if (beFirstTimes == 3) {
        const bool senderFirst = bfv;
        ToInitBoard(senderFirst ? si == myIndex : si != myIndex, false);
    }
}

void OnlineMatchController::ToInitBoard(bool isFirstPlayer, bool isDraw) {
    GameUtil& util = GameUtil::GetInstance();
    util.isFirstPlayer = isFirstPlayer;
    if (dialogBeFirst) {
        dialogBeFirst->StopCountDown();
        dialogBeFirst->panButtons->SetActive(false);
        dialogBeFirst->SetMessage(shell::ui::Text(isDraw          ? "bf_draw"
                                                  : isFirstPlayer ? "bf_win"
                                                                  : "bf_lose"));
        // The outcome stays readable for kBeFirstResultTime, while StartGameOnline below begins
        // the board exchange without waiting for the dialog to go.
        if (platform::Application* app = App())
            app->Tasks().After(Life(), kBeFirstResultTime, [this] {
                dialogBeFirst->HideDialog(false);
                if (match::PlayerInfoController* info = gameController->playerInfo)
                    info->HideBeFirstChops();
            });
    }
    StartGameOnline();
}

// Seat 0 is red and moves first, so the players change places when the first player sits in seat
// 1. Each client works this out for itself: the first player swaps at index 1, the second player
// at index 0. Seat, colour, myIndex and util.me have to change together, because the messages name
// players by seat.
void OnlineMatchController::SwapPlayers() {
    std::swap(gameController->players[0], gameController->players[1]);
    for (int i = 0; i < 2; ++i) {
        gameController->players[i].index = i;
        gameController->players[i].isRed = i == 0;
    }
    myIndex = 1 - myIndex;
    if (GameUtil& util = GameUtil::GetInstance(); util.me) util.me->index = myIndex;
}

void OnlineMatchController::StartGameOnline() {
    GameUtil& util = GameUtil::GetInstance();
    isOnline = util.isOnline;
    match::PlayerInfoController* info = gameController->playerInfo;
    gameController->match = rules::MatchState(util.isChineseChess ? rules::Variant::ChineseChess
                                                                  : rules::Variant::Hanvel);
    gameController->InitUI();
    // The first player lays out the pieces and sends them, the other waits up to kBoardWaitSecond
    // for them. In both branches the first player ends up in seat 0, either by swapping or because
    // it sits there already.
    if (util.isFirstPlayer) {
        if (info) info->MoveImgAction(true);
        bool swapped = false;
        if (myIndex > 0) {
            SwapPlayers();
            swapped = true;
        } else {
            gameController->players[0].isRed = true;
            gameController->players[1].isRed = false;
        }
        gameController->SetGridPosition();
        const rules::StartOrder chesses = gameController->InitBoard();
        SendBoardInfoToServer(chesses, swapped);
    } else {
        if (info) info->MoveImgAction(false);
        turnTimeLeft = kBoardWaitSecond;
        isWaitingBoardInfo = true;
        if (myIndex == 0) {
            SwapPlayers();
        } else {
            gameController->players[0].isRed = true;
            gameController->players[1].isRed = false;
        }
    }
    ++util.playedOnlineGameTimes;
    util.CheckNeedCacheInterstitial();
    // 3 s in, the start animation is over: the interstitial for the end of the match is
    // loaded, and the banner comes up unless the zone has no adverts.
    if (platform::Application* app = App())
        app->Tasks().After(Life(), kAdvertsAfterStart, [this] {
            shell::AdsHooks::Call(shell::AdsHooks::Get().cacheInterstitial,
                                  "cache the interstitial");
            // The match can be over by then, and EndOnlineGame has hidden the banner; this test
            // keeps it from coming back.
            if (!gameController->isEnd) gameController->DisplayBannerAdsNow();
        });
}

void OnlineMatchController::SendBoardInfoToServer(const rules::StartOrder& chesses,
                                                  bool swappedPlayerIds) {
    std::vector<std::int32_t> chl;
    // Chinese chess has a fixed start, so a single 0 is sent and the receiver fills in the indexes
    // 0 to 31 itself. The other variant sends its order piece by piece.
    if (GameUtil::GetInstance().isChineseChess)
        chl = {0};
    else
        for (rules::ChessId id : chesses) chl.push_back(id);
    turnTimeLeft = kBoardWaitFirst;
    ++trySendBoardInfoCount;
    isWaitingBoardInfo = true;
    wire::Object m;
    m.PutIntArray(SC::CHESS_LIST, chl);
    m.PutBool(SC::SWITCH_PLAYER, swappedPlayerIds);
    // Command and message are kept so that BoardExchangeCountDown can send the very same board
    // again. HandleStartGame drops them once the server has started the match.
    lastMsgCommand = Init(SC::BOARD_INITED);
    lastMsgObj = m;
    SendToServer(lastMsgCommand, m, true, true);
}

void OnlineMatchController::HandleBoardInited(const wire::Object& message) {
    // A board that was sent twice can arrive twice; hasBoardInited lets the first one through, and
    // a board outside the exchange is ignored.
    if (!isWaitingBoardInfo || hasBoardInited) return;
    hasBoardInited = true;
    // For the first player this is its own layout coming back. The pieces are already in place, so
    // nothing is laid out, and the wait goes on until the start message ends it.
    if (GameUtil::GetInstance().isFirstPlayer) {
        if (gameController->playerInfo) gameController->playerInfo->RefreshNetworkStatus(false);
        return;
    }
    SetBoardFromServerMessage(message);
    RequestStartGame();
}

void OnlineMatchController::SetBoardFromServerMessage(const wire::Object& message) {
    std::vector<int> list;
    if (GameUtil::GetInstance().isChineseChess) {
        for (int k = 0; k < rules::kChessCount; ++k) list.push_back(k);
    } else {
        const auto* chl = message.GetIntArray(SC::CHESS_LIST);
        // The size is checked before the conversion, which then refuses lists that are no valid
        // layout. In both failures the function returns before PlaceReceivedBoard, so no half-read
        // board is shown.
        if (!chl || chl->size() != rules::kChessCount) {
            spdlog::warn("match: the received board has no list of 32 pieces");
            return;
        }
        list.assign(chl->begin(), chl->end());
    }
    std::string why;
    std::optional<rules::StartOrder> order = rules::StartOrderFromOriginalIndexes(list, &why);
    if (!order) {
        spdlog::warn("match: the received board is not a layout: {}", why);
        return;
    }
    gameController->PlaceReceivedBoard(*order);
}

void OnlineMatchController::RequestStartGame() {
    wire::Object m;
    // Without a zone the request still fills each field, with "N", "O" and a base of 0.
    m.PutUtfString(SC::ZONE_NAME, currentZone ? currentZone->serverName : "N");
    m.PutUtfString(SC::ZONE_TYPE, currentZone ? currentZone->roomGroupType : "O");
    m.PutInt(SC::ZONE_BASE, currentZone ? currentZone->coinsBase : 0);
    SendToServer(Init(SC::START_GAME), m, true, true);
}

void OnlineMatchController::HandleStartGame(const wire::Object& message) {
    // The zero point of the local match time. StartCountDown compares the time since then with the
    // server's own count to correct the turn.
    gameStartTime = Now();
    if (match::PlayerInfoController* info = gameController->playerInfo)
        if (info->panTimer) info->panTimer->SetActive(true);
    // The start animation and the first turn belong to the exchange. A repeated start message
    // finds the flag down and does not start them again.
    if (isWaitingBoardInfo) {
        isWaitingBoardInfo = false;
        lastMsgObj.reset();  // the board is through; only moves are kept from now on
        lastMsgCommand.clear();
        gameController->PlayStartGameAnim();
        RefreshPlayers(&message);
        if (!GameUtil::GetInstance().isFirstPlayer && gameController->playerInfo)
            gameController->playerInfo->RefreshNetworkStatus(false);
    }
    if (currentZone)
        GameUtil::GetInstance().TrackEvent("new_game", "room", currentZone->serverName);
}

void OnlineMatchController::BoardExchangeCountDown(float dt) {
    turnTimeLeft -= dt;
    if (turnTimeLeft >= 0) return;
    // The flag goes down first and comes up again only if the board is resent, so one expiry is
    // handled once and not again in the next frame.
    isWaitingBoardInfo = false;
    // The count is 1 after the normal send, so the first player gets one more try with a fresh
    // kBoardWaitFirst. Its second expiry, or the first one of the waiting player, gives the match
    // up.
    if (GameUtil::GetInstance().isFirstPlayer && trySendBoardInfoCount <= 1) {
        if (!lastMsgObj) return;
        ++trySendBoardInfoCount;
        turnTimeLeft = kBoardWaitFirst;
        isWaitingBoardInfo = true;
        wire::Object kept = *lastMsgObj;
        std::string command = lastMsgCommand;
        lastMsgObj.reset();
        lastMsgCommand.clear();
        spdlog::info("match: no start yet; the board goes out once more");
        SendToServer(command, kept, true, true);
        return;
    }
    spdlog::warn("match: the board exchange ran out of time");
    QuitGameBePlaying();
}

void OnlineMatchController::QuitGameBePlaying() {
    GameUtil& util = GameUtil::GetInstance();
    // With both phase flags down, Update runs neither the board countdown nor the turn clock
    // behind the error dialog.
    gameController->isPlaying = false;
    isWaitingBoardInfo = false;
    if (Showing(dialogBeFirst)) {
        dialogBeFirst->StopCountDown();
        dialogBeFirst->HideDialog(true);
    }
    util.targetMainMenuScenePage = shell::GamePage::Rooms;
    if (dialogMessage) {
        dialogMessage->SetMessage(shell::DialogMessageType::NetworkError, "");
        dialogMessage->ShowDialog();
    }
}

// ---- Sending -----------------------------------------------------------------------------

bool OnlineMatchController::RoomJoined() const {
    // A room id below 0 means no room. The stored id alone is not enough, since it stays set when
    // the connection breaks, so it is looked up among the rooms the client is in.
    const platform::NetClient* c = Client();
    const int room = GameUtil::GetInstance().kordoRoomId;
    if (!c || room < 0 || !c->IsConnected()) return false;
    for (const platform::NetRoom& r : c->JoinedRooms())
        if (r.id == room) return true;
    return false;
}

void OnlineMatchController::SendToServer(const std::string& command, const wire::Object& message,
                                         bool refreshSendTime, bool stopCountDown) {
    // Each call restarts the keep-alive wait, so the alive message goes out after a quiet stretch
    // of kAliveTime. Restarting it even when nothing can be sent keeps KeepAlive from trying again
    // every frame.
    tellServerAliveCountDown = kAliveTime;
    if (stopCountDown) StopCountDown();
    // Outside the match room the message is dropped and logged, not queued. Moves are repeated by
    // AcknowledgeTimer and the board by BoardExchangeCountDown; other messages have no repeat
    // here.
    if (RoomJoined())
        Client()->SendExtensionRequest(command, message, GameUtil::GetInstance().kordoRoomId);
    else
        spdlog::info("match: not in the match room; {} not sent", command);
    if (refreshSendTime && gameController->playerInfo)
        gameController->playerInfo->RefreshLastMessageSentTime(lastMessageId + 1);
}

void OnlineMatchController::SendMoveChessRequest(rules::ChessId lastMovedChess, int chessPosX,
                                                 int chessPosY, int targetX, int targetY,
                                                 bool isKingKilled) {
    GameUtil& util = GameUtil::GetInstance();
    wire::Object m;
    // Sent as seen from the own side of the board; the receiving client mirrors both points in
    // HandleMoveChess.
    m.PutInt(SC::GRID_X, chessPosX);
    m.PutInt(SC::GRID_Y, chessPosY);
    m.PutInt(SC::TARGET_GRID_X, targetX);
    m.PutInt(SC::TARGET_GRID_Y, targetY);
    // stepCount is 0 for the first move of the match and 1 for the second, so these two carry the
    // ratio of the moved piece's type. From the third move on it is left out.
    if (stepCount <= 1) {
        const rules::ChessType type = gameController->Board().GetChess(lastMovedChess).type;
        m.PutInt(SC::BET_RATIO, util.GetChessTypeRatio(static_cast<int>(type)));
    }
    if (isKingKilled) m.PutInt(SC::WINNER_INDEX, myIndex);
    m.PutInt(SC::SENDER_INDEX, myIndex);
    // Counts own moves down and stops at -2, so a long match does not keep lowering it.
    if (movesToShowMenuButtons >= -1) --movesToShowMenuButtons;
    countingDownAcknowledge = true;
    acknowledgeTimeLeft = kAcknowledgeTime;
    // lastMessageId itself stays as it is until the relay comes back. After four handled moves
    // this one goes out as 5, and HandleMoveChess sets 5 when the server returns it.
    m.PutInt(SC::MESSAGE_ID, lastMessageId + 1);  // AttachMessageId
    lastMsgCommand = Game(SC::MOVE_CHESS);
    lastMsgObj = m;
    SendToServer(lastMsgCommand, m, true, true);
}

void OnlineMatchController::AcknowledgeServer(int messageId) {
    wire::Object m;
    m.PutInt(SC::MESSAGE_ID, messageId);
    // A receipt does not end a turn, so the turn clock keeps running and the send time is not
    // refreshed.
    SendToServer(Game(SC::ACKNOWLEDGMENT), m, false, false);
}

void OnlineMatchController::CancelAcknowledgmentCountDown(int messageId) {
    // Only the receipt for the last handled move stops the repeating. With lastMessageId 6, a late
    // receipt for 5 says nothing about move 6 and is ignored.
    if (messageId != lastMessageId) return;
    countingDownAcknowledge = false;
    if (gameController->playerInfo)
        gameController->playerInfo->RefreshOpponentNetworkStatus(messageId);
}

void OnlineMatchController::AcknowledgeTimer(float dt) {
    if (!countingDownAcknowledge) return;
    acknowledgeTimeLeft -= dt;
    if (acknowledgeTimeLeft > 0) return;
    if (!lastMsgObj) {
        countingDownAcknowledge = false;
        return;
    }
    // The same message goes out again with the same id after each kAcknowledgeTime, so a receiver
    // that already played the move can recognize the repeat and just confirm it.
    acknowledgeTimeLeft = kAcknowledgeTime;
    ++resendCount;
    const int sentId = lastMsgObj->GetIntOr(SC::MESSAGE_ID, 0);
    spdlog::info("match: no acknowledgement of move {}; sent again", sentId);
    SendToServer(lastMsgCommand, *lastMsgObj, false, false);
    if (match::PlayerInfoController* info = gameController->playerInfo) {
        // If lastMessageId is still below the sent id, the server has not relayed the move, and
        // the trouble is shown on our side. Otherwise the relay did come back and only the
        // opponent's receipt is missing.
        if (lastMessageId < sentId)
            info->RefreshNetworkStatus(false);
        else
            info->RefreshOpponentNetworkStatus(lastMessageId);
    }
}

void OnlineMatchController::KeepAlive(float dt) {
    tellServerAliveCountDown -= dt;
    if (tellServerAliveCountDown < 0) TellServerThatImAlive();
}

void OnlineMatchController::TellServerThatImAlive() {
    SendToServer(Game(SC::ALIVE), wire::Object(), false, false);
}

// ---- Receiving moves ---------------------------------------------------------------------

void OnlineMatchController::HandleMoveChess(const wire::Object& message) {
    const int id = message.GetIntOr(SC::MESSAGE_ID, 0);
    const int sender = message.GetIntOr(SC::SENDER_INDEX, -1);
    const bool fromOpponent = sender != myIndex;
    // Moves are taken strictly in order. With lastMessageId 4, move 5 is played, 6 or higher is a
    // gap and gets no receipt, 3 or lower is dropped, and a repeated 4 from the opponent is
    // confirmed again without being played.
    if (id == lastMessageId + 1) {
        const int gx = message.GetIntOr(SC::GRID_X, -1), gy = message.GetIntOr(SC::GRID_Y, -1);
        const int tgx = message.GetIntOr(SC::TARGET_GRID_X, -1);
        const int tgy = message.GetIntOr(SC::TARGET_GRID_Y, -1);
        const int winner = message.GetIntOr(SC::WINNER_INDEX, -1);
        match::PlayerInfoController* info = gameController->playerInfo;
        if (hasEnded || limitReached) {
            // The match is over (the move that ended it, relayed): only the id moves on.
            lastMessageId = id;
            if (fromOpponent) AcknowledgeServer(id);
            return;
        }
        if (fromOpponent) {
            // An offer of the opponent lapses with its move, as on the server.
            if (messageBoard && messageBoard->IsShowing() &&
                messageBoard->messageType == BoardMessageType::DrawRequest)
                messageBoard->Withdraw();
            // The opponent sends points as seen from its own side, so they are mirrored before a
            // piece is looked up here.
            const rules::Point from = rules::Point{gx, gy}.Mirrored();
            const rules::ChessId piece = gameController->Board().ChessIdAt(from);
            if (piece != rules::kNoChess) {
                gameController->currentChess = piece;
                const rules::Point to = rules::Point{tgx, tgy}.Mirrored();
                // Raised just for this call, so code reached from MoveChess can tell a received
                // move from an own one.
                applyingOpponentMove = true;
                gameController->MoveChess(to.x, to.y, false, winner);
                applyingOpponentMove = false;
            } else {
                spdlog::warn("match: move {} starts on an empty point", id);
            }
            // A move is proof that messages get through, so the delay dialog is closed and a
            // pending probe is called off.
            AfterReceivingOppoentMsg();
            if (id == 1) UnDimChesses();
            StopCountDown();
            // MoveChess may have ended the match. The move is still counted and confirmed, so that
            // the sender stops repeating it, but no further turn is started.
            if (hasEnded || limitReached) {
                lastMessageId = id;
                AcknowledgeServer(id);
                return;
            }
        } else {
            // The relay of an own move moves no piece here. It confirms that the server has the
            // move, and a winner index in it ends the match.
            if (winner >= 0) EndOnlineGame(winner, EndGameType::Normal);
            if (info) info->RefreshNetworkStatus(false);
            isWaitingDrawReply = false;  // an own offer lapses with the own move
        }
        ShowBetRatio(message);
        // The turn passes to the player the server names; a relay that names none passes
        // it to the other player.
        RefreshPlayers(&message, sender == 0 || sender == 1 ? 1 - sender : -1);
        lastMessageId = id;
    } else if (id > lastMessageId + 1) {
        spdlog::warn("message jump in move: lastMessageID:messageID {}:{}", lastMessageId, id);
        return;
    } else if (id < lastMessageId) {
        return;
    }
    if (fromOpponent) AcknowledgeServer(id);
}

void OnlineMatchController::UnDimChesses() {
    // Runs over all piece ids and skips those without a node on the board.
    for (rules::ChessId id = 0; id < rules::kChessCount; ++id)
        if (match::ChessController* node = gameController->ChessNode(id)) node->SetAlpha(false);
}

void OnlineMatchController::ShowBetRatio(const wire::Object& message) {
    // The first two relayed moves are counted in every zone, because SendMoveChessRequest goes by
    // this count too; the ratio itself is applied in ratio zones alone.
    if (stepCount > 1) return;
    ++stepCount;
    if (!currentZone || !currentZone->IsRatioZone()) return;
    GameUtil& util = GameUtil::GetInstance();
    const int times = message.GetIntOr(SC::BET_RATIO, 1);
    ShowBetTimes(times);
    // The factors multiply: a ratio of 2 with moves worth 3 and 2 gives 12. The second move
    // completes the product, and that is when it is reported to the server.
    util.betRatio *= times;
    RefreshBetRatioLabel();
    if (stepCount == 2) TellServerBetRatio(util.betRatio);
}

void OnlineMatchController::ShowBetTimes(int times) {
    if (!lblBetTimes) return;
    platform::Application* app = App();
    lblBetTimes->SetText("x " + std::to_string(times));
    lblBetTimes->SetActive(true);
    // stepCount is still 0 in the be-first round and at least 1 when a move brings the ratio, so
    // the label appears at a different height in each case.
    lblBetTimes->position = {0, stepCount <= 0 ? -200.f : 40.f, 0};
    lblBetTimes->scale = {0, 0, 1};
    lblBetTimes->opacity = 1;
    if (!app) return;
    // Earlier animations of the label are dropped, or two ratios in quick succession would pull at
    // its scale and opacity together.
    app->Tweens().CancelAll(*lblBetTimes);
    app->Tweens().Scale(*lblBetTimes, {1, 1, 1}, 0.3).SetEase(platform::Ease::OutBack);
    // The label grows for 0.3 s, stays until 1.0 s and has faded at 1.3 s, which is when the task
    // below hides it.
    app->Tweens().Fade(*lblBetTimes, 0, 0.3).SetDelay(1.0);
    app->Tasks().After(lblBetTimes->Life(), 1.3, [this] {
        lblBetTimes->SetActive(false);
        lblBetTimes->position.y = -600;
    });
}

void OnlineMatchController::RefreshBetRatioLabel() {
    if (lblBetRatio)
        lblBetRatio->SetText(shell::ui::Text("bet_ratio") +
                             std::to_string(GameUtil::GetInstance().betRatio));
}

// ---- Turns and the clock -----------------------------------------------------------------

void OnlineMatchController::RefreshPlayers(const wire::Object* message, int fallbackPlayerIndex) {
    // The server's index comes first, with a value other than 0 or 1 taken as 0. Next comes the
    // caller's fallback. No message at all gives seat 0 the turn, and a message with neither
    // leaves the turn where it was.
    if (message && message->Contains(SC::PLAYER_INDEX)) {
        currentPlayerIndex = message->GetIntOr(SC::PLAYER_INDEX, 0);
        if (currentPlayerIndex > 1 || currentPlayerIndex < 0) currentPlayerIndex = 0;
    } else if (message && fallbackPlayerIndex >= 0) {
        currentPlayerIndex = fallbackPlayerIndex;
    } else if (!message) {
        currentPlayerIndex = 0;
    }
    // Seat 0 plays red since StartGameOnline, so the seat gives the side directly. It is set
    // before RefreshIsMyTurn so that the new side is in place for it.
    gameController->match.currentPlayer =
        currentPlayerIndex == 0 ? rules::Side::Red : rules::Side::Black;
    gameController->RefreshIsMyTurn();
    RefreshResignDrawButtons();
    gameController->currentChess = rules::kNoChess;
    if (gameController->playerInfo)
        gameController->playerInfo->RefreshPlayerIndicator(true, currentPlayerIndex);
    if (isOnline) StartCountDown(message);
    // Allows TurnClock one new probe in the new turn.
    hasPingSent = false;
}

float OnlineMatchController::CorrectedTurnTime(int local, int server) {
    float left = kDefaultTurnTime;
    // The turn is shortened when the local time is more than 5 s ahead of the server's, with 3 s
    // forgiven. Local 40 and server 30 take off 7 s. A result between -20 and 10 is raised to 10,
    // so that a late player still gets some time; -20 or less is kept.
    if (local - 5 > server) {
        left = kDefaultTurnTime - static_cast<float>(local - server - 3);
        if (left > -20 && left < 10) left = 10;
    }
    return left;
}

void OnlineMatchController::StartCountDown(const wire::Object* message) {
    isCountingDown = true;
    canAction = true;
    hasPlayedCoutDownSound = false;
    turnTimeLeft = kDefaultTurnTime;
    // The server's match time comes with the message; without it the turn gets the full default
    // time.
    if (message && message->Contains(SC::TIME_PASSED)) {
        const int server = message->GetIntOr(SC::TIME_PASSED, 0);
        const int local = static_cast<int>(Now() - gameStartTime);
        turnTimeLeft = CorrectedTurnTime(local, server);
    }
    if (platform::Label* timer = gameController->lblTimer) {
        timer->SetActive(true);
        timer->SetText(std::to_string(static_cast<int>(turnTimeLeft)));
    }
    // A new turn means that the match goes on, so the dialog about waiting for the opponent goes
    // and may be shown again later.
    if (Showing(dialogWaitingOpponent)) {
        dialogWaitingOpponent->HideDialog(true);
        displayingWaitingOpponentDialog = false;
    }
}

void OnlineMatchController::StopCountDown() {
    isCountingDown = false;
    // The warning sound may be playing when a move is sent within the last 8 s, so it is stopped
    // together with the clock.
    shell::AudioUtil::GetInstance().StopCountDownSound(asCountDown.get());
    if (platform::Label* timer = gameController->lblTimer)
        if (timer->ActiveSelf()) timer->SetText("");
}

bool OnlineMatchController::IsDisplayingNetworkIssueDialog() const {
    // isPlayerExited counts as network trouble because ShowConnectionRetryDialog sets it when our
    // own connection breaks.
    return isPlayerExited || (serverConnection && !serverConnection->IsConnected()) ||
           (Showing(dialogConnectionRetry)) || (Showing(dialogNetworkDelay));
}

void OnlineMatchController::TurnClock(float dt) {
    if (!isCountingDown) return;
    const bool mine = gameController->isMyTurn;
    platform::Label* timer = gameController->lblTimer;
    turnTimeLeft -= dt;
    // The clock runs every frame, so the flag makes the sound start once per turn; StartCountDown
    // lowers it again.
    if (turnTimeLeft <= 8 && !hasPlayedCoutDownSound) {
        hasPlayedCoutDownSound = true;
        shell::AudioUtil::GetInstance().PlayCountDownSound(asCountDown.get());
    }
    isDisplayingNetworkIssueDialog = IsDisplayingNetworkIssueDialog();
    if (turnTimeLeft > 0) {
        turnTimeLeftInt = static_cast<int>(turnTimeLeft);
        if (turnTimeLeftInt < 9 && mine) {
            // lastTimerValue holds the second already animated, so the number pulses and the phone
            // vibrates once per second and not once per frame. The pulse covers 8 down to 0, the
            // vibration 5 down to 0.
            if (turnTimeLeftInt != lastTimerValue) {
                lastTimerValue = turnTimeLeftInt;
                if (timer) {
                    if (platform::Application* app = App()) {
                        app->Tweens().CancelAll(*timer);
                        timer->scale = {1, 1, 1};
                        app->Tweens()
                            .Scale(*timer, {1.7f, 1.7f, 1}, 0.4)
                            .SetEase(platform::Ease::InOutBack);
                        app->Tweens().Scale(*timer, {1, 1, 1}, 0.4).SetDelay(0.6);
                    }
                }
                if (hasVibration && turnTimeLeftInt <= 5)
                    shell::AndroidCommonPlugins::GetInstance().Vibrate(kVibrateMs);
            }
        } else if (turnTimeLeftInt < 9 && !mine && !hasPingSent) {
            // Late in the opponent's turn one probe goes out, so that a broken connection can be
            // told from a slow opponent before the time is up.
            PingServer();
        }
        if (timer)
            timer->SetText(
                !mine && isDisplayingNetworkIssueDialog ? "-" : std::to_string(turnTimeLeftInt));
        return;
    }
    if (timer) timer->SetText("0");
    // Without a disconnection canAction goes down here, so this block runs once per turn;
    // StartCountDown raises it again.
    if (canAction) {
        shell::AudioUtil::GetInstance().StopCountDownSound(asCountDown.get());
        if (!gotDisconnection) canAction = false;
    }
    // Zero is not yet the end. When an opponent is more than 5 s over, the waiting dialog appears
    // once, but not while our own network has trouble, since the silence may then be on our side.
    if (!displayingWaitingOpponentDialog && turnTimeLeft < -5 && !isDisplayingNetworkIssueDialog &&
        !mine && !gotDisconnection && dialogWaitingOpponent) {
        displayingWaitingOpponentDialog = true;
        dialogWaitingOpponent->ShowDialog();
    }
    // The clock runs on below zero. On the own turn, with no disconnection so far, the timeout is
    // reported to the server, which decides. In the other cases falling below kTurnTimeAllowance
    // ends the match here.
    if (turnTimeLeft < kMyTurnTimeAllowance && mine && !gotDisconnection) {
        TellServerIveTimesup();
    } else if (turnTimeLeft < kTurnTimeAllowance) {
        EndCountDown(true, false);
    }
}

void OnlineMatchController::TellServerIveTimesup() {
    if (!GameUtil::GetInstance().HasInternetConnection()) return;  // again next frame
    spdlog::info("match: my time is up; telling the server");
    // The last argument stops the countdown, so TurnClock returns early from now on and the report
    // is not repeated each frame.
    SendToServer(Game(SC::I_HAVE_TIMESUP), wire::Object(), false, true);
}

void OnlineMatchController::EndCountDown(bool islocalTimeUp, bool forceShowPlayerExit) {
    StopCountDown();
    if (!gameController->isPlaying) return;
    // The reasons are ranked: a player exit outweighs the rest, then a timeout found by the local
    // clock counts as MyDelay, and what remains is TimesUp.
    EndGameType type = forceShowPlayerExit || isPlayerExited ? EndGameType::PlayerExit
                       : islocalTimeUp                       ? EndGameType::MyDelay
                                                             : EndGameType::TimesUp;
    // The opponent is named as winner whoever had the turn.
    EndOnlineGame(GetOpponentIndex(), type);
}

void OnlineMatchController::HandleForceEndGame(const wire::Object& message) {
    if (gameController->lblTimer) gameController->lblTimer->SetText("-");
    const bool mine = gameController->isMyTurn;
    // An end forced by the server less than 5 s into the own turn, by the local clock, shows that
    // this client was late: 3 s used gives MyDelay, 5 s or more TimesUp.
    const EndGameType type =
        mine && kDefaultTurnTime - turnTimeLeft < 5 ? EndGameType::MyDelay : EndGameType::TimesUp;
    EndOnlineGame(message.GetIntOr(SC::WINNER_INDEX, GetOpponentIndex()), type);
}

int OnlineMatchController::GetOpponentIndex() const {
    // Both branches give the seat that is not ours. With myIndex 1, a current player of 1 gives 0,
    // and a current player of 0 is already the opponent.
    return currentPlayerIndex == myIndex ? (currentPlayerIndex + 1) % 2 : currentPlayerIndex;
}

// ---- Probe and connection ----------------------------------------------------------------

void OnlineMatchController::PingServer() {
    hasReceivedPingFeedback = false;
    hasPingSent = true;
    // hasPingSent is raised before this test, so without a connection TurnClock does not come back
    // here every frame.
    if ((Showing(dialogNetworkDelay)) || !serverConnection || !serverConnection->IsConnected())
        return;
    if (RoomJoined() && GameUtil::GetInstance().isLoggedIn)
        Client()->SendExtensionRequest(std::string(SC::COUNT_Z), wire::Object());
    // The check is planned even if no request could go out, so silence counts as a delay either
    // way. Cancelling the earlier one leaves a single check pending.
    if (platform::Application* app = App()) {
        app->Tasks().Cancel(pingCheck);
        pingCheck =
            app->Tasks().After(Life(), kPingCheckDelay, [this] { CheckServerPingFeedback(); });
    }
}

void OnlineMatchController::CheckServerPingFeedback() {
    const bool running = isWaitingBoardInfo || gameController->isPlaying;
    // The answer may have come, or the match may have ended, while the check was waiting.
    if (!running || hasReceivedPingFeedback) return;
    if ((Showing(dialogNetworkDelay)) || (Showing(dialogConnectionRetry))) return;
    if (dialogNetworkDelay) dialogNetworkDelay->ShowDialog();
    if (gameController->playerInfo) gameController->playerInfo->RefreshNetworkStatus(true);
}

void OnlineMatchController::CancelServerPing() {
    // The probe counts as answered, so a check that still runs finds nothing to report, and a new
    // probe is allowed within the same turn.
    hasReceivedPingFeedback = true;
    hasPingSent = false;
    if (platform::Application* app = App()) app->Tasks().Cancel(pingCheck);
}

void OnlineMatchController::AfterReceivingOppoentMsg() {
    if (Showing(dialogNetworkDelay)) dialogNetworkDelay->HideDialog(true);
    CancelServerPing();
}

void OnlineMatchController::OnConnectionLost(const NetEvent& e) {
    const std::string reason = e.reason.empty() ? "unknown" : e.reason;
    spdlog::warn("match: connection lost; reason: {}", reason);
    // PingServer sends no request and OnInvitation gives no reply while this is false.
    GameUtil::GetInstance().isLoggedIn = false;
    // A loss whose reason mentions "idle" is left out of the tracked in-game losses.
    if (reason.find("idle") == std::string::npos)
        GameUtil::GetInstance().TrackEvent("in_game_con_lost", "reason", reason);
    ShowConnectionRetryDialog();
}

void OnlineMatchController::ShowConnectionRetryDialog() {
    if (!gameController->isPlaying) return;
    // isPlayerExited makes EndCountDown report PlayerExit. OnConnectionResume clears it but leaves
    // gotDisconnection up, so a later timeout in the own turn is settled here and not reported to
    // the server.
    isPlayerExited = true;
    gotDisconnection = true;
    if (dialogConnectionRetry && !Showing(dialogConnectionRetry))
        dialogConnectionRetry->ShowDialog();
}

void OnlineMatchController::OnConnectionRetry() {
    spdlog::info("on connection retry");
    if (!gameController->isPlaying) return;
    ShowConnectionRetryDialog();
    GameUtil::GetInstance().TrackEvent("in_game_con_retry", "status", std::string("started"));
}

void OnlineMatchController::OnConnectionResume() {
    spdlog::info("match: connection resumed");
    if (Showing(dialogConnectionRetry)) dialogConnectionRetry->HideDialog(true);
    isOnline = true;
    // Lowered before EndCountDown can run below; otherwise the end would be reported as PlayerExit
    // and not as MyDelay.
    isPlayerExited = false;
    AfterReceivingOppoentMsg();
    if (isCountingDown)
        canAction = true;
    else
        EndCountDown(true, false);
    GameUtil::GetInstance().TrackEvent("in_game_con_retry", "status", std::string("success"));
}

void OnlineMatchController::OnInvitation(const NetEvent& e) {
    platform::NetClient* c = Client();
    if (e.invitation.id < 0 || !c || !c->IsConnected() || !GameUtil::GetInstance().isLoggedIn)
        return;
    spdlog::info("match: invitation {} from {} refused", e.invitation.id,
                 e.invitation.inviter.name);
    // Refused at once, since a match is running here, rather than leaving the inviter to wait for
    // an answer.
    c->ReplyToInvitation(e.invitation.id, wire::invitation_reply::Refuse);
}

void OnlineMatchController::OnPausedEvent(double secondsPaused) {
    // The frame clock does not count the pause, so its length is taken off here. A long pause can
    // bring the value below zero, and the next Update then acts on it, in the board exchange as
    // well as in a turn.
    turnTimeLeft -= static_cast<float>(secondsPaused);
}

// ---- Leaving and ending ------------------------------------------------------------------

void OnlineMatchController::LeaveRoomWithoutRemoveListeners() {
    if (RoomJoined()) Client()->LeaveRoom(GameUtil::GetInstance().kordoRoomId);
    // Cleared even if the room was already gone, so RoomJoined is false from now on and later
    // match messages are dropped.
    GameUtil::GetInstance().kordoRoomId = -1;
}

void OnlineMatchController::LeaveRoom() {
    if (!serverConnection) return;
    // The listeners go first, so that events caused by leaving the room do not reach this
    // controller.
    RemoveServerListeners();
    LeaveRoomWithoutRemoveListeners();
}

void OnlineMatchController::EndOnlineGame(int winnerIndex, EndGameType type) {
    // The cleanup down to the hasEnded test may run more than once, for example when the server
    // forces an end that was already found here. The result, the sound and the dialog below come
    // once.
    shell::AdsHooks::Call(shell::AdsHooks::Get().hideBannerAds, "hide the match banner");
    StopCountDown();
    if (gameController->playerInfo && gameController->playerInfo->panTimer)
        gameController->playerInfo->panTimer->SetActive(false);
    if (Showing(dialogWaitingOpponent)) dialogWaitingOpponent->HideDialog(true);
    displayingWaitingOpponentDialog = false;
    if (hasEnded) return;  // a match ends once
    hasEnded = true;
    CloseMatchControls();
    // A negative winner counts as a draw whatever the type says, and the stored pair is made to
    // agree: winner -1 with type Draw.
    const bool draw = type == EndGameType::Draw || winnerIndex < 0;
    endWinnerIndex = draw ? -1 : winnerIndex;
    endType = draw ? EndGameType::Draw : type;
    spdlog::info("match: ended, winner {} ({})", winnerIndex, EndGameTypeName(endType));
    countingDownAcknowledge = false;
    gameController->isPlaying = false;
    gameController->isEnd = true;
    GameUtil::GetInstance().targetMainMenuScenePage = shell::GamePage::Rooms;
    for (shell::DialogBase* d :
         std::initializer_list<shell::DialogBase*>{dialogNetworkDelay, dialogConnectionRetry})
        if (Showing(d)) d->HideDialog(true);
    const bool won = !draw && winnerIndex == myIndex;
    if (won)
        shell::AudioUtil::GetInstance().PlayWin();
    else
        shell::AudioUtil::GetInstance().PlayLose();
    if (!dialogEndedOnline) return;
    dialogEndedOnline->onlineMatchController = this;
    // A draw is reported with the own index as the winner's.
    dialogEndedOnline->SetGameResult({gameController->players[0], gameController->players[1]},
                                     myIndex, draw ? myIndex : winnerIndex, won, endType);
    dialogEndedOnline->ShowDialog(/*immediately=*/false, /*isEndGameDialog=*/true);
    // The server's result can arrive before the end is known here. HandleMatchResult has kept it
    // then, and it is applied after the dialog has the local result.
    if (serverResult) dialogEndedOnline->ApplyServerResult(*serverResult);
}

void OnlineMatchController::HandleMatchResult(const wire::Object& message) {
    // Kept in every case and applied now only if the match has ended, so the end and the result
    // may come in either order.
    serverResult = message;
    if (hasEnded && dialogEndedOnline) dialogEndedOnline->ApplyServerResult(message);
}

// ---- Play again --------------------------------------------------------------------------

void OnlineMatchController::TellOpponentIWantToPlayAgain(bool afterOpponent) {
    wire::Object m;
    m.PutInt(SC::PLAYER_INDEX, myIndex);
    // Left out when the client has no user of its own; the receiver then reads -1 as the id.
    if (platform::NetClient* c = Client(); c && c->MySelf())
        m.PutInt(SC::PLAYER_ID, c->MySelf()->id);
    m.PutBool(SC::PLAYAGAIN_AFTER, afterOpponent);
    SendToServer(Game(SC::PLAYAGAIN_WANT), m, false, false);
}

void OnlineMatchController::TellOpponentIHaveLeftRoom() {
    wire::Object m;
    m.PutInt(SC::PLAYER_INDEX, myIndex);
    // Has to be called while still in the room, because SendToServer drops messages once the room
    // is left.
    SendToServer(Game(SC::PLAYAGAIN_EXIT), m, false, false);
}

void OnlineMatchController::HandleWantToPlayAgain(const wire::Object& message) {
    if (message.GetIntOr(SC::PLAYER_INDEX, myIndex) == myIndex) return;  // our own, relayed
    // The wish concerns the result page alone, so it is ignored while that page is not displayed.
    if (!dialogEndedOnline || !dialogEndedOnline->IsDisplaying()) return;
    dialogEndedOnline->OnWantToPlayAgainMsgReceived(message.GetIntOr(SC::PLAYER_ID, -1),
                                                    message.GetBoolOr(SC::PLAYAGAIN_AFTER, false));
}

void OnlineMatchController::HandleExitPlayAgain(const wire::Object& message) {
    // A message without an index defaults to our own and is skipped like our own relayed one.
    if (message.GetIntOr(SC::PLAYER_INDEX, myIndex) == myIndex) return;
    if (!dialogEndedOnline || !dialogEndedOnline->IsDisplaying()) return;
    dialogEndedOnline->OnExitPlayAgainReceived();
}

}  // namespace online
