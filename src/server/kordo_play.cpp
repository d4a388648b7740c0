// Play in a HanvelKordo room: every move checked against the position the server keeps,
// acknowledgements, the turn clock and its time-outs, the other match commands, and the
// end of the match in its record.

#include <spdlog/spdlog.h>

#include "server/kordo_room.h"
#include "server/move_check.h"
#include "server/session.h"
#include "wire/server_constants.h"

namespace server {

using C = wire::ServerConstants;

namespace {

// Both players learn the balances the server now holds, and what changed.
void SendResult(RoomContext& room, const std::array<std::string, 2>& ids,
                const std::string& matchId, int winner, const SettledMatch& settled) {
    // One message serves both players: the keys end in a player id, so for the id "42" the change
    // in coins is under "cc42". Entry i of ids, balances and changes must mean the same player.
    wire::Object rsl;
    for (size_t i = 0; i < 2; ++i) {
        rsl.PutLong(std::string(C::COINS) + ids[i], settled.balances[i])
            .PutLong("cc" + ids[i], settled.coins.change[i])
            .PutBool("bk" + ids[i], settled.coins.bankrupt[i]);
    }
    // The winner is a match index, or -1 after a draw.
    rsl.PutInt(C::WINNER_INDEX, winner)
        .PutLong("st", settled.coins.stake)
        .PutLong("cg", settled.coins.charge)
        .PutBool("rc", settled.counted);
    room.SendToAll("rsl", rsl);
    spdlog::info("room {}: match {} settled: {} {:+}, {} {:+}, charge {}", room.RoomId(), matchId,
                 ids[0], settled.coins.change[0], ids[1], settled.coins.change[1],
                 settled.coins.charge);
}

}  // namespace

// Checks a move in full before it touches the position, the record or the last id, so a refused
// move leaves the match as it was. An accepted one is played, recorded and relayed, and then
// either ends the match or starts the opponent's turn.
void KordoRoom::MoveChess(RoomContext& room, int mover, const wire::Object& params) {
    const UserPtr& user = seats_[PositionOfIndex(mover)].user;
    const std::string cmd = "game.mc";
    std::string error;
    auto move = ReadMoveRequest(params, error);
    if (!move) return Refuse(room, user, cmd, error);
    // Stands before the check for a finished match, so that the move that ended it can be sent
    // again too. The test of lastMi_ keeps back() off an empty list. A repeat must equal the last
    // request in full; the same id with other contents is refused below as old.
    if (lastMi_ > 0 && move->mi == lastMi_ && record_.moves.back().mover == mover &&
        *move == lastMoveRequest_) {
        // The sender saw no acknowledgement yet and sent its move again.
        room.SendToAll(C::MOVE_CHESS, lastMoveRelayed_);
        return;
    }
    if (phase_ == Phase::Over) return Refuse(room, user, cmd, "the match is over");
    // Ids rise by exactly one: after 5, an id up to 5 is old, 6 is taken and 7 is refused. Move n
    // therefore lies at record_.moves[n - 1], which Acknowledge relies on.
    if (move->mi <= lastMi_)
        return Refuse(room, user, cmd,
                      "old message id " + std::to_string(move->mi) + " (last " +
                          std::to_string(lastMi_) + ")");
    const int toMove = rules::Index(state_.currentPlayer);
    if (mover != toMove)
        return Refuse(room, user, cmd, "out of turn: player " + std::to_string(toMove) + " moves");
    if (move->si != mover)
        return Refuse(room, user, cmd,
                      "\"si\" " + std::to_string(move->si) + " is not the sender's index " +
                          std::to_string(mover));
    if (move->mi != lastMi_ + 1)
        return Refuse(
            room, user, cmd,
            "message id " + std::to_string(move->mi) + ", expected " + std::to_string(lastMi_ + 1));
    // Taken before the move is recorded: 0 for the match's first move and 1 for the second.
    const int movesBefore = static_cast<int>(record_.moves.size());
    MoveVerdict verdict = CheckMove(state_, mover, *move, movesBefore, ratios_);
    if (!verdict.ok) return Refuse(room, user, cmd, verdict.reason);
    // Plays the squares from the verdict, not the numbers as the client sent them. The rules may
    // still refuse here, and then nothing is recorded.
    rules::MoveOutcome outcome = state_.PlayLegalMove(verdict.from, verdict.to);
    if (outcome.result == rules::MoveResult::Illegal)
        return Refuse(room, user, cmd, "the rules refuse the move");

    // One reading of the clock serves the record and the relayed time, so the two agree.
    const int64_t now = Session::NowMs();
    record_.moves.push_back(RecordedMove{move->mi, mover, verdict.from, verdict.to, outcome.moved,
                                         outcome.victim, verdict.kind, now - record_.startedAtMs});
    // The first two moves, one from each player, multiply the ratio by that of the piece kind.
    // With the default ratios a Cannon and then a Chariot make it 2 * 2 = 4 times as high, a
    // Soldier and then a Horse 1 * 2 = 2 times. Later moves leave it alone, so it is final after
    // two.
    if (movesBefore < 2 && record_.isRatioZone) record_.betRatio *= RatioOf(ratios_, verdict.kind);
    lastMi_ = move->mi;
    lastMoveRequest_ = *move;

    // The relayed move holds what the server checked, and its own clock.
    wire::Object mc;
    mc.Reserve(10);
    mc.PutInt(C::MESSAGE_ID, move->mi)
        .PutInt(C::SENDER_INDEX, mover)
        .PutInt(C::GRID_X, move->gx)
        .PutInt(C::GRID_Y, move->gy)
        .PutInt(C::TARGET_GRID_X, move->tgx)
        .PutInt(C::TARGET_GRID_Y, move->tgy);
    if (verdict.capturesKing) mc.PutInt(C::WINNER_INDEX, mover);
    if (move->br) mc.PutInt(C::BET_RATIO, *move->br);
    // The player index names the one to move next, the sender index above the one who moved.
    mc.PutInt(C::PLAYER_INDEX, 1 - mover).PutInt(C::TIME_PASSED, SecondsSinceStart(now));
    // Sent before the outcome is handled, so both clients have the move before any message about
    // the end of the match. It is then kept, so a repeat gets the same message with its first
    // time.
    room.SendToAll(C::MOVE_CHESS, mc);
    lastMoveRelayed_ = std::move(mc);

    // A chase loss goes against the player who just moved, so the opponent wins, while a captured
    // king wins for the mover. A draw has no winner, given as -1.
    switch (outcome.result) {
        case rules::MoveResult::KingCaptured:
            return End(room, MatchEnd::KingCaptured, mover, "");
        case rules::MoveResult::Draw:
            return End(room, MatchEnd::Draw, -1, "moves without a capture reached the limit");
        case rules::MoveResult::LostByChase:
            return End(room, MatchEnd::ChaseLoss, 1 - mover, "chased one piece too often");
        case rules::MoveResult::LostByKingChase:
            return End(room, MatchEnd::ChaseLoss, 1 - mover, "checked too often in a row");
        default:
            break;
    }
    // The turn check above reads state_.currentPlayer and the time-up check reads the clock's
    // player, so both must pass to the opponent together.
    state_.SwitchPlayer();
    StartTurn(room, 1 - mover);
}

// Relays the acknowledgement and changes no state. An earlier move may be acknowledged as well as
// the last one, also after the match is over, since the final move needs it too.
void KordoRoom::Acknowledge(RoomContext& room, int sender, const wire::Object& params) {
    const UserPtr& user = seats_[PositionOfIndex(sender)].user;
    auto mi = params.GetInt(C::MESSAGE_ID);
    // Keeps the index below inside record_.moves, and refuses everything while no move has been
    // made.
    if (!mi || *mi < 1 || *mi > lastMi_)
        return Refuse(room, user, "game.ak", "no move with that id to acknowledge");
    if (record_.moves[static_cast<size_t>(*mi - 1)].mover == sender)
        return Refuse(room, user, "game.ak", "a player does not acknowledge its own move");
    room.SendToAll(C::ACKNOWLEDGMENT,
                   wire::Object().PutInt(C::MESSAGE_ID, *mi).PutInt(C::SENDER_INDEX, sender));
}

void KordoRoom::TimeUpClaim(RoomContext& room, int sender) {
    const UserPtr& user = seats_[PositionOfIndex(sender)].user;
    const int64_t now = Session::NowMs();
    // End stops the clock, so a second claim is refused here and cannot end the match twice.
    if (phase_ != Phase::Playing || !clock_.Running())
        return Refuse(room, user, "game.ht", "no turn clock runs");
    if (clock_.Player() != sender)
        return Refuse(room, user, "game.ht", "it is the opponent's turn");
    if (!clock_.ClaimHolds(now))
        return Refuse(room, user, "game.ht",
                      "by the server's clock " + std::to_string(clock_.LeftMs(now)) +
                          " ms of the turn are left");
    End(room, MatchEnd::TimeOut, 1 - sender,
        "player " + std::to_string(sender) + " ran out of time after " +
            std::to_string(clock_.ElapsedMs(now)) + " ms");
}

// Handles the commands that leave the position alone. The phase here is Playing or Over, as
// OnRequest refuses others, so "not playing" means that the match has ended.
void KordoRoom::OtherGameCommand(RoomContext& room, int sender, std::string_view code,
                                 const wire::Object& params) {
    const UserPtr& user = seats_[PositionOfIndex(sender)].user;
    const std::string cmd = "game." + std::string(code);
    const bool playing = phase_ == Phase::Playing;
    const int opponent = 1 - sender;
    auto relay = [&](std::string_view indexKey) {
        wire::Object out = params;
        out.PutInt(indexKey, sender);  // the index is the server's, whatever was sent
        room.SendToAll(code, out);
    };
    // Allowed during the match and after it. The text has to be present, but it is passed on as
    // sent.
    if (code == C::SEND_EMOTION || code == C::SEND_DEFINDED_SENTENCE) {
        if (!params.GetUtfString(C::CHAT_MESSAGE))
            return Refuse(room, user, cmd, "no \"emo\" text");
        return relay(C::SENDER_INDEX);
    }
    if (code == C::PLAYAGAIN_WANT || code == C::PLAYAGAIN_EXIT) {
        if (playing) return Refuse(room, user, cmd, "the match is still running");
        wire::Object out = params;
        // The other player sends its rematch room to this id: it is the sender's own.
        out.PutInt(C::PLAYER_INDEX, sender);
        // Overwrites whatever id the sender put in.
        if (code == C::PLAYAGAIN_WANT) out.PutInt(C::PLAYER_ID, user->id);
        return room.SendToAll(code, out);
    }
    if (code == C::RESIGN || code == C::FORCE_RESIGN) {
        auto wi = params.GetInt(C::WINNER_INDEX);
        // A missing "wi" compares unequal as well and is refused. A player can thus give up its
        // own game but not declare the opponent beaten.
        if (wi != opponent) return Refuse(room, user, cmd, "\"wi\" must be the opponent's index");
        const MatchEnd end = code == C::RESIGN ? MatchEnd::Resigned : MatchEnd::ChaseLoss;
        if (playing) {
            // Relayed before End, so that the clients learn the reason before the settlement
            // arrives.
            room.SendToAll(code, params);
            return End(room, end, opponent,
                       code == C::RESIGN ? "resigned" : "the loser claimed its chasing loss");
        }
        // After the server ended the match by the chasing limit, the loser's claim tells the
        // opponent's client.
        if (code == C::FORCE_RESIGN && record_.end == MatchEnd::ChaseLoss &&
            record_.winner == opponent)
            return room.SendToAll(code, params);
        return Refuse(room, user, cmd, "the match is over");
    }
    if (code == C::DRAW_REQUEST) {
        const bool forced = params.GetBoolOr(C::FORCE_DRAW, false);
        if (forced) {
            // A forced draw announces what the rules have already decided: MoveChess must have
            // ended the match as a draw first. It uses up no offer and ends nothing itself.
            if (record_.end != MatchEnd::Draw)
                return Refuse(room, user, cmd, "a forced draw the rules did not reach");
            return relay(C::PLAYER_INDEX);
        }
        if (!playing) return Refuse(room, user, cmd, "the match is over");
        // Each player has three offers a match, as its client counts them.
        if (drawOffers_[size_t(sender)] >= kDrawOffersPerMatch)
            return Refuse(room, user, cmd,
                          "no draw offer left: " + std::to_string(kDrawOffersPerMatch) +
                              " a match");
        // Counted when made, whatever the answer, so a declined offer is used up too.
        ++drawOffers_[size_t(sender)];
        drawOfferedBy_ = sender;
        return relay(C::PLAYER_INDEX);
    }
    if (code == C::DRAW_REPLY) {
        auto accepted = params.GetBool(C::DRAW_REPLY_RESULT);
        if (!accepted) return Refuse(room, user, cmd, "no \"dyr\" bool");
        if (params.GetBoolOr(C::FORCE_DRAW, false)) {
            if (record_.end != MatchEnd::Draw)
                return Refuse(room, user, cmd, "a forced draw the rules did not reach");
            return relay(C::PLAYER_INDEX);
        }
        if (!playing || drawOfferedBy_ != opponent)
            return Refuse(room, user, cmd, "no draw offer of the opponent to answer");
        // Cleared before the answer takes effect, so one offer gets one answer; a second reply is
        // refused above.
        drawOfferedBy_ = -1;
        relay(C::PLAYER_INDEX);
        if (*accepted) End(room, MatchEnd::Draw, -1, "draw offer accepted");
        return;
    }
    // Confirms the ratio to both players and does not set it. It waits for two moves because
    // MoveChess still multiplies the ratio until then. A missing "br" fails the comparison below
    // and is refused.
    if (code == C::SET_BET_RATIO) {
        auto br = params.GetInt(C::BET_RATIO);
        if (sender != 0 || record_.moves.size() < 2 || !record_.isRatioZone)
            return Refuse(room, user, cmd,
                          "only the first mover, after two moves, in a ratio zone");
        if (br != record_.betRatio)
            return Refuse(
                room, user, cmd,
                "\"br\" is not the match's bet ratio " + std::to_string(record_.betRatio));
        return room.SendToAll(code, params);
    }
    Refuse(room, user, cmd, "unknown command");
}

// Starts the clock for the player now to move and sets the wake that ends a silent turn.
void KordoRoom::StartTurn(RoomContext& room, int player) {
    clock_.Start(player, Session::NowMs());
    // An offer lapses when the player who made it moves, and outlasts the opponent's move. If
    // player 0 offers during player 1's turn, it still stands when turn 0 starts, and is dropped
    // when turn 1 starts.
    drawOfferedBy_ = drawOfferedBy_ == player ? drawOfferedBy_ : -1;
    Schedule(room);
}

// Closes the match, fills in the result and hands the record over for settlement. The phase
// changes first, because the later steps and the command checks go by it. The winner is a match
// index, or -1 for a draw.
void KordoRoom::End(RoomContext& room, MatchEnd end, int winner, const std::string& reason) {
    phase_ = Phase::Over;
    clock_.Stop();
    record_.end = end;
    record_.winner = winner;
    record_.endReason = reason;
    record_.endedAtMs = Session::NowMs();
    // A time-out is announced here because no relayed move or command has told the clients of it.
    if (end == MatchEnd::TimeOut)
        room.SendToAll(C::FORCE_END_GAME, wire::Object().PutInt(C::WINNER_INDEX, winner));
    // Asked first so that the summary is not built when it would not be logged.
    if (spdlog::should_log(spdlog::level::info))
        spdlog::info("room {}: {}", room.RoomId(), record_.Summary());
    // With the phase now Over this cancels the wake left from the last turn.
    Schedule(room);
    // Returns before matchEnded is called, so no coins move and no result message follows.
    if (PlaysBot()) {
        spdlog::info("room {}: match {} against the computer: nothing settled or recorded",
                     room.RoomId(), record_.matchId);
        return;
    }
    if (!room.Server().matchEnded) return;
    // The settlement is written on the writer's thread; its result comes back to this
    // room's strand, so the match goes on ending here without waiting for the file.
    const int32_t roomId = room.RoomId();
    // The callback runs on another thread after End has returned, and the room may be gone by
    // then. It therefore holds copies and the poster, not the room or its members, and touches the
    // room inside the posted task alone.
    room.Server().matchEnded(
        record_, [post = room.Poster(), ids = record_.playerIds, matchId = record_.matchId, winner,
                  roomId](std::optional<SettledMatch> settled) {
            // No result means the commit failed: it is logged, and the players are sent no
            // balances.
            if (!settled) {
                spdlog::error("room {}: match {} not settled", roomId, matchId);
                return;
            }
            // A match settled before gets no second result message.
            if (settled->alreadySettled) return;
            post([ids, matchId, winner, s = *settled](RoomContext& r) {
                SendResult(r, ids, matchId, winner, s);
            });
        });
}

}  // namespace server
