#pragma once
// One computer opponent, playing one match as a client would: it logs in, joins the lone
// player's room, announces itself ("init.i"), answers the bidding, sends or accepts the
// board, acknowledges every move of its opponent and moves in turn, all through the frames
// of its BotSession. It keeps the position from the board and the relayed moves, as a
// client does, and searches only what its side can see (engine::PlayerView). Searches run
// on the pool's threads; their results come back to the bot's strand.
//
//   login --> join --> "init.i" --> "ig" --> ["bf"...] --> "bi" --> "sg" --> moves --> over
//   --> leaves once its opponent leaves, asks to play again, or after a while.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "asio/steady_timer.hpp"
#include "asio/strand.hpp"
#include "engine/engine.h"
#include "rules/match_state.h"
#include "server/be_first.h"
#include "server/bot_session.h"
#include "server/match_zone.h"
#include "wire/codec.h"

namespace server {

class BotPool;

class BotPlayer : public std::enable_shared_from_this<BotPlayer> {
public:
    // After the end of its match the bot stays for the result, then goes.
    static constexpr int64_t kStayAfterEndMs = 60000;
    // It accepts a draw offer when its last search scored its side this far behind (cp).
    static constexpr int kAcceptDrawBelow = -200;

    BotPlayer(BotPool& pool, std::string name, int32_t roomId, asio::any_io_executor executor);

    void Attach(std::shared_ptr<BotSession> session) { session_ = std::move(session); }
    // Frames the server sent (any thread).
    void Receive(std::string bytes);
    // Ends a running search at once (server stopping).
    void StopSearch() { stop_ = true; }
    const std::string& Name() const { return name_; }

private:
    enum class Stage { LoggingIn, Joining, Waiting, Ordering, Board, Playing, Over, Leaving, Gone };

    void OnFrame(const wire::Message& m);
    void OnMatch(const std::string& cmd, const wire::Object& params);
    void OnInitGame(const wire::Object& params);
    void DecideFirstMove();
    void OnBeFirst(const wire::Object& params);
    void Ordered(int firstPosition);
    void OnBoard(const wire::Object& params);
    void OnMove(const wire::Object& params);
    void Think();
    void OnThought(int turn, engine::ThinkResult result);
    void SendMove(const engine::ThinkResult& result);
    void ClaimLimit(rules::MoveResult result);
    void MatchOver();
    void Leave();
    void Quit();

    void Send(wire::MessageKind kind, const wire::Object& body);
    void Ext(const std::string& cmd, const wire::Object& params);
    void After(int64_t ms, std::function<void()> f);

    BotPool& pool_;
    const std::string name_;
    const int32_t roomId_;
    asio::strand<asio::any_io_executor> strand_;
    asio::steady_timer timer_;
    std::shared_ptr<BotSession> session_;
    wire::FrameParser parser_;

    Stage stage_ = Stage::LoggingIn;
    int32_t userId_ = -1;
    KindRatios ratios_;
    MatchZone zone_;
    int position_ = -1;  // in "ig"
    int index_ = -1;     // 0 moves first
    BeFirstNegotiation negotiation_;
    rules::MatchState state_;
    bool boardSet_ = false;
    int32_t lastMi_ = 0;
    int turn_ = 0;  // counts the bot's turns, so a late result is ignored
    int64_t turnStartMs_ = 0;
    int lastScore_ = 0;  // of its last search, for its own side
    std::mt19937_64 random_;

    std::unique_ptr<engine::Engine> engine_;  // used by one search at a time, on the pool
    std::atomic<bool> stop_{false};
};

}  // namespace server
