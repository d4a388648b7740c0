#pragma once
// The HanvelKordo room: the authority over the match played in it. It pairs the first
// two players who announce themselves ("init.i"), orders them, follows the bidding for
// the first move, checks and keeps the opening, checks every move against the rules with
// the position it keeps, runs the turn clocks and decides time-outs, and records the
// match. A refused request is not relayed; it is logged with its reason and the match
// goes on.
//
// Start:  gathering --"ig"--> deciding (bidding zones) --> board ("init.bi" from the
//         first mover, relayed as "bi") --> starting ("init.sg" from the second mover)
//         --"sg"--> playing --> over.
// Before "sg", a decision or the board not coming in time, or a player leaving, stops
// the match with "sbf".

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "rules/match_state.h"
#include "server/be_first.h"
#include "server/extension.h"
#include "server/match_record.h"
#include "server/match_zone.h"
#include "server/move_check.h"
#include "server/turn_clock.h"

namespace server {

class KordoRoom final : public RoomExtension {
public:
    explicit KordoRoom(const ServerConfig& config);

    void OnUserJoin(RoomContext& room, const UserPtr& user) override;
    void OnUserLeave(RoomContext& room, const UserPtr& user) override;
    void OnRequest(RoomContext& room, const UserPtr& sender, std::string_view cmd,
                   const wire::Object& params) override;
    void OnWake(RoomContext& room) override;

private:
    enum class Phase { Gathering, Deciding, Board, Starting, Playing, Over };

    struct Seat {
        UserPtr user;  // null until paired
        std::string playerId;
        bool present = false;
    };

    // Per connection: a token bucket over the match commands.
    struct Bucket {
        double tokens = 0;
        int64_t lastMs = 0;
        int64_t lastLogMs = -1000000;
    };

    // kordo_start.cpp
    void Announce(RoomContext& room, const UserPtr& user, const wire::Object& params);
    // An account just read from the file, of a player the pairing may take.
    struct ReadAccount {
        int32_t userId = -1;
        std::optional<Account> account;
    };
    void Pair(RoomContext& room, const ReadAccount* read);
    void BeFirst(RoomContext& room, int position, const wire::Object& params);
    void Decided(RoomContext& room);
    void BoardInited(RoomContext& room, int position, const wire::Object& params);
    void StartRequested(RoomContext& room, int position);
    void StopBeforeStart(RoomContext& room, const std::string& why);
    bool BotMayJoin(RoomContext& room) const;
    bool PlaysBot() const;  // a seat holds a computer opponent

    // kordo_play.cpp
    void MoveChess(RoomContext& room, int mover, const wire::Object& params);
    void Acknowledge(RoomContext& room, int sender, const wire::Object& params);
    void TimeUpClaim(RoomContext& room, int sender);
    void OtherGameCommand(RoomContext& room, int sender, std::string_view code,
                          const wire::Object& params);
    void StartTurn(RoomContext& room, int player);
    void End(RoomContext& room, MatchEnd end, int winner, const std::string& reason);

    // hanvel_kordo.cpp
    bool TakeToken(RoomContext& room, const UserPtr& user);
    void Refuse(RoomContext& room, const UserPtr& user, std::string_view cmd,
                const std::string& why) const;
    void Schedule(RoomContext& room);
    int PositionOf(const UserPtr& user) const;  // "ig" position, or -1
    // Match index (0 moves first) of an "ig" position and back.
    int MatchIndex(int position) const { return position == firstPosition_ ? 0 : 1; }
    int PositionOfIndex(int index) const {
        return index == 0 ? firstPosition_ : 1 - firstPosition_;
    }
    int32_t SecondsSinceStart(int64_t nowMs) const;

    const ServerConfig& config_;
    const MatchSettings& settings_;
    KindRatios ratios_;
    std::optional<MatchZone> zone_;  // read from the room's group at the first join
    Phase phase_ = Phase::Gathering;
    std::unordered_map<int32_t, wire::Object> announced_;  // user id -> "init.i" parameters
    std::vector<int32_t> announceOrder_;                   // user ids in the order they announced
    std::array<Seat, 2> seats_;                            // "ig" order
    BeFirstNegotiation negotiation_;
    int firstPosition_ = 0;
    int64_t deadlineMs_ = 0;  // of the decision or the start
    int64_t botDueMs_ = 0;    // a lone player gets a computer opponent then; 0: none due
    bool botCalled_ = false;
    std::vector<int32_t> layoutSent_;

    rules::MatchState state_;
    TurnClock clock_;
    int32_t lastMi_ = 0;
    MoveRequest lastMoveRequest_;   // the last accepted "game.mc" as read, for resends
    wire::Object lastMoveRelayed_;  // and the "mc" the server relayed for it
    int drawOfferedBy_ = -1;
    std::array<int, 2> drawOffers_{};  // offers made, by match index
    static constexpr int kDrawOffersPerMatch = 3;
    MatchRecord record_;

    std::vector<std::pair<int32_t, Bucket>> buckets_;  // by user id: one per member
};

}  // namespace server
