/*
 * Turns an incoming message into a call on one zone handler after checks driven by a static table.
 * OnMessage finds the row for the message's kind, tests the login state, then compares the body's
 * keys and types with that row. A handler can therefore read its required keys without testing for
 * them again. A message that fails a check closes its session and reaches no handler.
 */
#include "server/request_table.h"

#include <array>

namespace server {

namespace k = wire::key;
using wire::MessageKind;
using T = wire::ValueType;

std::span<const RequestShape> RequestTable::All() {
    // Built on the first call and kept for the life of the process, so the pointers that Find
    // gives out stay valid. A key without a third value is required: JoinRoom must name its room,
    // LeaveRoom need not. The size must match the rows, since a larger one would leave an empty
    // shape with a null handler.
    static const std::array<RequestShape, 13> table = {{
        {MessageKind::KeepAlive, true, {{k::Query, T::Bool, false}}, &Zone::OnKeepAlive},
        {MessageKind::Login,
         true,
         {{k::Version, T::Short, false},
          {k::UserName, T::UtfString},
          {k::Password, T::UtfString},
          {k::Zone, T::UtfString},
          {k::Params, T::Object, false}},
         &Zone::OnLogin},
        {MessageKind::Resume,
         true,
         {{k::UserName, T::UtfString}, {k::ResumeToken, T::UtfString}},
         &Zone::OnResume},
        {MessageKind::Logout, false, {}, &Zone::OnLogout},
        {MessageKind::ExtensionRequest,
         false,
         {{k::Command, T::UtfString}, {k::Params, T::Object, false}, {k::RoomId, T::Int, false}},
         &Zone::OnExtensionRequest},
        {MessageKind::CreateRoom,
         false,
         {{k::Name, T::UtfString},
          {k::Password, T::UtfString, false},
          {k::Group, T::UtfString, false},
          {k::MaxUsers, T::Short, false},
          {k::MaxSpectators, T::Short, false},
          {k::IsPrivate, T::Bool, false},
          {k::IsGame, T::Bool, false},
          {k::MinPlayers, T::Short, false},
          {k::NotifyStart, T::Bool, false},
          {k::ExtensionId, T::UtfString, false},
          {k::ExtensionClass, T::UtfString, false},
          {k::RoomProperties, T::Object, false}},
         &Zone::OnCreateRoom},
        {MessageKind::JoinRoom,
         false,
         {{k::RoomId, T::Int}, {k::Password, T::UtfString, false}, {k::LeaveRoomId, T::Int, false}},
         &Zone::OnJoinRoom},
        {MessageKind::QuickJoin,
         false,
         {{k::Expression, T::UtfString},
          {k::Groups, T::UtfStringArray, false},
          {k::LeaveRoomId, T::Int, false}},
         &Zone::OnQuickJoin},
        {MessageKind::LeaveRoom, false, {{k::RoomId, T::Int, false}}, &Zone::OnLeaveRoom},
        {MessageKind::FindUsers,
         false,
         {{k::UserName, T::UtfString}, {k::MaxResults, T::Short, false}},
         &Zone::OnFindUsers},
        {MessageKind::InviteUsers,
         false,
         {{k::UserNames, T::UtfStringArray},
          {k::Seconds, T::Short, false},
          {k::Params, T::Object, false}},
         &Zone::OnInviteUsers},
        {MessageKind::InvitationReply,
         false,
         {{k::InvitationId, T::Int}, {k::Reply, T::Short}},
         &Zone::OnInvitationReply},
        {MessageKind::PrivateMessage,
         false,
         {{k::Text, T::UtfString}, {k::ToUserId, T::Int}, {k::Params, T::Object, false}},
         &Zone::OnPrivateMessage},
    }};
    return table;
}

// The first row of a kind wins, so a second row for the same kind would never be reached.
const RequestShape* RequestTable::Find(MessageKind kind) {
    for (const RequestShape& shape : All())
        if (shape.kind == kind) return &shape;
    return nullptr;
}

// Goes through the needs in table order and reports the first that fails. Keys the table does not
// list are ignored, and the contents of a nested object such as Params are not looked into.
std::string RequestTable::CheckShape(const RequestShape& shape, const wire::Object& body) {
    const std::string kind = wire::MessageKindName(shape.kind);
    for (const Need& n : shape.needs) {
        auto t = body.TypeOfKey(n.key);
        if (!t) {
            if (n.required) return kind + " needs \"" + std::string(n.key) + "\"";
            continue;
        }
        // An optional key may be missing, but once present it must have the exact type. Nothing is
        // widened: a room id sent as a Short is refused where the table says Int.
        if (*t != n.type)
            return kind + ": \"" + std::string(n.key) + "\" must be " + wire::ValueTypeName(n.type) +
                   ", not " + wire::ValueTypeName(*t);
    }
    return {};
}

void Zone::OnMessage(const SessionPtr& s, wire::Message&& m) {
    const std::string kind = wire::MessageKindName(m.kind);
    if (!wire::IsClientKind(m.kind)) {
        s->Close("protocol error: " + kind + " is not a client message");
        return;
    }
    const RequestShape* shape = RequestTable::Find(m.kind);
    if (!shape) {
        s->Close("bad request: " + kind + " is not handled here");
        return;
    }
    // May be null for the kinds allowed before login, so their handlers must cope with both cases.
    // The login test and the handler work from this one copy.
    UserPtr user = s->user;
    if (!shape->beforeLogin && !user) {
        s->Close("protocol error: " + kind + " before login");
        return;
    }
    // Comes after the login test, so a client that is not logged in hears about that and not about
    // its keys.
    if (std::string bad = RequestTable::CheckShape(*shape, m.body); !bad.empty()) {
        s->Close("bad request: " + bad);
        return;
    }
    (this->*shape->handler)(s, user, m);
}

}  // namespace server
