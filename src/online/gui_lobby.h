#pragma once
// GUILobby (page Lobby): where a player waits for an online match. Each time it is shown
// it prepares: the balance is refreshed ("gm"; maintenance or too few coins stop here),
// then a room is found or made (quick play: a quick join in the zone's group that never
// offers the room saved last under "lrn"; none matching: a new room of the zone), the
// player is announced to the room ("init.i"), and the server's "ig" loads the match scene.
//
// Around it runs the matching clock (lblTimer, m:ss) while isConnecting: quick play is
// re-matched at 30 s, 60 s, 90 s, ... of the clock; past connectionTimeout (300 s quick
// play, 100 s friends and play-again) matching fails with DialogNoMatch. The status text
// (lblStatus) cycles its loading dots; the back button (btnBack, and the back key) shows
// 3 s after preparing and leaves to the zone list (friend list for friend games).
// A friend match: the inviter creates a password room in group "FD" and invites the
// friend (60 s to answer, "ri", "pw", "pnn"); a refusal ends the waiting with
// "fd_ivt_rejected" and goes back to the friend list. The invitee joins the room its
// accepted invitation names; a room that is gone, or one outside group "FD" (a zone's
// room would play for its stakes), sends it to the friend list with "fd_room_gone".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/button.h"
#include "platform/label.h"
#include "platform/net_client.h"
#include "platform/sprite.h"
#include "shell/dialog_base.h"
#include "shell/dialog_message.h"
#include "shell/game_util.h"
#include "shell/loading_dots.h"
#include "shell/main_controller.h"
#include "wire/object.h"

namespace online {

class ConnectionController;
class DialogNoInternet;
class DialogServerError;
class GUILobby;
class NetServerConnection;

// Shown when matching runs out of time: yes retries (a fresh connection, then matching
// again), no goes back to the main menu. Buttons btnYes, btnNo.
class DialogNoMatch : public shell::DialogBase {
public:
    explicit DialogNoMatch(std::string name = "DialogNoMatch");

    platform::NodeRef guiMainMenu;
    GUILobby* guiLobby = nullptr;
    ConnectionController* connectionController = nullptr;
    platform::Label* lblMessage = nullptr;
    platform::Button* btnYes = nullptr;
    platform::Button* btnNo = nullptr;

    void BtnYesClicked();
    void BtnNoClicked();

protected:
    void OnEntrance() override;
    void OnBackKey() override;
};

class GUILobby : public platform::Node,
                 public shell::MessageDialogListener,
                 public shell::PausedEventReceiver {
public:
    static constexpr float kQuickPlayTimeout = 300;
    static constexpr float kFriendTimeout = 100;
    static constexpr double kBackButtonDelay = 3;
    static constexpr int kReMatchEvery = 30;
    static constexpr double kReMatchDelay = 1;
    static constexpr double kPlayAgainMessageDelay = 1.5;
    static constexpr int kInvitationSeconds = 60;               // the friend's time to answer
    static constexpr std::string_view kFriendRoomGroup = "FD";  // rooms of friend matches
    static constexpr float kStatusXFriendInvitor = -121;
    static constexpr float kStatusX = -101;

    explicit GUILobby(std::string name = "GUILobby");

    // ---- Scene wiring -----------------------------------------------------------------
    ConnectionController* connectionController = nullptr;
    platform::NodeRef guiMainMenu, guiFriendList, guiRooms;
    DialogNoInternet* dialogNoInternet = nullptr;
    DialogServerError* dialogServerError = nullptr;
    shell::DialogMessage* dialogMessage = nullptr;
    DialogNoMatch* dialogNoMatch = nullptr;

    // ---- Widgets ------------------------------------------------------------------------
    platform::Sprite* imgBackground = nullptr;
    platform::Label* lblStatus = nullptr;
    platform::Label* lblTimer = nullptr;
    platform::Label* lblZone = nullptr;
    platform::Button* btnBack = nullptr;

    // ---- State --------------------------------------------------------------------------
    std::shared_ptr<NetServerConnection> serverConnection;
    int opponentToReplay = -1;
    bool isConnecting = false;
    float connectionTimeout = 0;
    float connectionTimeUsed = 0;
    int lastReQuickMatchTime = 0;
    int connectionTimeUsedInt = 0;
    std::string statusText;
    shell::LoadingDots dots;
    std::string roomPassword;
    int playAgainRoomID = -1;
    int invitedRoomID = -1;  // the room of the invitation accepted last (-1: none)
    std::string invitedRoomPassword;
    std::string playAgainRoomPassword;
    bool isBackButtonActive = false;
    std::string lastRoomName;
    bool hasInitGame = false;
    std::string roomJoined;  // the name of the room joined while matching ("": none)  // "ig" came:
                             // the match scene is loading  // the name of the room this client
                             // created last (tests, logs)

    // ---- Operations ---------------------------------------------------------------------
    void PrepareToJoinRoom();
    void OnExtensionResponse(const std::string& cmd, const wire::Object& params);
    void OnPausedEvent(float secondsPaused) override;
    // The rematch room from "/pg_rm"; only the opponent this lobby waits for may send it.
    void OnPlayAgainRoomInfoReceived(int senderId, const wire::Object& data);
    void FriendPlayInvitationRejected(const std::string& inviteeName);
    void MessageDialogClosed(shell::DialogMessageType type) override;
    void CancelJoinGame(bool resetTimer);
    void BtnBackClicked();
    // The clock as the lobby shows it: whole minutes, ":", two-digit seconds.
    static std::string ClockText(float seconds);
    // A new room's name: prefix ("G1_" for "Group1", code + "_" for a zone, "FD_" without
    // one; "R" in front for a play-again), then "ddHHmmssfff" and one digit 0-8.
    static std::string RoomName(const std::string& zoneCode, bool hasZone, bool isPlayAgain,
                                const std::string& stamp, int digit);
    // The quick-join condition; lastRoom is the saved "lrn" (empty: no name test).
    static std::string QuickJoinExpression(const std::string& lastRoom);

    void Start() override;
    void OnEnable() override;
    void Update(float dt) override;
    void OnDestroy() override;

private:
    void Shown();
    void RefreshBalance();
    void JoinRoom();
    void QuickJoin();
    void CreateRoom();
    void JoinInvitedRoom();
    void InviteFriend();
    void LeaveUnavailableFriendRoom();  // back to the friend list with "fd_room_gone"
    void JoinPlayAgainRoom();
    void OnRoomJoined(const platform::NetEvent& e);
    void OnRoomJoinError(const platform::NetEvent& e);
    void ReMatch();
    void ShowFailToConnect();
    void ShowNoInternet();
    void AddJoinListeners();
    void AddCreateListeners();
    void RemoveJoinListeners();
    void RemoveCreateListeners();
    bool Connected() const;
    platform::NetClient* Client() const;

    bool started = false;
    std::vector<platform::NetClient::ListenerId> joinListeners, createListeners;
    platform::NetClient* listenedClient = nullptr;
};

}  // namespace online
