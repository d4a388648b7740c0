// The result page's own reckoning of a match's coins, and the server's "rsl" read into it.

#include "online/online_settlement.h"

#include <gtest/gtest.h>

namespace {

using online::EstimateResult;
using online::ResultFigures;
using online::ServerResult;

// Checks the client's own reckoning of a match's coins against fixed rows, then the reading of the
// server's figures. Each row goes through EstimateResult twice, once per seat, and must give the
// same amounts both times. In a decided match the loser pays the stake, or all he has when that is
// less; the winner gets nine tenths of it and the rest is the charge. The later tests pin down how
// those nine tenths are rounded and give ServerResult a sample message, first whole, then with ids
// or keys that do not fit.
struct Case {
    const char* name;
    std::int64_t base;
    int ratio;
    bool draw;
    bool iWon;
    std::int64_t myCoins, opponentCoins;
    // expected
    std::int64_t stake, myChange, opponentChange, charge;
    bool myBankrupt, opponentBankrupt;
};

class EstimateTest : public ::testing::TestWithParam<Case> {};

TEST_P(EstimateTest, SettlesAsTheServerDoes) {
    const Case& c = GetParam();
    // The local player is the second mover (index 1) in half the rows' mirror below.
    for (int myIndex : {0, 1}) {
        // A draw has no winner, hence -1. Otherwise the index follows the seat: with myIndex 1, a
        // win gives 1 and a loss gives 0.
        const int winner = c.draw ? -1 : (c.iWon ? myIndex : 1 - myIndex);
        ResultFigures f =
            EstimateResult(c.base, c.ratio, c.draw, myIndex, winner, c.myCoins, c.opponentCoins);
        SCOPED_TRACE(myIndex);
        EXPECT_EQ(f.stake, c.stake);
        EXPECT_EQ(f.myChange, c.myChange);
        EXPECT_EQ(f.opponentChange, c.opponentChange);
        EXPECT_EQ(f.charge, c.charge);
        EXPECT_EQ(f.myBankrupt, c.myBankrupt);
        EXPECT_EQ(f.opponentBankrupt, c.opponentBankrupt);
        EXPECT_EQ(f.myBalance, c.myCoins + c.myChange);
        EXPECT_EQ(f.opponentBalance, c.opponentCoins + c.opponentChange);
        // The charge is what leaves both balances together: 2700 - 3000 = -300 for the bankrupt
        // loser, -500 - 500 = -1000 for the draw at base 500.
        EXPECT_EQ(f.myChange + f.opponentChange, -f.charge) << "coins are conserved";
        EXPECT_EQ(f.winnerIndex, winner);
        EXPECT_FALSE(f.fromServer);
    }
}

// Stake is base times ratio, 333 * 3 = 999, and the charge is what was paid less the rounded gain,
// 999 - 899 = 100. A loser holding exactly the stake pays it all without counting as bankrupt.
INSTANTIATE_TEST_SUITE_P(
    Cases, EstimateTest,
    ::testing::Values(
        // base 1000, ratio 4, the loser holds 3000: bankrupt, pays 3000, winner +2700
        Case{"worked_example_loser", 1000, 4, false, false, 3000, 9000, 4000, -3000, 2700, 300,
             true, false},
        Case{"worked_example_winner", 1000, 4, false, true, 9000, 3000, 4000, 2700, -3000, 300,
             false, true},
        Case{"ratio3_base333", 333, 3, false, true, 5000, 5000, 999, 899, -999, 100, false, false},
        Case{"half_22_5_to_22", 25, 1, false, true, 100, 100, 25, 22, -25, 3, false, false},
        Case{"half_31_5_to_32", 35, 1, false, true, 100, 100, 35, 32, -35, 3, false, false},
        Case{"half_4_5_to_4", 5, 1, false, true, 100, 100, 5, 4, -5, 1, false, false},
        Case{"exactly_the_stake_is_not_bankrupt", 50, 1, false, false, 50, 100, 50, -50, 45, 5,
             false, false},
        Case{"empty_loser", 50, 1, false, true, 100, 0, 50, 0, 0, 0, false, true},
        // a draw costs each the base, whatever the ratio
        Case{"draw_base_500", 500, 8, true, false, 2000, 3000, 500, -500, -500, 1000, false, false},
        Case{"draw_one_bankrupt", 500, 1, true, false, 300, 500, 500, -300, -500, 800, true, true},
        Case{"no_zone", 0, 1, false, true, 100, 100, 0, 0, 0, 0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Ties go to the even neighbour: 25 gives 22.5 and so 22, 35 gives 31.5 and so 32. The two
// 14-digit rows are ties as well, and a float could not hold such amounts exactly.
TEST(NineTenthsTest, RoundsHalvesToTheEvenNeighbourExactlyForLargeAmounts) {
    struct Row {
        std::int64_t paid, gain;
    } rows[] = {{0, 0},
                {1, 1},
                {5, 4},
                {15, 14},
                {25, 22},
                {35, 32},
                {45, 40},
                {3000, 2700},
                {999, 899},
                {10995116277765, 9895604649988},
                {10995116277775, 9895604649998}};
    for (const Row& r : rows) EXPECT_EQ(online::NineTenthsHalfEven(r.paid), r.gain) << r.paid;
}

wire::Object Rsl() {
    wire::Object o;
    // Per-player keys end in the player's id. The figures agree with each other: 3000 + 2700 =
    // 5700 for one, 3000 - 3000 = 0 for the other.
    o.PutLong("con11111111", 5700).PutLong("cc11111111", 2700).PutBool("bk11111111", false);
    o.PutLong("con22222222", 0).PutLong("cc22222222", -3000).PutBool("bk22222222", true);
    o.PutInt("wi", 1).PutLong("st", 4000).PutLong("cg", 300).PutBool("rc", true);
    return o;
}

TEST(ServerResultTest, ReadsBothPlayersFiguresFromTheirOwnSide) {
    // The loser is passed as the local player, so a reading that swapped the two sides would show
    // up in every per-player figure.
    std::optional<ResultFigures> f = ServerResult(Rsl(), "22222222", "11111111");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->fromServer);
    EXPECT_EQ(f->myBalance, 0);
    EXPECT_EQ(f->myChange, -3000);
    EXPECT_TRUE(f->myBankrupt);
    EXPECT_EQ(f->opponentBalance, 5700);
    EXPECT_EQ(f->opponentChange, 2700);
    EXPECT_FALSE(f->opponentBankrupt);
    EXPECT_EQ(f->stake, 4000);
    EXPECT_EQ(f->charge, 300);
    EXPECT_EQ(f->winnerIndex, 1);
    EXPECT_TRUE(f->recordsCounted);
}

TEST(ServerResultTest, AMessageLackingAPlayersKeysIsRefused) {
    struct Row {
        const char* name;
        std::string me, opponent;
        const char* drop;  // key taken out of the message ("": none)
    } rows[] = {{"another_player", "33333333", "11111111", ""},
                {"no_own_balance", "22222222", "11111111", "con22222222"},
                {"no_opponent_change", "22222222", "11111111", "cc11111111"},
                {"same_id_twice", "22222222", "22222222", ""},
                {"no_id", "", "11111111", ""}};
    for (const Row& r : rows) {
        wire::Object o = Rsl();
        // An empty drop text starts with the terminating zero, so those rows keep the whole
        // message and are refused for their ids alone.
        if (*r.drop) o.Remove(r.drop);
        EXPECT_FALSE(ServerResult(o, r.me, r.opponent)) << r.name;
    }
}

}  // namespace
