// Login, registration and resume: the requests that give a connection its user.

#include <spdlog/spdlog.h>

#include "server/log_text.h"
#include "server/secret_hash.h"
#include "server/zone.h"
#include "wire/server_constants.h"

namespace server {

namespace k = wire::key;
namespace lk = wire::login_key;
using wire::MessageKind;
using C = wire::ServerConstants;

// Leaves loginPending alone: a caller that has already set it must clear it with a post to the
// session's strand, as both refuse helpers do.
void Zone::LoginError(const SessionPtr& s, std::string_view code, const std::string& message) {
    spdlog::info("session {}: login refused ({}): {}", s->Id(), code, LogText(message));
    s->Send(MessageKind::LoginError, ErrorBody(code, message));
}

// ---------------------------------------------------------------- session strand

void Zone::OnLogin(const SessionPtr& s, const UserPtr&, wire::Message& m) {
    // A login crosses four stages: quick checks here on the session's strand, secret and storage
    // work on the hash pool, FinishLogin on the zone's strand, and the reply back on the session's
    // strand. loginPending bars a second login or a resume on this connection until the last stage
    // or a refusal clears it.
    const wire::Object& body = m.body;
    if (s->user || s->loginPending) {
        LoginError(s, wire::login_error::AlreadyLoggedIn, "this connection is already logged in");
        return;
    }
    // Dereferenced without a test because the handler runs only after the request's shape has been
    // checked; a field made optional there needs a test here.
    const std::string name = *body.GetUtfString(k::UserName);
    if (*body.GetUtfString(k::Zone) != services_.config.zone) {
        LoginError(s, wire::login_error::WrongZone,
                   "no zone named \"" + *body.GetUtfString(k::Zone) + "\"");
        return;
    }
    // This and the user limit are early refusals that save the cost of hashing. FinishLogin
    // repeats both, since either can change while the login is on its way.
    if (services_.maintenance) {
        LoginError(s, wire::login_error::Maintenance, "the server is under maintenance");
        return;
    }
    if (services_.userCount >= limits_.maxUsers) {
        LoginError(s, wire::login_error::TooManyUsers, "the zone is full");
        return;
    }
    // fetch_add returns the old value, so with a limit of 8 the eighth login sees 7 and passes,
    // while the ninth sees 8, gives its place back and is refused. From here on each path must
    // decrement exactly once: refuse does it on the pool, the zone task below on success.
    if (pendingLogins_.fetch_add(1) >= limits_.maxPendingLogins) {
        pendingLogins_--;
        LoginError(s, wire::login_error::ServerError, "too many logins at once, try again");
        return;
    }
    s->loginPending = true;
    wire::Object params;
    // Copied out of the message, since the job posted below runs after this handler has returned.
    if (auto p = body.GetObject(k::Params)) params = *p;
    // Hashing takes tens of milliseconds by design: never on the event loop.
    asio::post(hashPool_, [this, s, name, params = std::move(params)]() mutable {
        const AccountSettings& as = services_.config.account;
        std::string secret = params.GetUtfStringOr(lk::Secret, "");
        // Gives back the pending place and unlocks the connection for another try. The flag is
        // posted because it belongs to the session's strand. Capturing by reference is sound only
        // while refuse is called inside this job.
        auto refuse = [&](std::string_view code, std::string msg) {
            pendingLogins_--;
            asio::post(s->Strand(), [s] { s->loginPending = false; });
            LoginError(s, code, msg);
        };
        Account account;
        // The name "guest" asks for a new account; any other name must be an existing account's.
        // The steps after CreateAccount read the new playerId from the same account object.
        if (name == "guest") {
            if (static_cast<int>(secret.size()) < as.minSecretLength)
                return refuse(wire::login_error::BadRequest,
                              "a new account needs a secret of at least " +
                                  std::to_string(as.minSecretLength) + " characters in \"pwd\"");
            auto hash = HashSecret(secret, as.hashOpsLimit, as.hashMemLimit);
            if (!hash) return refuse(wire::login_error::ServerError, "cannot hash the secret");
            account.secretHash = *hash;
            account.coins = as.startCoins;
            account.language = params.GetUtfStringOr(C::REG_LANG, "");
            account.devicePlatform = params.GetUtfStringOr(C::REG_DEVICE, "");
            account.deviceId = params.GetUtfStringOr(C::REG_DEVICE_ID, "");
            std::string error;
            if (!services_.storage.CreateAccount(account, error))
                return refuse(wire::login_error::ServerError,
                              "cannot create the account: " + error);
            spdlog::info("session {}: new account {}", s->Id(), account.playerId);
        } else {
            auto found = services_.storage.FindAccount(name);
            if (!found)
                return refuse(wire::login_error::UnknownUser, "no account \"" + name + "\"");
            // The stored hash is tried first; the linkedSecretOk hook, which may be unset, is
            // asked only when that fails. The ban is looked at after the secret, so it is told
            // only to someone who knows the secret.
            if (!VerifySecret(found->secretHash, secret) &&
                !(services_.linkedSecretOk && services_.linkedSecretOk(name, secret)))
                return refuse(wire::login_error::WrongSecret, "wrong secret for \"" + name + "\"");
            if (found->banned)
                return refuse(wire::login_error::Banned, "account " + name + " is banned");
            account = std::move(*found);
        }
        // A player who has not chosen a name is named by the id, at every login alike (as
        // the match data and the rankings name them); the client asks such a player for a
        // name after a few matches.
        if (account.nickname == account.playerId)
            account.nickname = as.nicknamePrefix + account.playerId;
        // Recorded before FinishLogin, so a login that is then refused there, for example because
        // the zone is full, has been recorded too.
        services_.storage.RecordLogin(account.playerId,
                                      params.GetUtfStringOr(C::REG_DEVICE_ID, ""));
        // The pending place is held until the zone's strand picks the login up, so
        // maxPendingLogins bounds the logins waiting for the zone as well as those being hashed.
        OnZone([this, s, account = std::move(account), params = std::move(params)]() mutable {
            pendingLogins_--;
            FinishLogin(s, std::move(account), std::move(params));
        });
    });
}

void Zone::OnResume(const SessionPtr& s, const UserPtr&, wire::Message& m) {
    // Unlike a second login, which gets an error reply, a resume on a connection that is busy or
    // logged in closes it.
    if (s->user || s->loginPending)
        return s->Close("protocol error: resume on a logged-in connection");
    std::string name = *m.body.GetUtfString(k::UserName);
    std::string token = *m.body.GetUtfString(k::ResumeToken);
    s->loginPending = true;
    OnZone([this, s, name, token] {
        // An unknown name, a user still attached and a wrong token all get the same answer, so the
        // reply does not tell which it was. Only the detached flag counts here, not the deadline:
        // a user whose window has run out can still resume until Housekeeping removes it.
        auto it = usersByName_.find(name);
        if (it == usersByName_.end() || !it->second->detached ||
            !SameToken(it->second->resumeToken, token)) {
            asio::post(s->Strand(), [s] { s->loginPending = false; });
            s->Send(MessageKind::ResumeError,
                    ErrorBody(wire::resume_error::NothingToResume, "nothing to resume"));
            return;
        }
        UserPtr user = it->second;
        // Clearing the flag takes the user out of the sweep, and the new session makes a late
        // OnClosed of the old one stop at its session test. Both happen in one zone task, so no
        // sweep falls between them.
        user->detached = false;
        user->SetSession(s);
        // The session's half of the binding has to be set on its own strand, which leaves a gap in
        // which the connection can close; the test below covers it.
        asio::post(s->Strand(), [this, s, user] {
            s->loginPending = false;
            if (s->IsFinished() || s->user || s->loggedIn) {
                // The connection closed (or logged in) before the resume reached it: its
                // close found no user to let go, so the user goes back to waiting here,
                // or it would stay bound to a dead connection for good.
                OnZone([this, s, user] {
                    if (user->removed || user->GetSession() != s) return;
                    user->SetSession(nullptr);
                    user->detached = true;
                    user->detachedUntilMs = Session::NowMs() + limits_.reconnectSeconds * 1000;
                    spdlog::info("user {}: resume's connection gone, waiting again", user->name);
                });
                return;
            }
            s->user = user;
            s->loggedIn = true;
            // The user kept its room while detached, so the client is told where it still is; -1
            // means no room.
            auto room = user->CurrentRoom();
            s->Send(MessageKind::ResumeOk, wire::Object()
                                               .PutInt(k::UserId, user->id)
                                               .PutUtfString(k::UserName, user->name)
                                               .PutInt(k::RoomId, room ? room->id : -1));
            spdlog::info("session {}: user {} resumed", s->Id(), user->name);
        });
    });
}

void Zone::OnLogout(const SessionPtr& s, const UserPtr& user, wire::Message&) {
    // Cleared before the zone is told, so a close that follows finds no user and starts no resume
    // window.
    s->user.reset();
    s->loggedIn = false;
    OnZone([this, user, s] {
        if (user->removed) return;
        RemoveUser(user, "logout");
        // Sent through the captured session, because RemoveUser has just cleared the user's own. A
        // user removed before this task ran gets no LogoutOk.
        s->Send(MessageKind::LogoutOk, wire::Object());
    });
}

// ---------------------------------------------------------------- zone strand

void Zone::EnterBot(const SessionPtr& s, const std::string& name, int level) {
    OnZone([this, s, name, level] {
        // Computer opponents count towards maxUsers like players, and maintenance is reported with
        // the same code as a full zone.
        if (services_.maintenance || services_.userCount >= limits_.maxUsers) {
            LoginError(s, wire::login_error::TooManyUsers, "no room for a computer opponent");
            return;
        }
        auto user = std::make_shared<User>();
        user->id = nextUserId_++;
        if (nextUserId_ <= 0) nextUserId_ = 1;
        user->name = name;
        user->nickname = "Computer";  // clients show their own word for it ("bl" of "ig")
        user->botLevel = level;
        user->SetSession(s);
        // Not by name: nobody finds, invites or messages a computer opponent.
        usersById_[user->id] = user;
        services_.userCount++;
        // The session's fields are set on its own strand, and before LoginOk goes out, so the
        // session already has its user when the reply is sent.
        asio::post(s->Strand(), [s, user, zone = services_.config.zone] {
            s->user = user;
            s->loggedIn = true;
            s->Send(MessageKind::LoginOk, wire::Object()
                                              .PutInt(k::UserId, user->id)
                                              .PutUtfString(k::UserName, user->name)
                                              .PutUtfString(k::Zone, zone));
        });
    });
}

void Zone::FinishLogin(const SessionPtr& s, Account account, wire::Object params) {
    // Clears only loginPending: OnLogin's zone task gave back the pending place just before
    // calling this, and a second decrement would let too many logins through.
    auto refuse = [&](std::string_view code, std::string msg) {
        asio::post(s->Strand(), [s] { s->loginPending = false; });
        LoginError(s, code, msg);
    };
    if (services_.maintenance)
        return refuse(wire::login_error::Maintenance, "the server is under maintenance");
    // An attached user blocks a new login of the same account, while a detached one is removed,
    // which also leaves its room and ends its resume token. This lookup and the insert below run
    // in one zone task, so two logins of one account cannot both pass.
    if (auto it = usersByName_.find(account.playerId); it != usersByName_.end()) {
        if (!it->second->detached)
            return refuse(wire::login_error::AlreadyLoggedIn,
                          account.playerId + " is already logged in");
        RemoveUser(it->second, "replaced by a new login");
    }
    // Counted after the replacement has freed a place: if the zone reached 100 of 100 while the
    // secret was being hashed, removing the player's detached user leaves 99 and this login
    // passes.
    if (services_.userCount >= limits_.maxUsers)
        return refuse(wire::login_error::TooManyUsers, "the zone is full");

    auto user = std::make_shared<User>();
    user->id = nextUserId_++;
    if (nextUserId_ <= 0) nextUserId_ = 1;
    user->name = account.playerId;
    user->nickname = account.nickname;
    // Set anew at each login and sent in the reply; OnResume compares it with what the client
    // presents after a lost connection.
    user->resumeToken = RandomToken();
    user->SetSession(s);
    usersById_[user->id] = user;
    usersByName_[user->name] = user;
    services_.userCount++;

    wire::Object data;
    data.PutUtfString(C::PLAYER_NICKNAME, account.nickname);
    data.PutUtfString(C::PLAYER_GENDER, account.gender);
    data.PutUtfString(C::PLAYER_PHOTO_ID, account.photoId);
    // The webToken hook may be unset; the key is still sent then, with an empty string.
    data.PutUtfString(C::WEB_TOKEN,
                      services_.webToken ? services_.webToken(account.playerId) : std::string());
    data.PutUtfString(C::SERVER_VERSION, services_.config.serverVersion);
    // Includes this player, because the count was raised above.
    data.PutInt(C::COUNT, services_.userCount.load());
    data.PutUtfString(lk::BankruptDate, account.bankruptDate);
    data.PutInt(lk::BankruptTimes, account.bankruptTimes);
    data.PutInt(lk::SignInCards, account.signInCards);
    data.PutUtfString(lk::TreasureTime, account.treasureTime);
    // The order is fixed: wins, draws, losses.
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

    // The user is already in the zone's maps; only now does the session learn of it, on its own
    // strand and before LoginOk is sent.
    asio::post(s->Strand(), [this, s, user, reply = std::move(reply)] {
        s->loginPending = false;
        if (s->user) return;
        s->user = user;
        s->loggedIn = true;
        s->Send(MessageKind::LoginOk, reply);
        spdlog::info("session {}: {} logged in as user {}", s->Id(), user->name, user->id);
        // The connection may have closed before the reply found it.
        if (s->IsFinished()) {
            // The user goes at once, with no resume window. RemoveUser returns early if something
            // else has removed it in the meantime.
            s->user.reset();
            OnZone([this, user] { RemoveUser(user, "gone before login completed"); });
        }
    });
}

}  // namespace server
