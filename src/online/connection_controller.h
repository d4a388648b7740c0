#pragma once
// ConnectionController: the connection to the game server outside a match. It connects,
// logs in with the saved identity, turns the login reply into the player's profile,
// records, coins, zone list and bet ratios (GameUtil), keeps GameUtil's login flags,
// dispatches zone replies, and after a login repeats the request that needed it.
// One object of the main-menu scene, named "ConnectionController"; the client itself is
// kept in GameUtil.serverConnection so that it outlives the scene.
//
// States: disconnected -> connecting -> connected -> logged in.
//   - A failed or timed-out attempt (connectionTimeout, 10 s of the clock), a closed
//     connection and the no-internet message go back to disconnected.
//   - A lost connection keeps the client object but clears GameUtil.isLoggedIn; the next
//     action that needs the server reconnects.
// Dialogs: DialogLoading while connecting or logging in; DialogServerError for a failed
// connection ("fail_to_connect", reconnect on), a login error ("user_banned",
// "already_logged_in", "max_conn", "server_mainten": reconnect off; anything else
// "login_fail", reconnect on), a wrong saved identity ("account_wrong", off) and a save
// file that cannot be read ("save_file_cannot_open", off); DialogSavedIdentityLost when
// the saved secret does not open (key lost or replaced) or is gone: retry once the key
// is back, or a new account, only when the player chooses it;
// DialogNoInternet when the device has no internet connection.
//
// Events are queued by the client and delivered in the fixed step (FixedUpdate), so every
// handler runs on the main thread. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "economy/account_requests.h"
#include "economy/player_records.h"
#include "online/connection_settings.h"
#include "platform/net_client.h"
#include "platform/node.h"
#include "shell/game_util.h"
#include "shell/main_controller.h"

namespace shell {
class DialogLoading;
class DialogMessage;
class DialogMessage2;
class GUIMainMenu;
class ToastMessageController;
}  // namespace shell

namespace online {

class DialogFdInvitedToPlay;
class DialogNoInternet;
class DialogServerError;
class GUIFriendList;
class NetServerConnection;

using economy::DailyRewardSignData;
using economy::ReconnectionType;

class ConnectionController : public platform::Node,
                             public shell::PausedEventReceiver,
                             private economy::AccountChannel {
public:
    static constexpr const char* kZone = "Hanvel";
    static constexpr double kStartDelay = 0.5;  // StartConnection
    static constexpr double kRetryDelay = 0.3;  // RetryConnection
    static constexpr float kMaxPauseWhileConnecting = 60;
    static constexpr double kLoginEventDelay = 0.8;
    static constexpr std::int32_t kClientVersionCode = 1;

    explicit ConnectionController(std::string name = "ConnectionController");

    // ---- Scene wiring (absent pages and dialogs come with later features) --------------
    shell::GUIMainMenu* guiMainMenu = nullptr;
    class TreasureBoxController* treasureBoxController = nullptr;  // told each login's "tbt"
    shell::DialogLoading* dialogLoading = nullptr;
    DialogServerError* dialogServerError = nullptr;
    DialogNoInternet* dialogNoInternet = nullptr;
    shell::DialogMessage* dialogMessage = nullptr;
    // The saved identity cannot be opened: restore the key and retry, or a new account.
    shell::DialogMessage2* dialogSavedIdentityLost = nullptr;
    shell::ToastMessageController* toast = nullptr;
    platform::NodeRef guiRooms, guiLobby;
    GUIFriendList* guiFriendList = nullptr;
    DialogFdInvitedToPlay* dialogFdInvitedToPlay = nullptr;

    // ---- State ---------------------------------------------------------------------------
    std::shared_ptr<NetServerConnection> serverConnection;
    bool isConnecting = false;
    float connectionTimeout = 10;
    float connectionTimeUsed = 0;
    bool startGameAfterConnection = false;
    bool gotoRoomPageAfterLoggedIn = false;
    std::string friendIdToInvite;
    bool showErrorDialog = true;
    std::string deviceId;
    bool hasAskedDeviceId = false;
    std::string treasureBoxLastTakeTime;  // "tbt" of the last login reply ("" when none)
    std::int32_t signInCardCount = 0;     // "sic" of the last login reply

    // ---- Connection ----------------------------------------------------------------------
    void StartConnection();  // loading dialog, connect 0.5 s later
    void RetryConnection(bool forceReconnect, bool startGameAfterConnection,
                         bool gotoRoomPageAfterLoggedIn);
    void PlayOnline(shell::GameType gameType);
    bool IsConnectedToServer();
    void CloseServerConnection();
    void ShowServerErrorMessage(const std::string& textKey, bool reconnect);
    void ShowNoInternetConnectionMessage();
    void RefreshPlayerCount();  // developer build: "ctz"
    void OnPausedEvent(float secondsPaused) override;
    void FriendIdToInvite(std::string id) { friendIdToInvite = std::move(id); }
    void StartGameAfterConnection(bool value) { startGameAfterConnection = value; }

    // ---- Friend invitations ----------------------------------------------------------------
    // The inviter: searches the online user named friendID (the player id); found, while
    // the game type is FriendInvitor, it becomes GameUtil.friendUser and the lobby opens
    // (which creates the room and invites); not found (or the player's own id):
    // "fd_not_online".
    void InviteFriendToPlay(const std::string& friendID);
    // The invitee's answer; sent only when connected and logged in.
    void AcceptInvitation(const platform::NetInvitation& invitation);
    void RejectInvitation(const platform::NetInvitation& invitation);

    // ---- Account requests ------------------------------------------------------------------
    // The daily reward, treasure box and free-coin requests (economy/account_requests.h);
    // they go out over this connection and reconnect through it, and the pending one is
    // repeated after the next login.
    economy::AccountRequests accountRequests{*this};

    // Handlers of zone replies by "cmd" ("gdr", "drs", "drr", "tt", "tr", "afc"), set by the
    // pages that own them; a reply without a handler is dropped. The lobby's handler takes
    // every other "cmd" while the lobby is the current page.
    using ReplyHandler = std::function<void(const std::string& cmd, const wire::Object& params)>;
    void SetReplyHandler(const std::string& cmd, ReplyHandler handler);
    ReplyHandler lobbyExtensionResponse;
    std::function<void()> lobbyPrepareToJoinRoom;  // the lobby's PrepareToJoinRoom
    // The lobby's OnPlayAgainRoomInfoReceived: the sender's server user id and the
    // "/pg_rm" parameters.
    std::function<void(int senderId, const wire::Object& data)> lobbyPlayAgainRoomInfo;

    // The login request as it would go out now (tests and logs; "pwd" included).
    wire::Object BuildLoginParams();
    // A login reply: userName is the player id, data the reply's parameter object (none
    // when the reply carries none).
    void HandleLogin(const std::string& userName, const wire::Object* data);
    void HandleLoginError(const std::string& errorCode, const std::string& errorMessage);

    // ---- Node ----------------------------------------------------------------------------
    void Start() override;
    void Update(float dt) override;
    void FixedUpdate() override;  // pumps the client's queued events
    void OnDestroy() override;

private:
    void Connect();  // step 2 of connecting
    void FailConnection(bool withMessage);
    void SendLoginRequest();
    void AddListeners();
    void AddLoginListeners();
    void RemoveLoginListeners();
    void RemoveListeners();
    void OnConnection(const platform::NetEvent& e);
    void OnConnectionLost(const platform::NetEvent& e);
    void OnExtensionResponse(const platform::NetEvent& e);
    void OnModeratorMessage(const platform::NetEvent& e);
    void OnUserFindResult(const platform::NetEvent& e);
    void OnInvitation(const platform::NetEvent& e);
    void OnInvitationReply(const platform::NetEvent& e);
    void OnInvitationReplyError(const platform::NetEvent& e);
    void ReplyToInvitation(const platform::NetInvitation& invitation, int reply);
    // A private message: "/pg_rm" from another user while the lobby is shown goes to it.
    void OnPrivateMessage(const platform::NetEvent& e);
    void LoginFollowUp();
    // AccountChannel
    bool IsReadyForAccountRequests() override;
    void SendAccountRequest(const std::string& cmd, const wire::Object& params) override;
    void ReconnectForAccountRequest() override;
    void ShowLoading();
    void HideLoading();
    std::string LoginSecret();
    void ShowSavedIdentityLost(bool secretLost);

    std::vector<platform::NetClient::ListenerId> listeners;
    std::vector<platform::NetClient::ListenerId> loginListeners;
    platform::NetClient* listenedClient = nullptr;  // the client the ids belong to
    std::vector<std::pair<std::string, ReplyHandler>> replyHandlers;
};

// Records and balance from a reply (economy/player_records.h).
using economy::SetCoins;
using economy::SetGameRecords;

}  // namespace online
