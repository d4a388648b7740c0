#pragma once
// The game-server client: connects to hanvel-server, logs into a zone, joins rooms,
// sends extension requests, invitations and private messages, and raises events.
//
// Threads: socket work runs on the client's own thread. Events are queued there and
// delivered only when the owner calls ProcessEvents() (the fixed step does), so
// every listener runs on the owner's thread, one after another. The state getters
// (MySelf, LastJoinedRoom, ...) follow the events delivered so far; IsConnected()
// tells the socket's state at once.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "wire/object.h"

namespace platform {

struct NetSettings {
    std::string host = "127.0.0.1";
    uint16_t port = 9933;
    bool useTls = false;    // TLS with the server's certificate verified
    std::string caFile;     // certificates to trust (PEM); empty: the system's
    bool insecure = false;  // allow plain TCP to an address that is not loopback
    double connectTimeoutSeconds = 10;
    double keepAliveSeconds = 30;  // a keep-alive after this long without sending; 0: none
    double retrySeconds = 5;  // after a broken connection, try to resume this long; 0: no retry
};

enum class NetEventType {
    Connection,        // success, errorMessage
    ConnectionLost,    // reason ("idle ...", "kick", "manual", "unknown", or the server's text)
    ConnectionRetry,   // the connection broke; trying to resume
    ConnectionResume,  // resumed: same user, same rooms
    Login,             // user, data
    LoginError,        // errorCode, errorMessage
    Logout,
    ExtensionResponse,     // cmd, params, roomId (-1: zone)
    RoomJoin,              // room
    RoomJoinError,         // errorCode, errorMessage
    RoomAdd,               // room
    RoomCreationError,     // errorCode, errorMessage
    RoomLeft,              // roomId
    UserEnterRoom,         // roomId, user
    UserExitRoom,          // roomId, user
    UserFindResult,        // users
    Invitation,            // invitation
    InvitationReply,       // invitationId, reply (0 accept, 1 refuse, 2 expired), invitee
    InvitationReplyError,  // errorCode, errorMessage
    PrivateMessage,        // message, data, sender
    ModeratorMessage,      // message
};

const char* NetEventTypeName(NetEventType type);

struct NetUser {
    int32_t id = -1;   // server user id, new at each login
    std::string name;  // the player id
};

struct NetRoom {
    int32_t id = -1;
    std::string name;
    std::string groupId;
    int maxUsers = 0;
    bool isPrivate = false;
    bool isGame = false;
    bool gameStarted = false;
    wire::Object properties;
    std::vector<NetUser> users;
};

struct NetInvitation {
    int32_t id = -1;
    NetUser inviter;
    int secondsForAnswer = 0;
    wire::Object params;
};

struct NetEvent {
    NetEventType type = NetEventType::Connection;
    bool success = false;
    std::string reason;
    std::string errorCode;
    std::string errorMessage;
    NetUser user;         // Login: me; UserEnter/ExitRoom: who
    wire::Object data;    // Login: the reply data; PrivateMessage: its parameters
    std::string cmd;      // ExtensionResponse
    wire::Object params;  // ExtensionResponse
    int32_t roomId = -1;
    NetRoom room;         // RoomJoin, RoomAdd
    std::string message;  // PrivateMessage, ModeratorMessage
    NetUser sender;       // PrivateMessage
    NetInvitation invitation;
    int32_t invitationId = -1;
    int reply = -1;
    NetUser invitee;
    std::vector<NetUser> users;  // UserFindResult
};

struct NetRoomRequest {
    std::string name;
    std::string password;
    std::string groupId = "default";
    int maxUsers = 2;
    int maxSpectators = 0;
    bool isPrivate = false;
    bool isGame = true;
    int minPlayersToStart = 2;
    bool notifyGameStarted = true;
    std::string extensionId;
    std::string extensionClass;
    wire::Object properties;
};

class NetClient {
public:
    using Listener = std::function<void(const NetEvent&)>;
    using ListenerId = uint64_t;

    explicit NetClient(NetSettings settings);
    ~NetClient();  // closes the connection without raising events
    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;

    // Listeners
    ListenerId AddEventListener(NetEventType type, Listener listener);
    void RemoveEventListener(ListenerId id);
    void RemoveAllEventListeners();
    // Delivers the queued events to the listeners, on the calling thread. Returns how many.
    int ProcessEvents();

    // Connection
    void Connect();     // answered by a Connection event
    void Disconnect();  // a ConnectionLost event with reason "manual" follows
    bool IsConnected() const { return connected_.load(); }
    const NetSettings& Settings() const { return settings_; }

    // Zone
    void Login(const std::string& userName, const std::string& password, const std::string& zone,
               const wire::Object& params);
    void Logout();
    // roomId -1 sends to the zone.
    void SendExtensionRequest(const std::string& cmd, const wire::Object& params,
                              int32_t roomId = -1);

    // Rooms
    void CreateRoom(const NetRoomRequest& request);
    void JoinRoom(int32_t roomId, const std::string& password = "", int32_t leaveRoomId = -1);
    void QuickJoin(const std::string& matchExpression, const std::vector<std::string>& groups,
                   int32_t leaveRoomId = -1);
    void LeaveRoom(int32_t roomId = -1);

    // Users
    void FindUsers(const std::string& name, int maxResults = 1);
    void InviteUsers(const std::vector<std::string>& names, int secondsForAnswer,
                     const wire::Object& params);
    void ReplyToInvitation(int32_t invitationId, int reply);  // 0 accept, 1 refuse
    void SendPrivateMessage(const std::string& text, int32_t toUserId, const wire::Object& params);

    // State as of the events delivered so far (owner's thread).
    bool IsLoggedIn() const { return mySelf_.has_value(); }
    const std::optional<NetUser>& MySelf() const { return mySelf_; }
    const std::optional<NetRoom>& LastJoinedRoom() const { return lastJoinedRoom_; }
    const std::vector<NetRoom>& JoinedRooms() const { return joinedRooms_; }

    struct Impl;

private:
    void Apply(const NetEvent& e);  // state changes of an event, before listeners see it

    NetSettings settings_;
    std::atomic<bool> connected_{false};
    std::shared_ptr<Impl> impl_;

    struct Entry {
        ListenerId id;
        NetEventType type;
        std::shared_ptr<Listener> fn;
    };
    std::vector<Entry> listeners_;
    ListenerId nextListenerId_ = 1;

    std::optional<NetUser> mySelf_;
    std::optional<NetRoom> lastJoinedRoom_;
    std::vector<NetRoom> joinedRooms_;
};

}  // namespace platform
