// The match authority's parts on their own: the bidding for the first move and the
// server's turn clock, as tables of cases.

#include <gtest/gtest.h>

#include "server/be_first.h"
#include "server/turn_clock.h"

namespace {

using server::BeFirstNegotiation;

// Drives the bidding and the turn clock directly, without a server or sockets. The negotiation
// takes decisions in turn until it has a result, and then refuses more. The clock never waits:
// times are passed in as milliseconds, so the cases are exact and run at once.
TEST(BeFirstNegotiationTest, DecisionsGiveTheFirstMoverTheRatioAndTheDraw) {
    struct Case {
        const char* name;
        std::vector<bool> decisions;  // by position 0, 1, 0
        int first;
        bool draw;
        int ratio;
    } cases[] = {
        {"worked example", {true, true, false}, 1, false, 4},
        {"three claims", {true, true, true}, 0, false, 8},
        {"both decline", {false, false}, 0, true, 1},
        {"only 1 claims", {false, true}, 1, false, 2},
        {"only 0 claims", {true, false}, 0, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeFirstNegotiation n;
        for (size_t i = 0; i < c.decisions.size(); ++i) {
            const int pos = static_cast<int>(i % 2);
            EXPECT_EQ(n.Decider(), pos);
            // A decision out of turn must change nothing; the right player's decision still counts
            // just after it, and the ratio stays correct.
            EXPECT_FALSE(n.Decide(1 - pos, true)) << "out of turn";
            EXPECT_TRUE(n.Decide(pos, c.decisions[i]));
        }
        ASSERT_TRUE(n.Result());
        EXPECT_EQ(n.Result()->firstMover, c.first);
        EXPECT_EQ(n.Result()->isDraw, c.draw);
        EXPECT_EQ(n.BetRatio(), c.ratio);
        EXPECT_EQ(n.Decider(), -1);
        EXPECT_FALSE(n.Decide(0, true)) << "nothing after the outcome";
        EXPECT_EQ(n.BetRatio(), c.ratio);
    }
}

TEST(TurnClockTest, ClaimsHoldFromTheToleranceAndTheServerEndsAfterTheGrace) {
    server::MatchSettings s;  // 30.9 s, 1.0 s tolerance, 5.0 s grace
    server::TurnClock clock(s);
    EXPECT_FALSE(clock.ClaimHolds(0)) << "no clock runs";
    clock.Start(1, 1000);
    struct Case {
        int64_t atMs;
        bool holds;
    } cases[] = {{1000, false}, {30899, false}, {30900, true}, {40000, true}};
    // The turn runs from 1000 to 31900, so with 1000 ms of tolerance a claim holds from exactly
    // 30900.
    for (const Case& c : cases) EXPECT_EQ(clock.ClaimHolds(c.atMs), c.holds) << c.atMs;
    EXPECT_EQ(clock.SilentDeadlineMs(), 1000 + 30900 + 5000);
    // 31900 - 11900 = 20000.
    EXPECT_EQ(clock.LeftMs(11900), 20000);
    EXPECT_EQ(clock.Player(), 1);
    clock.Stop();
    EXPECT_FALSE(clock.ClaimHolds(40000));
}

}  // namespace
