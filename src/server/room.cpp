/*
 * Runs one room: it keeps the member list, announces joins and leaves, passes requests to the
 * extension and wakes it at the time it asked for. The state is touched without a lock, so calls
 * must come in on the strand, where the timer's waits and the posted tasks run too. When the last
 * member leaves, the room closes for good, and from then on it refuses joins, matches, requests
 * and wakes.
 */
#include "server/room.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "asio/post.hpp"
#include "wire/codec.h"

namespace server {

// The properties are copied from the member settings, because s has already been moved from. The
// settings keep the starting values while properties_ may change. The timer is built on the
// strand, so its handler needs no hop. The room must be owned by a shared_ptr before AddUser,
// WakeAt or Poster is called, as they hand out pointers to it.
Room::Room(int32_t roomId, RoomSettings s, asio::any_io_executor executor,
           std::unique_ptr<RoomExtension> extension, Services& services)
    : id(roomId),
      settings(std::move(s)),
      strand_(asio::make_strand(executor)),
      extension_(std::move(extension)),
      timer_(strand_),
      services_(services),
      properties_(settings.properties) {}

bool Room::IsMember(const UserPtr& user) const {
    return std::find(members_.begin(), members_.end(), user) != members_.end();
}

wire::Object Room::Describe() const {
    wire::Object o;
    o.PutInt(wire::key::RoomId, id);
    o.PutUtfString(wire::key::Name, settings.name);
    o.PutUtfString(wire::key::Group, settings.group);
    o.PutShort(wire::key::MaxUsers, static_cast<int16_t>(settings.maxUsers));
    o.PutBool(wire::key::IsPrivate, settings.isPrivate);
    o.PutBool(wire::key::IsGame, settings.isGame);
    o.PutBool(wire::key::GameStarted, gameStarted_);
    o.PutObject(wire::key::RoomProperties, properties_);
    std::vector<int32_t> ids;
    std::vector<std::string> names;
    // The two lists run in parallel, in order of joining: the name at place i belongs to the id at
    // place i.
    for (const auto& m : members_) {
        ids.push_back(m->id);
        names.push_back(m->name);
    }
    o.PutIntArray(wire::key::UserIds, std::move(ids));
    o.PutUtfStringArray(wire::key::UserNames, std::move(names));
    return o;
}

const char* Room::AddUser(const UserPtr& user) {
    if (closed_) return wire::room_error::NotFound;
    if (IsMember(user)) return wire::room_error::BadRequest;
    // With maxUsers 2, a third user finds 2 >= 2 and is refused. This test on the strand is the
    // one that counts; memberCount_ is only a hint for other threads, which is why relaxed order
    // is enough.
    if (static_cast<int>(members_.size()) >= settings.maxUsers) return wire::room_error::Full;
    members_.push_back(user);
    memberCount_.store(static_cast<int>(members_.size()), std::memory_order_relaxed);
    // The user is in the room before it hears so: its first request to the room (the
    // lobby sends "init.i" on RoomJoin) must find it there, not race the zone's update.
    user->SetCurrentRoom(shared_from_this());
    wire::Object enter;
    enter.PutInt(wire::key::RoomId, id);
    enter.PutInt(wire::key::UserId, user->id);
    enter.PutUtfString(wire::key::UserName, user->name);
    for (const auto& m : members_)
        if (m != user) m->Send(wire::MessageKind::UserEnterRoom, enter);
    // The description already lists the newcomer. It is sent before the extension hears of the
    // join, so anything the extension sends in OnUserJoin follows RoomJoin.
    user->Send(wire::MessageKind::RoomJoin, Describe());
    if (extension_) extension_->OnUserJoin(*this, user);
    return nullptr;
}

// Answers false for a user who is not a member, even if the room is closed already. The user's own
// current room is left as it is.
bool Room::RemoveUser(const UserPtr& user, bool tellUser) {
    auto it = std::find(members_.begin(), members_.end(), user);
    if (it == members_.end()) return false;
    members_.erase(it);
    memberCount_.store(static_cast<int>(members_.size()), std::memory_order_relaxed);
    wire::Object exit;
    exit.PutInt(wire::key::RoomId, id);
    exit.PutInt(wire::key::UserId, user->id);
    exit.PutUtfString(wire::key::UserName, user->name);
    for (const auto& m : members_) m->Send(wire::MessageKind::UserExitRoom, exit);
    if (tellUser)
        user->Send(wire::MessageKind::RoomLeft, wire::Object().PutInt(wire::key::RoomId, id));
    // The extension is told once the user is out of Members() but before the room closes, so it
    // also hears of the last member leaving. A wake it asks for at that point is called off just
    // below.
    if (extension_) extension_->OnUserLeave(*this, user);
    if (members_.empty()) {
        closed_ = true;
        WakeAt(0);
    }
    return closed_;
}

bool Room::Matches(const wire::MatchExpression& expression) const {
    if (closed_) return false;
    return expression.Evaluate(
        [this](std::string_view name) -> std::optional<wire::ExpressionValue> {
            // Names that start with '$' are the room's built-in facts, so a property whose own
            // name starts with '$' cannot be matched.
            if (name.empty() || name[0] != '$') {
                const wire::Value* v = properties_.Find(name);
                if (!v) return std::nullopt;
                // All three integer widths become int64_t, so an expression need not know how a
                // property was stored. Types not listed here, such as arrays, count as if the
                // property were absent.
                switch (wire::TypeOf(*v)) {
                    case wire::ValueType::Bool:
                        return std::get<bool>(*v);
                    case wire::ValueType::Short:
                        return int64_t(std::get<int16_t>(*v));
                    case wire::ValueType::Int:
                        return int64_t(std::get<int32_t>(*v));
                    case wire::ValueType::Long:
                        return std::get<int64_t>(*v);
                    case wire::ValueType::UtfString:
                        return std::get<std::string>(*v);
                    default:
                        return std::nullopt;
                }
            }
            if (name == "$name") return settings.name;
            if (name == "$group") return settings.group;
            if (name == "$isPrivate") return settings.isPrivate;
            if (name == "$isGame") return settings.isGame;
            if (name == "$gameStarted") return gameStarted_;
            if (name == "$userCount") return int64_t(members_.size());
            if (name == "$maxUsers") return int64_t(settings.maxUsers);
            if (name == "$hasFreeSlot")
                return static_cast<int>(members_.size()) < settings.maxUsers;
            return std::nullopt;
        });
}

void Room::HandleRequest(const UserPtr& user, std::string_view cmd, const wire::Object& params) {
    // Membership is tested when the request runs on the strand, so one from a user who has left by
    // then is dropped.
    if (closed_ || !IsMember(user)) {
        spdlog::info("room {}: request \"{}\" from user {} who is not in it, refused", id, cmd,
                     user->id);
        return;
    }
    if (!extension_) {
        spdlog::debug("room {}: no extension for \"{}\"", id, cmd);
        return;
    }
    extension_->OnRequest(*this, user, cmd, params);
}

// The time is in milliseconds on the steady clock, and 0 calls the wake off. With the timer armed
// for 1000, WakeAt(5000) only stores 5000, while WakeAt(400) arms it again at once.
void Room::WakeAt(int64_t atMs) {
    if (closed_) atMs = 0;
    wakeAtMs_ = atMs;
    // The timer is set again only for a wake earlier than the one it waits for. A later
    // one (every move puts the turn's deadline further on) is taken up when the armed
    // wait ends, so a move costs no cancel and no new wait; a wake called off leaves the
    // armed wait to find nothing due.
    if (atMs == 0 || (armedAtMs_ != 0 && armedAtMs_ <= atMs)) return;
    Arm(atMs);
}

void Room::Arm(int64_t atMs) {
    armedAtMs_ = atMs;
    timer_.expires_at(asio::steady_timer::time_point(std::chrono::milliseconds(atMs)));
    // The weak pointer keeps a waiting timer from holding the room alive. Setting a new expiry
    // cancels the old wait with an error, but a handler already queued arrives without one, and
    // the comparison with armedAtMs_ stops that one.
    timer_.async_wait([weak = weak_from_this(), atMs](asio::error_code ec) {
        auto self = weak.lock();
        // An earlier wake armed the timer again meanwhile: that wait is the one.
        if (ec || !self || self->armedAtMs_ != atMs) return;
        self->armedAtMs_ = 0;
        if (self->closed_ || self->wakeAtMs_ == 0) return;
        // Armed for 1000 while the wake has moved to 5000: nothing is due yet, so the timer is set
        // for the rest of the way.
        if (self->wakeAtMs_ > atMs) return self->Arm(self->wakeAtMs_);
        // Cleared before the call, so that a new WakeAt made inside OnWake is kept and arms the
        // timer afresh.
        self->wakeAtMs_ = 0;
        if (self->extension_) self->extension_->OnWake(*self);
    });
}

// The function it returns may outlive the room: a task is then dropped without being run. Once
// posted, a task holds the room until it has run on the strand. It runs even if the room has
// closed, so the task must allow for that.
std::function<void(RoomContext::Task)> Room::Poster() {
    return [weak = weak_from_this()](Task task) {
        auto self = weak.lock();
        if (!self) return;
        asio::post(self->strand_, [self, task = std::move(task)] { task(*self); });
    };
}

void Room::SendTo(const UserPtr& user, std::string_view cmd, const wire::Object& params) {
    SendExtensionResponse(user, cmd, params, id);
}

void Room::SendToAll(std::string_view cmd, const wire::Object& params) {
    std::string frame;
    // The frame is encoded once and the same bytes go to each member. If encoding fails, nobody
    // gets anything.
    if (!EncodeExtensionResponse(cmd, params, id, frame)) return;
    for (const auto& m : members_) m->SendFrame(frame);
}

}  // namespace server
