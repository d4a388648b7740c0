#pragma once
// The hint of the match page: asked by the hint button, the engine searches what the side to
// move can see (a short search, on a worker thread; headless on the main thread with a node
// budget) and the match page selects the suggested piece with only the suggested
// destination marked. Local matches only: online a hint from the engine would play for the
// player against another player.

#include <atomic>
#include <optional>
#include <thread>

#include "engine/engine.h"

namespace match {

class GameController;

class MoveHint {
public:
    static constexpr int kLevel = 5;  // a quick search of fair strength

    MoveHint(GameController& controller, bool searchOnMainThread);
    ~MoveHint();

    // Starts a search for the side to move; the answer shows when it arrives, if the
    // position is still the one asked about.
    void Ask();
    // The last suggestion shown (for tests and the dump).
    const std::optional<engine::ThinkResult>& Last() const { return last_; }

private:
    void Show(const engine::PlayerView& asked, const engine::ThinkResult& result);
    void StopWorker();

    GameController& controller_;
    bool searchOnMainThread_;
    engine::Engine engine_{8};
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::optional<engine::ThinkResult> last_;
};

}  // namespace match
