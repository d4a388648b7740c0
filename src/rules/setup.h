#pragma once
// Opening positions: the start table, the shuffle of the hidden-piece variant, placing a
// position (mirrored for the device that receives it) and reading a received position.

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>

#include "rules/board.h"

namespace rules {

// A source of uniform random integers in [minInclusive, maxExclusive). The game supplies
// the engine's; tests and tools seed SeededIntSource for reproducible openings.
class UniformIntSource {
public:
    virtual ~UniformIntSource() = default;
    virtual int Range(int minInclusive, int maxExclusive) = 0;
};

class SeededIntSource final : public UniformIntSource {
public:
    explicit SeededIntSource(std::uint64_t seed) : engine_(seed) {}
    int Range(int minInclusive, int maxExclusive) override;

private:
    std::mt19937_64 engine_;
};

// Start indexes 0-31: the point of each (0-15 red's half as seen by red, 16 + k the point
// of k mirrored through the centre) and its before type. Other indexes give (0, 0) and None.
Point GetChessBeginGrid(int startIndex);
ChessType BeforeTypeOf(int startIndex);

// The piece of each start index, in start-index order: what InitBoard returns and what the
// first mover sends (as original indexes) to the other device.
using StartOrder = std::array<ChessId, kChessCount>;

// Sattolo's shuffle: for i from n - 1 down to 1, j = Range(0, i), swap entries i and j.
// The result is one cycle through all entries, so no entry keeps its place.
void ShuffleArray(std::span<ChessId> chesses, UniformIntSource& random);

// Builds the opening of a match on `board` (its variant decides): in the hidden-piece
// variant each side's 15 non-king pieces are shuffled over its non-king start points face
// down and the kings stand face up; in standard Chinese chess every piece stands face up
// on its own point. Red is shown at the bottom. Returns the pieces in start-index order.
StartOrder InitBoard(Board& board, UniformIntSource& random);

// Puts piece k of `order` on start point k, or on its mirror (8 - x, 9 - y) when reverseMap,
// with the before type of start index k. With reverseMap the black side is at the bottom.
// Face states are left as they are; the board is cleared of other pieces first.
void FillGrids(Board& board, const StartOrder& order, bool reverseMap);

// Reads the 32 original indexes received from the first mover. Returns nothing, with a
// reason in *error, unless there are exactly 32 values, each 0 to 31, each once.
std::optional<StartOrder> StartOrderFromOriginalIndexes(std::span<const int> values,
                                                        std::string* error = nullptr);

// Places a received position on the receiving device: pieces dimmed face down except the
// kings (all face up in standard Chinese chess), mirrored so the receiver's side is at the
// bottom.
void PlaceReceivedBoard(Board& board, const StartOrder& order);

}  // namespace rules
