#pragma once
// Self-play games of our own engine for the weight tuner: each game starts from one of a few
// dozen openings plus some random plies, both sides are played by the engine on a small node
// budget, and every position past the opening that is not in check is written with the
// game's result: "FEN;R", R from red's side (1 red won, 0.5 draw, 0 black won).

#include <cstdint>
#include <ostream>

namespace tune {

struct SelfPlayOptions {
    int games = 100;
    std::uint64_t nodes = 20000;  // per move
    std::uint64_t seed = 1;       // game g uses seed + g
    int randomPlies = 4;          // up to this many random plies after the opening
    int skipPlies = 10;           // positions before this ply are not written
    int maxPlies = 300;           // a game this long is a draw
};

struct SelfPlayReport {
    int games = 0, redWins = 0, draws = 0, blackWins = 0;
    std::uint64_t positions = 0;
};

SelfPlayReport PlaySelfGames(const SelfPlayOptions& options, std::ostream& out);

}  // namespace tune
