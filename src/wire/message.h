#pragma once
// The connection-level vocabulary: what a frame can be, and the keys of each kind's
// body. docs/protocol.md lists every kind with its keys, types, sender and reply.

#include <cstdint>
#include <string_view>

#include "wire/object.h"

namespace wire {

// The numbers are part of the protocol. 1..49 from the client, 50 either way,
// 100 and up from the server.
enum class MessageKind : uint8_t {
    // client to server
    Login = 1,
    Logout = 2,
    ExtensionRequest = 3,
    CreateRoom = 4,
    JoinRoom = 5,
    QuickJoin = 6,
    LeaveRoom = 7,
    FindUsers = 8,
    InviteUsers = 9,
    InvitationReply = 10,
    PrivateMessage = 11,
    Resume = 12,
    // either way: the receiver answers a keep-alive with a keep-alive (when "q" is true)
    KeepAlive = 50,
    // server to client
    LoginOk = 100,
    LoginError = 101,
    LogoutOk = 102,
    ExtensionResponse = 103,
    RoomJoin = 104,
    RoomJoinError = 105,
    RoomAdd = 106,
    RoomCreationError = 107,
    UserEnterRoom = 108,
    UserExitRoom = 109,
    UserFindResult = 110,
    Invitation = 111,
    InvitationReplyReceived = 112,
    InvitationReplyError = 113,
    PrivateMessageReceived = 114,
    ModeratorMessage = 115,
    ResumeOk = 116,
    ResumeError = 117,
    Disconnect = 118,
    RoomLeft = 119,
};

// The protocol's name of a kind ("Login"), or null for a number that is no kind.
const char* MessageKindName(MessageKind kind);
bool IsKnownKind(uint8_t value);
bool IsClientKind(MessageKind kind);  // may be sent by a client
bool IsServerKind(MessageKind kind);  // may be sent by the server

struct Message {
    MessageKind kind = MessageKind::KeepAlive;
    Object body;
};

constexpr uint16_t kProtocolVersion = 1;

// Keys of message bodies (not of the game's own parameter objects, which travel
// nested under key::Params).
namespace key {
constexpr std::string_view Version = "v";          // short: protocol version (Login)
constexpr std::string_view UserName = "u";         // utf
constexpr std::string_view Password = "pw";        // utf: login password field or room password
constexpr std::string_view Zone = "z";             // utf
constexpr std::string_view Params = "p";           // object: the game's parameters or data
constexpr std::string_view Command = "c";          // utf: extension command
constexpr std::string_view RoomId = "r";           // int
constexpr std::string_view ErrorCode = "ec";       // utf
constexpr std::string_view ErrorMessage = "em";    // utf
constexpr std::string_view UserId = "ui";          // int: server user id
constexpr std::string_view Name = "n";             // utf: room name
constexpr std::string_view Group = "g";            // utf: room group
constexpr std::string_view MaxUsers = "mu";        // short
constexpr std::string_view MaxSpectators = "ms";   // short
constexpr std::string_view IsPrivate = "pr";       // bool
constexpr std::string_view IsGame = "gm";          // bool
constexpr std::string_view MinPlayers = "mp";      // short
constexpr std::string_view NotifyStart = "ns";     // bool
constexpr std::string_view ExtensionId = "xi";     // utf
constexpr std::string_view ExtensionClass = "xc";  // utf
constexpr std::string_view RoomProperties = "rp";  // object
constexpr std::string_view LeaveRoomId = "lv";     // int: room to leave first; absent: none
constexpr std::string_view AutoJoin = "aj";        // bool: join the created room
constexpr std::string_view Expression = "ex";      // utf: match expression
constexpr std::string_view Groups = "gs";          // utf[]
constexpr std::string_view MaxResults = "mx";      // short
constexpr std::string_view UserIds = "uis";        // int[]
constexpr std::string_view UserNames = "uns";      // utf[]
constexpr std::string_view Seconds = "s";          // short: invitation time to answer
constexpr std::string_view InvitationId = "ii";    // int
constexpr std::string_view Reply = "rep";          // short: 0 accept, 1 refuse
constexpr std::string_view Text = "t";             // utf: message text
constexpr std::string_view ToUserId = "to";        // int
constexpr std::string_view ResumeToken = "rt";     // utf
constexpr std::string_view Reason = "rs";          // utf
constexpr std::string_view Query = "q";            // bool: keep-alive asks for an answer
constexpr std::string_view UserCount = "uc";       // short
constexpr std::string_view GameStarted = "st";     // bool
}  // namespace key

// Login error codes the server sends in key::ErrorCode.
namespace login_error {
constexpr std::string_view BadRequest = "1";
constexpr std::string_view UnknownUser = "2";
constexpr std::string_view WrongSecret = "3";
constexpr std::string_view Banned = "4";
constexpr std::string_view WrongZone = "5";
constexpr std::string_view AlreadyLoggedIn = "6";
constexpr std::string_view TooManyUsers = "7";
constexpr std::string_view Maintenance = "8";
constexpr std::string_view ServerError = "9";
}  // namespace login_error

// ResumeError code: no detached user of that name with that token.
namespace resume_error {
constexpr std::string_view NothingToResume = "1";
}  // namespace resume_error

// Codes of RoomJoinError and RoomCreationError.
namespace room_error {
constexpr const char* NotFound = "1";
constexpr const char* WrongPassword = "2";
constexpr const char* Full = "3";
constexpr const char* NoMatch = "4";
constexpr const char* Busy = "5";
constexpr const char* BadRequest = "6";
constexpr const char* NameTaken = "7";
constexpr const char* TooManyRooms = "8";
constexpr const char* UnknownExtension = "9";
}  // namespace room_error

// InvitationReplyError code: no invitation of that id waits for this user's answer.
namespace invitation_error {
constexpr std::string_view NotWaiting = "1";
}  // namespace invitation_error

// "rep" of InvitationReply and InvitationReplyReceived.
namespace invitation_reply {
constexpr int16_t Accept = 0;
constexpr int16_t Refuse = 1;
constexpr int16_t Expired = 2;  // sent by the server when the time ran out
}  // namespace invitation_reply

// "mu" and "ms" of CreateRoom: 1..kMaxRoomUsers players, 0..kMaxRoomUsers spectators.
constexpr int kMaxRoomUsers = 64;
constexpr int16_t kDefaultRoomUsers = 2;
// "s" of InviteUsers: the time to answer, clamped into this range.
constexpr int kMinInvitationSeconds = 5;
constexpr int kMaxInvitationSeconds = 300;
constexpr int16_t kDefaultInvitationSeconds = 60;

}  // namespace wire
