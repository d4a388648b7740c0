#pragma once
// hanvel-loadgen --matches N: 2N logged-in clients that meet as the lobby does (quick
// join in the zone's group, else create a room), announce themselves ("init.i"), take
// "ig", exchange the board ("init.bi", "bi", "init.sg", "sg") and play random legal moves
// of their variant (src/rules) through the server's checks, acknowledging each opponent
// move ("game.ak"). A finished match sends both players back to the lobby for the next.
// --relay-only plays the same matches in "HanvelRelay" rooms (no checks, no clock; the
// lower user id moves first) for the relay baseline of the same traffic.
// --end-mix ends the matches every way a player can: besides king captures and the rules'
// limits, a player resigns ("game.rs"), concedes a chasing loss ("game.fr") or offers a
// draw that the opponent accepts ("game.dr", "game.dy"), each after a few moves.

#include <string>
#include <vector>

#include "asio/ip/tcp.hpp"

namespace loadgen {

struct MatchOptions {
    int matches = 10;
    std::vector<std::string> zones{"NR1", "CN1"};  // match k plays in zones[k % size]
    double moveInterval = 0;                       // seconds between moves of a match; 0: at once
    double duration = 10;
    double warmup = 1;
    double setupSeconds = 120;  // at most this long for the matches to start
    int threads = 1;
    int connectBatch = 500;
    bool relayOnly = false;
    bool endMix = false;
    std::string run;
};

// Runs the matches and prints the JSON report; returns the exit code (0 without errors).
int RunMatches(const MatchOptions& options, const asio::ip::tcp::resolver::results_type& endpoints);

}  // namespace loadgen
