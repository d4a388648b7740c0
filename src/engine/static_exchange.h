#pragma once
// The static exchange: what a move wins or loses on its destination when both sides keep
// taking there with their least valuable piece, each free to stop when going on would cost
// it. Pieces are taken off the board as they capture, so a cannon that gains or loses its
// screen, a horse leg or an elephant eye that opens, and a chariot behind another are all
// seen. Checks and pins are not.

#include "engine/engine_types.h"

namespace engine {

class SearchBoard;

// The value each piece counts for in an exchange (a face-down piece, whatever it hides,
// counts as an average piece).
Score ExchangeValue(Cell c);

// The material the side to move ends up with from the exchange the move starts on its
// destination (the victim's value for a capture nobody can answer; zero or less for a quiet
// move). The move must be one the board generates.
Score StaticExchange(const SearchBoard& board, EngineMove m);

}  // namespace engine
