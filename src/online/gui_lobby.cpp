/*
 * Runs the wait for an online opponent, from showing the lobby to loading the game scene.
 * PrepareToJoinRoom sets the status text and time limit, and RefreshBalance asks the server for
 * the player's coins. The answer arrives in OnExtensionResponse and leads to JoinRoom, which joins
 * or creates a room according to the shared GameUtil::gameType. OnRoomJoined then introduces the
 * player and, where needed, calls the other player in; "ig" starts the match. Meanwhile Update
 * counts the time and brings up DialogNoMatch when it runs out. Listeners on the network client
 * must be removed whenever a wait ends.
 */
#include "online/gui_lobby.h"

#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>

#include "online/connection_controller.h"
#include "online/dialog_no_internet.h"
#include "online/dialog_server_error.h"
#include "online/net_server_connection.h"
#include "online/online_match_controller.h"
#include "platform/application.h"
#include "platform/message_box.h"
#include "shell/audio_util.h"
#include "shell/local_time.h"
#include "shell/prefs_util.h"
#include "shell/ui_build.h"
#include "wire/server_constants.h"

namespace online {

using platform::NetEvent;
using platform::NetEventType;
using shell::GamePage;
using shell::GameType;
using shell::GameUtil;
using shell::PrefsUtil;
using SC = wire::ServerConstants;

namespace {

bool IsFriendGame(GameType t) {
    return t == GameType::FriendInvitor || t == GameType::FriendInvitee;
}

// "ddHHmmssfff" of the local time now.
std::string TimeStamp() {
    shell::LocalDateTime t = shell::LocalNow();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count() %
              1000;
    // Eleven digits and the closing zero fit in 16 bytes: day 7 at 14:05:09 and 42 ms gives
    // "07140509042".
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%03d", t.day, t.hour, t.minute, t.second,
                  static_cast<int>(ms));
    return buf;
}

// The sound plays at once and the action follows after the click delay. Without an application the
// action is dropped.
void AfterClick(platform::Node& owner, std::function<void()> action) {
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    if (platform::Application* app = owner.App())
        app->Tasks().After(owner.Life(), platform::kClickActionDelay, std::move(action));
}

}  // namespace

// ---- DialogNoMatch -----------------------------------------------------------------------

DialogNoMatch::DialogNoMatch(std::string name) : DialogBase(std::move(name)) {
    size = {600, 400};
    shell::ui::AddSprite(*this, "imgFrame", "dialog_frame_small", {0, 0}, size);
    shell::ui::AddLabel(*this, "lblTitle", shell::ui::Text("alert_title"), 34, {0, 150}, {440, 50});
    lblMessage = shell::ui::AddLabel(*this, "lblMessage", "", 30, {0, 20}, {540, 160});
    lblMessage->valign = platform::TextVAlign::Middle;
    lblMessage->color = shell::ui::kDialogInk;
    btnYes = shell::ui::AddButton(*this, "btnYes", "btn_green_m", {-140, -120}, {240, 88},
                                  shell::ui::Text("yes"));
    btnNo = shell::ui::AddButton(*this, "btnNo", "btn_wood_m", {140, -120}, {240, 88},
                                 shell::ui::Text("no"));
    btnYes->AddClickListener([this] { BtnYesClicked(); });
    btnNo->AddClickListener([this] { BtnNoClicked(); });
}

void DialogNoMatch::OnEntrance() {
    // Read at each entrance, because the same dialog serves quick play, friend games and replays,
    // and the game type can change between showings.
    const GameType type = GameUtil::GetInstance().gameType;
    const char* textKey = type == GameType::FriendInvitor   ? "fd_invitor_fail"
                          : type == GameType::FriendInvitee ? "fd_invitee_fail"
                                                            : "fail_find_match";
    lblMessage->SetText(shell::ui::Wrap(shell::ui::Text(textKey), 30, 520));
    const bool alone = IsFriendGame(type);
    btnNo->SetActive(!alone);
    // Friend games offer only the retry, in the middle; otherwise it stands beside no.
    btnYes->position.x = alone ? 0 : -140;
}

void DialogNoMatch::BtnYesClicked() {
    AfterClick(*this, [this] {
        if (connectionController) connectionController->RetryConnection(true, true, false);
        GameUtil::GetInstance().TrackEvent("no_match_retry");
        HideDialog(false);
    });
}

void DialogNoMatch::BtnNoClicked() {
    AfterClick(*this, [this] {
        GameUtil& util = GameUtil::GetInstance();
        // No leads to the main menu, not to the room list that the lobby's own back button uses.
        // The dialog closes even when no menu page is wired.
        if (platform::Node* menu = guiMainMenu.Get())
            util.GoToPage(guiLobby, menu, GamePage::MainMenu);
        HideDialog(false);
    });
}

// Back acts as the no button while that is shown. In a friend game no is hidden, so back starts
// the retry instead.
void DialogNoMatch::OnBackKey() {
    if (!IsActive()) return;
    if (btnNo->ActiveSelf())
        BtnNoClicked();
    else
        BtnYesClicked();
}

// ---- GUILobby: page ----------------------------------------------------------------------

GUILobby::GUILobby(std::string name) : Node(std::move(name)) {
    size = {platform::kCanvasWidth, platform::kCanvasHeight};
    imgBackground = shell::ui::AddSprite(*this, "imgBackground", "bg_menu", {0, 0}, size);
    shell::ui::AddSprite(*this, "imgDragon", "dragon", {0, 250}, {380, 380});
    lblZone = shell::ui::AddLabel(*this, "lblZone", "", 34, {0, 500}, {600, 50});
    shell::ui::AddSprite(*this, "imgStatusBG", "panel_dark", {0, -40}, {600, 200});
    lblStatus = shell::ui::AddLabel(*this, "lblStatus", "", 34, {kStatusX, 0}, {440, 50});
    lblStatus->align = platform::TextAlign::Left;
    lblTimer = shell::ui::AddLabel(*this, "lblTimer", "0:00", 44, {0, -80}, {300, 60});
    btnBack = shell::ui::AddButton(*this, "btnBack", "btn_wood_m", {0, -400}, {260, 88},
                                   shell::ui::Text("back"));
    btnBack->AddClickListener([this] { BtnBackClicked(); });
    // Stays hidden until the delayed task in PrepareToJoinRoom shows it.
    btnBack->SetActive(false);
}

void GUILobby::Start() {
    GameUtil::GetInstance().TuneBackGroundImage(*imgBackground);
    started = true;
    Shown();
}

void GUILobby::OnEnable() {
    if (started) Shown();
}

// The listeners capture this page, so they must be gone from the client before the page is;
// otherwise a late room event would call into a destroyed object.
void GUILobby::OnDestroy() {
    RemoveJoinListeners();
    RemoveCreateListeners();
}

void GUILobby::Shown() {
    GameUtil& util = GameUtil::GetInstance();
    isBackButtonActive = false;
    connectionTimeUsed = 0;
    // The opponent's id is taken over and cleared in GameUtil, so it counts for one showing and
    // the next is not mistaken for a replay. A negative id means no replay. This must come before
    // PrepareToJoinRoom, which chooses text, game type and timeout by it.
    opponentToReplay = util.replayOpponentID;
    if (opponentToReplay >= 0) util.replayOpponentID = -1;
    util.SetCurrentGamePage(GamePage::Lobby, this);
    lblZone->SetText(util.currentRoomGroup ? util.currentRoomGroup->displayName : "");
    PrepareToJoinRoom();
}

// ---- Preparing ---------------------------------------------------------------------------

bool GUILobby::Connected() const {
    return serverConnection && serverConnection->IsConnected();
}

platform::NetClient* GUILobby::Client() const {
    return serverConnection ? &serverConnection->Client() : nullptr;
}

void GUILobby::PrepareToJoinRoom() {
    GameUtil& util = GameUtil::GetInstance();
    // Until this flag is cleared, OnExtensionResponse would go on queueing commands for the
    // previous match.
    hasInitGame = false;
    roomJoined.clear();
    const GameType type = util.gameType;
    if (type == GameType::FriendInvitee)
        statusText = shell::ui::Text("fd_ivt_invitee_wait");
    else if (type == GameType::FriendInvitor)
        statusText = shell::ui::Text("fd_ivt_invitor_wait");
    else
        statusText = shell::ui::Text(opponentToReplay >= 1 ? "pg_wait" : "matching");
    // Worked out from the constant each time, so repeated showings do not add up. With the label
    // 440 wide the shift is 440 / 2 - 120 = 100.
    lblStatus->position.x = (type == GameType::FriendInvitor ? kStatusXFriendInvitor : kStatusX) +
                            lblStatus->size.x / 2 - 120;
    lblStatus->SetText(statusText);
    dots.Reset();
    dots.timeLeftToChangeDots = dots.timeToChangeDots;

    util.isOnline = true;
    // Fetched again on every preparation, since the connection held from an earlier showing may
    // have been replaced.
    serverConnection = NetServerConnection::FromGameUtil();
    // A replay's inviter goes on like any other player, through the balance check to a room of its
    // own. The invitee sends nothing yet: OnPlayAgainRoomInfoReceived makes the balance request
    // once the opponent has named the room.
    if (!Connected()) {
        ShowFailToConnect();
    } else if (opponentToReplay < 0) {
        RefreshBalance();
    } else if (util.isPlayAgainInvitor) {
        util.gameType = GameType::ReplayInvitor;
        RefreshBalance();
    } else {
        util.gameType = GameType::ReplayInvitee;  // waits for the opponent's room
    }

    // The flag holds back the back key and the button click alike, until the delayed task sets it
    // together with showing the button.
    isBackButtonActive = false;
    btnBack->SetActive(false);
    if (platform::Application* app = App())
        app->Tasks().After(Life(), kBackButtonDelay, [this] {
            btnBack->SetActive(true);
            isBackButtonActive = true;
        });

    // Waiting for one particular person, in a friend game or a replay, gets kFriendTimeout;
    // matching with anyone gets kQuickPlayTimeout.
    if (IsFriendGame(util.gameType))
        connectionTimeout = kFriendTimeout;
    else
        connectionTimeout = opponentToReplay == -1 ? kQuickPlayTimeout : kFriendTimeout;
}

// First step of each attempt. Nothing is joined here: JoinRoom follows from OnExtensionResponse
// when the record arrives with enough coins. Setting isConnecting starts the clock in Update, so
// an answer that does not come still ends in the timeout.
void GUILobby::RefreshBalance() {
    if (!Connected()) {
        ShowNoInternet();
        return;
    }
    isConnecting = true;
    Client()->SendExtensionRequest(std::string(SC::GET_MY_RECORD), wire::Object());
}

void GUILobby::OnExtensionResponse(const std::string& cmd, const wire::Object& params) {
    GameUtil& util = GameUtil::GetInstance();
    // Once "ig" has come, further commands belong to the match, whose scene may still be loading.
    // They are kept in order of arrival in EarlyMessages.
    if (hasInitGame && cmd != SC::GET_MY_RECORD) {
        OnlineMatchController::EarlyMessages().emplace_back(cmd, params);
        return;
    }
    if (cmd == SC::GET_MY_RECORD) {
        if (params.GetBoolOr(SC::DISABLE_LOGIN, false)) {
            isConnecting = false;
            if (connectionController)
                connectionController->ShowServerErrorMessage("server_mainten", false);
            return;
        }
        const std::int64_t balance = params.GetLongOr(SC::COINS, 0);
        if (util.me) util.me->coins = balance;
        GameUtil::SaveCoins(balance);
        // A friend game has no room group and so requires 0 coins, which even an empty balance
        // meets. In a group requiring 1000, a balance of 999 stops the wait and the message leads
        // back to the rooms, while exactly 1000 goes on.
        const int required = util.currentRoomGroup ? util.currentRoomGroup->coinsRequired : 0;
        if (balance >= required) {
            JoinRoom();
            return;
        }
        isConnecting = false;
        platform::MessageBoxRequest request;
        request.caption = shell::ui::Text("alert_title");
        request.message = shell::ui::Text("coins_not_enough");
        request.buttons = {shell::ui::Text("ok")};
        request.cancellable = false;
        if (platform::Application* app = App())
            platform::MessageBox::Show(
                *app, std::move(request), [this](const std::string&, const std::string&) {
                    if (platform::Node* rooms = guiRooms.Get())
                        GameUtil::GetInstance().GoToPage(this, rooms, GamePage::Rooms);
                });
        return;
    }
    if (cmd == SC::INIT_GAME) {
        isConnecting = false;
        // The flag starts the queueing of later commands, and the queue is emptied at this point
        // so that leftovers of an earlier match are dropped while those of this one are kept. The
        // start data is stored before the scene is loaded.
        hasInitGame = true;
        OnlineMatchController::EarlyMessages().clear();
        util.initGameData = params;
        RemoveJoinListeners();
        spdlog::info("lobby: \"ig\" received; the match starts");
        if (platform::Application* app = App())
            app->Scenes().Load(std::string(GameUtil::SCENE_GAME));
    }
}

// ---- Joining -----------------------------------------------------------------------------

void GUILobby::JoinRoom() {
    GameUtil& util = GameUtil::GetInstance();
    if (!Connected() || !util.HasInternetConnection()) {
        ShowNoInternet();
        return;
    }
    connectionTimeUsed = 0;
    isConnecting = true;
    // The listeners go on before any request is sent, so that its answer finds them in place.
    AddJoinListeners();
    // The inviting sides create a room and the invited sides join one. An invitee of a replay
    // without a room id falls back to a quick join. A case that sends nothing, such as an inviter
    // not yet logged in, leaves the clock running towards the timeout.
    switch (util.gameType) {
        case GameType::FriendInvitor:
            if (util.isLoggedIn) CreateRoom();
            break;
        case GameType::FriendInvitee:
            JoinInvitedRoom();
            break;
        case GameType::ReplayInvitor:
            if (util.currentRoomGroup && util.isLoggedIn) CreateRoom();
            break;
        case GameType::ReplayInvitee:
            if (playAgainRoomID >= 0)
                JoinPlayAgainRoom();
            else
                QuickJoin();
            break;
        case GameType::QuickPlay:
            QuickJoin();
            break;
    }
}

// Builds the filter for rooms to join: not started, not private and not the room this player was
// in last. With "G1_071405090425" saved, the text ends in: and $name != 'G1_071405090425'. With no
// saved name the last condition is left out.
std::string GUILobby::QuickJoinExpression(const std::string& lastRoom) {
    std::string expr = "$gameStarted == false and $isPrivate == false";
    // The saved name comes from our own save file; a quote in it must not end the text.
    if (!lastRoom.empty() && lastRoom.find('\'') == std::string::npos)
        expr += " and $name != '" + lastRoom + "'";
    return expr;
}

// Looks for an open room within the chosen zone, so a room group is required. When no room can be
// joined, OnRoomJoinError creates one.
void GUILobby::QuickJoin() {
    GameUtil& util = GameUtil::GetInstance();
    if (!util.currentRoomGroup) {
        ShowFailToConnect();
        return;
    }
    isConnecting = true;
    const std::string last = PrefsUtil::GetString(PrefsUtil::LastRoomName, "", false);
    const platform::NetClient* c = Client();
    // The room joined last is passed along as the one to leave, with -1 standing for none.
    const int leave = c && c->LastJoinedRoom() ? c->LastJoinedRoom()->id : -1;
    Client()->QuickJoin(QuickJoinExpression(last), {util.currentRoomGroup->serverName}, leave);
}

std::string GUILobby::RoomName(const std::string& zoneCode, bool hasZone, bool isPlayAgain,
                               const std::string& stamp, int digit) {
    // Zone "Group1" with stamp "07140509042" and digit 5 gives "G1_071405090425", and
    // "RG1_071405090425" for a replay. Another zone keeps its full code, as in "Group2_", and no
    // zone gives "FD_". The digit makes equal names less likely when two players create rooms in
    // the same millisecond.
    std::string prefix = !hasZone ? "FD_" : zoneCode == "Group1" ? "G1_" : zoneCode + "_";
    if (isPlayAgain) prefix = "R" + prefix;
    return prefix + stamp + std::to_string(digit);
}

void GUILobby::CreateRoom() {
    GameUtil& util = GameUtil::GetInstance();
    AddCreateListeners();
    const bool isPlayAgain = util.gameType == GameType::ReplayInvitor;
    const bool isFriend = util.gameType == GameType::FriendInvitor;
    platform::NetRoomRequest request;
    request.name = RoomName(util.currentRoomGroup ? util.currentRoomGroup->serverName : "",
                            util.currentRoomGroup.has_value(), isPlayAgain, TimeStamp(),
                            util.RandomRange(0, 9));
    // Quick play leaves the password empty so that a stranger can enter. Friend and replay rooms
    // get a random one, kept in the member because InviteFriend and the play-again message must
    // hand it to the other player.
    roomPassword.clear();
    if (isPlayAgain || isFriend)
        roomPassword = (isPlayAgain ? "rp" : "fd") + std::to_string(util.RandomRange(1, 1000000));
    request.password = roomPassword;
    // The fallback group is the one OnRoomJoined demands of an invited friend, so both places have
    // to agree on kFriendRoomGroup.
    request.groupId =
        util.currentRoomGroup ? util.currentRoomGroup->serverName : std::string(kFriendRoomGroup);
    request.maxUsers = 2;
    request.maxSpectators = 0;
    request.isPrivate = false;
    request.isGame = true;
    request.minPlayersToStart = 2;
    request.notifyGameStarted = true;
    request.extensionId = std::string(wire::kRoomExtensionId);
    request.extensionClass = std::string(wire::kRoomExtensionClass);
    lastRoomName = request.name;
    spdlog::info("lobby: creating room {} in group {}", request.name, request.groupId);
    Client()->CreateRoom(request);
}

void GUILobby::JoinInvitedRoom() {
    GameUtil& util = GameUtil::GetInstance();
    if (!Connected() || !util.isLoggedIn) return;
    // The invitation is used once; its room is kept for the no-match dialog's retry.
    if (util.invitation) {
        invitedRoomID = util.invitation->params.GetIntOr(SC::ROOM_ID, -1);
        invitedRoomPassword = util.invitation->params.GetUtfStringOr(SC::PASSWORD, "");
        spdlog::info("lobby: joining the room {} of {}'s invitation", invitedRoomID,
                     util.invitation->inviter.name);
        util.invitation.reset();
    }
    // Reached without an id when there was no invitation or it named no room.
    if (invitedRoomID < 0) {
        spdlog::info("lobby: no friend invitation to join");
        return;
    }
    const platform::NetClient* c = Client();
    const int leave = c && c->LastJoinedRoom() ? c->LastJoinedRoom()->id : -1;
    Client()->JoinRoom(invitedRoomID, invitedRoomPassword, leave);
}

// The invitation carries the room's id and password, so it can go out once the room has been
// joined. OnRoomJoined therefore sets kordoRoomId before calling this.
void GUILobby::InviteFriend() {
    GameUtil& util = GameUtil::GetInstance();
    if (util.kordoRoomId < 0 || !util.friendUser || !Connected() || !util.isLoggedIn) return;
    wire::Object p;
    p.PutInt(SC::ROOM_ID, util.kordoRoomId);
    p.PutUtfString(SC::PASSWORD, roomPassword);
    p.PutUtfString(SC::PLAYER_NICKNAME, util.me ? util.me->nickname : util.myNickName);
    spdlog::info("lobby: inviting {} to room {}", util.friendUser->name, util.kordoRoomId);
    Client()->InviteUsers({util.friendUser->name}, kInvitationSeconds, p);
}

void GUILobby::JoinPlayAgainRoom() {
    const platform::NetClient* c = Client();
    const int leave = c && c->LastJoinedRoom() ? c->LastJoinedRoom()->id : -1;
    Client()->JoinRoom(playAgainRoomID, playAgainRoomPassword, leave);
    // The id serves a single attempt; a later JoinRoom as invitee would make a quick join unless a
    // new room message arrives.
    playAgainRoomID = -1;
}

void GUILobby::OnRoomJoined(const NetEvent& e) {
    GameUtil& util = GameUtil::GetInstance();
    // One answer ends the attempt, so the listeners go first, whichever way the checks below turn
    // out.
    RemoveJoinListeners();
    // The invitation names the room; only a friends' room is one the friend agreed to. A
    // room of a zone would play for its stakes.
    if (util.gameType == GameType::FriendInvitee && e.room.groupId != kFriendRoomGroup) {
        spdlog::warn("lobby: the invited room {} is in group {}, not a friends' room; left",
                     e.room.id, e.room.groupId);
        LeaveUnavailableFriendRoom();
        return;
    }
    util.kordoRoomId = e.room.id;
    roomJoined = e.room.name;
    // QuickJoinExpression reads this name back to keep the next quick join out of the same room.
    PrefsUtil::SaveValue(PrefsUtil::LastRoomName, e.room.name, false);
    spdlog::info("lobby: in room {} ({})", e.room.name, e.room.id);
    if (Connected()) {
        wire::Object p;
        p.PutUtfString(SC::PLAYER_NICKNAME, util.me ? util.me->nickname : util.myNickName);
        if (util.me) {
            p.PutUtfString(SC::PLAYER_PHOTO_ID, util.me->photoId);
            p.PutUtfString(SC::PLAYER_GENDER, util.me->gender);
        }
        p.PutInt(SC::GAME_TYPE, static_cast<int>(util.gameType));
        p.PutInt(SC::VERSION, ConnectionController::kClientVersionCode);
        p.PutInt(SC::FIRST_PLAYER_TIMES, PrefsUtil::GetInt(PrefsUtil::FirstPlayerTimes, 0, false));
        // Sent with the room's id, so it is addressed to the room just joined. The command name is
        // the two constants put together.
        Client()->SendExtensionRequest(std::string(SC::ACT_INIT) + std::string(SC::INIT_ME), p,
                                       e.room.id);
    }
    if (opponentToReplay >= 0 && util.gameType == GameType::ReplayInvitor) {
        if (platform::Application* app = App())
            app->Tasks().After(Life(), kPlayAgainMessageDelay, [this] {
                GameUtil& u = GameUtil::GetInstance();
                // Checked again because the player may have left the room or lost the connection
                // during the delay.
                if (u.kordoRoomId < 0 || !u.me || opponentToReplay < 0 || !Connected()) return;
                wire::Object p;
                p.PutInt(SC::ROOM_ID, u.kordoRoomId);
                p.PutUtfString(SC::PASSWORD, roomPassword);
                p.PutUtfString(SC::PLAYER_NICKNAME, u.me->nickname);
                Client()->SendPrivateMessage(std::string(SC::PLAYAGAIN_ROOM), opponentToReplay, p);
            });
    } else if (util.gameType == GameType::FriendInvitor) {
        InviteFriend();
    }
}

void GUILobby::OnRoomJoinError(const NetEvent& e) {
    GameUtil& util = GameUtil::GetInstance();
    // The friend's room is gone (the inviter gave up, or the answer came too late): a room
    // of our own would only wait for nobody.
    if (util.gameType == GameType::FriendInvitee) {
        spdlog::info("lobby: the friend's room cannot be joined ({})", e.errorMessage);
        LeaveUnavailableFriendRoom();
        return;
    }
    spdlog::info("lobby: no room to join ({}); creating one", e.errorMessage);
    // For a quick join this is the way to become the waiting side: the player opens a room and
    // stays in it until someone joins.
    RemoveJoinListeners();
    AddJoinListeners();  // the new room's join event
    CreateRoom();
}

// Shared end for an invited room that is gone or not a friends' room. Forgetting the id keeps a
// retry from asking for the same room, and CancelJoinGame(true) leaves the room if one was
// entered.
void GUILobby::LeaveUnavailableFriendRoom() {
    invitedRoomID = -1;
    CancelJoinGame(true);
    GameUtil& util = GameUtil::GetInstance();
    if (platform::Node* friends = guiFriendList.Get())
        util.GoToPage(this, friends, GamePage::FriendList);
    if (dialogMessage) {
        dialogMessage->SetMessage(shell::DialogMessageType::GeneralMessage,
                                  shell::ui::Text("fd_room_gone"));
        dialogMessage->ShowDialog();
    }
}

void GUILobby::OnPlayAgainRoomInfoReceived(int senderId, const wire::Object& data) {
    if (!Connected()) return;
    // A room named by anyone but the awaited opponent would pull this player into a
    // stranger's room.
    if (opponentToReplay < 0 || senderId != opponentToReplay ||
        GameUtil::GetInstance().gameType != GameType::ReplayInvitee) {
        spdlog::warn("lobby: \"/pg_rm\" from user {} ignored (waiting for {})", senderId,
                     opponentToReplay);
        return;
    }
    const int roomId = data.GetIntOr(SC::ROOM_ID, -1);
    if (roomId < 0) return;
    GameUtil::GetInstance().gameType = GameType::ReplayInvitee;
    // Id and password must be stored before the balance request, because JoinRoom reads them when
    // the answer arrives.
    playAgainRoomID = roomId;
    playAgainRoomPassword = data.GetUtfStringOr(SC::PASSWORD, "");
    RefreshBalance();
}

void GUILobby::FriendPlayInvitationRejected(const std::string& inviteeName) {
    if (inviteeName.empty()) return;
    CancelJoinGame(true);
    if (dialogMessage) {
        // The page is handed over with the message. Leaving the lobby is left to
        // MessageDialogClosed, so the player can read the message first.
        dialogMessage->SetMessage(shell::DialogMessageType::InvitationRejected, inviteeName, this);
        dialogMessage->ShowDialog();
    }
}

// Chooses where to go by the kind of message: a declined friend invitation leads to the friend
// list, or to the rooms if no list is wired, and a declined replay to the rooms. Other types leave
// the page as it is.
void GUILobby::MessageDialogClosed(shell::DialogMessageType type) {
    GameUtil& util = GameUtil::GetInstance();
    if (type == shell::DialogMessageType::InvitationRejected) {
        if (platform::Node* friends = guiFriendList.Get())
            util.GoToPage(this, friends, GamePage::FriendList);
        else if (platform::Node* rooms = guiRooms.Get())
            util.GoToPage(this, rooms, GamePage::Rooms);
    } else if (type == shell::DialogMessageType::PlayAgainInvitationRejected ||
               type == shell::DialogMessageType::PlayAgainInvitationAutoRejected) {
        if (platform::Node* rooms = guiRooms.Get()) util.GoToPage(this, rooms, GamePage::Rooms);
    }
}

// ---- Listeners ---------------------------------------------------------------------------

void GUILobby::AddJoinListeners() {
    platform::NetClient* c = Client();
    if (!c) return;
    // Removing first keeps a repeated JoinRoom from handling one event twice. It must happen
    // before listenedClient changes, because the stored ids belong to the earlier client.
    RemoveJoinListeners();
    listenedClient = c;
    joinListeners.push_back(c->AddEventListener(NetEventType::RoomJoin,
                                                [this](const NetEvent& e) { OnRoomJoined(e); }));
    joinListeners.push_back(c->AddEventListener(NetEventType::RoomJoinError,
                                                [this](const NetEvent& e) { OnRoomJoinError(e); }));
}

// Watches the outcome of a creation request; either event removes both listeners. A failure is
// logged and the wait goes on, while entering the new room is reported through the join listeners.
void GUILobby::AddCreateListeners() {
    platform::NetClient* c = Client();
    if (!c) return;
    RemoveCreateListeners();
    listenedClient = c;
    createListeners.push_back(c->AddEventListener(
        NetEventType::RoomAdd, [this](const NetEvent&) { RemoveCreateListeners(); }));
    createListeners.push_back(
        c->AddEventListener(NetEventType::RoomCreationError, [this](const NetEvent& e) {
            spdlog::warn("lobby: the room could not be created: {}", e.errorMessage);
            RemoveCreateListeners();
        }));
}

void GUILobby::RemoveJoinListeners() {
    // Ids mean something just to the client that issued them. If the connection now has another
    // client, the old pointer may no longer be valid, so it is not used and the ids are simply
    // forgotten.
    if (listenedClient && Client() == listenedClient)
        for (auto id : joinListeners) listenedClient->RemoveEventListener(id);
    joinListeners.clear();
}

void GUILobby::RemoveCreateListeners() {
    if (listenedClient && Client() == listenedClient)
        for (auto id : createListeners) listenedClient->RemoveEventListener(id);
    createListeners.clear();
}

// ---- Clock, cancelling, back -------------------------------------------------------------

std::string GUILobby::ClockText(float seconds) {
    // Negative time shows as 0:00 and fractions are cut off: 75.9 seconds gives "1:15".
    const int s = seconds < 0 ? 0 : static_cast<int>(seconds);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
    return buf;
}

void GUILobby::Update(float dt) {
    if (isConnecting) {
        std::string suffix;
        if (dots.Tick(dt, suffix)) lblStatus->SetText(statusText + suffix);
        connectionTimeUsed += dt;
        // Cancelling sets the time back to 0 and stops the clock, so the dialog comes up once and
        // the label below returns to 0:00.
        if (connectionTimeUsed > connectionTimeout) {
            CancelJoinGame(true);
            if (dialogNoMatch) dialogNoMatch->ShowDialog();
        } else if (GameUtil::GetInstance().gameType == GameType::QuickPlay) {
            connectionTimeUsedInt = static_cast<int>(connectionTimeUsed);
            // The whole-second value stays the same over many frames. Comparing it with the last
            // rematch lets a matching second trigger once: if kReMatchEvery were 10, the frames
            // from 10.0 to 10.9 would give one rematch.
            if (connectionTimeUsedInt % kReMatchEvery == 0 &&
                connectionTimeUsedInt > lastReQuickMatchTime) {
                lastReQuickMatchTime = connectionTimeUsedInt;
                ReMatch();
            }
        }
        lblTimer->SetText(ClockText(connectionTimeUsed));
    }
    platform::Application* app = App();
    if (isBackButtonActive && app && app->Input().BackKeyUp()) BtnBackClicked();
}

void GUILobby::ReMatch() {
    // Passing false drops the listeners but keeps the elapsed time and isConnecting, so the wait
    // on screen goes on until the retry.
    CancelJoinGame(false);
    spdlog::info("lobby: no partner in {} s; matching again", lastReQuickMatchTime);
    if (platform::Application* app = App())
        app->Tasks().After(Life(), kReMatchDelay, [this] {
            if (connectionController) connectionController->RetryConnection(true, true, false);
        });
}

// With true this ends the wait: the clock stops and the joined room is left. With false just the
// listeners go, and the room is kept. The clock is reset even when there is no connection to clean
// up.
void GUILobby::CancelJoinGame(bool resetTimer) {
    if (resetTimer) {
        connectionTimeUsed = 0;
        isConnecting = false;
    }
    if (!serverConnection) return;
    RemoveJoinListeners();
    RemoveCreateListeners();
    platform::NetClient* c = Client();
    if (resetTimer && Connected() && c->LastJoinedRoom()) {
        c->LeaveRoom(c->LastJoinedRoom()->id);
        GameUtil::GetInstance().kordoRoomId = -1;
        roomJoined.clear();
    }
}

void GUILobby::BtnBackClicked() {
    if (!isBackButtonActive) return;
    AfterClick(*this, [this] {
        CancelJoinGame(true);
        // Without this, returning as an invitee with no new invitation would join the old room
        // again.
        invitedRoomID = -1;
        GameUtil& util = GameUtil::GetInstance();
        platform::Node* friends = guiFriendList.Get();
        if (IsFriendGame(util.gameType) && friends)
            util.GoToPage(this, friends, GamePage::FriendList);
        else if (platform::Node* rooms = guiRooms.Get())
            util.GoToPage(this, rooms, GamePage::Rooms);
    });
}

void GUILobby::OnPausedEvent(float secondsPaused) {
    // Time spent paused counts towards the wait. With a limit of 60 and 45 used, a pause of 20
    // exceeds the 15 left and ends the attempt, while a pause of 10 moves the clock to 55.
    if (secondsPaused > connectionTimeout - connectionTimeUsed) {
        CancelJoinGame(true);
        ShowFailToConnect();
        return;
    }
    connectionTimeUsed += secondsPaused;
}

// ---- Failures ----------------------------------------------------------------------------

void GUILobby::ShowFailToConnect() {
    // Stopping the clock first keeps Update from raising the no-match dialog on top of this error.
    isConnecting = false;
    if (connectionController) connectionController->ShowServerErrorMessage("fail_to_connect", true);
}

void GUILobby::ShowNoInternet() {
    // As with the failed connection, the wait ends here, so no timeout follows the message.
    isConnecting = false;
    if (connectionController) connectionController->ShowNoInternetConnectionMessage();
}

}  // namespace online
