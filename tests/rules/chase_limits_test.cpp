/*
 * Drives the counters of ChaseLimits through sequences of moves and checks both the verdict and
 * the state left behind. A piece chase starts at count 1 and goes by a stored list of targets and
 * the piece the opponent moved last; a king chase starts at 0 and goes by checks in a row; both
 * lose at 8. The count of moves without a capture draws at 40. The calls build on each other
 * within one ChaseLimits object, so their order is part of each test.
 */
#include "rules/chase_limits.h"

#include <gtest/gtest.h>

#include <vector>

namespace rules_test {
namespace {

using namespace rules;

constexpr ChessId kBlackHorse = MakeChessId(Side::Black, 7);
constexpr ChessId kBlackCar = MakeChessId(Side::Black, 9);
constexpr ChessId kBlackSoldier = MakeChessId(Side::Black, 0);

// One call of UpdatePieceChase for red and the state it must leave.
struct Step {
    const char* what;
    ChessType moved;
    std::vector<ChessId> targets;
    ChessId lastMoved;
    bool lost;
    int count;
    std::vector<ChessId> list;
};

// One ChaseLimits runs through all the steps, so a row's expected state depends on the rows before
// it, and inserting or removing one shifts the counts after it. Index 0 of the counters is red and
// index 1 is black.
void RunSteps(const std::vector<Step>& steps) {
    ChaseLimits limits;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i << ": " << s.what);
        EXPECT_EQ(limits.UpdatePieceChase(Side::Red, s.moved, s.targets, s.lastMoved), s.lost);
        EXPECT_EQ(limits.pieceChaseCount[0], s.count);
        EXPECT_EQ(limits.redChaseTargets, s.list);
        EXPECT_EQ(limits.pieceChaseCount[1], 1);  // the other side is untouched
        EXPECT_TRUE(limits.blackChaseTargets.empty());
    }
}

TEST(UpdatePieceChase, EighthChasingMoveLoses) {
    std::vector<Step> steps = {
        {"chariot attacks the horse",
         ChessType::Chariot,
         {kBlackHorse, kBlackCar},
         kNoChess,
         false,
         1,
         {kBlackHorse, kBlackCar}},
    };
    // The first move stores horse and chariot at count 1. Then black moves the horse, which is on
    // the list, so the count rises to 2 and the list narrows to the horse. The new targets are
    // left empty to show that the stored list decides, and the alternating cannon and horse show
    // that the chasing piece may change. Count 7 is still allowed, count 8 loses.
    for (int count = 2; count <= 8; ++count) {
        steps.push_back({"the horse moved, red chases again",
                         count % 2 ? ChessType::Horse : ChessType::Cannon,
                         {},
                         kBlackHorse,
                         count == 8,
                         count,
                         {kBlackHorse}});
    }
    RunSteps(steps);
}

// The soldier row passes a target and still ends with an empty list: such a move clears without
// filling. The last row can fill although black moved the horse, because the list it meets is
// empty.
TEST(UpdatePieceChase, SoldierMoveResets) {
    RunSteps({
        {"fill", ChessType::Chariot, {kBlackHorse}, kNoChess, false, 1, {kBlackHorse}},
        {"chase", ChessType::Chariot, {kBlackHorse}, kBlackHorse, false, 2, {kBlackHorse}},
        {"soldier", ChessType::Soldier, {kBlackHorse}, kBlackHorse, false, 1, {}},
        {"elephant", ChessType::Elephant, {}, kBlackHorse, false, 1, {}},
        {"advisor", ChessType::Advisor, {}, kBlackHorse, false, 1, {}},
        {"king", ChessType::King, {}, kBlackHorse, false, 1, {}},
        {"fill again", ChessType::Horse, {kBlackSoldier}, kBlackHorse, false, 1, {kBlackSoldier}},
    });
}

// A reset takes a move of its own. In the third row black's last move was not with a listed piece,
// so the list is cleared and this move's target is not stored; only the fourth row, starting from
// an empty list, stores one.
TEST(UpdatePieceChase, OpponentMovingAnotherPieceResets) {
    RunSteps({
        {"fill", ChessType::Chariot, {kBlackHorse}, kNoChess, false, 1, {kBlackHorse}},
        {"chase", ChessType::Chariot, {kBlackHorse}, kBlackHorse, false, 2, {kBlackHorse}},
        {"black moved another piece",
         ChessType::Chariot,
         {kBlackHorse},
         kBlackSoldier,
         false,
         1,
         {}},
        {"filled again on the next move",
         ChessType::Cannon,
         {kBlackCar},
         kBlackSoldier,
         false,
         1,
         {kBlackCar}},
    });
}

// A fill with no targets leaves the same state as no fill at all, so the next move counts as the
// first, at 1 and not at 2.
TEST(UpdatePieceChase, FaceDownMoverStoresAnEmptyList) {
    RunSteps({
        {"first move of a face-down chariot", ChessType::Chariot, {}, kNoChess, false, 1, {}},
        {"still empty: fills from this move",
         ChessType::Chariot,
         {kBlackHorse},
         kBlackHorse,
         false,
         1,
         {kBlackHorse}},
    });
}

TEST(UpdateKingChase, EighthCheckInARowLoses) {
    ChaseLimits limits;
    for (int i = 1; i <= 7; ++i) {
        EXPECT_FALSE(limits.UpdateKingChase(Side::Black, ChessType::Horse, true));
        EXPECT_EQ(limits.kingChaseCount[1], i);
    }
    // The chariot gives the eighth check after seven by the horse, so the count belongs to the
    // side and not to one piece.
    EXPECT_TRUE(limits.UpdateKingChase(Side::Black, ChessType::Chariot, true));
    EXPECT_EQ(limits.kingChaseCount[0], 0);
}

TEST(UpdateKingChase, SoldierCheckOrNoCheckResets) {
    struct Case {
        ChessType moved;
        bool check;
    };
    for (Case reset : {Case{ChessType::Soldier, true}, Case{ChessType::King, true},
                       Case{ChessType::Chariot, false}, Case{ChessType::Elephant, false}}) {
        ChaseLimits limits;
        // Seven checks bring the count one short of losing, so a reset that failed to work would
        // show at once as a loss. The check after the reset then has to count as 1.
        for (int i = 0; i < 7; ++i) limits.UpdateKingChase(Side::Red, ChessType::Cannon, true);
        EXPECT_FALSE(limits.UpdateKingChase(Side::Red, reset.moved, reset.check));
        EXPECT_EQ(limits.kingChaseCount[0], 0);
        EXPECT_FALSE(limits.UpdateKingChase(Side::Red, ChessType::Cannon, true));
        EXPECT_EQ(limits.kingChaseCount[0], 1);
    }
}

TEST(CountMove, FortiethMoveWithoutCaptureDraws) {
    ChaseLimits limits;
    for (int i = 1; i < 40; ++i) EXPECT_FALSE(limits.CountMove(false)) << i;
    EXPECT_TRUE(limits.CountMove(false));
}

// The capture falls on the very move that would have drawn. Afterwards 39 more quiet moves must
// pass without a draw, which shows that the count restarted at 0.
TEST(CountMove, CaptureOnTheFortiethMoveResets) {
    ChaseLimits limits;
    for (int i = 1; i < 40; ++i) limits.CountMove(false);
    EXPECT_FALSE(limits.CountMove(true));
    EXPECT_EQ(limits.noEatCount, 0);
    for (int i = 1; i < 40; ++i) EXPECT_FALSE(limits.CountMove(false));
}

}  // namespace
}  // namespace rules_test
