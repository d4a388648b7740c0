// The start of a match in a HanvelKordo room: pairing and ordering the players ("ig"),
// the bidding for the first move ("bf"), the first mover's board ("bi") and the start
// ("sg"), or "sbf" when the start does not happen.

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "server/board_setup.h"
#include "server/kordo_room.h"
#include "server/session.h"
#include "wire/server_constants.h"

namespace server {

using C = wire::ServerConstants;

namespace {

// A claimed "fpt" only breaks ties of the server's own count, and only within a bound.
int ClaimedFirstMoves(const wire::Object& init) {
    return std::clamp(init.GetIntOr(C::FIRST_PLAYER_TIMES, 0), -1000, 1000);
}

// 128 random bits in hex: unique over restarts, unlike room numbers and steady times.
std::string NewMatchId() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char buf[33];
    std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(random()));
    return buf;
}

int64_t Ms(double seconds) {
    return static_cast<int64_t>(seconds * 1000);
}

}  // namespace

void KordoRoom::Announce(RoomContext& room, const UserPtr& user, const wire::Object& params) {
    const std::string cmd = "init.i";
    if (!zone_) zone_ = ZoneOfGroup(config_, room.Group());
    if (phase_ != Phase::Gathering)
        return Refuse(room, user, cmd, "the players are paired already");
    if (!zone_->isOpen) return Refuse(room, user, cmd, "zone " + zone_->code + " is not open");
    // The account read for the coin check is the one "ig" shows if this announcement
    // pairs the room: one read of the file for both.
    std::optional<ReadAccount> read;
    if (zone_->coinsRequired > 0 && !user->IsBot()) {
        read = ReadAccount{user->id, room.Server().storage.FindAccount(user->name)};
        int64_t coins = read->account ? read->account->coins : 0;
        if (coins < zone_->coinsRequired)
            return Refuse(room, user, cmd,
                          std::to_string(coins) + " coins, zone " + zone_->code + " needs " +
                              std::to_string(zone_->coinsRequired));
    }
    if (!announced_.count(user->id)) announceOrder_.push_back(user->id);
    announced_[user->id] = params;
    Pair(room, read ? &*read : nullptr);
    if (botDueMs_ == 0 && BotMayJoin(room)) {
        botDueMs_ = Session::NowMs() + Ms(config_.bot.waitSeconds);
        Schedule(room);
    }
}

bool KordoRoom::BotMayJoin(RoomContext& room) const {
    const BotSettings& bot = config_.bot;
    if (!bot.enabled || !room.Server().callBot || botCalled_ || phase_ != Phase::Gathering ||
        !zone_)
        return false;
    // Casual zones record nothing, so a computer opponent takes nothing from anyone there;
    // standard chess has no casual zone and gets one only when asked for.
    const bool zoneTakesBot =
        zone_->kind == "O" || (bot.chineseChess && zone_->code == kChineseChessZoneCode);
    const auto& members = room.Members();
    // Only quick play: a room with a password waits for the one it was made for.
    return zoneTakesBot && !room.HasPassword() && members.size() == 1 &&
           announceOrder_.size() == 1 && !members[0]->IsBot();
}

bool KordoRoom::PlaysBot() const {
    return (seats_[0].user && seats_[0].user->IsBot()) ||
           (seats_[1].user && seats_[1].user->IsBot());
}

void KordoRoom::Pair(RoomContext& room, const ReadAccount* read) {
    std::vector<UserPtr> ready;
    for (int32_t id : announceOrder_) {
        for (const auto& m : room.Members())
            if (m->id == id) ready.push_back(m);
        if (ready.size() == 2) break;
    }
    if (ready.size() < 2) return;
    // Who has moved first less often goes to position 0 (who moves first without bidding,
    // or decides first with it); the server's own count decides, the claimed "fpt" and the
    // order of announcing only break ties.
    Services& services = room.Server();
    auto balance = [&](const UserPtr& u) { return services.firstMoves.Get(u->name); };
    auto claimed = [&](const UserPtr& u) { return ClaimedFirstMoves(announced_[u->id]); };
    if (balance(ready[1]) < balance(ready[0]) ||
        (balance(ready[1]) == balance(ready[0]) && claimed(ready[1]) < claimed(ready[0])))
        std::swap(ready[0], ready[1]);

    wire::Object ig;
    std::vector<std::string> ids, nicknames, photos, genders;
    std::vector<int32_t> versions, botLevels;
    for (int i = 0; i < 2; ++i) {
        const UserPtr& u = ready[i];
        seats_[i] = Seat{u, u->name, true};
        const std::optional<Account> account =
            read && read->userId == u->id ? read->account : services.storage.FindAccount(u->name);
        ids.push_back(u->name);
        // As the login reply names it: an account never renamed shows prefix + id.
        std::string nickname = account ? account->nickname : u->nickname;
        if (nickname == u->name) nickname = config_.account.nicknamePrefix + u->name;
        nicknames.push_back(nickname);
        photos.push_back(account ? account->photoId : "avatar_red");
        genders.push_back(account ? account->gender : "N");
        versions.push_back(announced_[u->id].GetIntOr(C::VERSION, 0));
        botLevels.push_back(u->botLevel);
        ig.PutIntArray(std::string(C::GAME_RECORDS) + u->name,
                       account
                           ? std::vector<int32_t>{account->wins, account->draws, account->losses}
                           : std::vector<int32_t>{0, 0, 0});
        ig.PutLong(std::string(C::COINS) + u->name, account ? account->coins : 0);
    }
    ig.PutUtfStringArray(C::PLAYER_ID, ids);
    ig.PutUtfStringArray(C::PLAYER_NICKNAME, nicknames);
    ig.PutUtfStringArray(C::PLAYER_PHOTO_ID, photos);
    ig.PutUtfStringArray(C::PLAYER_GENDER, genders);
    ig.PutIntArray(C::VERSION, versions);
    ig.PutIntArray("bl", botLevels);  // a computer opponent's level, 0 for a person

    record_.matchId = NewMatchId();
    record_.roomId = room.RoomId();
    record_.zone = zone_->code;
    record_.variant = zone_->variant;
    record_.isRatioZone = zone_->isRatioZone;
    record_.coinsBase = zone_->coinsBase;
    state_ = rules::MatchState(zone_->variant);
    room.SetGameStarted(true);
    room.SendToAll(C::INIT_GAME, ig);
    spdlog::info("room {}: {} and {} paired in zone {} ({})", room.RoomId(), ids[0], ids[1],
                 zone_->code, zone_->hasBeFirst ? "bidding for the first move" : "no bidding");
    if (zone_->hasBeFirst) {
        phase_ = Phase::Deciding;
        deadlineMs_ =
            Session::NowMs() + Ms(settings_.decisionSeconds + settings_.decisionGraceSeconds);
        Schedule(room);
        return;
    }
    firstPosition_ = 0;
    Decided(room);
}

void KordoRoom::BeFirst(RoomContext& room, int position, const wire::Object& params) {
    const UserPtr& user = seats_[position].user;
    const std::string cmd = "init.bf";
    if (phase_ != Phase::Deciding) return Refuse(room, user, cmd, "no bidding under way");
    auto si = params.GetInt(C::SENDER_INDEX);
    auto bfv = params.GetBool(C::BE_FIRST_VALUE);
    if (!si || !bfv) return Refuse(room, user, cmd, "needs \"si\" int and \"bfv\" bool");
    if (*si != position)
        return Refuse(room, user, cmd,
                      "\"si\" " + std::to_string(*si) + " is not the sender's position " +
                          std::to_string(position));
    if (!negotiation_.Decide(position, *bfv))
        return Refuse(room, user, cmd,
                      "position " + std::to_string(negotiation_.Decider()) + " decides now");
    room.SendToAll(
        C::BE_FIRST,
        wire::Object().PutInt(C::SENDER_INDEX, position).PutBool(C::BE_FIRST_VALUE, *bfv));
    if (const auto& outcome = negotiation_.Result()) {
        firstPosition_ = outcome->firstMover;
        Decided(room);
        return;
    }
    deadlineMs_ = Session::NowMs() + Ms(settings_.decisionSeconds + settings_.decisionGraceSeconds);
    Schedule(room);
}

void KordoRoom::Decided(RoomContext& room) {
    phase_ = Phase::Board;
    record_.beFirstClaims = negotiation_.Claims();
    record_.betRatio = negotiation_.BetRatio();
    record_.playerIds = {seats_[PositionOfIndex(0)].playerId, seats_[PositionOfIndex(1)].playerId};
    // A match against the computer leaves no trace, not even in who moves first next time.
    if (!PlaysBot()) room.Server().firstMoves.Count(record_.playerIds[0], record_.playerIds[1]);
    deadlineMs_ = Session::NowMs() + Ms(settings_.startSeconds);
    spdlog::info("room {}: {} moves first (bet ratio {})", room.RoomId(), record_.playerIds[0],
                 record_.betRatio);
    Schedule(room);
}

void KordoRoom::BoardInited(RoomContext& room, int position, const wire::Object& params) {
    const UserPtr& user = seats_[position].user;
    const std::string cmd = "init.bi";
    if (MatchIndex(position) != 0 || (phase_ != Phase::Board && phase_ != Phase::Starting))
        return Refuse(room, user, cmd,
                      phase_ == Phase::Board || phase_ == Phase::Starting
                          ? "only the first mover sends the board"
                          : "no board is expected now");
    const std::vector<int32_t>* chl = params.GetIntArray(C::CHESS_LIST);
    wire::Object bi;
    if (phase_ == Phase::Starting) {
        // The first mover resends its board once when its own "bi" is slow to come back.
        if (!chl || *chl != layoutSent_)
            return Refuse(room, user, cmd, "a different board after the first one");
        bi.PutIntArray(C::CHESS_LIST, layoutSent_).PutBool(C::SWITCH_PLAYER, firstPosition_ == 1);
        room.SendToAll(C::BOARD_INITED, bi);
        return;
    }
    std::string error;
    auto order = ReadLayout(state_.board.GetVariant(), chl, error);
    if (!order) return Refuse(room, user, cmd, "not a valid layout: " + error);
    PlaceOpening(state_.board, *order);
    record_.layout = *order;
    layoutSent_ = *chl;
    bi.PutIntArray(C::CHESS_LIST, layoutSent_).PutBool(C::SWITCH_PLAYER, firstPosition_ == 1);
    room.SendToAll(C::BOARD_INITED, bi);
    phase_ = Phase::Starting;
    deadlineMs_ = Session::NowMs() + Ms(settings_.startSeconds);
    Schedule(room);
}

void KordoRoom::StartRequested(RoomContext& room, int position) {
    const UserPtr& user = seats_[position].user;
    if (phase_ != Phase::Starting || MatchIndex(position) != 1)
        return Refuse(room, user, "init.sg",
                      phase_ == Phase::Starting ? "only the second mover starts the match"
                                                : "the board has not been laid out");
    // "zn", "zt" and "zb" are the client's idea of the zone; the room's group decides.
    phase_ = Phase::Playing;
    record_.startedAtMs = Session::NowMs();
    room.SendToAll(C::START_GAME,
                   wire::Object().PutInt(C::PLAYER_INDEX, 0).PutInt(C::TIME_PASSED, 0));
    spdlog::info("room {}: match started", room.RoomId());
    if (room.Server().matchStarted && !PlaysBot()) room.Server().matchStarted(record_);
    StartTurn(room, 0);
}

void KordoRoom::StopBeforeStart(RoomContext& room, const std::string& why) {
    if (phase_ != Phase::Deciding && phase_ != Phase::Board && phase_ != Phase::Starting) return;
    phase_ = Phase::Over;
    record_.end = MatchEnd::Abandoned;
    record_.endReason = why;
    record_.endedAtMs = Session::NowMs();
    room.SendToAll(C::STOP_BE_FIRST, wire::Object());
    spdlog::info("room {}: \"sbf\": {}", room.RoomId(), why);
    Schedule(room);
}

void KordoRoom::OnUserLeave(RoomContext& room, const UserPtr& user) {
    std::erase_if(buckets_, [&](const auto& entry) { return entry.first == user->id; });
    announced_.erase(user->id);
    announceOrder_.erase(std::remove(announceOrder_.begin(), announceOrder_.end(), user->id),
                         announceOrder_.end());
    if (phase_ == Phase::Gathering && announceOrder_.empty()) {
        botDueMs_ = 0;
        Schedule(room);
    }
    const int position = PositionOf(user);
    if (position < 0) return;
    seats_[position].present = false;
    if (phase_ == Phase::Deciding || phase_ == Phase::Board || phase_ == Phase::Starting)
        return StopBeforeStart(room, seats_[position].playerId + " left before the start");
    if (phase_ != Phase::Playing) return;
    if (!seats_[0].present && !seats_[1].present) {
        // Nobody can move any more: the clock of the player to move runs out first.
        const int loser = clock_.Player();
        End(room, MatchEnd::TimeOut, 1 - loser, "both players left");
        return;
    }
    spdlog::info("room {}: {} left the match; its clock keeps running", room.RoomId(),
                 seats_[position].playerId);
}

}  // namespace server
