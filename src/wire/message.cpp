/*
 * Gives each message kind its protocol name and tells which side may send it. The name switch
 * doubles as the register of valid numbers: IsKnownKind accepts a byte only if the switch names
 * it, and IsServerKind relies on that in turn. IsClientKind works from a number range instead. A
 * new kind therefore needs a case in the switch, and a new client kind must also fall inside that
 * range.
 */
#include "wire/message.h"

namespace wire {

const char* MessageKindName(MessageKind kind) {
    switch (kind) {
        case MessageKind::Login:
            return "Login";
        case MessageKind::Logout:
            return "Logout";
        case MessageKind::ExtensionRequest:
            return "ExtensionRequest";
        case MessageKind::CreateRoom:
            return "CreateRoom";
        case MessageKind::JoinRoom:
            return "JoinRoom";
        case MessageKind::QuickJoin:
            return "QuickJoin";
        case MessageKind::LeaveRoom:
            return "LeaveRoom";
        case MessageKind::FindUsers:
            return "FindUsers";
        case MessageKind::InviteUsers:
            return "InviteUsers";
        case MessageKind::InvitationReply:
            return "InvitationReply";
        case MessageKind::PrivateMessage:
            return "PrivateMessage";
        case MessageKind::Resume:
            return "Resume";
        case MessageKind::KeepAlive:
            return "KeepAlive";
        case MessageKind::LoginOk:
            return "LoginOk";
        case MessageKind::LoginError:
            return "LoginError";
        case MessageKind::LogoutOk:
            return "LogoutOk";
        case MessageKind::ExtensionResponse:
            return "ExtensionResponse";
        case MessageKind::RoomJoin:
            return "RoomJoin";
        case MessageKind::RoomJoinError:
            return "RoomJoinError";
        case MessageKind::RoomAdd:
            return "RoomAdd";
        case MessageKind::RoomCreationError:
            return "RoomCreationError";
        case MessageKind::UserEnterRoom:
            return "UserEnterRoom";
        case MessageKind::UserExitRoom:
            return "UserExitRoom";
        case MessageKind::UserFindResult:
            return "UserFindResult";
        case MessageKind::Invitation:
            return "Invitation";
        case MessageKind::InvitationReplyReceived:
            return "InvitationReplyReceived";
        case MessageKind::InvitationReplyError:
            return "InvitationReplyError";
        case MessageKind::PrivateMessageReceived:
            return "PrivateMessageReceived";
        case MessageKind::ModeratorMessage:
            return "ModeratorMessage";
        case MessageKind::ResumeOk:
            return "ResumeOk";
        case MessageKind::ResumeError:
            return "ResumeError";
        case MessageKind::Disconnect:
            return "Disconnect";
        case MessageKind::RoomLeft:
            return "RoomLeft";
    }
    // Reached by numbers that no enumerator has, such as 13 or 200; IsKnownKind reads this null as
    // "no such kind".
    return nullptr;
}

// The enum's underlying type is fixed as uint8_t, so casting any byte is well defined even when no
// enumerator matches.
bool IsKnownKind(uint8_t value) {
    return MessageKindName(static_cast<MessageKind>(value)) != nullptr;
}

// Client numbers run from 1 to 12 without a gap, so a range test is enough; KeepAlive, 50, lies
// outside it and is named separately.
bool IsClientKind(MessageKind kind) {
    auto v = static_cast<uint8_t>(kind);
    return (v >= 1 && v <= 12) || kind == MessageKind::KeepAlive;
}

// The name lookup bounds the upper end: 119 passes, 120 does not.
bool IsServerKind(MessageKind kind) {
    auto v = static_cast<uint8_t>(kind);
    return (v >= 100 && IsKnownKind(v)) || kind == MessageKind::KeepAlive;
}

}  // namespace wire
