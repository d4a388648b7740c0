/*
 * Compares the moves from MoveTargetsOf and the targets from AttackedChesses with exact lists,
 * order included. One table covers start points of the shuffled opening, where a face-down piece
 * moves by the point it stands on, and a second covers single pieces on small hand-built boards.
 * Captures come back as piece ids, which CapturePoints turns into points so that the tables can be
 * written in coordinates. A capture appears in both lists: among the destinations and among the
 * captures.
 */
#include "rules/move_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "rules/setup.h"
#include "test_boards.h"

namespace rules_test {
namespace {

using namespace rules;
using Points = std::vector<Point>;

constexpr Side R = Side::Red;
constexpr Side B = Side::Black;
// In the tables below K is the chariot and G the king, which is easy to misread for anyone used to
// chess letters.
constexpr ChessType S = ChessType::Soldier, C = ChessType::Cannon, H = ChessType::Horse,
                    K = ChessType::Chariot, E = ChessType::Elephant, A = ChessType::Advisor,
                    G = ChessType::King;

// Destinations from every start point of the opening, face down (kings face up), in order.
struct StartPointCase {
    // Index into the StartOrder that InitBoard returns: 0 to 15 are the bottom side's points and
    // 16 to 31 the top side's.
    int startIndex;
    // Includes the capture points, in the order the moves are generated.
    Points destinations;
    Points captures;
};

// Start 5 is the cannon point (1, 2). To the right it slides to (6, 2) and meets the screen on (7,
// 2), with nothing behind it on (8, 2). Upward it slides to (1, 6), jumps the screen on (1, 7) and
// takes (1, 9). Downward the piece on (1, 0) is a screen with no board behind it, so (1, 1) is the
// one move there.
const StartPointCase kStartPointCases[] = {
    {0, {{0, 4}}, {}},
    {2, {{4, 4}}, {}},
    {4, {{8, 4}}, {}},
    {5,
     {{0, 2},
      {2, 2},
      {3, 2},
      {4, 2},
      {5, 2},
      {6, 2},
      {1, 1},
      {1, 3},
      {1, 4},
      {1, 5},
      {1, 6},
      {1, 9}},
     {{1, 9}}},
    {6,
     {{6, 2},
      {5, 2},
      {4, 2},
      {3, 2},
      {2, 2},
      {8, 2},
      {7, 1},
      {7, 3},
      {7, 4},
      {7, 5},
      {7, 6},
      {7, 9}},
     {{7, 9}}},
    {7, {{0, 2}, {2, 2}}, {}},
    {8, {{6, 2}, {8, 2}}, {}},
    {9, {{0, 1}, {0, 2}}, {}},
    {10, {{8, 1}, {8, 2}}, {}},
    {11, {{0, 2}, {4, 2}}, {}},
    {12, {{4, 2}, {8, 2}}, {}},
    {13, {{4, 1}}, {}},
    {14, {{4, 1}}, {}},
    {15, {{4, 1}}, {}},
    // The top side, in its own order (rays toward x = 0, x = 8, y = 0, y = 9).
    {16, {{8, 5}}, {}},
    {21,
     {{6, 7},
      {5, 7},
      {4, 7},
      {3, 7},
      {2, 7},
      {8, 7},
      {7, 6},
      {7, 5},
      {7, 4},
      {7, 3},
      {7, 0},
      {7, 8}},
     {{7, 0}}},
    {23, {{8, 7}, {6, 7}}, {}},
    {27, {{8, 7}, {4, 7}}, {}},
    {29, {{4, 8}}, {}},
    {31, {{4, 8}}, {}},
};

// Keeps the order of the ids, since the callers compare order as well. The board must be the one
// the targets were computed on, because the points are read from its current piece records.
Points CapturePoints(const Board& board, const MoveTargets& t) {
    Points out;
    for (ChessId id : t.captures) out.push_back(board.GetChess(id).grid);
    return out;
}

TEST(MoveTargetsOf, FaceDownPiecesMoveAsTheirStartPoint) {
    // Whatever the shuffle put on a start point, it moves as that point's kind.
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        // Both variants have to give the same opening table.
        for (Variant variant : {Variant::Hanvel, Variant::ChineseChess}) {
            Board board(variant);
            SeededIntSource random(seed);
            const StartOrder order = InitBoard(board, random);
            for (const StartPointCase& c : kStartPointCases) {
                SCOPED_TRACE(testing::Message() << "seed " << seed << " start " << c.startIndex);
                // The id differs from seed to seed, while the expected moves depend on the start
                // point alone.
                const ChessId id = order[c.startIndex];
                const Side mover = OwnerOf(id);
                const MoveTargets t = MoveTargetsOf(board, mover, id);
                EXPECT_EQ(t.destinations, c.destinations);
                EXPECT_EQ(CapturePoints(board, t), c.captures);
            }
        }
    }
}

TEST(MoveTargetsOf, TopSideMirrorsBottomSide) {
    Board board(Variant::Hanvel);
    SeededIntSource random(3);
    const StartOrder order = InitBoard(board, random);
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        Points bottom = MoveTargetsOf(board, R, order[k]).destinations;
        Points top = MoveTargetsOf(board, B, order[16 + k]).destinations;
        // Mirroring turns the board half round: start 0 moves to (0, 4), which becomes (8, 5), the
        // move of start 16.
        for (Point& p : bottom) p = p.Mirrored();
        // Rays are generated in fixed board directions for both sides, so mirrored lists hold the
        // same points in a different order. Start 5 begins with (0, 2), which mirrors to (8, 7),
        // but start 21 lists (8, 7) sixth. Sorting by x and then y removes that difference.
        auto less = [](Point a, Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; };
        std::sort(bottom.begin(), bottom.end(), less);
        std::sort(top.begin(), top.end(), less);
        EXPECT_EQ(bottom, top);
    }
}

// One selected piece on a hand-built board.
struct Case {
    const char* name;
    Variant variant;
    std::vector<Piece> pieces;  // the first is the selected one
    Points destinations;
    Points captures;
    // The side whose palace is at low y and whose soldiers move toward higher y. Rows that leave
    // it out have red at the bottom.
    Side bottom = R;
};

// A piece is given as side, type and point, and a face-down one adds false and the kind of its
// start point: {R, S, {3, 0}, false, A} is a soldier that moves as an advisor. Where a row has
// several moves their order matters. In the blocked horse row, the soldier on (4, 5) is the leg
// for both (3, 6) and (5, 6), so those two drop out, while the cannon on (6, 3) is no leg and can
// be taken.
const Case kCases[] = {
    // Advisors.
    {"hidden: face-up advisor anywhere",
     Variant::Hanvel,
     {{R, A, {4, 4}}},
     {{3, 5}, {5, 5}, {5, 3}, {3, 3}},
     {}},
    {"hidden: face-down advisor stays in the palace",
     Variant::Hanvel,
     {{R, S, {3, 0}, false, A}},
     {{4, 1}},
     {}},
    {"hidden: face-up advisor leaves the palace",
     Variant::Hanvel,
     {{R, A, {3, 0}}},
     {{2, 1}, {4, 1}},
     {}},
    {"standard: advisor in palace centre",
     Variant::ChineseChess,
     {{R, A, {4, 1}}},
     {{3, 2}, {5, 2}, {5, 0}, {3, 0}},
     {}},
    {"standard: advisor on palace corner", Variant::ChineseChess, {{R, A, {3, 2}}}, {{4, 1}}, {}},
    {"standard: top advisor on palace corner",
     Variant::ChineseChess,
     {{B, A, {5, 7}}},
     {{4, 8}},
     {}},
    // Elephants.
    {"standard: elephant held to its half",
     Variant::ChineseChess,
     {{R, E, {2, 4}}},
     {{4, 2}, {0, 2}},
     {}},
    {"standard: top elephant held to its half",
     Variant::ChineseChess,
     {{B, E, {6, 5}}},
     {{4, 7}, {8, 7}},
     {}},
    {"hidden: face-up elephant crosses the river",
     Variant::Hanvel,
     {{R, E, {2, 4}}},
     {{0, 6}, {4, 6}, {4, 2}, {0, 2}},
     {}},
    {"hidden: elephant eye blocked",
     Variant::Hanvel,
     {{R, E, {2, 4}}, {B, S, {3, 5}}},
     {{0, 6}, {4, 2}, {0, 2}},
     {}},
    {"standard: no capture across the river",
     Variant::ChineseChess,
     {{R, E, {2, 4}}, {B, K, {4, 6}}, {R, S, {1, 3}}},
     {{4, 2}},
     {}},
    // Horses.
    {"face-down piece on a horse point moves as a horse",
     Variant::Hanvel,
     {{R, S, {1, 0}, false, H}},
     {{0, 2}, {2, 2}, {3, 1}},
     {}},
    {"horse in the open, in order",
     Variant::ChineseChess,
     {{R, H, {4, 4}}},
     {{2, 5}, {3, 6}, {5, 6}, {6, 5}, {6, 3}, {5, 2}, {3, 2}, {2, 3}},
     {}},
    {"horse leg blocked",
     Variant::ChineseChess,
     {{R, H, {4, 4}}, {B, S, {4, 5}}, {B, C, {6, 3}}},
     {{2, 5}, {6, 5}, {6, 3}, {5, 2}, {3, 2}, {2, 3}},
     {{6, 3}}},
    // Chariots.
    {"chariot stops at own piece, captures the first opposing one",
     Variant::ChineseChess,
     {{R, K, {4, 4}}, {R, S, {2, 4}}, {B, H, {7, 4}}, {B, C, {8, 4}}},
     {{3, 4},
      {5, 4},
      {6, 4},
      {7, 4},
      {4, 3},
      {4, 2},
      {4, 1},
      {4, 0},
      {4, 5},
      {4, 6},
      {4, 7},
      {4, 8},
      {4, 9}},
     {{7, 4}}},
    // Cannons.
    {"cannon: the first piece met is only a screen",
     Variant::ChineseChess,
     {{R, C, {0, 0}}, {B, K, {0, 5}}},
     {{1, 0},
      {2, 0},
      {3, 0},
      {4, 0},
      {5, 0},
      {6, 0},
      {7, 0},
      {8, 0},
      {0, 1},
      {0, 2},
      {0, 3},
      {0, 4}},
     {}},
    {"cannon: only the first piece behind the screen",
     Variant::ChineseChess,
     {{R, C, {0, 0}}, {R, S, {0, 3}}, {B, K, {0, 6}}, {B, H, {0, 8}}, {R, H, {1, 0}}},
     {{0, 1}, {0, 2}, {0, 6}},
     {{0, 6}}},
    {"cannon: own piece behind the screen",
     Variant::ChineseChess,
     {{R, C, {4, 4}}, {B, S, {5, 4}}, {R, S, {7, 4}}, {B, S, {4, 3}}, {B, S, {4, 1}}},
     {{3, 4}, {2, 4}, {1, 4}, {0, 4}, {4, 1}, {4, 5}, {4, 6}, {4, 7}, {4, 8}, {4, 9}},
     {{4, 1}}},
    // Kings.
    {"kings facing: capture across the open file",
     Variant::ChineseChess,
     {{R, G, {4, 1}}, {B, G, {4, 8}}},
     {{3, 1}, {5, 1}, {4, 0}, {4, 2}, {4, 8}},
     {{4, 8}}},
    {"kings with a piece between: no capture",
     Variant::ChineseChess,
     {{R, G, {4, 1}}, {B, G, {4, 8}}, {B, S, {4, 5}}},
     {{3, 1}, {5, 1}, {4, 0}, {4, 2}},
     {}},
    {"top king facing captures downward",
     Variant::Hanvel,
     {{B, G, {3, 9}}, {R, G, {3, 0}}},
     {{4, 9}, {3, 8}, {3, 0}},
     {{3, 0}}},
    {"king stays in the palace in the hidden variant",
     Variant::Hanvel,
     {{R, G, {3, 0}}},
     {{4, 0}, {3, 1}},
     {}},
    // Soldiers.
    {"soldier before the river: forward only",
     Variant::ChineseChess,
     {{R, S, {4, 4}}},
     {{4, 5}},
     {}},
    {"soldier across the river at the left edge",
     Variant::ChineseChess,
     {{R, S, {0, 5}}},
     {{1, 5}, {0, 6}},
     {}},
    {"soldier across the river at the right edge",
     Variant::ChineseChess,
     {{R, S, {8, 5}}},
     {{7, 5}, {8, 6}},
     {}},
    {"soldier on the last rank: sideways only",
     Variant::ChineseChess,
     {{R, S, {4, 9}}},
     {{3, 9}, {5, 9}},
     {}},
    {"top soldier across the river", Variant::ChineseChess, {{B, S, {0, 4}}}, {{1, 4}, {0, 3}}, {}},
    {"top soldier on the last rank",
     Variant::ChineseChess,
     {{B, S, {4, 0}}, {R, A, {3, 0}}},
     {{3, 0}, {5, 0}},
     {{3, 0}}},
    // The receiving device: black at the bottom moves toward higher y.
    {"receiver: bottom black soldier across the river",
     Variant::Hanvel,
     {{B, S, {4, 5}}},
     {{3, 5}, {5, 5}, {4, 6}},
     {},
     B},
    {"receiver: top red soldier before the river",
     Variant::Hanvel,
     {{R, S, {4, 5}}},
     {{4, 4}},
     {},
     B},
    {"receiver: face-down black advisor in the bottom palace",
     Variant::Hanvel,
     {{B, K, {3, 0}, false, A}},
     {{4, 1}},
     {},
     B},
};

TEST(MoveTargetsOf, DestinationsAndCapturesInOrder) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Board board(c.variant);
        board.SetBottomSide(c.bottom);
        std::vector<ChessId> ids;
        // The ids are collected in the order of the pieces, so the front one belongs to the
        // selected piece.
        for (const Piece& p : c.pieces) ids.push_back(Put(board, p));
        // The moves are asked for on behalf of the selected piece's own side, which may be the top
        // side.
        const Side mover = c.pieces.front().side;
        const MoveTargets t = MoveTargetsOf(board, mover, ids.front());
        // Vector equality also fails on a changed order, so reordering the move generation breaks
        // these rows even if the set of moves stays the same.
        EXPECT_EQ(t.destinations, c.destinations);
        EXPECT_EQ(CapturePoints(board, t), c.captures);
    }
}

TEST(MoveTargetsOf, EatenOrUnplacedPieceHasNoMoves) {
    Board board = MakeBoard(Variant::ChineseChess, {{R, K, {0, 0}}, {B, K, {0, 5}}});
    // Read before the capture, after which (0, 5) holds the red chariot and no longer leads to the
    // eaten piece.
    const ChessId black = board.ChessIdAt({0, 5});
    board.Eat(board.ChessIdAt({0, 0}), {0, 5});
    // Three ids without moves follow: a captured piece, a piece that was never put on the board,
    // and the no-piece value. The answer is an empty list in each case, so callers need no check
    // of their own for these.
    EXPECT_TRUE(MoveTargetsOf(board, B, black).destinations.empty());
    EXPECT_TRUE(MoveTargetsOf(board, R, MakeChessId(R, 5)).destinations.empty());  // not placed
    EXPECT_TRUE(MoveTargetsOf(board, R, kNoChess).destinations.empty());
}

TEST(AttackedChesses, EmptyWhileFaceDownThenTheCapturesInOrder) {
    Board board(Variant::Hanvel);
    const ChessId car = Put(board, {R, K, {1, 2}, false, C});  // a chariot on a cannon point
    Put(board, {B, H, {1, 9}});
    Put(board, {B, S, {1, 6}});  // the screen upward
    Put(board, {B, S, {4, 2}});
    Put(board, {R, S, {3, 2}});  // the cannon's screen to the right
    // Moving as a cannon, the face-down piece can take (1, 9) over the screen on (1, 6), and (4,
    // 2) over its own soldier on (3, 2). AttackedChesses must still report nothing, so having
    // captures and attacking are different things until the piece is face up.
    EXPECT_FALSE(MoveTargetsOf(board, R, car).captures.empty());
    EXPECT_TRUE(AttackedChesses(board, R, car).empty());
    board.Flip(car);  // now a chariot: blocked at (3, 2) on the right, (1, 6) upward
    // The soldier on (1, 6) changes from screen to target once the piece is a chariot. The two
    // pieces behind the screens are out of reach, and the red soldier on (3, 2) is its own side's.
    EXPECT_EQ(AttackedChesses(board, R, car), (std::vector<ChessId>{board.ChessIdAt({1, 6})}));
}

}  // namespace
}  // namespace rules_test
