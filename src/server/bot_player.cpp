/*
 * Plays one match as a client of the server: frames come in through Receive, and answers go out
 * through session_. stage_ follows the bot from login through joining, move order, board and play
 * to leaving, and handlers ignore messages that do not fit it. Frames, timers and search results
 * are handled on strand_, while the search itself is handed to the pool and posts its result back.
 * The bot's own decisions, layout and moves take effect only when the server sends them back, so
 * both players' actions go through the same handlers.
 */
#include "server/bot_player.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "asio/bind_executor.hpp"
#include "asio/post.hpp"
#include "rules/setup.h"
#include "server/board_setup.h"
#include "server/bot_pool.h"
#include "server/session.h"
#include "wire/server_constants.h"

namespace server {

namespace k = wire::key;
using C = wire::ServerConstants;
using wire::MessageKind;

namespace {

// Outgoing commands carry a prefix; OnMatch compares incoming ones with the bare names.
std::string Init(std::string_view code) {
    return std::string(C::ACT_INIT) + std::string(code);
}
std::string Game(std::string_view code) {
    return std::string(C::ACT_GAME) + std::string(code);
}

rules::Side SideOfIndex(int index) {
    return index == 0 ? rules::Side::Red : rules::Side::Black;
}

}  // namespace

// The timer is built on the strand, and members are initialised in the order of their declaration,
// so strand_ has to be declared before timer_.
BotPlayer::BotPlayer(BotPool& pool, std::string name, int32_t roomId,
                     asio::any_io_executor executor)
    : pool_(pool),
      name_(std::move(name)),
      roomId_(roomId),
      strand_(asio::make_strand(executor)),
      timer_(strand_),
      parser_(pool.Config().limits.maxFrameBytes),
      ratios_(ParseKindRatios(pool.Config().betRatios)),
      random_(std::random_device{}()) {}

// ---- Frames in and out --------------------------------------------------------------------

void BotPlayer::Receive(std::string bytes) {
    asio::post(strand_, [self = shared_from_this(), bytes = std::move(bytes)] {
        if (self->stage_ == Stage::Gone) return;
        self->parser_.Feed(bytes.data(), bytes.size());
        // One chunk may hold several frames or only part of one; the parser keeps an unfinished
        // frame until more bytes are fed.
        for (;;) {
            wire::Message m;
            auto status = self->parser_.Next(m);
            if (status == wire::FrameParser::Status::NeedMore) break;
            if (status == wire::FrameParser::Status::Error) {
                spdlog::error("{}: unreadable frame from the server: {}", self->name_,
                              self->parser_.Error());
                return self->Quit();
            }
            self->OnFrame(m);
            // The frame just handled may have made the bot quit, and the frames behind it are then
            // dropped.
            if (self->stage_ == Stage::Gone) return;
        }
    });
}

void BotPlayer::Send(MessageKind kind, const wire::Object& body) {
    std::string frame;
    if (!wire::EncodeFrame(kind, body, frame)) {
        spdlog::error("{}: {} message could not be encoded", name_, wire::MessageKindName(kind));
        return;
    }
    session_->Write(std::move(frame));
}

void BotPlayer::Ext(const std::string& cmd, const wire::Object& params) {
    Send(MessageKind::ExtensionRequest, wire::Object()
                                            .PutUtfString(k::Command, cmd)
                                            .PutObject(k::Params, params)
                                            .PutInt(k::RoomId, roomId_));
}

void BotPlayer::After(int64_t ms, std::function<void()> f) {
    // There is one timer for all delays: setting it cancels a wait still pending, whose handler
    // then gets an error and does nothing. A handler already queued at that moment still runs, so
    // callbacks check the stage or turn again. They may capture this alone, because the handler
    // holds self.
    timer_.expires_after(std::chrono::milliseconds(std::max<int64_t>(0, ms)));
    timer_.async_wait(asio::bind_executor(
        strand_, [self = shared_from_this(), f = std::move(f)](asio::error_code ec) {
            if (!ec && self->stage_ != Stage::Gone) f();
        }));
}

void BotPlayer::OnFrame(const wire::Message& m) {
    switch (m.kind) {
        case MessageKind::LoginOk:
            userId_ = m.body.GetIntOr(k::UserId, -1);
            stage_ = Stage::Joining;
            Send(MessageKind::JoinRoom,
                 wire::Object().PutInt(k::RoomId, roomId_).PutUtfString(k::Password, ""));
            return;
        case MessageKind::LoginError:
            spdlog::info("{}: not let in: {}", name_, m.body.GetUtfStringOr(k::ErrorMessage, ""));
            return Quit();
        case MessageKind::RoomJoinError:
            if (stage_ != Stage::Joining) return;
            spdlog::info("room {}: {} cannot join: {}", roomId_, name_,
                         m.body.GetUtfStringOr(k::ErrorMessage, ""));
            return Quit();
        case MessageKind::RoomJoin: {
            if (stage_ != Stage::Joining || m.body.GetIntOr(k::RoomId, -1) != roomId_) return;
            // The zone decides the variant and whether there is bidding, so it is set before
            // INIT_ME is sent and the match can begin.
            zone_ = ZoneOfGroup(pool_.Config(), m.body.GetUtfStringOr(k::Group, ""));
            stage_ = Stage::Waiting;
            Ext(Init(C::INIT_ME), wire::Object()
                                      .PutUtfString(C::PLAYER_NICKNAME, "Computer")
                                      .PutInt(C::GAME_TYPE, 0)
                                      .PutInt(C::VERSION, 1)
                                      .PutInt(C::FIRST_PLAYER_TIMES, 0));
            return;
        }
        case MessageKind::UserExitRoom:
            // The player left: nobody is left to play with.
            if (m.body.GetIntOr(k::UserId, -1) != userId_) Leave();
            return;
        case MessageKind::RoomLeft:
            return Quit();
        case MessageKind::Disconnect:
            return Quit();
        case MessageKind::ExtensionResponse: {
            const std::string* cmd = m.body.GetUtfString(k::Command);
            const wire::Object* params = m.body.GetObject(k::Params);
            if (cmd && params) OnMatch(*cmd, *params);
            return;
        }
        default:
            return;
    }
}

// ---- The match ----------------------------------------------------------------------------

void BotPlayer::OnMatch(const std::string& cmd, const wire::Object& params) {
    if (cmd == C::INIT_GAME) return OnInitGame(params);
    if (cmd == C::BE_FIRST) return OnBeFirst(params);
    if (cmd == C::BOARD_INITED) return OnBoard(params);
    if (cmd == C::START_GAME) {
        // A repeated start is ignored, otherwise the first mover would begin a second search.
        if (stage_ != Stage::Board) return;
        stage_ = Stage::Playing;
        spdlog::info(
            "room {}: {} plays {} as {}", roomId_, name_,
            zone_.variant == rules::Variant::ChineseChess ? "standard chess" : "the hidden variant",
            index_ == 0 ? "first mover" : "second mover");
        if (index_ == 0) Think();
        return;
    }
    if (cmd == C::MOVE_CHESS) return OnMove(params);
    if (cmd == C::FORCE_END_GAME || cmd == C::STOP_BE_FIRST || cmd == C::RESIGN ||
        cmd == C::FORCE_RESIGN)
        return MatchOver();
    const int from = params.GetIntOr(C::PLAYER_INDEX, -1);
    // The bot's own requests are skipped, and a forced draw announces a result, so it gets no
    // reply.
    if (cmd == C::DRAW_REQUEST && stage_ == Stage::Playing && from != index_ &&
        !params.GetBoolOr(C::FORCE_DRAW, false)) {
        // A draw is welcome only when its last search saw the match going against it.
        const bool accept = lastScore_ <= kAcceptDrawBelow;
        Ext(Game(C::DRAW_REPLY),
            wire::Object().PutBool(C::DRAW_REPLY_RESULT, accept).PutInt(C::PLAYER_INDEX, index_));
        return;
    }
    // A refused draw changes nothing and play goes on.
    if (cmd == C::DRAW_REPLY && params.GetBoolOr(C::DRAW_REPLY_RESULT, false)) return MatchOver();
    // The bot plays a single match, so it turns down a rematch and leaves.
    if (cmd == C::PLAYAGAIN_WANT && from != index_) {
        Ext(Game(C::PLAYAGAIN_EXIT), wire::Object());
        return Leave();
    }
}

void BotPlayer::OnInitGame(const wire::Object& params) {
    if (stage_ != Stage::Waiting) return;
    const auto* ids = params.GetUtfStringArray(C::PLAYER_ID);
    if (!ids) return;
    auto it = std::find(ids->begin(), ids->end(), name_);
    if (it == ids->end()) return Leave();
    // position_ is the seat in the ID list and orders the bidding; index_, set later by Ordered,
    // says who moves first. The two can differ.
    position_ = static_cast<int>(it - ids->begin());
    stage_ = Stage::Ordering;
    // Without bidding, the player in position 0 moves first.
    if (!zone_.hasBeFirst) return Ordered(0);
    // Position 0 decides first, so in position 1 the bot waits for OnBeFirst to bring the other
    // decision.
    if (negotiation_.Decider() == position_) DecideFirstMove();
}

void BotPlayer::DecideFirstMove() {
    // A moment to think it over, as a player would; a claim half of the time.
    const bool claim = random_() % 2 == 0;
    // Nothing is recorded here: negotiation_ advances only in OnBeFirst, when the decision arrives
    // as a message. The turn is checked again because a second has passed.
    After(1000, [this, claim] {
        if (stage_ != Stage::Ordering || negotiation_.Decider() != position_) return;
        Ext(Init(C::BE_FIRST),
            wire::Object().PutInt(C::SENDER_INDEX, position_).PutBool(C::BE_FIRST_VALUE, claim));
    });
}

void BotPlayer::OnBeFirst(const wire::Object& params) {
    if (stage_ != Stage::Ordering) return;
    auto si = params.GetInt(C::SENDER_INDEX);
    auto bfv = params.GetBool(C::BE_FIRST_VALUE);
    // Decide refuses a decision out of turn, so a repeated message neither counts twice nor starts
    // another answer.
    if (!si || !bfv || !negotiation_.Decide(*si, *bfv)) return;
    if (const auto& outcome = negotiation_.Result()) return Ordered(outcome->firstMover);
    // The bot may be asked twice: in position 0, when both sides have claimed, the third decision
    // is its own.
    if (negotiation_.Decider() == position_) DecideFirstMove();
}

void BotPlayer::Ordered(int firstPosition) {
    // If position 1 won the bidding and the bot sits there, index_ is 0 and it plays red.
    index_ = position_ == firstPosition ? 0 : 1;
    state_ = rules::MatchState(zone_.variant);
    stage_ = Stage::Board;
    if (index_ != 0) return;
    // The first mover lays out the board, as a client does.
    rules::Board scratch(zone_.variant);
    // Only the order is taken from the scratch board. state_.board is filled in OnBoard when the
    // layout comes back, the same way for either mover.
    rules::SeededIntSource random(random_());
    const rules::StartOrder order = rules::InitBoard(scratch, random);
    std::vector<int32_t> chl;
    // Standard chess has a fixed opening, and ReadLayout accepts nothing but a single 0 for it.
    if (zone_.variant == rules::Variant::ChineseChess)
        chl = {0};
    else
        chl.assign(order.begin(), order.end());
    Ext(Init(C::BOARD_INITED), wire::Object()
                                   .PutIntArray(C::CHESS_LIST, chl)
                                   .PutBool(C::SWITCH_PLAYER, firstPosition == 1));
}

void BotPlayer::OnBoard(const wire::Object& params) {
    // The stage stays at Board until the start message, so boardSet_ is what keeps a second layout
    // from being placed.
    if (stage_ != Stage::Board || boardSet_) return;
    std::string error;
    auto order = ReadLayout(zone_.variant, params.GetIntArray(C::CHESS_LIST), error);
    if (!order) {
        spdlog::error("room {}: {} got a board it cannot read: {}", roomId_, name_, error);
        return Leave();
    }
    PlaceOpening(state_.board, *order);
    boardSet_ = true;
    // The second mover confirms the board with the start request; the first mover waits for the
    // start message.
    if (index_ == 1)
        Ext(Init(C::START_GAME), wire::Object()
                                     .PutUtfString(C::ZONE_NAME, zone_.code)
                                     .PutUtfString(C::ZONE_TYPE, zone_.kind)
                                     .PutInt(C::ZONE_BASE, static_cast<int32_t>(zone_.coinsBase)));
}

void BotPlayer::OnMove(const wire::Object& params) {
    if (stage_ != Stage::Playing) return;
    const int32_t mi = params.GetIntOr(C::MESSAGE_ID, 0);
    // Message numbers rise with the moves, so one not above the last applied has been played
    // already and would be refused as illegal or played twice.
    if (mi <= lastMi_) return;  // a resend
    const int si = params.GetIntOr(C::SENDER_INDEX, -1);
    rules::Point from{params.GetIntOr(C::GRID_X, -1), params.GetIntOr(C::GRID_Y, -1)};
    rules::Point to{params.GetIntOr(C::TARGET_GRID_X, -1), params.GetIntOr(C::TARGET_GRID_Y, -1)};
    // The board is kept in the first mover's coordinates, so (1, 2) from the second mover means
    // (7, 7) here. Missing coordinates stay off the board either way: (-1, -1) becomes (9, 10).
    if (si == 1) {
        from = from.Mirrored();
        to = to.Mirrored();
    }
    const rules::MoveOutcome out = state_.MoveChess(from, to);
    if (out.result == rules::MoveResult::Illegal) {
        spdlog::error("room {}: {} cannot follow move {}; leaving", roomId_, name_, mi);
        return Leave();
    }
    // Recorded only after the move has been applied, since SendMove numbers the next move from it.
    lastMi_ = mi;
    if (si != index_) Ext(Game(C::ACKNOWLEDGMENT), wire::Object().PutInt(C::MESSAGE_ID, mi));
    if (out.result != rules::MoveResult::Continue) {
        // Only the mover announces a limit, and ClaimLimit sends nothing for other endings.
        if (si == index_) ClaimLimit(out.result);
        return MatchOver();
    }
    // The turn passes before the comparison, so after the bot's own move currentPlayer is the
    // opponent and no search starts.
    state_.SwitchPlayer();
    if (rules::Index(state_.currentPlayer) == index_) Think();
}

void BotPlayer::Think() {
    // The number travels with the search; when turn_ has moved on by the time the result returns,
    // OnThought drops it.
    const int turn = ++turn_;
    turnStartMs_ = Session::NowMs();
    if (!engine_) engine_ = std::make_unique<engine::Engine>(8);
    // What the bot's side sees of the match, and nothing else.
    engine::PlayerView view = engine::PlayerView::Of(state_, SideOfIndex(index_), true);
    engine::ThinkOptions options;
    options.level = pool_.Config().bot.level;
    options.seed = random_();
    // The search works on its own copies of the view and the options, so it does not read state_
    // while the strand changes it. self keeps the bot, its engine and stop_ alive until the search
    // returns, even if the bot has quit meanwhile.
    pool_.Search([self = shared_from_this(), view = std::move(view), options, turn] {
        engine::ThinkResult result = self->engine_->Think(view, options, &self->stop_);
        // Back to the strand before any match state is touched.
        asio::post(self->strand_,
                   [self, turn, result = std::move(result)] { self->OnThought(turn, result); });
    });
}

void BotPlayer::OnThought(int turn, engine::ThinkResult result) {
    if (turn != turn_ || stage_ != Stage::Playing) return;
    spdlog::debug("room {}: {} searched depth {}, {} nodes, score {}, {:.2f} s", roomId_, name_,
                  result.depth, result.nodes, result.score, result.seconds);
    // A quick search does not answer before the player has seen its own move land.
    lastScore_ = result.score;
    // The search time counts towards the delay: with moveSeconds at 1.5, a search of 400 ms waits
    // 1100 ms more, and one of 2000 ms gives -500, which After raises to 0.
    const int64_t least = static_cast<int64_t>(pool_.Config().bot.moveSeconds * 1000);
    const int64_t wait = least - (Session::NowMs() - turnStartMs_);
    After(wait, [this, turn, result = std::move(result)] {
        if (turn == turn_ && stage_ == Stage::Playing &&
            rules::Index(state_.currentPlayer) == index_)
            SendMove(result);
    });
}

void BotPlayer::SendMove(const engine::ThinkResult& result) {
    const rules::Point from = result.move.from, to = result.move.to;  // red (first mover) below
    // Checked against the real board, since the search saw only one side's view of it.
    if (!result.hasMove || !state_.IsLegalMove(from, to)) {
        // No move at all loses; a move the rules refuse would be a fault of ours: give up
        // the match rather than stall it.
        if (result.hasMove)
            spdlog::error("room {}: {}'s search gave a refused move", roomId_, name_);
        Ext(Game(C::RESIGN), wire::Object().PutInt(C::WINNER_INDEX, 1 - index_));
        return;
    }
    const rules::Chess* piece = state_.board.GetChessInGrid(from);
    const rules::Chess* victim = state_.board.GetChessInGrid(to);
    // The reverse of the mirroring in OnMove: the second mover sends points as its own side sees
    // them.
    const rules::Point sentFrom = index_ == 1 ? from.Mirrored() : from;
    const rules::Point sentTo = index_ == 1 ? to.Mirrored() : to;
    wire::Object mc;
    mc.PutInt(C::GRID_X, sentFrom.x)
        .PutInt(C::GRID_Y, sentFrom.y)
        .PutInt(C::TARGET_GRID_X, sentTo.x)
        .PutInt(C::TARGET_GRID_Y, sentTo.y);
    // The first two moves name the moved piece's ratio; the piece turns face up with
    // this move, so its kind is no secret by then.
    if (lastMi_ < 2) mc.PutInt(C::BET_RATIO, RatioOf(ratios_, piece->type));
    // Taking the king ends the match, so the move itself names the winner.
    if (victim && victim->type == rules::ChessType::King) mc.PutInt(C::WINNER_INDEX, index_);
    // lastMi_ and the board stay as they are here; OnMove updates both when this move comes back.
    mc.PutInt(C::SENDER_INDEX, index_).PutInt(C::MESSAGE_ID, lastMi_ + 1);
    Ext(Game(C::MOVE_CHESS), mc);
}

// The server ended the match on the bot's own move by a limit; as a client does, the
// mover says so, and the player's client shows the claim.
void BotPlayer::ClaimLimit(rules::MoveResult result) {
    if (result == rules::MoveResult::Draw) {
        // The same command as a draw offer; the force flag marks it as a result that needs no
        // answer.
        Ext(Game(C::DRAW_REQUEST),
            wire::Object().PutInt(C::PLAYER_INDEX, index_).PutBool(C::FORCE_DRAW, true));
    } else if (result == rules::MoveResult::LostByChase ||
               result == rules::MoveResult::LostByKingChase) {
        // The mover is the one who lost by the limit, so the winner named is the other index.
        Ext(Game(C::FORCE_RESIGN),
            wire::Object()
                .PutInt(C::WINNER_INDEX, 1 - index_)
                .PutUtfString(C::TYPE, result == rules::MoveResult::LostByKingChase ? "ck" : "cc")
                .PutInt(C::SENDER_INDEX, index_));
    }
}

// ---- Leaving ------------------------------------------------------------------------------

void BotPlayer::MatchOver() {
    // An end can be reported more than once, by the final move and by a command after it; the
    // guard keeps a later report from restarting the delay.
    if (stage_ == Stage::Over || stage_ == Stage::Leaving || stage_ == Stage::Gone) return;
    stage_ = Stage::Over;
    ++turn_;  // a search still running is not played
    // This also replaces a move still waiting on the shared timer.
    After(kStayAfterEndMs, [this] { Leave(); });
}

void BotPlayer::Leave() {
    if (stage_ == Stage::Leaving || stage_ == Stage::Gone) return;
    // The bot is not in the room yet, so there is nothing to leave and it hangs up directly.
    if (stage_ == Stage::LoggingIn || stage_ == Stage::Joining) return Quit();
    stage_ = Stage::Leaving;
    ++turn_;
    Send(MessageKind::LeaveRoom, wire::Object().PutInt(k::RoomId, roomId_));
    // A fallback only: RoomLeft calls Quit, which cancels this wait.
    After(5000, [this] { Quit(); });  // RoomLeft should come well before
}

void BotPlayer::Quit() {
    if (stage_ == Stage::Gone) return;
    // Set first, so that a second call returns at once and callbacks still queued find the bot
    // gone.
    stage_ = Stage::Gone;
    // The search holds a pointer to this flag, through which it is told to stop.
    stop_ = true;
    timer_.cancel();
    session_->Hangup();
    spdlog::info("{} left the zone", name_);
    // The pool is told last, after the final use of the bot's own members.
    pool_.Gone(this);
}

}  // namespace server
