/*
 * Tests the code that lays out the 32 pieces, from the table of start places through the shuffle
 * to the board of the receiving device. Several tests run InitBoard with a seeded source and
 * compare the order it returns, which gives the piece id on each start place, with what the board
 * then holds. ShuffleArray is also driven by a scripted source, so that its draws can be checked
 * one by one. Later tests pass an order through StartOrderFromOriginalIndexes and
 * PlaceReceivedBoard, then try damaged lists. Places 0 to 15 are red's and 16 to 31 black's, with
 * the king last in each set.
 */
#include "rules/setup.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "rules/fen.h"
#include "test_boards.h"

namespace rules_test {
namespace {

using namespace rules;

struct StartCase {
    int index;
    Point point;
    ChessType before;
};

TEST(StartTable, PointsAndBeforeTypes) {
    // The last two rows lie just outside the table at either end. Their point (0, 0) is also the
    // real point of place 9, so only the type None tells them apart from a valid place.
    const StartCase cases[] = {
        {0, {0, 3}, ChessType::Soldier},   {4, {8, 3}, ChessType::Soldier},
        {5, {1, 2}, ChessType::Cannon},    {6, {7, 2}, ChessType::Cannon},
        {7, {1, 0}, ChessType::Horse},     {8, {7, 0}, ChessType::Horse},
        {9, {0, 0}, ChessType::Chariot},   {10, {8, 0}, ChessType::Chariot},
        {11, {2, 0}, ChessType::Elephant}, {12, {6, 0}, ChessType::Elephant},
        {13, {3, 0}, ChessType::Advisor},  {14, {5, 0}, ChessType::Advisor},
        {15, {4, 0}, ChessType::King},     {16, {8, 6}, ChessType::Soldier},
        {21, {7, 7}, ChessType::Cannon},   {23, {7, 9}, ChessType::Horse},
        {26, {0, 9}, ChessType::Chariot},  {28, {2, 9}, ChessType::Elephant},
        {30, {3, 9}, ChessType::Advisor},  {31, {4, 9}, ChessType::King},
        {-1, {0, 0}, ChessType::None},     {32, {0, 0}, ChessType::None},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(GetChessBeginGrid(c.index), c.point);
        EXPECT_EQ(BeforeTypeOf(c.index), c.before);
    }
    // Each black place is the red one turned half round, x to 8 - x and y to 9 - y: place 5 at (1,
    // 2) gives place 21 at (7, 7).
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(GetChessBeginGrid(16 + k), GetChessBeginGrid(k).Mirrored());
}

TEST(Board, SetBeforeChessTypeIgnoresIndexesOutsideTheTable) {
    Board board(Variant::Hanvel);
    const ChessId car = MakeChessId(Side::Red, 9);
    // A corner of the palace, from which an advisor has a single step; the move check at the end
    // relies on this point.
    board.PlaceChess(car, {3, 0}, ChessType::None, false);
    struct Case {
        int startIndex;
        ChessType before;
    };
    // Applied in order: each row's result is what the piece's before type is afterwards.
    const Case cases[] = {{7, ChessType::Horse},   {-1, ChessType::Horse},
                          {21, ChessType::Cannon}, {32, ChessType::Cannon},
                          {15, ChessType::King},   {13, ChessType::Advisor}};
    // The board carries over from row to row, so -1 and 32 must leave the type set by the row
    // before them. The last row has to be 13, because the move check after the loop needs an
    // advisor.
    for (const Case& c : cases) {
        board.SetBeforeChessType(car, c.startIndex);
        EXPECT_EQ(board.GetChess(car).beforeType, c.before) << c.startIndex;
        EXPECT_EQ(board.GetChess(car).MovingType(), c.before);  // still face down
    }
    // The move rules follow: a face-down chariot with an advisor's before type steps to e2.
    EXPECT_EQ(MoveTargetsOf(board, Side::Red, car).destinations, (std::vector<Point>{{4, 1}}));
}

TEST(InitBoard, ChineseChessIsTheStandardOpeningFaceUp) {
    Board board(Variant::ChineseChess);
    SeededIntSource random(1);
    const StartOrder order = InitBoard(board, random);
    const Board fromFen = BoardFromFen(*ParseFen(kStartFen, nullptr));
    for (int k = 0; k < kChessCount; ++k) {
        SCOPED_TRACE(k);
        // Standard chess is not shuffled, so the order is the identity and the seed has no
        // influence on it.
        EXPECT_EQ(order[k], k);
        const Chess& c = board.GetChess(order[k]);
        EXPECT_EQ(c.grid, GetChessBeginGrid(k));
        EXPECT_TRUE(c.faceUp);
        EXPECT_EQ(c.beforeType, c.type);
        EXPECT_EQ(c.originalIndex, k);
        // Comparing by id also pins down twins: the chariot on (0, 0) must be id 9 in both boards,
        // not id 10.
        EXPECT_EQ(fromFen.GetChess(order[k]).grid, c.grid);
    }
    EXPECT_EQ(board.BottomSide(), Side::Red);
}

// The cycle through a side's 15 start places that the shuffle made: must be one cycle.
int CycleLength(const StartOrder& order, int base) {
    // Walks from a place to the home place of the piece standing on it until it is back at 0. The
    // ids met must belong to the side at base. An order starting 1, 2, 0 gives k = 1, 2, 0 and the
    // length 3.
    int length = 0;
    int k = 0;
    // The bound stops a walk that does not come back to 0 at length 16, which can't be taken for
    // the expected 15.
    do {
        k = order[base + k] - base;
        ++length;
    } while (k != 0 && length <= 15);
    return length;
}

TEST(InitBoard, HiddenPieceVariantShufflesEachSideFaceDown) {
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        SCOPED_TRACE(seed);
        Board board(Variant::Hanvel);
        SeededIntSource random(seed);
        const StartOrder order = InitBoard(board, random);
        EXPECT_EQ(board.GetKing(Side::Red).grid, (Point{4, 0}));
        EXPECT_EQ(board.GetKing(Side::Black).grid, (Point{4, 9}));
        int faceDown = 0;
        for (int k = 0; k < kChessCount; ++k) {
            const Chess& c = board.GetChess(order[k]);
            EXPECT_EQ(c.grid, GetChessBeginGrid(k));
            EXPECT_EQ(board.ChessIdAt(c.grid), order[k]);
            // The before type follows the place and not the piece: a chariot shuffled to place 7
            // moves as a horse while it is face down.
            EXPECT_EQ(c.beforeType, BeforeTypeOf(k));
            EXPECT_EQ(c.owner, k < 16 ? Side::Red : Side::Black);
            EXPECT_EQ(c.originalIndex, order[k]);
            // Places 15 and 31 hold the kings, which stay out of the shuffle and start face up.
            if (k % 16 == 15) {
                EXPECT_TRUE(c.faceUp);
                EXPECT_EQ(order[k], k);
            } else {
                // Sattolo: no piece is left at the place it had before the shuffle.
                EXPECT_NE(order[k], k);
                faceDown += !c.faceUp;
            }
        }
        EXPECT_EQ(faceDown, 30);
        // Stricter than the check on each piece: cycles of 7 and 8 would also move all 15 pieces,
        // but give a length of 7 or 8 here.
        EXPECT_EQ(CycleLength(order, 0), 15);
        EXPECT_EQ(CycleLength(order, 16), 15);
    }
}

TEST(InitBoard, SameSeedSameOpening) {
    Board a(Variant::Hanvel), b(Variant::Hanvel), c(Variant::Hanvel);
    SeededIntSource ra(42), rb(42), rc(43);
    EXPECT_EQ(InitBoard(a, ra), InitBoard(b, rb));
    // ra has already been drawn from, so the opening of seed 42 needs a fresh source.
    SeededIntSource ra2(42);
    EXPECT_NE(InitBoard(a, ra2), InitBoard(c, rc));
}

// Returns scripted draws and records each range asked for.
class ScriptedSource final : public UniformIntSource {
public:
    explicit ScriptedSource(std::vector<int> draws) : draws_(std::move(draws)) {}
    // The range is stored before the draw is read, so call n, counted from 0, returns draws_[n].
    // An empty script gives the lowest value each time; any other script must hold a draw for
    // every call.
    int Range(int minInclusive, int maxExclusive) override {
        ranges.emplace_back(minInclusive, maxExclusive);
        return draws_.empty() ? minInclusive : draws_[ranges.size() - 1];
    }
    std::vector<std::pair<int, int>> ranges;

private:
    std::vector<int> draws_;
};

TEST(ShuffleArray, DrawsBelowEachPlaceDownToOne) {
    std::vector<ChessId> set(15);
    for (int i = 0; i < 15; ++i) set[i] = static_cast<ChessId>(i);
    ScriptedSource random({});
    ShuffleArray(set, random);
    ASSERT_EQ(random.ranges.size(), 14u);
    // The first range is 0 to 14 and the last 0 to 1, upper end excluded. The place being filled
    // is thus never drawn itself, which is what keeps the permutation a single cycle.
    for (int n = 0; n < 14; ++n) EXPECT_EQ(random.ranges[n], (std::pair<int, int>{0, 14 - n}));
    // Always drawing 0 rotates the array by one.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(set[i], (i + 1) % 15);
}

TEST(ShuffleArray, ScriptedDrawsGiveTheExpectedPermutation) {
    std::vector<ChessId> set = {0, 1, 2, 3};
    ScriptedSource random({1, 0, 0});  // i = 3 swaps 3 and 1, i = 2 swaps 2 and 0, i = 1 swaps 1, 0
    ShuffleArray(set, random);
    // The array goes from 0 1 2 3 to 0 3 2 1, then to 2 3 0 1, and ends as 3 2 0 1.
    EXPECT_EQ(set, (std::vector<ChessId>{3, 2, 0, 1}));
}

TEST(FillGrids, MirroredPlacementForTheReceivingDevice) {
    Board sender(Variant::Hanvel);
    SeededIntSource random(7);
    const StartOrder order = InitBoard(sender, random);
    std::vector<int> sent(order.begin(), order.end());
    std::string error;
    const auto received = StartOrderFromOriginalIndexes(sent, &error);
    ASSERT_TRUE(received) << error;

    Board receiver(Variant::Hanvel);
    PlaceReceivedBoard(receiver, *received);
    EXPECT_EQ(receiver.BottomSide(), Side::Black);
    for (int id = 0; id < kChessCount; ++id) {
        SCOPED_TRACE(id);
        const Chess& s = sender.GetChess(static_cast<ChessId>(id));
        const Chess& r = receiver.GetChess(static_cast<ChessId>(id));
        // Only the points are turned for the receiver, who sees black at the bottom; ids, before
        // types and face states have to match the sender's.
        EXPECT_EQ(r.grid, (Point{8 - s.grid.x, 9 - s.grid.y}));
        EXPECT_EQ(r.beforeType, s.beforeType);
        EXPECT_EQ(r.faceUp, s.faceUp);
        EXPECT_EQ(r.originalIndex, id);
    }
    // Start point (1, 2) on one device is (7, 7) on the other.
    EXPECT_EQ(receiver.ChessIdAt({7, 7}), sender.ChessIdAt({1, 2}));
}

TEST(FillGrids, ChineseChessReceiverHasEveryPieceFaceUp) {
    std::vector<int> identity(32);
    for (int i = 0; i < 32; ++i) identity[i] = i;
    Board receiver(Variant::ChineseChess);
    PlaceReceivedBoard(receiver, *StartOrderFromOriginalIndexes(identity));
    for (const Chess& c : receiver.Chesses()) EXPECT_TRUE(c.faceUp);
    EXPECT_EQ(receiver.GetKing(Side::Black).grid, (Point{4, 0}));
    EXPECT_EQ(receiver.GetKing(Side::Red).grid, (Point{4, 9}));
}

TEST(StartOrderFromOriginalIndexes, RejectsBadLists) {
    std::vector<int> good(32);
    for (int i = 0; i < 32; ++i) good[i] = i;
    struct Case {
        const char* name;
        std::vector<int> values;
        const char* message;
    };
    // Damages one place in a copy of the valid list, so that a row breaks just the rule it names.
    auto with = [&](int place, int value) {
        std::vector<int> v = good;
        v[place] = value;
        return v;
    };
    std::vector<int> shortList(good.begin(), good.end() - 1);
    std::vector<int> longList = good;
    longList.push_back(0);
    std::vector<int> swappedSides = good;
    std::swap(swappedSides[0], swappedSides[16]);
    std::vector<int> kingMoved = good;
    // All 32 values are still there once and on their own side, so only the rule about the king's
    // place can refuse this list.
    std::swap(kingMoved[3], kingMoved[15]);
    const Case cases[] = {
        {"31 values", shortList, "expected 32"},
        {"33 values", longList, "expected 32"},
        {"negative", with(4, -1), "outside 0 to 31"},
        {"too large", with(4, 32), "outside 0 to 31"},
        {"duplicate", with(4, 3), "appears twice"},
        {"red on black's side", swappedSides, "cannot stand"},
        {"king off its point", kingMoved, "cannot stand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(StartOrderFromOriginalIndexes(c.values, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // The identity order is accepted although the shuffle can't produce it: the function is not
    // told the variant, and standard chess sends exactly this list.
    EXPECT_TRUE(StartOrderFromOriginalIndexes(good));
}

}  // namespace
}  // namespace rules_test
