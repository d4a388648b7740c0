#pragma once
// Room extensions: the game logic a room runs, registered by id. A room's extension
// is called only on that room's strand; a zone extension answers the requests sent
// to the zone without a room, on the zone's strand.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/config.h"
#include "server/match_record.h"
#include "server/settlement_store.h"
#include "server/storage.h"
#include "server/user.h"
#include "wire/object.h"

namespace server {

// How often each player has moved first since the server started: +1 for the first
// mover, -1 for the second, as the clients count their "fpt". Rooms on any thread share it.
class FirstMoveBalance {
public:
    int Get(const std::string& playerId) const {
        std::lock_guard lock(mutex_);
        auto it = balance_.find(playerId);
        return it == balance_.end() ? 0 : it->second;
    }
    void Count(const std::string& first, const std::string& second) {
        std::lock_guard lock(mutex_);
        ++balance_[first];
        --balance_[second];
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, int> balance_;
};

// What extensions may use of the server.
class CoinStore;

struct Services {
    Storage& storage;
    const ServerConfig& config;
    std::atomic<int> userCount{0};
    std::atomic<bool> maintenance{false};
    FirstMoveBalance firstMoves;
    CoinStore* coins = nullptr;  // the coin ledger and rules' state; set by the server
    // Called on the room's strand when a match starts ("sg"): the match is pending until it
    // is settled, so a server that dies in between finds it at the next start.
    std::function<void(const MatchRecord&)> matchStarted;
    // Called on the room's strand once a match has ended (not when it was abandoned): queues
    // the settlement of coins and records and returns at once. `done` runs on the writer's
    // thread after the commit, with nothing when it could not be written.
    std::function<void(const MatchRecord&, std::function<void(std::optional<SettledMatch>)> done)>
        matchEnded;
    // Set when computer opponents are enabled: calls one into the room (any thread).
    std::function<void(int32_t roomId)> callBot;
    // Set by the web API: the token the login data carries for it ("wtk"), and the check
    // of a login secret handed out by a social link (any thread).
    std::function<std::string(const std::string& playerId)> webToken;
    std::function<bool(const std::string& playerId, const std::string& secret)> linkedSecretOk;

    Services(Storage& s, const ServerConfig& c) : storage(s), config(c) {}
};

// The room as an extension sees it; every call is made on the room's strand.
class RoomContext {
public:
    virtual ~RoomContext() = default;
    virtual int32_t RoomId() const = 0;
    virtual const std::string& Group() const = 0;
    virtual bool HasPassword() const = 0;  // a friend's or a play-again room
    virtual const std::vector<UserPtr>& Members() const = 0;
    virtual void SendTo(const UserPtr& user, std::string_view cmd, const wire::Object& params) = 0;
    virtual void SendToAll(std::string_view cmd, const wire::Object& params) = 0;
    virtual void SetGameStarted(bool started) = 0;
    virtual wire::Object& Properties() = 0;
    virtual Services& Server() = 0;
    // Calls the extension's OnWake on the strand at this steady-clock time in ms
    // (Session::NowMs); a later call replaces it, 0 cancels.
    virtual void WakeAt(int64_t atMs) = 0;
    // A poster that any thread may call, later, to run a task on this room's strand; the
    // task is dropped when the room is gone.
    using Task = std::function<void(RoomContext&)>;
    virtual std::function<void(Task)> Poster() = 0;
};

class RoomExtension {
public:
    virtual ~RoomExtension() = default;
    virtual void OnUserJoin(RoomContext&, const UserPtr&) {}
    virtual void OnUserLeave(RoomContext&, const UserPtr&) {}
    virtual void OnWake(RoomContext&) {}
    virtual void OnRequest(RoomContext& room, const UserPtr& sender, std::string_view cmd,
                           const wire::Object& params) = 0;
};

class ZoneExtension {
public:
    virtual ~ZoneExtension() = default;
    // Sends its answers itself (with SendExtensionResponse); returns false for a
    // command it does not know.
    virtual bool OnRequest(Services& services, const UserPtr& sender, std::string_view cmd,
                           const wire::Object& params) = 0;
};

// Sends one extension response ("c" command, "p" parameters, "r" room or -1).
void SendExtensionResponse(const UserPtr& user, std::string_view cmd, const wire::Object& params,
                           int32_t roomId);
bool EncodeExtensionResponse(std::string_view cmd, const wire::Object& params, int32_t roomId,
                             std::string& frame);

class ExtensionRegistry {
public:
    using Factory = std::function<std::unique_ptr<RoomExtension>()>;
    void Register(std::string id, Factory factory) {
        factories_[std::move(id)] = std::move(factory);
    }
    bool Has(const std::string& id) const { return factories_.count(id) > 0; }
    std::unique_ptr<RoomExtension> Create(const std::string& id) const {
        auto it = factories_.find(id);
        return it == factories_.end() ? nullptr : it->second();
    }

private:
    std::map<std::string, Factory> factories_;
};

}  // namespace server
