/*
 * Keeps the game connected and logged in, and passes the server's events to the pages and dialogs.
 * A connection goes from Start or RetryConnection through a short delay to Connect, then
 * OnConnection sends the login and HandleLogin stores the account and carries on with what the
 * player was waiting for. The connection object is shared through GameUtil, so it can outlive this
 * node; the listeners hold a bare pointer to this node and must be removed first. Failures meet in
 * FailConnection and ShowServerErrorMessage, which also drop the account requests waiting for a
 * login.
 */
#include "online/connection_controller.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "online/dialog_fd_invited_to_play.h"
#include "online/dialog_no_internet.h"
#include "online/dialog_server_error.h"
#include "online/gui_friend_list.h"
#include "online/gui_lobby.h"
#include "online/net_server_connection.h"
#include "online/saved_identity.h"
#include "online/treasure_box_controller.h"
#include "platform/application.h"
#include "shell/android_common_plugins.h"
#include "shell/dialog_loading.h"
#include "shell/dialog_message.h"
#include "shell/dialog_message2.h"
#include "shell/gui_main_menu.h"
#include "shell/prefs_util.h"
#include "shell/toast_message_controller.h"
#include "shell/ui_build.h"
#include "wire/message.h"
#include "wire/server_constants.h"

namespace online {

using platform::NetEvent;
using platform::NetEventType;
using shell::GamePage;
using shell::GameUtil;
using shell::PrefsUtil;
using SC = wire::ServerConstants;

namespace {

// Random bytes of the per-installation secret; 24 bytes are 32 characters of Base64.
constexpr std::size_t kSecretBytes = 24;

// Returns an empty string if libsodium cannot start; sodium_init gives 1, not an error, when it
// was started before, so just negative values count. The text buffer is 33 characters: 24 bytes
// make 32 of unpadded Base64, and the macro adds the closing zero.
std::string NewInstallationSecret() {
    if (sodium_init() < 0) return "";
    unsigned char bytes[kSecretBytes];
    randombytes_buf(bytes, sizeof bytes);
    char text[sodium_base64_ENCODED_LEN(kSecretBytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes,
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // A plain memset of a buffer nobody reads again may be optimized away; sodium_memzero is not.
    sodium_memzero(bytes, sizeof bytes);
    return text;
}

}  // namespace

// ---- Node --------------------------------------------------------------------------------

ConnectionController::ConnectionController(std::string name) : Node(std::move(name)) {
    connectionTimeout = ConnectionSettings::Current().connectionTimeout;
    accountRequests.randomBelow = [](int n) { return GameUtil::GetInstance().RandomRange(0, n); };
}

// Picks one of three ways: no internet fails at once, a live and logged-in connection from an
// earlier scene is taken over with new listeners and no second login, and otherwise a new
// connection is started.
void ConnectionController::Start() {
    GameUtil& util = GameUtil::GetInstance();
    if (!util.HasInternetConnection()) {
        showErrorDialog = true;
        FailConnection(true);
        return;
    }
    serverConnection = NetServerConnection::FromGameUtil();
    if (serverConnection && serverConnection->IsConnected() && util.isLoggedIn) {
        AddListeners();  // the login from before (a match, say) goes on
        return;
    }
    StartConnection();
}

// The clock runs just while isConnecting is set, from Connect until an answer or a failure. It
// measures the connection attempt, not the login that follows.
void ConnectionController::Update(float dt) {
    if (!isConnecting) return;
    connectionTimeUsed += dt;
    if (connectionTimeUsed > connectionTimeout) {
        spdlog::warn("connection: no answer from {}:{} in {} s", ConnectionSettings::Current().host,
                     ConnectionSettings::Current().port, connectionTimeout);
        FailConnection(true);
    }
}

void ConnectionController::FixedUpdate() {
    // The match scene's controller pumps the client there; here only this scene's does.
    // A handler may close the connection: the client lives until its events are done.
    if (std::shared_ptr<NetServerConnection> keep = serverConnection)
        keep->Client().ProcessEvents();
}

// GameUtil may still hold the connection after this node is gone, so it stays open for the next
// scene; without this call the client would go on calling lambdas that point to a destroyed node.
void ConnectionController::OnDestroy() {
    RemoveListeners();
}

// ---- Connecting --------------------------------------------------------------------------

void ConnectionController::ShowLoading() {
    if (dialogLoading) dialogLoading->ShowDialog(true);
}

void ConnectionController::HideLoading() {
    if (dialogLoading) dialogLoading->HideDialog(true);
}

// The connection starts after kStartDelay with the busy indicator already up. The task is bound to
// Life(), as it uses this node.
void ConnectionController::StartConnection() {
    ShowLoading();
    platform::Application* app = App();
    if (!app) return;
    app->Tasks().After(Life(), kStartDelay, [this] { Connect(); });
}

void ConnectionController::Connect() {
    // Starting the clock here keeps the delay before Connect out of the timeout.
    connectionTimeUsed = 0;
    isConnecting = true;
    const ConnectionSettings& cs = ConnectionSettings::Current();
    platform::NetSettings settings;
    settings.host = cs.host;
    settings.port = cs.port;
    settings.useTls = cs.useTls;
    settings.caFile = cs.caFile;
    settings.insecure = cs.insecure;
    settings.connectTimeoutSeconds = connectionTimeout;
    settings.retrySeconds = cs.resumeSeconds;
    // Must come before serverConnection is replaced: listeners are removed from the client only
    // while serverConnection still points to it.
    RemoveListeners();
    serverConnection = std::make_shared<NetServerConnection>(settings);
    GameUtil::GetInstance().serverConnection = serverConnection;
    // Listeners are in place before the client connects, so the Connection event finds
    // OnConnection.
    AddListeners();
    spdlog::info("connection: connecting to {}:{}{}", cs.host, cs.port, cs.useTls ? " (TLS)" : "");
    serverConnection->Client().Connect();
}

// Ends an attempt and puts the state back for a new one. With withMessage false the player sees no
// dialog, as after a long pause in OnPausedEvent. It may run inside an event of the very client it
// closes; FixedUpdate's extra reference keeps that client alive until its events are done.
void ConnectionController::FailConnection(bool withMessage) {
    isConnecting = false;
    connectionTimeUsed = 0;
    CloseServerConnection();
    HideLoading();
    accountRequests.DropPendingRequests();
    if (!withMessage) return;
    showErrorDialog = true;
    if (showErrorDialog) ShowServerErrorMessage("fail_to_connect", true);
}

void ConnectionController::OnConnection(const NetEvent& e) {
    // Cleared for success and failure alike, or Update would later report a timeout for an attempt
    // that was answered.
    isConnecting = false;
    if (e.success) {
        SendLoginRequest();
        return;
    }
    spdlog::warn("Can't connect to server! {}", e.errorMessage);
    showErrorDialog = true;
    FailConnection(true);
}

// More than a question: it first takes over the connection GameUtil holds, which may be null or
// one made by another scene. Callers can use serverConnection directly after a true answer.
bool ConnectionController::IsConnectedToServer() {
    serverConnection = NetServerConnection::FromGameUtil();
    return serverConnection && serverConnection->IsConnected();
}

// The listeners go first, so a loss reported by Disconnect does not reach OnConnectionLost, and
// while serverConnection still names the client they are registered with. If GameUtil holds a
// different connection, that one is disconnected too.
void ConnectionController::CloseServerConnection() {
    RemoveListeners();
    GameUtil& util = GameUtil::GetInstance();
    if (serverConnection && serverConnection->IsConnected()) serverConnection->Disconnect();
    if (util.serverConnection && util.serverConnection != serverConnection &&
        util.serverConnection->IsConnected())
        util.serverConnection->Disconnect();
    serverConnection.reset();
    util.serverConnection.reset();
}

// Both wishes, startGame and gotoRoomPage, are stored before anything can return, because
// LoginFollowUp reads them once the login succeeds. Without forceReconnect a live connection is
// kept: if logged in there is nothing to do, otherwise just the login is sent again. In the other
// cases the old connection is closed and a new one starts after kRetryDelay.
void ConnectionController::RetryConnection(bool forceReconnect, bool startGame, bool gotoRoomPage) {
    showErrorDialog = true;
    startGameAfterConnection = startGame;
    gotoRoomPageAfterLoggedIn = gotoRoomPage;
    if (!GameUtil::GetInstance().HasInternetConnection()) {
        ShowNoInternetConnectionMessage();
        return;
    }
    if (!forceReconnect && IsConnectedToServer()) {
        if (GameUtil::GetInstance().isLoggedIn) return;
        ShowLoading();
        SendLoginRequest();
        return;
    }
    CloseServerConnection();
    ShowLoading();
    platform::Application* app = App();
    if (!app) return;
    app->Tasks().After(Life(), kRetryDelay, [this] { Connect(); });
}

// Works through the conditions of an online game in order: internet, connection, login, then the
// page. Without a connection it starts one with startGame set, and LoginFollowUp calls this method
// again after the login. In the lobby it prepares to join a room, on an active main menu it leaves
// the page alone, and from elsewhere it opens the lobby.
void ConnectionController::PlayOnline(shell::GameType gameType) {
    showErrorDialog = true;
    GameUtil& util = GameUtil::GetInstance();
    if (!util.HasInternetConnection()) {
        ShowNoInternetConnectionMessage();
        return;
    }
    util.isOnline = true;
    if (!IsConnectedToServer()) {
        RetryConnection(true, true, false);
        return;
    }
    if (!util.isLoggedIn) {
        startGameAfterConnection = true;
        ShowServerErrorMessage("login_fail", true);
        return;
    }
    util.gameType = gameType;
    if (util.CurrentGamePage() == GamePage::Lobby) {
        if (lobbyPrepareToJoinRoom) lobbyPrepareToJoinRoom();
        return;
    }
    if (guiMainMenu && guiMainMenu->ActiveSelf()) return;
    if (platform::Node* lobby = guiLobby.Get()) {
        // Just the rooms page is handed over as the page to leave; from any other page null is
        // passed.
        platform::Node* from =
            util.CurrentGamePage() == GamePage::Rooms ? util.CurrentGamePageObj() : nullptr;
        util.GoToPage(from, lobby, GamePage::Lobby);
        return;
    }
    // The lobby comes with a later feature; until then the player hears so.
    if (toast) toast->Display(shell::ui::Text("coming_soon"));
}

// ---- Login -------------------------------------------------------------------------------

std::string ConnectionController::LoginSecret() {
    // An account a social link moved this installation onto has a secret of its own.
    const std::string linked = PrefsUtil::GetString(PrefsUtil::LinkedAccountId, "", true);
    // The linked secret belongs to one account, so it is used only while the saved id is still
    // that account's. With another id saved, or an empty linked secret, the search goes on with
    // the installation's own password.
    if (!linked.empty() && linked == GameUtil::GetInstance().GetMySavedId()) {
        std::string secret = PrefsUtil::GetString(PrefsUtil::LinkedAccountSecret, "", true);
        if (!secret.empty()) return secret;
    }
    std::string secret = PrefsUtil::GetString(PrefsUtil::Password, "", true);
    if (!secret.empty()) return secret;
    // No secret is stored yet: the configured placeholder is taken if there is one, else a random
    // secret is made. It is returned only after it has been saved, and an empty result makes
    // SendLoginRequest stop before sending.
    const ConnectionSettings& cs = ConnectionSettings::Current();
    secret = cs.placeholderPassword.empty() ? NewInstallationSecret() : cs.placeholderPassword;
    if (secret.empty() || !PrefsUtil::SaveValue(PrefsUtil::Password, secret, true)) {
        // Never register an account whose secret this installation could not keep.
        spdlog::error("login: the installation secret could not be made or saved");
        return "";
    }
    return secret;
}

// Several fields depend on state: the language goes along while no id is saved, which is when an
// account is first registered, and ZONE_LIST is sent as false while the room groups are not
// available.
wire::Object ConnectionController::BuildLoginParams() {
    GameUtil& util = GameUtil::GetInstance();
    wire::Object p;
    p.PutInt(SC::VERSION, kClientVersionCode);
    if (util.GetMySavedId().empty()) p.PutUtfString(SC::REG_LANG, util.GetCurrentLanguageCode());
    p.PutUtfString(SC::REG_DEVICE, "A");
    // The plugin is asked once and its answer kept, even an empty one, so repeated logins do not
    // ask again.
    if (!hasAskedDeviceId) {
        deviceId = shell::AndroidCommonPlugins::GetInstance().GetDeviceId();
        hasAskedDeviceId = true;
    }
    p.PutUtfString(SC::REG_DEVICE_ID, deviceId);
    if (!util.availableRoomGroupsHanvel) p.PutBool(SC::ZONE_LIST, false);
    if (util.isDeveloperVersion) p.PutBool(SC::DEVELOPER_VERSION, true);
    p.PutUtfString("pwd", LoginSecret());
    return p;
}

// Sends a login only if the saved identity can be read and a secret exists. Each other state hides
// the busy indicator, tells the player and returns, so an unreadable identity is never taken for a
// new player and registered again.
void ConnectionController::SendLoginRequest() {
    GameUtil& util = GameUtil::GetInstance();
    SavedIdentity identity = ReadSavedIdentity();
    std::string loginId = identity.loginId;
    switch (identity.state) {
        case SavedIdentity::State::Ready:
            break;
        case SavedIdentity::State::Mismatch:
            spdlog::warn("login: the saved player id does not match its validator; not sent");
            // The validator's id replaces the saved one, so the two agree at the next attempt.
            // This attempt still ends here, with a dialog that offers no reconnect.
            PrefsUtil::SaveValue(PrefsUtil::UserId, identity.validator, false);
            util.myId = identity.validator;
            HideLoading();
            ShowServerErrorMessage("account_wrong", false);
            return;
        case SavedIdentity::State::FileUnreadable:
            // Neither the old identity nor a new one could be kept: nothing is sent.
            spdlog::error("login: not sent: {}", identity.message);
            HideLoading();
            ShowServerErrorMessage("save_file_cannot_open", false);
            return;
        case SavedIdentity::State::KeyLost:
        case SavedIdentity::State::SecretLost:
            spdlog::error("login: not sent: {}", identity.message);
            HideLoading();
            ShowSavedIdentityLost(identity.state == SavedIdentity::State::SecretLost);
            return;
    }
    if (!serverConnection) return;
    wire::Object params = BuildLoginParams();
    // An empty secret means LoginSecret could not make or save one; nothing is sent with it.
    if (params.GetUtfStringOr("pwd", "").empty()) {
        HideLoading();
        if (showErrorDialog) ShowServerErrorMessage("login_fail", true);
        return;
    }
    // Registered before the request goes out. A filled loginListeners also tells OnConnectionLost
    // that a login is still waiting for its answer.
    AddLoginListeners();
    spdlog::info("login: as {}", loginId);  // never the secret
    serverConnection->Client().Login(loginId, ConnectionSettings::Current().loginPasswordField,
                                     kZone, params);
}

// Lets the player choose between trying the old identity again and starting a new account. Without
// the dialog it falls back to the common login error.
void ConnectionController::ShowSavedIdentityLost(bool secretLost) {
    accountRequests.DropPendingRequests();
    if (!dialogSavedIdentityLost) {
        if (showErrorDialog) ShowServerErrorMessage("login_fail", true);
        return;
    }
    const std::string retry = shell::ui::Text("btn_retry");
    const std::string fresh = shell::ui::Text("btn_new_account");
    dialogSavedIdentityLost->ShowDialog(
        shell::ui::Text("save_key_lost_title"),
        shell::ui::Text(secretLost ? "save_secret_lost" : "save_key_lost"), {retry, fresh},
        [this, fresh](const std::string& pressed) {
            // The dialog reports the text of the pressed button, so the choice is found by
            // comparing with the same localized text. A press that is not the new account counts
            // as a retry.
            if (pressed == fresh) {
                std::string error;
                if (!StartNewAccount(&error)) {
                    spdlog::error("login: a new account cannot be started: {}", error);
                    ShowServerErrorMessage("save_file_cannot_open", false);
                    return;
                }
            }
            // A fresh connection reads the identity again: with the key back, the old
            // account logs in; after the choice above, a new one is registered.
            RetryConnection(true, false, false);
        });
}

// Takes over the account the server confirmed. The order matters: the id is saved first, then
// util.me is built, then records and coins are written into it, and LoginFollowUp comes after all
// of them because the pages it opens read this state.
void ConnectionController::HandleLogin(const std::string& userName, const wire::Object* data) {
    RemoveLoginListeners();
    HideLoading();
    GameUtil& util = GameUtil::GetInstance();
    // The server may answer with another id than the one saved, as when it has just registered the
    // player. Id and validator are written together; if they differed, the next login would end in
    // the Mismatch case.
    if (userName != util.GetMySavedId()) {
        PrefsUtil::SaveValue(PrefsUtil::UserId, userName, false);
        PrefsUtil::SaveValue(PrefsUtil::UserIdValidator, userName, true);
    }
    util.myId = userName;
    // Without data there is no profile to read: the id is kept, but the login is not marked as
    // done and nothing follows it.
    if (!data) return;

    util.myNickName = data->GetUtfStringOr(SC::PLAYER_NICKNAME, "");
    util.webToken = data->GetUtfStringOr(SC::WEB_TOKEN, "");
    std::string gender = data->GetUtfStringOr(SC::PLAYER_GENDER, "N");
    GameUtil::SaveGender(gender);
    std::string photoId = data->GetUtfStringOr(SC::PLAYER_PHOTO_ID, GameUtil::DEFAULT_PHOTO);
    if (const std::string* sv = data->GetUtfString(SC::SERVER_VERSION)) util.serverVersion = *sv;
    if (util.isDeveloperVersion && guiMainMenu)
        if (auto cnt = data->GetInt(SC::COUNT)) guiMainMenu->RefreshPlayerCount(*cnt);
    PrefsUtil::SaveValue(PrefsUtil::BankruptRedeemDate,
                         data->GetUtfStringOr("bd", PrefsUtil::DefaultDate), false);
    PrefsUtil::SaveValue(PrefsUtil::BankruptRedeemTimes, data->GetIntOr("bt", 0), false);
    treasureBoxLastTakeTime = data->GetUtfStringOr("tbt", "");
    if (treasureBoxController)
        treasureBoxController->RefresTreasureBoxLastGetCoinsTime(treasureBoxLastTakeTime);

    util.isLoggedIn = true;
    util.me = std::make_shared<shell::Player>(0, userName, util.myNickName, photoId, 0, gender);
    PrefsUtil::SaveValue(PrefsUtil::Nickname, util.myNickName, false);
    SetGameRecords(*util.me, *data, false);
    SetCoins(*util.me, *data, false);
    util.SetChessTypeRatios(data->GetUtfStringOr(SC::BET_RATIO, ""));
    // The zones are updated only if the server sent a list; an absent one leaves the known zones
    // as they are.
    if (data->Contains(SC::ZONE_LIST))
        util.UpdateAvailableZones(data->GetUtfStringArray(SC::ZONE_LIST));
    signInCardCount = data->GetIntOr("sic", 0);
    util.me->signInCardCount = signInCardCount;
    if (util.CurrentGamePage() == GamePage::MainMenu && guiMainMenu)
        guiMainMenu->AfterLoggedIn(util.me);
    spdlog::info("login: logged in as {}", userName);

    LoginFollowUp();

    // The delayed event captures nothing and looks up the player when it runs, so it reports the
    // account that is current then and skips a null one.
    if (platform::Application* app = App())
        app->Tasks().After(Life(), kLoginEventDelay, [] {
            GameUtil& u = GameUtil::GetInstance();
            if (u.me) u.TrackEvent("login", "user_id", u.me->id);
        });
    // Written once, at the first login with a name, and kept when the installation later moves to
    // another account.
    if (!userName.empty() && PrefsUtil::GetString(PrefsUtil::OriginalPID, "", true).empty())
        PrefsUtil::SaveValue(PrefsUtil::OriginalPID, userName, true);
}

// Carries on with one thing at most, in order of priority: the game the player wanted to start, a
// pending account request, the rooms page, pending free coins, then a friend to invite. Opening
// several at once would put pages on top of each other.
void ConnectionController::LoginFollowUp() {
    if (startGameAfterConnection) {
        PlayOnline(GameUtil::GetInstance().gameType);
        return;
    }
    if (accountRequests.RepeatPendingRequest()) return;
    if (gotoRoomPageAfterLoggedIn) {
        // Cleared before the page is opened, so a later login does not send the player to the
        // rooms again.
        gotoRoomPageAfterLoggedIn = false;
        GameUtil& util = GameUtil::GetInstance();
        if (platform::Node* rooms = guiRooms.Get())
            util.GoToPage(guiMainMenu, rooms, GamePage::Rooms);
        else if (toast)
            toast->Display(shell::ui::Text("coming_soon"));
    } else if (accountRequests.HasPendingFreeCoins()) {
        accountRequests.SendPendingFreeCoins();
    } else if (!friendIdToInvite.empty() && guiFriendList) {
        spdlog::info("login: inviting {}, who waited for this login", friendIdToInvite);
        guiFriendList->InviteToPlay(false, friendIdToInvite);
    }
}

// The four named reasons are always shown, with no reconnect offered, as trying again at once
// would not help. Other codes share one message, which appears only if showErrorDialog is set and
// does offer a reconnect.
void ConnectionController::HandleLoginError(const std::string& errorCode,
                                            const std::string& errorMessage) {
    RemoveLoginListeners();
    HideLoading();
    accountRequests.DropPendingRequests();
    spdlog::warn("Login error: {}", errorMessage);
    namespace code = wire::login_error;
    if (errorCode == code::Banned)
        ShowServerErrorMessage("user_banned", false);
    else if (errorCode == code::AlreadyLoggedIn)
        ShowServerErrorMessage("already_logged_in", false);
    else if (errorCode == code::TooManyUsers)
        ShowServerErrorMessage("max_conn", false);
    else if (errorCode == code::Maintenance)
        ShowServerErrorMessage("server_mainten", false);
    else if (showErrorDialog)
        ShowServerErrorMessage("login_fail", true);
}

// ---- Events ------------------------------------------------------------------------------

void ConnectionController::AddListeners() {
    if (!serverConnection) return;
    platform::NetClient& c = serverConnection->Client();
    // Calling this again for the same client changes nothing, so no event is handled twice. For
    // another client the old registrations are dropped first.
    if (listenedClient == &c && !listeners.empty()) return;
    RemoveListeners();
    listenedClient = &c;
    listeners.push_back(c.AddEventListener(NetEventType::Connection,
                                           [this](const NetEvent& e) { OnConnection(e); }));
    listeners.push_back(c.AddEventListener(NetEventType::ConnectionLost,
                                           [this](const NetEvent& e) { OnConnectionLost(e); }));
    listeners.push_back(c.AddEventListener(NetEventType::ExtensionResponse,
                                           [this](const NetEvent& e) { OnExtensionResponse(e); }));
    listeners.push_back(c.AddEventListener(NetEventType::ModeratorMessage,
                                           [this](const NetEvent& e) { OnModeratorMessage(e); }));
    listeners.push_back(c.AddEventListener(NetEventType::UserFindResult,
                                           [this](const NetEvent& e) { OnUserFindResult(e); }));
    listeners.push_back(c.AddEventListener(NetEventType::Invitation,
                                           [this](const NetEvent& e) { OnInvitation(e); }));
    listeners.push_back(c.AddEventListener(NetEventType::InvitationReply,
                                           [this](const NetEvent& e) { OnInvitationReply(e); }));
    listeners.push_back(
        c.AddEventListener(NetEventType::InvitationReplyError,
                           [this](const NetEvent& e) { OnInvitationReplyError(e); }));
    listeners.push_back(c.AddEventListener(NetEventType::PrivateMessage,
                                           [this](const NetEvent& e) { OnPrivateMessage(e); }));
}

void ConnectionController::OnPrivateMessage(const NetEvent& e) {
    const platform::NetClient* c = serverConnection ? &serverConnection->Client() : nullptr;
    // The player's own messages are ignored, as are all messages before the client knows who the
    // player is. What remains is the room for another game, which matters just in the lobby.
    if (!c || !c->MySelf() || e.sender.id == c->MySelf()->id) return;
    if (e.message != wire::ServerConstants::PLAYAGAIN_ROOM) return;
    if (GameUtil::GetInstance().CurrentGamePage() != GamePage::Lobby) return;
    if (lobbyPlayAgainRoomInfo) lobbyPlayAgainRoomInfo(e.sender.id, e.data);
}

void ConnectionController::AddLoginListeners() {
    if (!serverConnection) return;
    // Removes a pair left by an earlier login, or one answer would run HandleLogin twice.
    RemoveLoginListeners();
    platform::NetClient& c = serverConnection->Client();
    listenedClient = &c;
    loginListeners.push_back(c.AddEventListener(NetEventType::Login, [this](const NetEvent& e) {
        HandleLogin(e.user.name, e.data.Empty() ? nullptr : &e.data);
    }));
    loginListeners.push_back(c.AddEventListener(
        NetEventType::LoginError,
        [this](const NetEvent& e) { HandleLoginError(e.errorCode, e.errorMessage); }));
}

void ConnectionController::RemoveLoginListeners() {
    // listenedClient is a bare pointer and may outlive its client. It is compared with the current
    // connection's client before it is used; if they differ, the ids are simply forgotten.
    if (listenedClient && serverConnection && &serverConnection->Client() == listenedClient)
        for (auto id : loginListeners) listenedClient->RemoveEventListener(id);
    loginListeners.clear();
}

void ConnectionController::RemoveListeners() {
    // Login listeners go first, because their removal needs listenedClient, which is set to null
    // below.
    RemoveLoginListeners();
    if (listenedClient && serverConnection && &serverConnection->Client() == listenedClient)
        for (auto id : listeners) listenedClient->RemoveEventListener(id);
    listeners.clear();
    listenedClient = nullptr;
}

// Ends the login state but starts no new connection by itself. A dialog appears only if a login
// was waiting; a loss at another time is just logged and tracked, and the next online action finds
// the connection gone.
void ConnectionController::OnConnectionLost(const NetEvent& e) {
    spdlog::warn("Connection lost; reason: {}", e.reason);
    GameUtil& util = GameUtil::GetInstance();
    util.TrackEvent("connection_lost", "reason", e.reason);
    isConnecting = false;
    util.isLoggedIn = false;
    // A login that was waiting for its answer gets none: the busy indicator must not
    // turn for ever.
    if (!loginListeners.empty()) {
        RemoveLoginListeners();
        HideLoading();
        if (showErrorDialog) ShowServerErrorMessage("login_fail", true);
    }
}

// A reply goes to one receiver: the player count to the main menu, a command in replyHandlers to
// its handler, and the rest to the lobby while it is open. A command registered with an empty
// handler is swallowed and does not reach the lobby.
void ConnectionController::OnExtensionResponse(const NetEvent& e) {
    if (e.cmd == SC::COUNT_Z) {
        if (guiMainMenu && GameUtil::GetInstance().CurrentGamePage() == GamePage::MainMenu)
            guiMainMenu->RefreshPlayerCount(e.params.GetIntOr(SC::COUNT, 0));
        return;
    }
    for (auto& [cmd, handler] : replyHandlers)
        if (cmd == e.cmd) {
            if (handler) handler(e.cmd, e.params);
            return;
        }
    if (lobbyExtensionResponse && GameUtil::GetInstance().CurrentGamePage() == GamePage::Lobby)
        lobbyExtensionResponse(e.cmd, e.params);
}

void ConnectionController::OnModeratorMessage(const NetEvent& e) {
    // Without a dialog the text goes to the log, so the message is not lost without a trace.
    if (!dialogMessage) {
        spdlog::info("moderator message: {}", e.message);
        return;
    }
    dialogMessage->SetMessage(shell::DialogMessageType::GeneralMessage, e.message);
    dialogMessage->ShowDialog();
}

// ---- Friend invitations ------------------------------------------------------------------

void ConnectionController::InviteFriendToPlay(const std::string& friendID) {
    // Sends just the search; the answer comes later as an event and OnUserFindResult goes on from
    // there.
    if (friendID.empty() || !IsConnectedToServer()) return;
    serverConnection->Client().FindUsers(friendID, 1);
}

void ConnectionController::OnUserFindResult(const NetEvent& e) {
    GameUtil& util = GameUtil::GetInstance();
    // The player's own id finds the player, whom the server never invites: the lobby would
    // wait for an answer that cannot come.
    const platform::NetUser* found = nullptr;
    for (const platform::NetUser& u : e.users)
        if (u.name != util.myId) {
            found = &u;
            break;
        }
    spdlog::info("friend search: {}", found ? found->name + " is online" : "nobody online");
    if (!found) {
        if (dialogMessage) {
            dialogMessage->SetMessage(shell::DialogMessageType::GeneralMessage,
                                      shell::ui::Text("fd_not_online"));
            dialogMessage->ShowDialog();
        }
        return;
    }
    // The search may end after the player has turned to another kind of game; then its result is
    // dropped.
    if (util.gameType != shell::GameType::FriendInvitor) return;
    // Copied, since found points into the event's list. It is set before the lobby opens, and
    // OnInvitationReply later compares the refusing friend's name with it.
    util.friendUser = *found;
    platform::Node* lobby = guiLobby.Get();
    if (lobby && util.CurrentGamePage() == GamePage::FriendList)
        util.GoToPage(util.CurrentGamePageObj(), lobby, GamePage::Lobby);
}

void ConnectionController::OnInvitation(const NetEvent& e) {
    // A negative id marks an event without an invitation, so there is nothing to refuse either.
    if (e.invitation.id < 0) {
        spdlog::info("invitation is null");
        return;
    }
    GameUtil& util = GameUtil::GetInstance();
    // One invitation at a time: a second one while the first is on screen is refused, as
    // it is while connecting or matching in the lobby.
    const bool busy = isConnecting || util.CurrentGamePage() == GamePage::Lobby ||
                      !dialogFdInvitedToPlay || dialogFdInvitedToPlay->IsDisplaying();
    if (busy) {
        spdlog::info("invitation {} from {} refused: busy", e.invitation.id,
                     e.invitation.inviter.name);
        RejectInvitation(e.invitation);
        return;
    }
    dialogFdInvitedToPlay->Init(util.CurrentGamePageObj(), &e.invitation);
    dialogFdInvitedToPlay->ShowDialog();
}

void ConnectionController::AcceptInvitation(const platform::NetInvitation& invitation) {
    ReplyToInvitation(invitation, wire::invitation_reply::Accept);
}

void ConnectionController::RejectInvitation(const platform::NetInvitation& invitation) {
    ReplyToInvitation(invitation, wire::invitation_reply::Refuse);
}

// Drops the reply without a word if the connection or the login is gone. IsConnectedToServer has
// just set serverConnection, so it can be used here unchecked.
void ConnectionController::ReplyToInvitation(const platform::NetInvitation& invitation, int reply) {
    if (!IsConnectedToServer() || !GameUtil::GetInstance().isLoggedIn) return;
    serverConnection->Client().ReplyToInvitation(invitation.id, reply);
}

void ConnectionController::OnInvitationReply(const NetEvent& e) {
    // An acceptance needs nothing here; the rest of the method deals with refusals that name the
    // friend.
    if (e.reply == wire::invitation_reply::Accept || e.invitee.name.empty()) return;
    GameUtil& util = GameUtil::GetInstance();
    // Only the lobby that still waits for this friend hears the refusal; a late one must
    // not cancel whatever the player went on to do.
    const bool waiting = util.CurrentGamePage() == GamePage::Lobby &&
                         util.gameType == shell::GameType::FriendInvitor && util.friendUser &&
                         util.friendUser->name == e.invitee.name;
    if (!waiting) {
        spdlog::info("invitation reply from {} ignored: nobody waits for it", e.invitee.name);
        return;
    }
    if (auto* lobby = dynamic_cast<GUILobby*>(guiLobby.Get()))
        lobby->FriendPlayInvitationRejected(e.invitee.name);
}

void ConnectionController::OnInvitationReplyError(const NetEvent& e) {
    spdlog::info("on invitation reply error: {}", e.errorMessage);
}

// Keeps one handler per command: a second call replaces the first, and an empty handler switches
// the command off while keeping its entry.
void ConnectionController::SetReplyHandler(const std::string& cmd, ReplyHandler handler) {
    for (auto& [c, h] : replyHandlers)
        if (c == cmd) {
            h = std::move(handler);
            return;
        }
    replyHandlers.emplace_back(cmd, std::move(handler));
}

// ---- Dialogs -----------------------------------------------------------------------------

void ConnectionController::ShowServerErrorMessage(const std::string& messageKey, bool reconnect) {
    HideLoading();
    accountRequests.DropPendingRequests();  // the login they waited for has failed
    spdlog::info("server error dialog: {}", messageKey);
    if (!dialogServerError) return;
    dialogServerError->SetMessage(messageKey, reconnect);
    dialogServerError->ShowDialog();
}

void ConnectionController::ShowNoInternetConnectionMessage() {
    GameUtil& util = GameUtil::GetInstance();
    // Before the reset below, for the removal needs serverConnection to find the client. Both
    // references are dropped, so the next IsConnectedToServer answers false and a retry builds a
    // new connection.
    RemoveListeners();
    serverConnection.reset();
    util.serverConnection.reset();
    util.isLoggedIn = false;
    HideLoading();
    accountRequests.DropPendingRequests();
    if (dialogNoInternet) dialogNoInternet->ShowDialog();
}

void ConnectionController::RefreshPlayerCount() {
    // Asked for in developer versions only; the number comes back as a COUNT_Z reply in
    // OnExtensionResponse.
    if (GameUtil::GetInstance().isDeveloperVersion && IsConnectedToServer())
        serverConnection->Client().SendExtensionRequest(std::string(SC::COUNT_Z), wire::Object());
}

void ConnectionController::OnPausedEvent(float secondsPaused) {
    // Update does not count the time the game was paused, so it is added here. A pause longer than
    // kMaxPauseWhileConnecting ends the attempt without a dialog; a shorter one may still bring
    // the timeout at the next Update: with a limit of 10 s, 6 s used and 5 s away make 11.
    if (isConnecting) {
        if (secondsPaused > kMaxPauseWhileConnecting)
            FailConnection(false);
        else
            connectionTimeUsed += secondsPaused;
        return;
    }
    // Time away counts against the lobby's matching clock.
    if (GameUtil::GetInstance().CurrentGamePage() == GamePage::Lobby)
        if (auto* lobby = dynamic_cast<shell::PausedEventReceiver*>(guiLobby.Get()))
            lobby->OnPausedEvent(secondsPaused);
}

// ---- Account requests --------------------------------------------------------------------

bool ConnectionController::IsReadyForAccountRequests() {
    return IsConnectedToServer() && GameUtil::GetInstance().isLoggedIn;
}

// Call it only after IsReadyForAccountRequests has answered true: that call sets serverConnection,
// which is used here without a check.
void ConnectionController::SendAccountRequest(const std::string& cmd, const wire::Object& params) {
    serverConnection->Client().SendExtensionRequest(cmd, params);
}

void ConnectionController::ReconnectForAccountRequest() {
    // Not forced: a live connection is kept and just the login is repeated. The waiting request is
    // sent by LoginFollowUp once that login succeeds.
    RetryConnection(false, false, false);
}

}  // namespace online
