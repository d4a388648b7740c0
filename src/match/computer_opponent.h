#pragma once
// The computer's side of a local match. When its side is to move it searches what that side
// can see (engine::PlayerView) on a worker thread, so the window never stalls, and plays the
// move through the match controller as a player would (selection, then the move) after a
// short natural pause. Headless, where time is virtual, the search runs at the pause's end
// on the main thread with a node budget, so a seeded run plays the same moves every time.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "engine/engine.h"
#include "rules/types.h"

namespace match {

class GameController;

class ComputerOpponent {
public:
    static constexpr double kMinPause = 0.6;  // seconds from the turn to the computer's move
    static constexpr double kMaxPause = 1.2;
    static constexpr double kSelectTime = 0.3;  // the selection shows this long before the move

    struct Settings {
        rules::Side side = rules::Side::Black;
        int level = 4;
        std::uint64_t seed = 0;
        bool searchOnMainThread = false;  // headless: virtual time, a node budget
    };

    ComputerOpponent(GameController& controller, Settings settings);
    ~ComputerOpponent();  // stops a running search and waits for it

    rules::Side Side() const { return settings_.side; }
    int Level() const { return settings_.level; }
    // The computer's side is to move in a match that goes on.
    bool IsComputerTurn() const;
    // A turn has begun: starts thinking when it is the computer's.
    void OnTurn();
    // The last search the computer made, for the headless dump.
    const std::optional<engine::ThinkResult>& LastSearch() const { return last_; }
    // Searches made so far in the match, over all the computer's sides (a shared clock).
    int SearchCount() const { return searchCount_; }

private:
    engine::ThinkOptions Options() const;
    void OnPauseOver(int turn);
    void OnResult(int turn, engine::ThinkResult result);
    void TryPlay();
    void StopWorker();

    GameController& controller_;
    Settings settings_;
    engine::Engine engine_{16};
    std::thread worker_;
    std::atomic<bool> stop_{false};
    int turn_ = 0;  // counts the computer's turns, so a late result or pause is ignored
    bool pauseOver_ = false;
    std::optional<engine::ThinkResult> pending_;
    std::optional<engine::ThinkResult> last_;
    int searchCount_ = 0;
    static inline int searches_ = 0;
};

}  // namespace match
