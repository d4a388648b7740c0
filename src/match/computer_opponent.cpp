/*
 * Takes one computer side through its turn. OnTurn starts a pause and, in a windowed game, a
 * search on the worker; these may finish in either order, and TryPlay acts once both are done. The
 * worker uses a copied view and posts its result back. Callbacks carry their turn number, so one
 * left over from an earlier turn is dropped.
 */
#include "match/computer_opponent.h"

#include <spdlog/spdlog.h>

#include "match/game_controller.h"
#include "platform/application.h"

namespace match {

ComputerOpponent::ComputerOpponent(GameController& controller, Settings settings)
    : controller_(controller), settings_(settings) {}

ComputerOpponent::~ComputerOpponent() {
    StopWorker();
}

// The flag may be lowered only after the join, or a running search could miss it. The join also
// matters because destroying or reassigning a joinable std::thread ends the program.
void ComputerOpponent::StopWorker() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
    stop_ = false;
}

bool ComputerOpponent::IsComputerTurn() const {
    return !controller_.isEnd && controller_.match.currentPlayer == settings_.side;
}

// On the main thread a level time of 1000 ms would give a budget of 400000 nodes.
engine::ThinkOptions ComputerOpponent::Options() const {
    engine::ThinkOptions options;
    options.level = settings_.level;
    options.seed = settings_.seed + static_cast<std::uint64_t>(turn_);
    // With virtual time a node budget (about the level's time at a modest speed) keeps a
    // seeded run the same on every machine.
    if (settings_.searchOnMainThread)
        options.limits.nodes =
            static_cast<std::uint64_t>(engine::LevelSettings(settings_.level).movetimeMs) * 400;
    return options;
}

void ComputerOpponent::OnTurn() {
    if (!IsComputerTurn()) return;
    platform::Application* app = controller_.App();
    if (!app) return;
    StopWorker();
    const int turn = ++turn_;
    pauseOver_ = false;
    pending_.reset();
    // A pause between the bounds that varies from turn to turn.
    const double pause =
        kMinPause + (kMaxPause - kMinPause) * (static_cast<double>(turn * 7919 % 100) / 100.0);
    // Turn 1 waits 0.6 + 0.6 * 0.19 = 0.714 s, as 7919 % 100 is 19; turn 2 waits 0.828 s.
    app->Tasks().After(controller_.Life(), pause, [this, turn] { OnPauseOver(turn); });
    if (settings_.searchOnMainThread) return;

    const engine::PlayerView view = engine::PlayerView::Of(controller_.match, settings_.side);
    const engine::ThinkOptions options = Options();
    const platform::LifeToken owner = controller_.Life().Token();
    spdlog::info("computer: thinking (level {})", settings_.level);
    worker_ = std::thread([this, app, view, options, owner, turn] {
        engine::ThinkResult result = engine_.Think(view, options, &stop_);
        if (stop_) return;
        app->Posts().Post(owner, [this, turn, result] { OnResult(turn, result); });
    });
}

void ComputerOpponent::OnPauseOver(int turn) {
    if (turn != turn_ || !IsComputerTurn()) return;
    pauseOver_ = true;
    if (settings_.searchOnMainThread) {
        const engine::PlayerView view = engine::PlayerView::Of(controller_.match, settings_.side);
        // No stop flag is passed, since this call holds the main thread until the search ends.
        OnResult(turn, engine_.Think(view, Options()));
        return;
    }
    TryPlay();
}

void ComputerOpponent::OnResult(int turn, engine::ThinkResult result) {
    if (turn != turn_ || !IsComputerTurn()) return;
    spdlog::info("computer: move found, depth {}, {} nodes, {:.2f} s", result.depth, result.nodes,
                 result.seconds);
    last_ = result;
    // The counter is shared: from zero, two computers alternating turns would hold 1, 3, 5 and 2,
    // 4, 6.
    searchCount_ = ++searches_;
    pending_ = result;
    TryPlay();
}

void ComputerOpponent::TryPlay() {
    if (!pauseOver_ || !pending_ || !IsComputerTurn() || !controller_.isPlaying) return;
    const engine::ThinkResult result = *pending_;
    // Emptied before playing, so one result gives at most one move.
    pending_.reset();
    if (!result.hasMove) return;
    // The view is seen with red at the bottom; the board may show black there.
    const bool mirrored = controller_.Board().BottomSide() != rules::Side::Red;
    const rules::Point from = mirrored ? result.move.from.Mirrored() : result.move.from;
    const rules::Point to = mirrored ? result.move.to.Mirrored() : result.move.to;
    const rules::ChessId id = controller_.Board().ChessIdAt(from);
    if (id == rules::kNoChess) return;
    controller_.SelectChess(id);
    platform::Application* app = controller_.App();
    const int turn = turn_;
    app->Tasks().After(controller_.Life(), kSelectTime, [this, turn, to] {
        // Checked again because the match may have ended while the selection was showing.
        if (turn != turn_ || !IsComputerTurn() || !controller_.isPlaying) return;
        controller_.MoveChess(to.x, to.y, -1);
    });
}

}  // namespace match
