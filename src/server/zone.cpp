// The zone's users: closing connections, removal, the periodic sweep and the
// admin actions that reach users. Requests are dispatched in request_table.cpp.

#include "server/zone.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

namespace server {

namespace k = wire::key;
using wire::MessageKind;

wire::Object ErrorBody(std::string_view code, const std::string& message) {
    return wire::Object()
        .PutUtfString(k::ErrorCode, std::string(code))
        .PutUtfString(k::ErrorMessage, message);
}

// services, hashPool and extensions are kept as references, and limits_ points into
// services.config, so all of them must outlive the zone.
Zone::Zone(asio::any_io_executor executor, std::function<asio::any_io_executor()> roomExecutor,
           asio::thread_pool& hashPool, Services& services, const ExtensionRegistry& extensions,
           std::unique_ptr<ZoneExtension> zoneExtension)
    : executor_(executor),
      roomExecutor_(std::move(roomExecutor)),
      strand_(asio::make_strand(executor)),
      hashPool_(hashPool),
      services_(services),
      extensions_(extensions),
      zoneExtension_(std::move(zoneExtension)),
      limits_(services.config.limits) {
    if (sodium_init() < 0) spdlog::critical("libsodium could not start");
}

void Zone::OnKeepAlive(const SessionPtr& s, const UserPtr&, wire::Message& m) {
    if (m.body.GetBoolOr(k::Query, false)) s->Send(MessageKind::KeepAlive, wire::Object());
}

// Runs on the session's strand: the session lets go of its user here, and the user's own fate is
// then settled on the zone's strand. A connection that never got a user ends here.
void Zone::OnClosed(const SessionPtr& s, CloseKind kind) {
    UserPtr user = std::move(s->user);
    s->user.reset();
    s->loggedIn = false;
    if (!user) return;
    OnZone([this, s, user, kind] {
        if (user->removed || user->GetSession() != s) return;  // resumed elsewhere meanwhile
        user->SetSession(nullptr);
        // Only a lost peer earns a resume window; other kinds of close remove the user at once.
        // With reconnectSeconds at 30 the deadline is now + 30000 ms. Until then the user stays in
        // both maps, in its room and in userCount.
        if (kind == CloseKind::PeerGone && limits_.reconnectSeconds > 0) {
            user->detached = true;
            user->detachedUntilMs = Session::NowMs() + limits_.reconnectSeconds * 1000;
            spdlog::info("user {}: connection lost, kept {} s for a resume", user->name,
                         limits_.reconnectSeconds);
            return;
        }
        RemoveUser(user, "disconnected");
    });
}

// The one way out of the zone, on its strand. The removed flag makes a second call harmless, and
// tasks queued earlier test it before they act on the user.
void Zone::RemoveUser(UserPtr user, const char* why) {
    if (user->removed) return;
    user->removed = true;
    usersById_.erase(user->id);
    auto it = usersByName_.find(user->name);
    // The entry goes only if it holds this very user: a computer opponent is not in this map, and
    // its name could match somebody else's.
    if (it != usersByName_.end() && it->second == user) usersByName_.erase(it);
    services_.userCount--;
    LeaveCurrentRoom(user, false);
    ForgetInvitationsOf(user);
    user->SetSession(nullptr);
    spdlog::info("user {} ({}) left the zone: {}", user->id, user->name, why);
}

void Zone::Kick(const std::string& playerId, const std::string& reason) {
    OnZone([this, playerId, reason] {
        auto it = usersByName_.find(playerId);
        if (it == usersByName_.end()) return;
        UserPtr user = it->second;
        // Fetched before RemoveUser, which clears the user's session; a detached user has none,
        // and then there is nothing to close.
        auto s = user->GetSession();
        RemoveUser(user, "kicked");
        if (s) {
            // These fields belong to the session's strand, so they are cleared there. Whichever
            // runs first, this or OnClosed, the latter finds no user or one already removed.
            asio::post(s->Strand(), [s] {
                s->user.reset();
                s->loggedIn = false;
            });
            s->Close(reason);
        }
    });
}

void Zone::Housekeeping() {
    OnZone([this] {
        int64_t now = Session::NowMs();
        ExpireInvitations(now);
        // Collected first, because RemoveUser erases from usersById_ and would invalidate the
        // iterator of the loop above it.
        std::vector<UserPtr> expired;
        for (auto& [id, user] : usersById_)
            if (user->detached && user->detachedUntilMs <= now) expired.push_back(user);
        for (auto& user : expired) RemoveUser(user, "no resume in time");
    });
}

void Zone::CloseAll(const std::string& reason) {
    OnZone([this, reason] {
        // A copy for the same reason as in Housekeeping. The sessions keep their user pointer
        // here; OnClosed later stops at the removed flag.
        std::vector<UserPtr> all;
        for (auto& [id, user] : usersById_) all.push_back(user);
        for (auto& user : all) {
            auto s = user->GetSession();
            RemoveUser(user, "server stopping");
            if (s) s->Close(reason);
        }
    });
}

}  // namespace server
