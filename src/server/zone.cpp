#include "server/zone.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include "asio/post.hpp"
#include "server/secret_hash.h"
#include "wire/server_constants.h"

namespace server {

namespace k = wire::key;
using wire::MessageKind;
using wire::ValueType;

namespace {

// The keys a request must carry with their types; the first one missing or of
// another type is the reason the connection is closed.
struct Need {
    std::string_view key;
    ValueType type;
    bool required = true;
};

std::string CheckShape(const wire::Message& m, std::initializer_list<Need> needs) {
    for (const Need& n : needs) {
        auto t = m.body.TypeOfKey(n.key);
        if (!t) {
            if (n.required)
                return std::string(wire::MessageKindName(m.kind)) + " needs \"" +
                       std::string(n.key) + "\"";
            continue;
        }
        if (*t != n.type)
            return std::string(wire::MessageKindName(m.kind)) + ": \"" + std::string(n.key) +
                   "\" must be " + wire::ValueTypeName(n.type) + ", not " + wire::ValueTypeName(*t);
    }
    return {};
}

std::string RandomToken() {
    unsigned char bytes[24];
    randombytes_buf(bytes, sizeof bytes);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

bool SameToken(const std::string& a, const std::string& b) {
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

wire::Object ErrorBody(std::string_view code, const std::string& message) {
    return wire::Object()
        .PutUtfString(k::ErrorCode, std::string(code))
        .PutUtfString(k::ErrorMessage, message);
}

}  // namespace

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

template <class F>
void Zone::OnZone(F&& f) {
    asio::post(strand_, std::forward<F>(f));
}

void Zone::LoginError(const std::shared_ptr<Session>& s, std::string_view code,
                      const std::string& message) {
    spdlog::info("session {}: login refused ({}): {}", s->Id(), code, message);
    s->Send(MessageKind::LoginError, ErrorBody(code, message));
}

// ---------------------------------------------------------------- session strand

void Zone::OnMessage(const std::shared_ptr<Session>& s, wire::Message&& m) {
    if (!wire::IsClientKind(m.kind)) {
        s->Close(std::string("protocol error: ") + wire::MessageKindName(m.kind) +
                 " is not a client message");
        return;
    }
    if (m.kind == MessageKind::KeepAlive) {
        if (m.body.GetBoolOr(k::Query, false)) s->Send(MessageKind::KeepAlive, wire::Object());
        return;
    }
    if (m.kind == MessageKind::Login) {
        std::string bad = CheckShape(m, {{k::UserName, ValueType::UtfString},
                                         {k::Password, ValueType::UtfString},
                                         {k::Zone, ValueType::UtfString},
                                         {k::Params, ValueType::Object, false}});
        if (!bad.empty()) return s->Close("bad request: " + bad);
        return HandleLogin(s, m.body);
    }
    if (m.kind == MessageKind::Resume) {
        std::string bad = CheckShape(
            m, {{k::UserName, ValueType::UtfString}, {k::ResumeToken, ValueType::UtfString}});
        if (!bad.empty()) return s->Close("bad request: " + bad);
        return HandleResume(s, m.body);
    }
    UserPtr user = s->user;
    if (!user) {
        s->Close(std::string("protocol error: ") + wire::MessageKindName(m.kind) + " before login");
        return;
    }
    std::string bad;
    switch (m.kind) {
        case MessageKind::Logout:
            s->user.reset();
            s->loggedIn = false;
            OnZone([this, user, s] {
                if (user->removed) return;
                RemoveUser(user, "logout");
                s->Send(MessageKind::LogoutOk, wire::Object());
            });
            return;
        case MessageKind::ExtensionRequest:
            bad = CheckShape(m, {{k::Command, ValueType::UtfString},
                                 {k::Params, ValueType::Object, false},
                                 {k::RoomId, ValueType::Int, false}});
            if (!bad.empty()) break;
            return HandleExtension(s, m.body);
        case MessageKind::CreateRoom: {
            bad = CheckShape(m, {{k::Name, ValueType::UtfString},
                                 {k::Password, ValueType::UtfString, false},
                                 {k::Group, ValueType::UtfString, false},
                                 {k::MaxUsers, ValueType::Short, false},
                                 {k::MaxSpectators, ValueType::Short, false},
                                 {k::IsPrivate, ValueType::Bool, false},
                                 {k::IsGame, ValueType::Bool, false},
                                 {k::MinPlayers, ValueType::Short, false},
                                 {k::NotifyStart, ValueType::Bool, false},
                                 {k::ExtensionId, ValueType::UtfString, false},
                                 {k::ExtensionClass, ValueType::UtfString, false},
                                 {k::RoomProperties, ValueType::Object, false}});
            if (!bad.empty()) break;
            RoomSettings rs;
            const wire::Object& b = m.body;
            rs.name = *b.GetUtfString(k::Name);
            rs.password = b.GetUtfStringOr(k::Password, "");
            rs.group = b.GetUtfStringOr(k::Group, "default");
            rs.maxUsers = b.GetShort(k::MaxUsers).value_or(2);
            rs.maxSpectators = b.GetShort(k::MaxSpectators).value_or(0);
            rs.isPrivate = b.GetBoolOr(k::IsPrivate, !rs.password.empty());
            rs.isGame = b.GetBoolOr(k::IsGame, true);
            rs.minPlayers = b.GetShort(k::MinPlayers).value_or(2);
            rs.notifyStart = b.GetBoolOr(k::NotifyStart, true);
            rs.extensionId = b.GetUtfStringOr(k::ExtensionId, "");
            rs.extensionClass = b.GetUtfStringOr(k::ExtensionClass, "");
            if (const wire::Object* p = b.GetObject(k::RoomProperties)) rs.properties = *p;
            OnZone([this, user, rs = std::move(rs)]() mutable { CreateRoom(user, std::move(rs)); });
            return;
        }
        case MessageKind::JoinRoom: {
            bad = CheckShape(m, {{k::RoomId, ValueType::Int},
                                 {k::Password, ValueType::UtfString, false},
                                 {k::LeaveRoomId, ValueType::Int, false}});
            if (!bad.empty()) break;
            int32_t id = *m.body.GetInt(k::RoomId);
            std::string pw = m.body.GetUtfStringOr(k::Password, "");
            OnZone([this, user, id, pw] { JoinRoom(user, id, pw); });
            return;
        }
        case MessageKind::QuickJoin: {
            bad = CheckShape(m, {{k::Expression, ValueType::UtfString},
                                 {k::Groups, ValueType::UtfStringArray, false},
                                 {k::LeaveRoomId, ValueType::Int, false}});
            if (!bad.empty()) break;
            std::string expr = *m.body.GetUtfString(k::Expression);
            std::vector<std::string> groups;
            if (auto g = m.body.GetUtfStringArray(k::Groups)) groups = *g;
            OnZone([this, user, expr, groups = std::move(groups)]() mutable {
                QuickJoin(user, expr, std::move(groups));
            });
            return;
        }
        case MessageKind::LeaveRoom: {
            bad = CheckShape(m, {{k::RoomId, ValueType::Int, false}});
            if (!bad.empty()) break;
            int32_t id = m.body.GetIntOr(k::RoomId, -1);
            OnZone([this, user, id] {
                auto room = user->CurrentRoom();
                if (room && (id < 0 || room->id == id)) LeaveCurrentRoom(user, true);
            });
            return;
        }
        case MessageKind::FindUsers: {
            bad = CheckShape(
                m, {{k::UserName, ValueType::UtfString}, {k::MaxResults, ValueType::Short, false}});
            if (!bad.empty()) break;
            std::string name = *m.body.GetUtfString(k::UserName);
            int max = m.body.GetShort(k::MaxResults).value_or(1);
            OnZone([this, user, name, max] { FindUsers(user, name, max); });
            return;
        }
        case MessageKind::InviteUsers: {
            bad = CheckShape(m, {{k::UserNames, ValueType::UtfStringArray},
                                 {k::Seconds, ValueType::Short, false},
                                 {k::Params, ValueType::Object, false}});
            if (!bad.empty()) break;
            auto names = *m.body.GetUtfStringArray(k::UserNames);
            int seconds = m.body.GetShort(k::Seconds).value_or(60);
            wire::Object params;
            if (auto p = m.body.GetObject(k::Params)) params = *p;
            OnZone([this, user, names = std::move(names), seconds,
                    params = std::move(params)]() mutable {
                InviteUsers(user, names, seconds, std::move(params));
            });
            return;
        }
        case MessageKind::InvitationReply: {
            bad = CheckShape(m, {{k::InvitationId, ValueType::Int}, {k::Reply, ValueType::Short}});
            if (!bad.empty()) break;
            int32_t id = *m.body.GetInt(k::InvitationId);
            int16_t reply = *m.body.GetShort(k::Reply);
            OnZone([this, user, id, reply] { ReplyInvitation(user, id, reply); });
            return;
        }
        case MessageKind::PrivateMessage: {
            bad = CheckShape(m, {{k::Text, ValueType::UtfString},
                                 {k::ToUserId, ValueType::Int},
                                 {k::Params, ValueType::Object, false}});
            if (!bad.empty()) break;
            std::string text = *m.body.GetUtfString(k::Text);
            int32_t to = *m.body.GetInt(k::ToUserId);
            wire::Object params;
            if (auto p = m.body.GetObject(k::Params)) params = *p;
            OnZone([this, user, to, text = std::move(text), params = std::move(params)]() mutable {
                PrivateMessage(user, to, std::move(text), std::move(params));
            });
            return;
        }
        default:
            bad = std::string(wire::MessageKindName(m.kind)) + " is not handled here";
            break;
    }
    s->Close("bad request: " + bad);
}

void Zone::HandleLogin(const std::shared_ptr<Session>& s, const wire::Object& body) {
    if (s->user || s->loginPending) {
        LoginError(s, wire::login_error::AlreadyLoggedIn, "this connection is already logged in");
        return;
    }
    const std::string name = *body.GetUtfString(k::UserName);
    if (*body.GetUtfString(k::Zone) != services_.config.zone) {
        LoginError(s, wire::login_error::WrongZone,
                   "no zone named \"" + *body.GetUtfString(k::Zone) + "\"");
        return;
    }
    if (services_.maintenance) {
        LoginError(s, wire::login_error::Maintenance, "the server is under maintenance");
        return;
    }
    if (services_.userCount >= limits_.maxUsers) {
        LoginError(s, wire::login_error::TooManyUsers, "the zone is full");
        return;
    }
    if (pendingLogins_.fetch_add(1) >= limits_.maxPendingLogins) {
        pendingLogins_--;
        LoginError(s, wire::login_error::ServerError, "too many logins at once, try again");
        return;
    }
    s->loginPending = true;
    wire::Object params;
    if (auto p = body.GetObject(k::Params)) params = *p;
    // Hashing takes tens of milliseconds by design: never on the event loop.
    asio::post(hashPool_, [this, s, name, params = std::move(params)]() mutable {
        const AccountSettings& as = services_.config.account;
        std::string secret = params.GetUtfStringOr("pwd", "");
        auto refuse = [&](std::string_view code, std::string msg) {
            pendingLogins_--;
            asio::post(s->Strand(), [s] { s->loginPending = false; });
            LoginError(s, code, msg);
        };
        Account account;
        if (name == "guest") {
            if (static_cast<int>(secret.size()) < as.minSecretLength)
                return refuse(wire::login_error::BadRequest,
                              "a new account needs a secret of at least " +
                                  std::to_string(as.minSecretLength) + " characters in \"pwd\"");
            auto hash = HashSecret(secret, as.hashOpsLimit, as.hashMemLimit);
            if (!hash) return refuse(wire::login_error::ServerError, "cannot hash the secret");
            account.secretHash = *hash;
            account.coins = as.startCoins;
            account.language = params.GetUtfStringOr(wire::ServerConstants::REG_LANG, "");
            account.devicePlatform = params.GetUtfStringOr(wire::ServerConstants::REG_DEVICE, "");
            account.deviceId = params.GetUtfStringOr(wire::ServerConstants::REG_DEVICE_ID, "");
            std::string error;
            if (!services_.storage.CreateAccount(account, error))
                return refuse(wire::login_error::ServerError,
                              "cannot create the account: " + error);
            if (account.nickname == account.playerId)
                account.nickname = as.nicknamePrefix + account.playerId;
            spdlog::info("session {}: new account {}", s->Id(), account.playerId);
        } else {
            auto found = services_.storage.FindAccount(name);
            if (!found)
                return refuse(wire::login_error::UnknownUser, "no account \"" + name + "\"");
            if (!VerifySecret(found->secretHash, secret))
                return refuse(wire::login_error::WrongSecret, "wrong secret for \"" + name + "\"");
            if (found->banned)
                return refuse(wire::login_error::Banned, "account " + name + " is banned");
            account = std::move(*found);
        }
        services_.storage.RecordLogin(
            account.playerId, params.GetUtfStringOr(wire::ServerConstants::REG_DEVICE_ID, ""));
        OnZone([this, s, account = std::move(account), params = std::move(params)]() mutable {
            pendingLogins_--;
            FinishLogin(s, std::move(account), std::move(params));
        });
    });
}

void Zone::HandleResume(const std::shared_ptr<Session>& s, const wire::Object& body) {
    if (s->user || s->loginPending)
        return s->Close("protocol error: resume on a logged-in connection");
    std::string name = *body.GetUtfString(k::UserName);
    std::string token = *body.GetUtfString(k::ResumeToken);
    s->loginPending = true;
    OnZone([this, s, name, token] {
        auto it = usersByName_.find(name);
        if (it == usersByName_.end() || !it->second->detached ||
            !SameToken(it->second->resumeToken, token)) {
            asio::post(s->Strand(), [s] { s->loginPending = false; });
            s->Send(MessageKind::ResumeError, ErrorBody("1", "nothing to resume"));
            return;
        }
        UserPtr user = it->second;
        user->detached = false;
        user->SetSession(s);
        asio::post(s->Strand(), [this, s, user] {
            s->loginPending = false;
            if (!s->user && !s->loggedIn) {
                s->user = user;
                s->loggedIn = true;
                auto room = user->CurrentRoom();
                s->Send(MessageKind::ResumeOk, wire::Object()
                                                   .PutInt(k::UserId, user->id)
                                                   .PutUtfString(k::UserName, user->name)
                                                   .PutInt(k::RoomId, room ? room->id : -1));
                spdlog::info("session {}: user {} resumed", s->Id(), user->name);
            }
            (void)this;
        });
    });
}

void Zone::HandleExtension(const std::shared_ptr<Session>& s, const wire::Object& body) {
    UserPtr user = s->user;
    std::string cmd = *body.GetUtfString(k::Command);
    // Nested objects are immutable and shared: the request's parameters travel
    // to the room without a copy.
    static const wire::ObjectPtr noParams = std::make_shared<const wire::Object>();
    wire::ObjectPtr params = noParams;
    if (const wire::Value* p = body.Find(k::Params); p && wire::TypeOf(*p) == ValueType::Object)
        params = std::get<wire::ObjectPtr>(*p);
    int32_t roomId = body.GetIntOr(k::RoomId, -1);
    if (roomId >= 0) {
        // The hot path of a match: straight to the room's strand, not through the zone.
        RoomPtr room = user->CurrentRoom();
        if (!room || room->id != roomId) {
            spdlog::info("session {}: \"{}\" from {} for room {} that it is not in, refused",
                         s->Id(), cmd, user->name, roomId);
            return;
        }
        asio::post(room->Strand(), [room, user, cmd = std::move(cmd), params = std::move(params)] {
            room->HandleRequest(user, cmd, *params);
        });
        return;
    }
    OnZone([this, user, cmd = std::move(cmd), params = std::move(params)] {
        if (user->removed) return;
        if (!zoneExtension_ || !zoneExtension_->OnRequest(services_, user, cmd, *params))
            spdlog::debug("zone: unknown command \"{}\" from user {} dropped", cmd, user->id);
    });
}

void Zone::OnClosed(const std::shared_ptr<Session>& s, CloseKind kind) {
    UserPtr user = std::move(s->user);
    s->user.reset();
    s->loggedIn = false;
    if (!user) return;
    OnZone([this, s, user, kind] {
        if (user->removed || user->GetSession() != s) return;  // resumed elsewhere meanwhile
        user->SetSession(nullptr);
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

// ---------------------------------------------------------------- zone strand

void Zone::FinishLogin(const std::shared_ptr<Session>& s, Account account, wire::Object params) {
    auto refuse = [&](std::string_view code, std::string msg) {
        asio::post(s->Strand(), [s] { s->loginPending = false; });
        LoginError(s, code, msg);
    };
    if (services_.maintenance)
        return refuse(wire::login_error::Maintenance, "the server is under maintenance");
    if (auto it = usersByName_.find(account.playerId); it != usersByName_.end()) {
        if (!it->second->detached)
            return refuse(wire::login_error::AlreadyLoggedIn,
                          account.playerId + " is already logged in");
        RemoveUser(it->second, "replaced by a new login");
    }
    if (services_.userCount >= limits_.maxUsers)
        return refuse(wire::login_error::TooManyUsers, "the zone is full");

    auto user = std::make_shared<User>();
    user->id = nextUserId_++;
    if (nextUserId_ <= 0) nextUserId_ = 1;
    user->name = account.playerId;
    user->nickname = account.nickname;
    user->resumeToken = RandomToken();
    user->SetSession(s);
    usersById_[user->id] = user;
    usersByName_[user->name] = user;
    services_.userCount++;

    namespace sc = wire;
    using C = wire::ServerConstants;
    wire::Object data;
    data.PutUtfString(C::PLAYER_NICKNAME, account.nickname);
    data.PutUtfString(C::PLAYER_GENDER, account.gender);
    data.PutUtfString(C::PLAYER_PHOTO_ID, account.photoId);
    data.PutUtfString(C::SERVER_VERSION, services_.config.serverVersion);
    data.PutInt(C::COUNT, services_.userCount.load());
    data.PutUtfString("bd", account.bankruptDate);
    data.PutInt("bt", account.bankruptTimes);
    data.PutInt("sic", account.signInCards);
    data.PutUtfString("tbt", account.treasureTime);
    data.PutIntArray(C::GAME_RECORDS, {account.wins, account.draws, account.losses});
    data.PutLong(C::COINS, account.coins);
    data.PutUtfString(C::BET_RATIO, services_.config.betRatios);
    data.PutUtfStringArray(C::ZONE_LIST, services_.config.zones);

    wire::Object reply;
    reply.PutInt(k::UserId, user->id);
    reply.PutUtfString(k::UserName, user->name);
    reply.PutUtfString(k::Zone, services_.config.zone);
    reply.PutUtfString(k::ResumeToken, user->resumeToken);
    reply.PutObject(k::Params, std::move(data));
    (void)params;

    asio::post(s->Strand(), [this, s, user, reply = std::move(reply)] {
        s->loginPending = false;
        if (s->user) return;
        s->user = user;
        (void)this;
        s->loggedIn = true;
        s->Send(MessageKind::LoginOk, reply);
        spdlog::info("session {}: {} logged in as user {}", s->Id(), user->name, user->id);
        // The connection may have closed before the reply found it.
        if (s->IsFinished()) {
            s->user.reset();
            OnZone([this, user] { RemoveUser(user, "gone before login completed"); });
        }
    });
}

void Zone::RemoveUser(UserPtr user, const char* why) {
    if (user->removed) return;
    user->removed = true;
    usersById_.erase(user->id);
    auto it = usersByName_.find(user->name);
    if (it != usersByName_.end() && it->second == user) usersByName_.erase(it);
    services_.userCount--;
    LeaveCurrentRoom(user, false);
    for (auto inv = invitations_.begin(); inv != invitations_.end();) {
        auto inviter = inv->second.inviter.lock();
        auto invitee = inv->second.invitee.lock();
        if (inviter == user || invitee == user)
            inv = invitations_.erase(inv);
        else
            ++inv;
    }
    user->SetSession(nullptr);
    spdlog::info("user {} ({}) left the zone: {}", user->id, user->name, why);
}

void Zone::LeaveCurrentRoom(const UserPtr& user, bool tellUser) {
    RoomPtr room = user->CurrentRoom();
    if (!room) return;
    user->SetCurrentRoom(nullptr);
    asio::post(room->Strand(), [this, room, user, tellUser] {
        if (room->RemoveUser(user, tellUser)) OnZone([this, room] { EraseRoomIfClosed(room); });
    });
}

void Zone::EraseRoomIfClosed(const RoomPtr& room) {
    auto it = rooms_.find(room->id);
    if (it == rooms_.end() || it->second != room) return;
    // Closed is set on the room's strand; ask it there before forgetting the room.
    asio::post(room->Strand(), [this, room] {
        if (!room->Closed()) return;
        OnZone([this, room] {
            auto it = rooms_.find(room->id);
            if (it == rooms_.end() || it->second != room) return;
            rooms_.erase(it);
            roomIdsByName_.erase(room->settings.name);
            roomCount_--;
        });
    });
}

void Zone::CreateRoom(const UserPtr& user, RoomSettings rs) {
    if (user->removed) return;
    auto fail = [&](const char* code, const std::string& msg) {
        user->Send(MessageKind::RoomCreationError, ErrorBody(code, msg));
    };
    if (rs.name.empty() || static_cast<int>(rs.name.size()) > limits_.maxRoomNameLength)
        return fail(
            room_error::BadRequest,
            "a room name needs 1 to " + std::to_string(limits_.maxRoomNameLength) + " bytes");
    if (rs.maxUsers < 1 || rs.maxUsers > 64 || rs.maxSpectators < 0 || rs.maxSpectators > 64)
        return fail(room_error::BadRequest, "room size out of range");
    if (roomIdsByName_.count(rs.name))
        return fail(room_error::NameTaken, "a room named " + rs.name + " exists");
    if (static_cast<int>(rooms_.size()) >= limits_.maxRooms)
        return fail(room_error::TooManyRooms, "too many rooms");
    if (user->joining) return fail(room_error::Busy, "a join is already under way");
    std::unique_ptr<RoomExtension> ext;
    if (!rs.extensionId.empty()) {
        ext = extensions_.Create(rs.extensionId);
        if (!ext)
            return fail(room_error::UnknownExtension,
                        "no room extension \"" + rs.extensionId + "\"");
    }
    auto room = std::make_shared<Room>(nextRoomId_++, std::move(rs), roomExecutor_(),
                                       std::move(ext), services_);
    rooms_[room->id] = room;
    roomIdsByName_[room->settings.name] = room->id;
    roomCount_++;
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
    if (!room->settings.password.empty() && !SameToken(room->settings.password, password))
        return fail(room_error::WrongPassword, "wrong room password");
    JoinInto(user, room);
}

void Zone::JoinInto(const UserPtr& user, const RoomPtr& room) {
    user->joining = true;
    if (user->CurrentRoom() != room) LeaveCurrentRoom(user, true);
    asio::post(room->Strand(), [this, room, user] {
        const char* error = room->AddUser(user);
        OnZone([this, room, user, error] { JoinDone(user, room, error); });
    });
}

void Zone::JoinDone(const UserPtr& user, const RoomPtr& room, const char* error) {
    user->joining = false;
    if (error) {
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
    user->SetCurrentRoom(room);
}

void Zone::QuickJoin(const UserPtr& user, const std::string& text,
                     std::vector<std::string> groups) {
    if (user->removed) return;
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
    auto candidates = std::make_shared<std::vector<RoomPtr>>();
    RoomPtr current = user->CurrentRoom();
    for (const auto& [id, room] : rooms_) {
        if (room == current) continue;
        if (!groups.empty() &&
            std::find(groups.begin(), groups.end(), room->settings.group) == groups.end())
            continue;
        candidates->push_back(room);
    }
    user->joining = true;
    LeaveCurrentRoom(user, true);
    TryQuickJoin(user, expression, candidates, 0);
}

void Zone::TryQuickJoin(const UserPtr& user, std::shared_ptr<wire::MatchExpression> expression,
                        std::shared_ptr<std::vector<RoomPtr>> candidates, size_t next) {
    if (next >= candidates->size()) {
        OnZone([this, user] {
            user->joining = false;
            user->Send(MessageKind::RoomJoinError,
                       ErrorBody(room_error::NoMatch, "no room matches"));
        });
        return;
    }
    RoomPtr room = (*candidates)[next];
    asio::post(room->Strand(), [this, room, user, expression, candidates, next] {
        if (room->Matches(*expression) && !room->AddUser(user)) {
            OnZone([this, room, user] { JoinDone(user, room, nullptr); });
            return;
        }
        TryQuickJoin(user, expression, candidates, next + 1);
    });
}

void Zone::FindUsers(const UserPtr& user, const std::string& name, int max) {
    std::vector<int32_t> ids;
    std::vector<std::string> names;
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

void Zone::InviteUsers(const UserPtr& user, const std::vector<std::string>& names, int seconds,
                       wire::Object params) {
    if (user->removed) return;
    seconds = std::clamp(seconds, 5, 300);
    int sent = 0;
    for (const std::string& name : names) {
        if (sent >= limits_.maxInvitees) break;
        auto it = usersByName_.find(name);
        if (it == usersByName_.end() || it->second == user || it->second->detached) continue;
        int32_t id = nextInvitationId_++;
        invitations_[id] = {id, user, it->second, Session::NowMs() + seconds * 1000};
        it->second->Send(MessageKind::Invitation,
                         wire::Object()
                             .PutInt(k::InvitationId, id)
                             .PutInt(k::UserId, user->id)
                             .PutUtfString(k::UserName, user->name)
                             .PutShort(k::Seconds, static_cast<int16_t>(seconds))
                             .PutObject(k::Params, params));
        ++sent;
    }
}

void Zone::ReplyInvitation(const UserPtr& user, int32_t invitationId, int16_t reply) {
    auto it = invitations_.find(invitationId);
    if (it == invitations_.end() || it->second.invitee.lock() != user) {
        user->Send(MessageKind::InvitationReplyError,
                   ErrorBody("1", "no invitation " + std::to_string(invitationId) +
                                      " waits for an answer"));
        return;
    }
    auto inviter = it->second.inviter.lock();
    invitations_.erase(it);
    if (!inviter || inviter->removed) return;
    inviter->Send(MessageKind::InvitationReplyReceived, wire::Object()
                                                            .PutInt(k::InvitationId, invitationId)
                                                            .PutShort(k::Reply, reply == 0 ? 0 : 1)
                                                            .PutInt(k::UserId, user->id)
                                                            .PutUtfString(k::UserName, user->name));
}

void Zone::PrivateMessage(const UserPtr& user, int32_t toUserId, std::string text,
                          wire::Object params) {
    if (user->removed) return;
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
    if (it->second != user) user->Send(MessageKind::PrivateMessageReceived, body);
}

// ---------------------------------------------------------------- any thread

void Zone::Kick(const std::string& playerId, const std::string& reason) {
    OnZone([this, playerId, reason] {
        auto it = usersByName_.find(playerId);
        if (it == usersByName_.end()) return;
        UserPtr user = it->second;
        auto s = user->GetSession();
        RemoveUser(user, "kicked");
        if (s) {
            asio::post(s->Strand(), [s] {
                s->user.reset();
                s->loggedIn = false;
            });
            s->Close(reason);
        }
    });
}

void Zone::BroadcastModeratorMessage(const std::string& text) {
    OnZone([this, text] {
        std::string frame;
        if (!wire::EncodeFrame(MessageKind::ModeratorMessage,
                               wire::Object().PutUtfString(k::Text, text), frame))
            return;
        for (auto& [id, user] : usersById_) user->SendFrame(frame);
        spdlog::info("moderator message to {} users", usersById_.size());
    });
}

void Zone::Housekeeping() {
    OnZone([this] {
        int64_t now = Session::NowMs();
        for (auto it = invitations_.begin(); it != invitations_.end();) {
            if (it->second.expiresAtMs > now) {
                ++it;
                continue;
            }
            auto inviter = it->second.inviter.lock();
            auto invitee = it->second.invitee.lock();
            if (inviter && !inviter->removed) {
                wire::Object body;
                body.PutInt(k::InvitationId, it->first).PutShort(k::Reply, 2);
                if (invitee)
                    body.PutInt(k::UserId, invitee->id).PutUtfString(k::UserName, invitee->name);
                inviter->Send(MessageKind::InvitationReplyReceived, body);
            }
            it = invitations_.erase(it);
        }
        std::vector<UserPtr> expired;
        for (auto& [id, user] : usersById_)
            if (user->detached && user->detachedUntilMs <= now) expired.push_back(user);
        for (auto& user : expired) RemoveUser(user, "no resume in time");
    });
}

void Zone::CloseAll(const std::string& reason) {
    OnZone([this, reason] {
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
