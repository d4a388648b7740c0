// Rooms: create, join by id, quick join by match expression, leave, and the
// extension requests that go to a room or to the zone.

#include <spdlog/spdlog.h>

#include <algorithm>

#include "server/log_text.h"
#include "server/secret_hash.h"
#include "server/zone.h"
#include "wire/codec.h"

namespace server {

namespace k = wire::key;
namespace room_error = wire::room_error;
using wire::MessageKind;
using wire::ValueType;

// ---------------------------------------------------------------- session strand

void Zone::OnExtensionRequest(const SessionPtr& s, const UserPtr& user, wire::Message& m) {
    // Runs on the session strand: it only decides where the request goes, and the extension code
    // runs on the strand of the room or of the zone.
    const wire::Object& body = m.body;
    std::string cmd = *body.GetUtfString(k::Command);
    // Nested objects are immutable and shared: the request's parameters travel
    // to the room without a copy.
    static const wire::ObjectPtr noParams = std::make_shared<const wire::Object>();
    // Starting from the shared empty object means both strands can dereference params without a
    // null test; a missing or non-object Params keeps it.
    wire::ObjectPtr params = noParams;
    if (const wire::Value* p = body.Find(k::Params); p && wire::TypeOf(*p) == ValueType::Object)
        params = std::get<wire::ObjectPtr>(*p);
    // A missing id becomes -1, and a negative id sends the request to the zone's extension instead
    // of a room.
    int32_t roomId = body.GetIntOr(k::RoomId, -1);
    if (roomId >= 0) {
        // The hot path of a match: straight to the room's strand, not through the zone.
        RoomPtr room = user->CurrentRoom();
        // The id must name the room the user is in now: a user in room 7 who asks for room 9 is
        // logged and dropped, and no reply is sent.
        if (!room || room->id != roomId) {
            spdlog::info("session {}: \"{}\" from {} for room {} that it is not in, refused",
                         s->Id(), LogText(cmd), user->name, roomId);
            return;
        }
        // The lambda holds shared pointers to the room and user, so both outlive the wait in the
        // room's queue even if the user leaves meanwhile.
        asio::post(room->Strand(), [room, user, cmd = std::move(cmd), params = std::move(params)] {
            room->HandleRequest(user, cmd, *params);
        });
        return;
    }
    OnZone([this, user, cmd = std::move(cmd), params = std::move(params)] {
        // The user may have been removed while this waited in the queue, so the test belongs here
        // and not before the post.
        if (user->removed) return;
        if (!zoneExtension_ || !zoneExtension_->OnRequest(services_, user, cmd, *params))
            spdlog::debug("zone: unknown command \"{}\" from user {} dropped", LogText(cmd),
                          user->id);
    });
}

void Zone::OnCreateRoom(const SessionPtr&, const UserPtr& user, wire::Message& m) {
    RoomSettings rs;
    const wire::Object& b = m.body;
    rs.name = *b.GetUtfString(k::Name);
    rs.password = b.GetUtfStringOr(k::Password, "");
    rs.group = b.GetUtfStringOr(k::Group, "default");
    rs.maxUsers = b.GetShort(k::MaxUsers).value_or(wire::kDefaultRoomUsers);
    rs.maxSpectators = b.GetShort(k::MaxSpectators).value_or(0);
    // Without an explicit flag, a room with a password is private and one without is public; a
    // flag in the request wins over both.
    rs.isPrivate = b.GetBoolOr(k::IsPrivate, !rs.password.empty());
    rs.isGame = b.GetBoolOr(k::IsGame, true);
    rs.minPlayers = b.GetShort(k::MinPlayers).value_or(wire::kDefaultRoomUsers);
    rs.notifyStart = b.GetBoolOr(k::NotifyStart, true);
    rs.extensionId = b.GetUtfStringOr(k::ExtensionId, "");
    rs.extensionClass = b.GetUtfStringOr(k::ExtensionClass, "");
    if (const wire::Object* p = b.GetObject(k::RoomProperties)) rs.properties = *p;
    // The lambda is mutable so that rs can be moved on into CreateRoom; captured as const, it
    // would be copied.
    OnZone([this, user, rs = std::move(rs)]() mutable { CreateRoom(user, std::move(rs)); });
}

void Zone::OnJoinRoom(const SessionPtr&, const UserPtr& user, wire::Message& m) {
    int32_t id = *m.body.GetInt(k::RoomId);
    std::string pw = m.body.GetUtfStringOr(k::Password, "");
    OnZone([this, user, id, pw] { JoinRoom(user, id, pw); });
}

void Zone::OnQuickJoin(const SessionPtr&, const UserPtr& user, wire::Message& m) {
    std::string expr = *m.body.GetUtfString(k::Expression);
    std::vector<std::string> groups;
    if (auto g = m.body.GetUtfStringArray(k::Groups)) groups = *g;
    OnZone([this, user, expr, groups = std::move(groups)]() mutable {
        QuickJoin(user, expr, std::move(groups));
    });
}

void Zone::OnLeaveRoom(const SessionPtr&, const UserPtr& user, wire::Message& m) {
    int32_t id = m.body.GetIntOr(k::RoomId, -1);
    OnZone([this, user, id] {
        // The room is read here, on the zone strand, so that joins finished since the request
        // arrived count. A negative id leaves whatever room the user is in; an id of 5 while the
        // user is in room 8 does nothing, so a late request cannot pull the user out of a newer
        // room.
        auto room = user->CurrentRoom();
        if (room && (id < 0 || room->id == id)) LeaveCurrentRoom(user, true);
    });
}

// ---------------------------------------------------------------- zone strand

namespace {

// Whether RoomAdd and RoomJoin of the room could be sent even when it is full:
// properties that fill a frame would leave the creator without any reply.
bool RecordFits(const RoomSettings& rs) {
    constexpr size_t kMemberNameBytes = 32;  // player ids are far shorter
    wire::Object record;
    // Builds the largest member list the room can have: with maxUsers 4 that is 4 ids and 4 names
    // of 32 bytes, 128 bytes of names. The maxUsers value must already be range-checked, because
    // it sizes both vectors.
    record.PutInt(k::RoomId, 0)
        .PutUtfString(k::Name, rs.name)
        .PutUtfString(k::Group, rs.group)
        .PutShort(k::MaxUsers, static_cast<int16_t>(rs.maxUsers))
        .PutBool(k::IsPrivate, rs.isPrivate)
        .PutBool(k::IsGame, rs.isGame)
        .PutBool(k::GameStarted, false)
        .PutObject(k::RoomProperties, rs.properties)
        .PutIntArray(k::UserIds, std::vector<int32_t>(rs.maxUsers))
        .PutUtfStringArray(k::UserNames, std::vector<std::string>(
                                             rs.maxUsers, std::string(kMemberNameBytes, '0')));
    std::string frame;
    return wire::EncodeFrame(MessageKind::RoomJoin, record, frame);
}

}  // namespace

// Zone strand. The current room is cleared at once, so later requests naming it are refused, while
// the member list is changed afterwards on the room's own strand. A true result from RemoveUser
// comes back to the zone to see whether the room can be forgotten.
void Zone::LeaveCurrentRoom(const UserPtr& user, bool tellUser) {
    RoomPtr room = user->CurrentRoom();
    if (!room) return;
    user->SetCurrentRoom(nullptr);
    asio::post(room->Strand(), [this, room, user, tellUser] {
        if (room->RemoveUser(user, tellUser)) OnZone([this, room] { EraseRoomIfClosed(room); });
    });
}

// Travels from zone to room and back to zone, since the maps belong to the zone strand and the
// closed state to the room's.
void Zone::EraseRoomIfClosed(const RoomPtr& room) {
    auto it = rooms_.find(room->id);
    if (it == rooms_.end() || it->second != room) return;
    // Closed is set on the room's strand; ask it there before forgetting the room.
    asio::post(room->Strand(), [this, room] {
        if (!room->Closed()) return;
        OnZone([this, room] {
            auto it = rooms_.find(room->id);
            // Looked up again because two departures can both get this far: the second finds the
            // room gone and must not lower roomCount_ twice.
            if (it == rooms_.end() || it->second != room) return;
            rooms_.erase(it);
            // The map, the name index and the count change together, as in CreateRoom. Until this
            // runs, a new room with the same name is refused as taken.
            roomIdsByName_.erase(room->settings.name);
            roomCount_--;
        });
    });
}

// Every refusal comes before a room id is used up or a map entry made, so a failed request leaves
// the zone's room tables as they were.
void Zone::CreateRoom(const UserPtr& user, RoomSettings rs) {
    if (user->removed) return;
    auto fail = [&](const char* code, const std::string& msg) {
        user->Send(MessageKind::RoomCreationError, ErrorBody(code, msg));
    };
    // The limit counts bytes, not characters, so a name in a multi-byte script reaches it with
    // fewer letters.
    if (rs.name.empty() || static_cast<int>(rs.name.size()) > limits_.maxRoomNameLength)
        return fail(
            room_error::BadRequest,
            "a room name needs 1 to " + std::to_string(limits_.maxRoomNameLength) + " bytes");
    if (rs.maxUsers < 1 || rs.maxUsers > wire::kMaxRoomUsers || rs.maxSpectators < 0 ||
        rs.maxSpectators > wire::kMaxRoomUsers)
        return fail(room_error::BadRequest, "room size out of range");
    // Has to follow the range check, as RecordFits sizes its vectors from maxUsers.
    if (!RecordFits(rs))
        return fail(room_error::BadRequest,
                    "the room's record (its properties) would not fit in one frame");
    if (roomIdsByName_.count(rs.name))
        return fail(room_error::NameTaken, "a room named " + rs.name + " exists");
    if (static_cast<int>(rooms_.size()) >= limits_.maxRooms)
        return fail(room_error::TooManyRooms, "too many rooms");
    // Checked before the room is made, because creation ends in JoinInto, which sets the flag
    // without testing it.
    if (user->joining) return fail(room_error::Busy, "a join is already under way");
    std::unique_ptr<RoomExtension> ext;
    if (!rs.extensionId.empty()) {
        // Comes after the other checks so that a request refused by them builds no extension.
        // Without an extension id the room gets a null one.
        ext = extensions_.Create(rs.extensionId);
        if (!ext)
            return fail(room_error::UnknownExtension,
                        "no room extension \"" + rs.extensionId + "\"");
    }
    // The room runs on its creator's event loop, so the creator's requests and the frames
    // the room sends back stay on one thread; a creator without a connection (resuming)
    // gets the next loop in turn.
    auto session = user->GetSession();
    // The settings are moved into the room here; from this point the name must be read from
    // room->settings, not from rs.
    auto room = std::make_shared<Room>(nextRoomId_++, std::move(rs),
                                       session ? session->Executor() : roomExecutor_(),
                                       std::move(ext), services_);
    rooms_[room->id] = room;
    roomIdsByName_[room->settings.name] = room->id;
    roomCount_++;
    // Posted before JoinInto posts AddUser to the same strand, so the creator is sent RoomAdd
    // before the join is handled. Describe also has to run on that strand.
    asio::post(room->Strand(),
               [room, user] { user->Send(MessageKind::RoomAdd, room->Describe()); });
    // The creator goes into the new room, as the lobby expects.
    JoinInto(user, room);
}

void Zone::JoinRoom(const UserPtr& user, int32_t roomId, const std::string& password) {
    if (user->removed) return;
    auto fail = [&](const char* code, const std::string& msg) {
        user->Send(MessageKind::RoomJoinError, ErrorBody(code, msg));
    };
    if (user->joining) return fail(room_error::Busy, "a join is already under way");
    auto it = rooms_.find(roomId);
    if (it == rooms_.end()) return fail(room_error::NotFound, "no room " + std::to_string(roomId));
    const RoomPtr& room = it->second;
    // A room without a password ignores whatever password was sent.
    if (!room->settings.password.empty() && !SameToken(room->settings.password, password))
        return fail(room_error::WrongPassword, "wrong room password");
    JoinInto(user, room);
}

// Callers must have checked that joining is false. The flag stays set until JoinDone, which keeps
// a user from being in two joins at once while the work is on the room's strand.
void Zone::JoinInto(const UserPtr& user, const RoomPtr& room) {
    user->joining = true;
    // The old room is left before the new one has answered, so a refused join ends with the user
    // in no room. Joining the room the user is already in skips the leave and lets AddUser answer.
    if (user->CurrentRoom() != room) LeaveCurrentRoom(user, true);
    asio::post(room->Strand(), [this, room, user] {
        // Null means the user was added; otherwise it is an error code. The bare pointer crosses
        // to the zone strand, so it must point to text that outlives this call.
        const char* error = room->AddUser(user);
        OnZone([this, room, user, error] { JoinDone(user, room, error); });
    });
}

void Zone::JoinDone(const UserPtr& user, const RoomPtr& room, const char* error) {
    // Cleared before any of the returns below, or the user's later joins would all be refused as
    // busy.
    user->joining = false;
    if (error) {
        // The keys are std::string so that the lookup compares the text of the code, not its
        // address.
        static const std::map<std::string, std::string> kTexts = {
            {room_error::NotFound, "the room is gone"},
            {room_error::Full, "the room is full"},
            {room_error::BadRequest, "already in the room"}};
        auto t = kTexts.find(error);
        user->Send(MessageKind::RoomJoinError,
                   ErrorBody(error, t == kTexts.end() ? "cannot join" : t->second));
        return;
    }
    if (user->removed) {
        // Gone while the join travelled: take the user out again.
        asio::post(room->Strand(), [this, room, user] {
            if (room->RemoveUser(user, false)) OnZone([this, room] { EraseRoomIfClosed(room); });
        });
        return;
    }
    // Only now does OnExtensionRequest accept this user's requests for the room; a refused join
    // never gets here.
    user->SetCurrentRoom(room);
}

void Zone::QuickJoin(const UserPtr& user, const std::string& text,
                     std::vector<std::string> groups) {
    if (user->removed) return;
    // Held by shared pointer, like the candidates, because the search goes on from strand to
    // strand after this function has returned.
    auto expression = std::make_shared<wire::MatchExpression>();
    std::string error;
    if (!wire::MatchExpression::Parse(text, *expression, error)) {
        user->Send(MessageKind::RoomJoinError,
                   ErrorBody(room_error::BadRequest, "match expression: " + error));
        return;
    }
    if (user->joining) {
        user->Send(MessageKind::RoomJoinError,
                   ErrorBody(room_error::Busy, "a join is already under way"));
        return;
    }
    // A snapshot of the rooms as they are now: rooms made later are not tried, and the pointers
    // keep the listed ones alive until the search ends.
    auto candidates = std::make_shared<std::vector<RoomPtr>>();
    RoomPtr current = user->CurrentRoom();
    for (const auto& [id, room] : rooms_) {
        // LooksFull only thins out the list; the binding answer comes from AddUser on the room's
        // strand.
        if (room == current || room->LooksFull()) continue;
        // A room with a password takes only those who know it (a friend's or a rematch
        // room, whatever its "pr" flag says): quick join never offers it.
        if (!room->settings.password.empty()) continue;
        // An empty group list accepts rooms of any group.
        if (!groups.empty() &&
            std::find(groups.begin(), groups.end(), room->settings.group) == groups.end())
            continue;
        candidates->push_back(room);
    }
    // Set before the search starts, so that no other join begins during it. The current room is
    // left before a match is known, so a search without a result ends with the user in no room.
    user->joining = true;
    LeaveCurrentRoom(user, true);
    TryQuickJoin(user, expression, candidates, 0);
}

// Tries one candidate per call, each on its own room's strand. With three candidates, where the
// first does not match and the second refuses the user, the chain posts to each in turn and ends
// in JoinDone with the third.
void Zone::TryQuickJoin(const UserPtr& user, std::shared_ptr<wire::MatchExpression> expression,
                        std::shared_ptr<std::vector<RoomPtr>> candidates, size_t next) {
    // Also covers an empty list on the very first call.
    if (next >= candidates->size()) {
        OnZone([user] {
            // This ending does not pass through JoinDone, so it has to clear the flag itself.
            user->joining = false;
            user->Send(MessageKind::RoomJoinError,
                       ErrorBody(room_error::NoMatch, "no room matches"));
        });
        return;
    }
    RoomPtr room = (*candidates)[next];
    asio::post(room->Strand(), [this, room, user, expression, candidates, next] {
        // Match and entry happen in one handler on the room's strand, so no other handler there
        // can change the room in between. A refusal by AddUser is not reported to the user; the
        // search just moves on.
        if (room->Matches(*expression) && !room->AddUser(user)) {
            OnZone([this, room, user] { JoinDone(user, room, nullptr); });
            return;
        }
        // Runs on the strand of the room just tried, so TryQuickJoin may touch zone state only
        // through OnZone.
        TryQuickJoin(user, expression, candidates, next + 1);
    });
}

}  // namespace server
