#pragma once
// A logged-in user of the zone. Its session and current room may change (resume,
// join) and are read from other strands, so both sit behind the user's own lock.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "server/session.h"

namespace server {

class Room;

struct User {
    int32_t id = 0;    // server user id, fresh for each login
    std::string name;  // the player id
    std::string nickname;
    std::string resumeToken;
    int botLevel = 0;  // a computer opponent of this engine level; 0 for a person (fixed at creation)

    // Zone strand only.
    bool joining = false;   // a join or quick join is on its way
    bool removed = false;   // logged out or gone for good
    bool detached = false;  // connection lost, waiting for a resume
    int64_t detachedUntilMs = 0;
    int pendingInvitations = 0;  // sent by this user, not yet answered or expired
    int64_t invitationWindowStartMs = 0;
    int invitationRequestsInWindow = 0;  // InviteUsers requests in the current minute

    bool IsBot() const { return botLevel > 0; }

    void Send(wire::MessageKind kind, const wire::Object& body) {
        if (auto s = GetSession()) s->Send(kind, body);
    }
    void SendFrame(const std::string& frame) {
        if (auto s = GetSession()) s->SendFrame(frame);
    }
    std::shared_ptr<Session> GetSession() {
        std::lock_guard lock(mutex_);
        return session_;
    }
    void SetSession(std::shared_ptr<Session> s) {
        std::lock_guard lock(mutex_);
        session_ = std::move(s);
    }
    std::shared_ptr<Room> CurrentRoom() {
        std::lock_guard lock(mutex_);
        return room_;
    }
    void SetCurrentRoom(std::shared_ptr<Room> r) {
        std::lock_guard lock(mutex_);
        room_ = std::move(r);
    }

private:
    std::mutex mutex_;
    std::shared_ptr<Session> session_;
    std::shared_ptr<Room> room_;
};

using UserPtr = std::shared_ptr<User>;

}  // namespace server
