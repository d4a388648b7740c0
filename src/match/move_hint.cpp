/*
 * Runs one search at a time and lays its answer on the board. Ask takes the position as the side
 * to move sees it and searches it at once or on a worker thread; Show then checks that the
 * position still stands and selects the piece. The worker uses engine_ and stop_ of this object,
 * so StopWorker must join it before the next search and before destruction.
 */
#include "match/move_hint.h"

#include "match/game_controller.h"
#include "platform/application.h"

namespace match {

MoveHint::MoveHint(GameController& controller, bool searchOnMainThread)
    : controller_(controller), searchOnMainThread_(searchOnMainThread) {}

MoveHint::~MoveHint() {
    StopWorker();
}

void MoveHint::StopWorker() {
    // Lowered again only after the join: earlier, a running search could miss the flag; left up,
    // it would end the next search at once.
    stop_ = true;
    if (worker_.joinable()) worker_.join();
    stop_ = false;
}

void MoveHint::Ask() {
    if (!controller_.isPlaying || controller_.isEnd || controller_.IsComputerTurn()) return;
    platform::Application* app = controller_.App();
    if (!app) return;
    StopWorker();
    const engine::PlayerView view =
        engine::PlayerView::Of(controller_.match, controller_.match.currentPlayer);
    engine::ThinkOptions options;
    options.level = kLevel;
    if (searchOnMainThread_) {
        // The budget is 400 nodes for each millisecond of the level's move time: 500 ms would give
        // 200000 nodes.
        options.limits.nodes =
            static_cast<std::uint64_t>(engine::LevelSettings(kLevel).movetimeMs) * 400;
        Show(view, engine_.Think(view, options));
        return;
    }
    const platform::LifeToken owner = controller_.Life().Token();
    worker_ = std::thread([this, app, view, options, owner] {
        const engine::ThinkResult result = engine_.Think(view, options, &stop_);
        // A stopped search has no reader left: a newer question or the destructor is waiting in
        // the join.
        if (stop_) return;
        app->Posts().Post(owner, [this, view, result] { Show(view, result); });
    });
}

void MoveHint::Show(const engine::PlayerView& asked, const engine::ThinkResult& result) {
    // A move made meanwhile makes the answer stale.
    if (!result.hasMove || !controller_.isPlaying ||
        !(engine::PlayerView::Of(controller_.match, controller_.match.currentPlayer) == asked))
        return;
    last_ = result;
    // Moves are mirrored for the board when Red is not the bottom side.
    const bool mirrored = controller_.Board().BottomSide() != rules::Side::Red;
    const rules::Point from = mirrored ? result.move.from.Mirrored() : result.move.from;
    const rules::Point to = mirrored ? result.move.to.Mirrored() : result.move.to;
    const rules::ChessId id = controller_.Board().ChessIdAt(from);
    if (id == rules::kNoChess) return;
    controller_.currentChess = rules::kNoChess;  // select it again even if it was selected
    controller_.SelectChess(id);
    controller_.ShowOnlyMarker(to);
}

}  // namespace match
