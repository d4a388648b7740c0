#pragma once
// The turn clock of an online match, run by the server on its own steady clock. A turn
// lasts turnSeconds (30.9, as long as the clients' turn). The player to move may claim
// its time is up ("game.ht"); the claim holds once turnSeconds minus the tolerance have
// passed by the server's clock (the client's clock starts when the move reaches it, later
// than the server's). A player who sends nothing loses once the turn and the grace have
// passed; a lost connection does not stop the clock.

#include <cstdint>

#include "server/config.h"

namespace server {

class TurnClock {
public:
    explicit TurnClock(const MatchSettings& s)
        : turnMs_(static_cast<int64_t>(s.turnSeconds * 1000)),
          toleranceMs_(static_cast<int64_t>(s.timeUpToleranceSeconds * 1000)),
          graceMs_(static_cast<int64_t>(s.silentGraceSeconds * 1000)) {}

    void Start(int player, int64_t nowMs) {
        player_ = player;
        startMs_ = nowMs;
        running_ = true;
    }
    void Stop() { running_ = false; }
    bool Running() const { return running_; }
    int Player() const { return player_; }
    int64_t ElapsedMs(int64_t nowMs) const { return nowMs - startMs_; }
    // Milliseconds of the turn left (negative past its end).
    int64_t LeftMs(int64_t nowMs) const { return turnMs_ - ElapsedMs(nowMs); }

    // Whether the player to move may be declared out of time on its own claim.
    bool ClaimHolds(int64_t nowMs) const {
        return running_ && ElapsedMs(nowMs) >= turnMs_ - toleranceMs_;
    }
    // When the server ends the turn by itself.
    int64_t SilentDeadlineMs() const { return startMs_ + turnMs_ + graceMs_; }

private:
    int64_t turnMs_, toleranceMs_, graceMs_;
    int player_ = 0;
    int64_t startMs_ = 0;
    bool running_ = false;
};

}  // namespace server
