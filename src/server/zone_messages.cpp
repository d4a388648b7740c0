// Users finding users: the name search, invitations with their answer time, private
// messages between users, and the moderator's message to everyone.

#include <spdlog/spdlog.h>

#include <algorithm>

#include "server/zone.h"

namespace server {

namespace k = wire::key;
namespace reply = wire::invitation_reply;
using wire::MessageKind;

// ---------------------------------------------------------------- session strand

void Zone::OnFindUsers(const SessionPtr&, const UserPtr& user, wire::Message& m) {
    // The handlers here copy what they need out of the message on the session's strand, then post
    // the work to the zone's strand, where the user maps may be read. Without MaxResults one
    // result is asked for.
    std::string name = *m.body.GetUtfString(k::UserName);
    int max = m.body.GetShort(k::MaxResults).value_or(1);
    OnZone([this, user, name, max] { FindUsers(user, name, max); });
}

void Zone::OnInviteUsers(const SessionPtr&, const UserPtr& user, wire::Message& m) {
    auto names = *m.body.GetUtfStringArray(k::UserNames);
    // The client's value is passed on as it came; InviteUsers clamps it.
    int seconds = m.body.GetShort(k::Seconds).value_or(wire::kDefaultInvitationSeconds);
    wire::Object params;
    if (auto p = m.body.GetObject(k::Params)) params = *p;
    OnZone([this, user, names = std::move(names), seconds, params = std::move(params)]() mutable {
        InviteUsers(user, names, seconds, std::move(params));
    });
}

void Zone::OnInvitationReply(const SessionPtr&, const UserPtr& user, wire::Message& m) {
    int32_t id = *m.body.GetInt(k::InvitationId);
    int16_t answer = *m.body.GetShort(k::Reply);
    OnZone([this, user, id, answer] { ReplyInvitation(user, id, answer); });
}

void Zone::OnPrivateMessage(const SessionPtr&, const UserPtr& user, wire::Message& m) {
    std::string text = *m.body.GetUtfString(k::Text);
    int32_t to = *m.body.GetInt(k::ToUserId);
    wire::Object params;
    if (auto p = m.body.GetObject(k::Params)) params = *p;
    OnZone([this, user, to, text = std::move(text), params = std::move(params)]() mutable {
        PrivateMessage(user, to, std::move(text), std::move(params));
    });
}

// ---------------------------------------------------------------- zone strand

void Zone::FindUsers(const UserPtr& user, const std::string& name, int max) {
    // An exact lookup by name, which for a player is the account's id and not the nickname, so
    // there is at most one hit. A reply goes out in every case, with empty arrays for an unknown
    // or detached user.
    std::vector<int32_t> ids;
    std::vector<std::string> names;
    // A negative max from the client becomes 0, which yields no result. std::clamp needs
    // maxFindResults to be at least 0.
    max = std::clamp(max, 0, limits_.maxFindResults);
    auto it = usersByName_.find(name);
    if (it != usersByName_.end() && !it->second->detached && max > 0) {
        ids.push_back(it->second->id);
        names.push_back(it->second->name);
    }
    user->Send(MessageKind::UserFindResult, wire::Object()
                                                .PutIntArray(k::UserIds, std::move(ids))
                                                .PutUtfStringArray(k::UserNames, std::move(names)));
}

// An invitation costs its invitee a frame and the zone an entry until it is
// answered or expires, so each inviter has at most maxInvitees in flight, at most
// one per invitee (a new one replaces it), and maxInvitationsPerMinute requests: a
// flood closes the inviter's connection, never the invitee's.
void Zone::InviteUsers(const UserPtr& user, const std::vector<std::string>& names, int seconds,
                       wire::Object params) {
    // The task may have been queued before the user was removed; going on would add invitations
    // after ForgetInvitationsOf had cleared them.
    if (user->removed) return;
    const int64_t now = Session::NowMs();
    // A fixed window that starts with a request, not a sliding one: opened at 10 s it still counts
    // a request at 69.9 s, and one at 70 s opens the next. It counts requests, however many names
    // each holds.
    if (now - user->invitationWindowStartMs >= 60000) {
        user->invitationWindowStartMs = now;
        user->invitationRequestsInWindow = 0;
    }
    // Raised before the comparison, so a limit of 5 lets five requests through and the sixth
    // closes the connection.
    if (++user->invitationRequestsInWindow > limits_.maxInvitationsPerMinute) {
        spdlog::warn("user {}: more than {} invitation requests in a minute, closed", user->id,
                     limits_.maxInvitationsPerMinute);
        if (auto s = user->GetSession()) s->Close("too many invitations");
        return;
    }
    seconds = std::clamp(seconds, wire::kMinInvitationSeconds, wire::kMaxInvitationSeconds);
    std::vector<UserPtr> invitees;  // each once, in the order named
    for (const std::string& name : names) {
        // The limit counts accepted invitees, so names that are unknown, detached, repeated or the
        // inviter's own do not use it up. It also keeps the linear search for duplicates short.
        if (static_cast<int>(invitees.size()) >= limits_.maxInvitees) break;
        auto it = usersByName_.find(name);
        if (it == usersByName_.end() || it->second == user || it->second->detached) continue;
        if (std::find(invitees.begin(), invitees.end(), it->second) == invitees.end())
            invitees.push_back(it->second);
    }
    for (const UserPtr& invitee : invitees) {
        std::pair<int32_t, int32_t> users{user->id, invitee->id};
        // Replacing comes before the limit test because it frees a place: with a limit of 4 and 4
        // in flight, asking the same invitee again drops to 3 and then returns to 4.
        if (auto old = invitationsByUsers_.find(users); old != invitationsByUsers_.end())
            EraseInvitation(invitations_.find(old->second));
        if (user->pendingInvitations >= limits_.maxInvitees) break;
        int32_t id = nextInvitationId_++;
        if (nextInvitationId_ <= 0) nextInvitationId_ = 1;
        // Three records must stay in step: this entry, the pair index and the inviter's
        // pendingInvitations; EraseInvitation undoes all three. The entry holds weak pointers, so
        // it keeps neither user alive. A 30 s invitation expires at now + 30000 ms.
        invitations_[id] = {id, user, invitee, now + seconds * 1000, users};
        invitationsByUsers_[users] = id;
        user->pendingInvitations++;
        invitee->Send(MessageKind::Invitation, wire::Object()
                                                   .PutInt(k::InvitationId, id)
                                                   .PutInt(k::UserId, user->id)
                                                   .PutUtfString(k::UserName, user->name)
                                                   .PutShort(k::Seconds, static_cast<int16_t>(seconds))
                                                   .PutObject(k::Params, params));
    }
}

void Zone::EraseInvitation(std::map<int32_t, Invitation>::iterator it) {
    // Accepting end() lets callers pass the result of find directly.
    if (it == invitations_.end()) return;
    if (auto inviter = it->second.inviter.lock()) inviter->pendingInvitations--;
    // Uses the ids stored in the entry, since either user may be gone by now, and must come before
    // the erase that destroys the entry.
    invitationsByUsers_.erase(it->second.users);
    invitations_.erase(it);
}

void Zone::ReplyInvitation(const UserPtr& user, int32_t invitationId, int16_t answer) {
    auto it = invitations_.find(invitationId);
    // A number that is unknown, already answered, expired or meant for another user gets the same
    // error, so nobody can answer an invitation that is not theirs.
    if (it == invitations_.end() || it->second.invitee.lock() != user) {
        user->Send(MessageKind::InvitationReplyError,
                   ErrorBody(wire::invitation_error::NotWaiting,
                             "no invitation " + std::to_string(invitationId) +
                                 " waits for an answer"));
        return;
    }
    // Locked before the erase, which destroys the entry. Erasing before the reply goes out means a
    // second answer finds nothing.
    auto inviter = it->second.inviter.lock();
    EraseInvitation(it);
    if (!inviter || inviter->removed) return;
    // Any answer other than Accept is passed on as Refuse, so an invitee cannot make the inviter
    // see Expired or an undefined value.
    inviter->Send(MessageKind::InvitationReplyReceived,
                  wire::Object()
                      .PutInt(k::InvitationId, invitationId)
                      .PutShort(k::Reply, answer == reply::Accept ? reply::Accept : reply::Refuse)
                      .PutInt(k::UserId, user->id)
                      .PutUtfString(k::UserName, user->name));
}

void Zone::ExpireInvitations(int64_t now) {
    for (auto it = invitations_.begin(); it != invitations_.end();) {
        // An expiry equal to now counts as past. Housekeeping calls this, so an invitation can
        // still be answered until the first sweep after its time.
        if (it->second.expiresAtMs > now) {
            ++it;
            continue;
        }
        auto inviter = it->second.inviter.lock();
        auto invitee = it->second.invitee.lock();
        // Only the inviter is told, with the reply code Expired; the invitee's id and name are
        // added if that user object still exists.
        if (inviter && !inviter->removed) {
            wire::Object body;
            body.PutInt(k::InvitationId, it->first).PutShort(k::Reply, reply::Expired);
            if (invitee)
                body.PutInt(k::UserId, invitee->id).PutUtfString(k::UserName, invitee->name);
            inviter->Send(MessageKind::InvitationReplyReceived, body);
        }
        // The iterator moves on before its old entry is erased; erasing from a std::map leaves the
        // other iterators valid.
        EraseInvitation(it++);
    }
}

void Zone::ForgetInvitationsOf(const UserPtr& user) {
    // Drops invitations in both directions when RemoveUser lets a user go, and sends nothing to
    // the other side. Those sent to this user also free a place in their inviters'
    // pendingInvitations.
    for (auto inv = invitations_.begin(); inv != invitations_.end();) {
        auto inviter = inv->second.inviter.lock();
        auto invitee = inv->second.invitee.lock();
        if (inviter == user || invitee == user)
            EraseInvitation(inv++);
        else
            ++inv;
    }
}

void Zone::PrivateMessage(const UserPtr& user, int32_t toUserId, std::string text,
                          wire::Object params) {
    if (user->removed) return;
    // The limit is in bytes of UTF-8, so accented text reaches it with fewer characters. The
    // sender gets no error, only a missing echo, and the same holds for an unknown id below.
    if (static_cast<int>(text.size()) > limits_.maxTextLength) {
        spdlog::info("user {}: private message over {} bytes dropped", user->id,
                     limits_.maxTextLength);
        return;
    }
    auto it = usersById_.find(toUserId);
    if (it == usersById_.end()) return;
    wire::Object body;
    body.PutUtfString(k::Text, std::move(text));
    body.PutObject(k::Params, std::move(params));
    body.PutInt(k::UserId, user->id);
    body.PutUtfString(k::UserName, user->name);
    it->second->Send(MessageKind::PrivateMessageReceived, body);
    // The sender gets the same body back as an echo, with its own id as UserId; the test keeps a
    // message to oneself from arriving twice.
    if (it->second != user) user->Send(MessageKind::PrivateMessageReceived, body);
}

// ---------------------------------------------------------------- any thread

void Zone::BroadcastModeratorMessage(const std::string& text) {
    OnZone([this, text] {
        // Encoded once and the same bytes sent to every user, rather than once per user; if
        // encoding fails, nobody gets anything.
        std::string frame;
        if (!wire::EncodeFrame(MessageKind::ModeratorMessage,
                               wire::Object().PutUtfString(k::Text, text), frame))
            return;
        for (auto& [id, user] : usersById_) user->SendFrame(frame);
        spdlog::info("moderator message to {} users", usersById_.size());
    });
}

}  // namespace server
