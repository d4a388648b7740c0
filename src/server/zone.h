#pragma once
// The zone: who is logged in, which rooms exist, invitations in flight. Its maps
// are touched only on the zone's strand; room members only on each room's strand;
// login secrets are hashed and checked on a separate pool so the loop never waits.
//
// The zone's work is spread by concept, one file each:
//   zone.cpp           users, closing connections, housekeeping, admin actions
//   request_table.cpp  every client request's shape and handler, and the dispatch
//   zone_login.cpp     login, registration, resume
//   zone_rooms.cpp     create, join, quick join, leave, extension requests
//   zone_messages.cpp  find users, invitations, private and moderator messages

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "asio/post.hpp"
#include "asio/strand.hpp"
#include "asio/thread_pool.hpp"
#include "server/extension.h"
#include "server/room.h"
#include "server/session.h"

namespace server {

using SessionPtr = std::shared_ptr<Session>;

class Zone {
public:
    // executor runs the zone's strand; a new room runs on its creator's loop, or on the
    // one roomExecutor picks when the creator has no connection.
    Zone(asio::any_io_executor executor, std::function<asio::any_io_executor()> roomExecutor,
         asio::thread_pool& hashPool, Services& services, const ExtensionRegistry& extensions,
         std::unique_ptr<ZoneExtension> zoneExtension);

    // From a session's strand (request_table.cpp, zone.cpp).
    void OnMessage(const SessionPtr& session, wire::Message&& message);
    void OnClosed(const SessionPtr& session, CloseKind kind);
    // A computer opponent's login (zone_login.cpp): its session gets LoginOk or LoginError
    // like a client's, with no account behind it (nothing of it is stored).
    void EnterBot(const SessionPtr& session, const std::string& name, int level);

    // From anywhere (admin commands, housekeeping).
    void Kick(const std::string& playerId, const std::string& reason);
    void BroadcastModeratorMessage(const std::string& text);
    void Housekeeping();  // expired invitations and resume windows
    void CloseAll(const std::string& reason);

    int UserCount() const { return services_.userCount.load(); }
    int RoomCount() const { return roomCount_.load(); }

    // A request handler, run on the session's strand once the request's shape is
    // checked; user is null for the requests allowed before login.
    using RequestHandler = void (Zone::*)(const SessionPtr&, const UserPtr&, wire::Message&);

private:
    struct Invitation {
        int32_t id;
        std::weak_ptr<User> inviter;
        std::weak_ptr<User> invitee;
        int64_t expiresAtMs;
        std::pair<int32_t, int32_t> users;  // inviter and invitee ids
    };
    friend struct RequestTable;

    template <class F>
    void OnZone(F&& f);

    // Request handlers (session strand): read the checked request, hand it on.
    void OnKeepAlive(const SessionPtr& s, const UserPtr&, wire::Message& m);
    void OnLogin(const SessionPtr& s, const UserPtr&, wire::Message& m);
    void OnResume(const SessionPtr& s, const UserPtr&, wire::Message& m);
    void OnLogout(const SessionPtr& s, const UserPtr& user, wire::Message& m);
    void OnExtensionRequest(const SessionPtr& s, const UserPtr& user, wire::Message& m);
    void OnCreateRoom(const SessionPtr& s, const UserPtr& user, wire::Message& m);
    void OnJoinRoom(const SessionPtr& s, const UserPtr& user, wire::Message& m);
    void OnQuickJoin(const SessionPtr& s, const UserPtr& user, wire::Message& m);
    void OnLeaveRoom(const SessionPtr& s, const UserPtr& user, wire::Message& m);
    void OnFindUsers(const SessionPtr& s, const UserPtr& user, wire::Message& m);
    void OnInviteUsers(const SessionPtr& s, const UserPtr& user, wire::Message& m);
    void OnInvitationReply(const SessionPtr& s, const UserPtr& user, wire::Message& m);
    void OnPrivateMessage(const SessionPtr& s, const UserPtr& user, wire::Message& m);

    // Login and resume (zone_login.cpp), zone strand unless said.
    void FinishLogin(const SessionPtr& s, Account account, wire::Object params);
    void LoginError(const SessionPtr& s, std::string_view code,
                    const std::string& message);  // any thread

    // Users (zone.cpp), zone strand.
    void RemoveUser(UserPtr user, const char* why);  // by value: callers pass map entries it erases

    // Rooms (zone_rooms.cpp), zone strand.
    void CreateRoom(const UserPtr& user, RoomSettings settings);
    void JoinRoom(const UserPtr& user, int32_t roomId, const std::string& password);
    void QuickJoin(const UserPtr& user, const std::string& expression,
                   std::vector<std::string> groups);
    void JoinInto(const UserPtr& user, const RoomPtr& room);
    void TryQuickJoin(const UserPtr& user, std::shared_ptr<wire::MatchExpression> expression,
                      std::shared_ptr<std::vector<RoomPtr>> candidates, size_t next);
    void JoinDone(const UserPtr& user, const RoomPtr& room, const char* error);
    void LeaveCurrentRoom(const UserPtr& user, bool tellUser);
    void EraseRoomIfClosed(const RoomPtr& room);

    // Users, invitations, messages (zone_messages.cpp), zone strand.
    void FindUsers(const UserPtr& user, const std::string& name, int max);
    void InviteUsers(const UserPtr& user, const std::vector<std::string>& names, int seconds,
                     wire::Object params);
    void ReplyInvitation(const UserPtr& user, int32_t invitationId, int16_t reply);
    void PrivateMessage(const UserPtr& user, int32_t toUserId, std::string text,
                        wire::Object params);
    void ExpireInvitations(int64_t nowMs);
    void ForgetInvitationsOf(const UserPtr& user);
    void EraseInvitation(std::map<int32_t, Invitation>::iterator it);

    asio::any_io_executor executor_;
    std::function<asio::any_io_executor()> roomExecutor_;
    asio::strand<asio::any_io_executor> strand_;
    asio::thread_pool& hashPool_;
    Services& services_;
    const ExtensionRegistry& extensions_;
    std::unique_ptr<ZoneExtension> zoneExtension_;
    const Limits& limits_;

    std::atomic<int> pendingLogins_{0};
    std::atomic<int> roomCount_{0};

    // Zone strand only.
    std::unordered_map<int32_t, UserPtr> usersById_;
    std::unordered_map<std::string, UserPtr> usersByName_;
    std::map<int32_t, RoomPtr> rooms_;
    std::unordered_map<std::string, int32_t> roomIdsByName_;
    std::map<int32_t, Invitation> invitations_;
    // At most one invitation in flight per inviter and invitee: (inviter, invitee) -> id.
    std::map<std::pair<int32_t, int32_t>, int32_t> invitationsByUsers_;
    int32_t nextUserId_ = 1;
    int32_t nextRoomId_ = 1;
    int32_t nextInvitationId_ = 1;
};

template <class F>
void Zone::OnZone(F&& f) {
    asio::post(strand_, std::forward<F>(f));
}

// Error replies ("ec" code, "em" text) of every refusal the zone sends.
wire::Object ErrorBody(std::string_view code, const std::string& message);

}  // namespace server
