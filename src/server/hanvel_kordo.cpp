/*
 * Sorts the requests of a match room and of the zone, and keeps the room's deadlines. In a match
 * room a request first costs a token, is then tried as a coin, record or count question, and what
 * is left must be an "init." or "game." command, which goes by its code and the sender's seat to a
 * handler. The match's phase decides which deadline counts: OnWake acts on one that has passed,
 * and Schedule sets the next wake. The zone answers the same general questions without a room, and
 * registration makes the rooms available by id.
 */
#include "server/hanvel_kordo.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "server/coin_requests.h"
#include "server/kordo_room.h"
#include "server/session.h"
#include "wire/server_constants.h"

namespace server {

using wire::ServerConstants;

// Coins read 0 when the storage has no balance for the name, so the reply carries both fields
// either way.
wire::Object MyRecordReply(Services& services, const User& user) {
    wire::Object o;
    o.PutBool(ServerConstants::DISABLE_LOGIN, services.maintenance.load());
    o.PutLong(ServerConstants::COINS, services.storage.GetCoins(user.name).value_or(0));
    return o;
}

wire::Object CountReply(Services& services) {
    return wire::Object().PutInt(ServerConstants::COUNT, services.userCount.load());
}

namespace {

// True means the request was dealt with, and the caller must not go on to treat it as a match
// command.
bool AnswerZoneCommand(RoomContext& room, const UserPtr& sender, std::string_view cmd,
                       const wire::Object& params) {
    if (AnswerCoinRequest(room.Server(), sender, cmd, params)) return true;
    if (cmd == ServerConstants::GET_MY_RECORD) {
        room.SendTo(sender, cmd, MyRecordReply(room.Server(), *sender));
        return true;
    }
    if (cmd == ServerConstants::COUNT_Z) {
        room.SendTo(sender, cmd, CountReply(room.Server()));
        return true;
    }
    return false;
}

// The code of an "init." or "game." command, or empty.
std::string_view MatchCode(std::string_view cmd, bool* isInit) {
    // Cutting off the prefix turns "game.mc" into "mc" with *isInit false. The result points into
    // cmd and must not outlive it. A bare "game." also gives an empty code, which the callers
    // treat like a command without a prefix.
    for (auto prefix : {ServerConstants::ACT_INIT, ServerConstants::ACT_GAME}) {
        if (cmd.substr(0, prefix.size()) == prefix) {
            *isInit = prefix == ServerConstants::ACT_INIT;
            return cmd.substr(prefix.size());
        }
    }
    return {};
}

// Relays every match command unchecked (benchmarks only). Like a match room, it is
// no longer offered to a quick join once two players are in.
class RelayRoom final : public RoomExtension {
public:
    void OnUserJoin(RoomContext& room, const UserPtr&) override {
        if (room.Members().size() >= 2) room.SetGameStarted(true);
    }
    void OnRequest(RoomContext& room, const UserPtr& sender, std::string_view cmd,
                   const wire::Object& params) override {
        if (AnswerZoneCommand(room, sender, cmd, params)) return;
        bool isInit = false;
        std::string_view code = MatchCode(cmd, &isInit);
        if (!code.empty()) room.SendToAll(code, params);
    }
};

// Answers what AnswerZoneCommand answers in a room, but with room id -1. False leaves an unknown
// command to the caller.
class HanvelKordoZone final : public ZoneExtension {
public:
    bool OnRequest(Services& services, const UserPtr& sender, std::string_view cmd,
                   const wire::Object& params) override {
        if (AnswerCoinRequest(services, sender, cmd, params)) return true;
        if (cmd == ServerConstants::GET_MY_RECORD) {
            SendExtensionResponse(sender, cmd, MyRecordReply(services, *sender), -1);
            return true;
        }
        if (cmd == ServerConstants::COUNT_Z) {
            SendExtensionResponse(sender, cmd, CountReply(services), -1);
            return true;
        }
        return false;
    }
};

}  // namespace

KordoRoom::KordoRoom(const ServerConfig& config)
    : config_(config),
      settings_(config.match),
      ratios_(ParseKindRatios(config.betRatios)),
      clock_(config.match) {}

void KordoRoom::OnUserJoin(RoomContext& room, const UserPtr&) {
    // The group is looked up until a zone is found; later joins keep that one.
    if (!zone_) zone_ = ZoneOfGroup(config_, room.Group());
}

void KordoRoom::OnRequest(RoomContext& room, const UserPtr& sender, std::string_view cmd,
                          const wire::Object& params) {
    // The token is taken before anything else, so coin, record and count requests made in the room
    // count against the rate too.
    if (!TakeToken(room, sender)) return;
    if (AnswerZoneCommand(room, sender, cmd, params)) return;
    bool isInit = false;
    std::string_view code = MatchCode(cmd, &isInit);
    if (code.empty()) return Refuse(room, sender, cmd, "not a match command");
    // Handled before the seat check, because it must also be accepted from a user who holds no
    // seat yet.
    if (isInit && code == ServerConstants::INIT_ME) return Announce(room, sender, params);
    const int position = PositionOf(sender);
    if (position < 0) return Refuse(room, sender, cmd, "not a player of this room's match");
    if (isInit) {
        if (code == ServerConstants::BE_FIRST) return BeFirst(room, position, params);
        if (code == ServerConstants::BOARD_INITED) return BoardInited(room, position, params);
        if (code == ServerConstants::START_GAME) return StartRequested(room, position);
        return Refuse(room, sender, cmd, "unknown command");
    }
    if (code == ServerConstants::ALIVE) return;  // keeps the connection busy; nothing to relay
    if (phase_ != Phase::Playing && phase_ != Phase::Over)
        return Refuse(room, sender, cmd, "the match has not started");
    // From here on handlers work with the match index, not the seat position; PositionOfIndex
    // leads back to the seat.
    const int index = MatchIndex(position);
    if (code == ServerConstants::MOVE_CHESS) return MoveChess(room, index, params);
    if (code == ServerConstants::ACKNOWLEDGMENT) return Acknowledge(room, index, params);
    if (code == ServerConstants::I_HAVE_TIMESUP) return TimeUpClaim(room, index);
    OtherGameCommand(room, index, code, params);
}

// A wake is no proof that a deadline has passed, so each timed phase compares its own deadline
// with the clock again. A wake that comes too early just falls through to Schedule.
void KordoRoom::OnWake(RoomContext& room) {
    const int64_t now = Session::NowMs();
    switch (phase_) {
        case Phase::Gathering:
            if (botDueMs_ != 0 && now >= botDueMs_) {
                // Cleared before the check, so the computer opponent is considered once per due
                // time, and the Schedule below then cancels the wake instead of repeating it.
                botDueMs_ = 0;
                if (BotMayJoin(room)) {
                    botCalled_ = true;
                    room.Server().callBot(room.RoomId());
                }
            }
            break;
        case Phase::Deciding:
            if (now >= deadlineMs_) {
                StopBeforeStart(room, "position " + std::to_string(negotiation_.Decider()) +
                                          " sent no be-first decision in time");
                return;
            }
            break;
        case Phase::Board:
        case Phase::Starting:
            if (now >= deadlineMs_) {
                StopBeforeStart(room, phase_ == Phase::Board ? "no board from the first mover"
                                                             : "no start from the second mover");
                return;
            }
            break;
        case Phase::Playing:
            // With the default times a silent player loses 35.9 s into the turn: 30.9 s of turn
            // and 5 s of grace, during which its own time-up claim can still arrive.
            if (clock_.Running() && now >= clock_.SilentDeadlineMs()) {
                const int loser = clock_.Player();
                End(room, MatchEnd::TimeOut, 1 - loser,
                    "player " + std::to_string(loser) + " sent nothing for " +
                        std::to_string(clock_.ElapsedMs(now)) + " ms");
                // End has already rescheduled for the new phase.
                return;
            }
            break;
        default:
            break;
    }
    Schedule(room);
}

// Must run after a change of phase or deadline: the room has a single wake, and the latest WakeAt
// replaces it. A time of 0 cancels it, as in Gathering when no computer opponent is due.
void KordoRoom::Schedule(RoomContext& room) {
    switch (phase_) {
        case Phase::Gathering:
            room.WakeAt(botDueMs_);
            return;
        case Phase::Deciding:
        case Phase::Board:
        case Phase::Starting:
            room.WakeAt(deadlineMs_);
            return;
        case Phase::Playing:
            room.WakeAt(clock_.Running() ? clock_.SilentDeadlineMs() : 0);
            return;
        default:
            room.WakeAt(0);
    }
}

// A token bucket per user id, starting full. With the default burst of 20 and 10 a second, 20
// commands pass at once, and after that one more every 100 ms.
bool KordoRoom::TakeToken(RoomContext& room, const UserPtr& user) {
    const int64_t now = Session::NowMs();
    auto it = std::find_if(buckets_.begin(), buckets_.end(),
                           [&](const auto& entry) { return entry.first == user->id; });
    if (it == buckets_.end()) {
        Bucket fresh;
        fresh.tokens = settings_.commandBurst;
        fresh.lastMs = now;
        it = buckets_.insert(buckets_.end(), {user->id, fresh});
    }
    Bucket& b = it->second;
    // Refills for the time since the last command, capped at the burst: 250 ms at 10 a second add
    // 2.5 tokens. Dividing by 1000.0 keeps the fraction, which commands arriving close together
    // would otherwise lose.
    b.tokens =
        std::min<double>(settings_.commandBurst,
                         b.tokens + (now - b.lastMs) * settings_.maxCommandsPerSecond / 1000.0);
    // Moves on for a dropped command as well, since its waiting time has just been credited.
    b.lastMs = now;
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return true;
    }
    if (now - b.lastLogMs >= 1000) {  // one line a second, not one per dropped command
        b.lastLogMs = now;
        spdlog::info("room {}: {} sends match commands faster than {} a second; dropping them",
                     room.RoomId(), user->name, settings_.maxCommandsPerSecond);
    }
    return false;
}

// Writes to the log and nothing else: the sender gets no answer and the match state stays as it
// was.
void KordoRoom::Refuse(RoomContext& room, const UserPtr& user, std::string_view cmd,
                       const std::string& why) const {
    spdlog::info("room {}: \"{}\" from {} refused: {}", room.RoomId(), cmd, user->name, why);
}

// Gives the seat, 0 or 1, or -1 for a user who is in the room without a seat in the match.
int KordoRoom::PositionOf(const UserPtr& user) const {
    for (int i = 0; i < 2; ++i)
        if (seats_[i].user == user) return i;
    return -1;
}

// Rounds down to whole seconds, so 1999 ms gives 1. nowMs must come from Session::NowMs, the clock
// that record_.startedAtMs is compared with.
int32_t KordoRoom::SecondsSinceStart(int64_t nowMs) const {
    return static_cast<int32_t>((nowMs - record_.startedAtMs) / 1000);
}

std::unique_ptr<ZoneExtension> MakeHanvelKordoZone() {
    return std::make_unique<HanvelKordoZone>();
}

void RegisterHanvelKordo(ExtensionRegistry& registry, const ServerConfig& config) {
    // The factory keeps a reference to config, so config must outlive the registry and its use.
    registry.Register(std::string(wire::kRoomExtensionId),
                      [&config] { return std::make_unique<KordoRoom>(config); });
    if (config.match.relayRooms)
        registry.Register(kRelayExtensionId, [] { return std::make_unique<RelayRoom>(); });
}

}  // namespace server
