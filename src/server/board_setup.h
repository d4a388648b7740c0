#pragma once
// The opening of an online match as the server keeps it: the first mover's "chl" read
// and checked, and the position built from it with the first mover (red) at the bottom,
// so the first mover's coordinates are the board's and the second mover's are mirrored.

#include <optional>
#include <string>
#include <vector>

#include "rules/board.h"
#include "rules/setup.h"

namespace server {

// The hidden-piece variant needs 32 distinct original indexes, each side's pieces on its
// own start points and each king on its own; standard chess needs exactly one 0 (its
// opening is fixed). Nothing, with the reason, for anything else.
std::optional<rules::StartOrder> ReadLayout(rules::Variant variant, const std::vector<int32_t>* chl,
                                            std::string& error);

// The pieces of `order` on their start points, red at the bottom, the kings face up
// (every piece in standard chess), the rest face down.
void PlaceOpening(rules::Board& board, const rules::StartOrder& order);

}  // namespace server
