/*
 * Builds, places and checks opening positions around one array, the start order, whose entry k is
 * the piece standing on start point k. InitBoard fills that array, shuffling it in the
 * hidden-piece variant, and FillGrids turns it into a position; StartOrderFromOriginalIndexes
 * rebuilds the array from received numbers and PlaceReceivedBoard lays it out mirrored. FillGrids
 * carries over the face states it finds, so both builders clear the board before calling it and
 * flip the visible pieces afterwards.
 */
#include "rules/setup.h"

#include <cassert>

namespace rules {

namespace {

// Start points of red's half, start indexes 0-15.
constexpr Point kBeginGrids[kSetSize] = {
    {0, 3}, {2, 3}, {4, 3}, {6, 3}, {8, 3},  // soldiers
    {1, 2}, {7, 2},                          // cannons
    {1, 0}, {7, 0},                          // horses
    {0, 0}, {8, 0},                          // chariots
    {2, 0}, {6, 0},                          // elephants
    {3, 0}, {5, 0},                          // advisors
    {4, 0},                                  // king
};

}  // namespace

int SeededIntSource::Range(int minInclusive, int maxExclusive) {
    assert(minInclusive < maxExclusive);
    // The distribution includes both of its bounds, hence the minus one.
    std::uniform_int_distribution<int> dist(minInclusive, maxExclusive - 1);
    return dist(engine_);
}

Point GetChessBeginGrid(int startIndex) {
    if (startIndex < 0 || startIndex >= kChessCount) return {0, 0};
    // Index 21 is place 5 of black's set: the table gives (1, 2), and mirroring makes it (7, 7).
    const Point p = kBeginGrids[startIndex % kSetSize];
    return startIndex < kSetSize ? p : p.Mirrored();
}

ChessType BeforeTypeOf(int startIndex) {
    if (startIndex < 0 || startIndex >= kChessCount) return ChessType::None;
    return kSetTypes[startIndex % kSetSize];
}

void ShuffleArray(std::span<ChessId> chesses, UniformIntSource& random) {
    for (int i = static_cast<int>(chesses.size()) - 1; i >= 1; --i) {
        // Range leaves out i itself, which is what makes the result a single cycle. A soldier can
        // still land on another soldier's point, so a piece may stand on a point of its own kind.
        const int j = random.Range(0, i);
        assert(j >= 0 && j < i);
        std::swap(chesses[i], chesses[j]);
    }
}

StartOrder InitBoard(Board& board, UniformIntSource& random) {
    const bool chinese = board.IsChineseChess();
    board.Clear();
    StartOrder order{};
    for (Side s : {Side::Red, Side::Black}) {
        std::array<ChessId, kSetSize - 1> set{};
        for (int place = 0; place < kSetSize - 1; ++place) set[place] = MakeChessId(s, place);
        if (!chinese) ShuffleArray(set, random);
        // Black's entries start at 16, so its king goes to entry 31 and stays out of the shuffle.
        const int base = Index(s) * kSetSize;
        for (int k = 0; k < kSetSize - 1; ++k) order[base + k] = set[k];
        order[base + 15] = MakeChessId(s, 15);
    }
    FillGrids(board, order, false);
    for (int k = 0; k < kChessCount; ++k) {
        if (chinese || k % kSetSize == 15) board.Flip(order[k]);
    }
    return order;
}

void FillGrids(Board& board, const StartOrder& order, bool reverseMap) {
    // The face states are indexed by piece, not by start point, and are read before Clear so that
    // they can be handed back to PlaceChess.
    std::array<bool, kChessCount> faceUp{};
    for (int i = 0; i < kChessCount; ++i)
        faceUp[i] = board.GetChess(static_cast<ChessId>(i)).faceUp;
    board.Clear();
    for (int k = 0; k < kChessCount; ++k) {
        const Point p = GetChessBeginGrid(k);
        board.PlaceChess(order[k], reverseMap ? p.Mirrored() : p, BeforeTypeOf(k),
                         faceUp[order[k]]);
    }
    board.SetBottomSide(reverseMap ? Side::Black : Side::Red);
}

std::optional<StartOrder> StartOrderFromOriginalIndexes(std::span<const int> values,
                                                        std::string* error) {
    auto fail = [&](std::string why) -> std::optional<StartOrder> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (values.size() != kChessCount)
        return fail("expected 32 original indexes, got " + std::to_string(values.size()));
    StartOrder order{};
    std::array<bool, kChessCount> seen{};
    for (int k = 0; k < kChessCount; ++k) {
        const int v = values[k];
        // This test has to come first, because v then indexes seen and is narrowed to the 8-bit
        // ChessId.
        if (v < 0 || v >= kChessCount)
            return fail("original index " + std::to_string(v) + " at place " + std::to_string(k) +
                        " is outside 0 to 31");
        // With 32 values, all in range and none repeated, every piece is placed exactly once.
        if (seen[v])
            return fail("original index " + std::to_string(v) + " at place " + std::to_string(k) +
                        " appears twice");
        // A side's pieces stay on its own start points; only the kings' points are fixed.
        if (OwnerOf(static_cast<ChessId>(v)) != OwnerOf(static_cast<ChessId>(k)) ||
            (PlaceInSet(static_cast<ChessId>(v)) == 15) != (k % kSetSize == 15))
            return fail("original index " + std::to_string(v) + " cannot stand on start index " +
                        std::to_string(k));
        seen[v] = true;
        order[k] = static_cast<ChessId>(v);
    }
    return order;
}

void PlaceReceivedBoard(Board& board, const StartOrder& order) {
    board.Clear();
    FillGrids(board, order, true);
    for (int k = 0; k < kChessCount; ++k) {
        // The flip goes by piece, so mirroring the points does not change which pieces are shown.
        if (board.IsChineseChess() || k % kSetSize == 15) board.Flip(order[k]);
    }
}

}  // namespace rules
