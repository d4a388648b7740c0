#pragma once
// The zone: who is logged in, which rooms exist, invitations in flight. Its maps
// are touched only on the zone's strand; room members only on each room's strand;
// login secrets are hashed and checked on a separate pool so the loop never waits.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "asio/strand.hpp"
#include "asio/thread_pool.hpp"
#include "server/extension.h"
#include "server/room.h"
#include "server/session.h"

namespace server {

class Zone {
public:
    // executor runs the zone's strand; roomExecutor picks the loop of each new room.
    Zone(asio::any_io_executor executor, std::function<asio::any_io_executor()> roomExecutor,
         asio::thread_pool& hashPool, Services& services, const ExtensionRegistry& extensions,
         std::unique_ptr<ZoneExtension> zoneExtension);

    // From a session's strand.
    void OnMessage(const std::shared_ptr<Session>& session, wire::Message&& message);
    void OnClosed(const std::shared_ptr<Session>& session, CloseKind kind);

    // From anywhere (admin commands, housekeeping).
    void Kick(const std::string& playerId, const std::string& reason);
    void BroadcastModeratorMessage(const std::string& text);
    void Housekeeping();  // expired invitations and resume windows
    void CloseAll(const std::string& reason);

    int UserCount() const { return services_.userCount.load(); }
    int RoomCount() const { return roomCount_.load(); }

private:
    struct Invitation {
        int32_t id;
        std::weak_ptr<User> inviter;
        std::weak_ptr<User> invitee;
        int64_t expiresAtMs;
    };

    // Session strand: checks a request's shape, then hands it on.
    void HandleLogin(const std::shared_ptr<Session>& s, const wire::Object& body);
    void HandleResume(const std::shared_ptr<Session>& s, const wire::Object& body);
    void HandleExtension(const std::shared_ptr<Session>& s, const wire::Object& body);

    // Zone strand.
    void FinishLogin(const std::shared_ptr<Session>& s, Account account, wire::Object params);
    void RemoveUser(UserPtr user, const char* why);  // by value: callers pass map entries it erases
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
    void FindUsers(const UserPtr& user, const std::string& name, int max);
    void InviteUsers(const UserPtr& user, const std::vector<std::string>& names, int seconds,
                     wire::Object params);
    void ReplyInvitation(const UserPtr& user, int32_t invitationId, int16_t reply);
    void PrivateMessage(const UserPtr& user, int32_t toUserId, std::string text,
                        wire::Object params);

    void LoginError(const std::shared_ptr<Session>& s, std::string_view code,
                    const std::string& message);
    template <class F>
    void OnZone(F&& f);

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
    int32_t nextUserId_ = 1;
    int32_t nextRoomId_ = 1;
    int32_t nextInvitationId_ = 1;
};

}  // namespace server
