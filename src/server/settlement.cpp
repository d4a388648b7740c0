/*
 * Computes what a finished match moves between the two players and the house, with no state kept
 * between calls; Settle rounds the winner's share through DivideHalfEven.
 */
#include "server/settlement.h"

#include <algorithm>

namespace server {

// Expects a numerator of at least 0 and a denominator above 0. 45/10 stays at 4, as 4 is even;
// 135/10 goes from 13 to 14.
int64_t DivideHalfEven(int64_t numerator, int64_t denominator) {
    int64_t q = numerator / denominator, r = numerator % denominator;
    int64_t twice = 2 * r;
    if (twice > denominator || (twice == denominator && q % 2 != 0)) ++q;
    return q;
}

Settlement Settle(const SettlementInput& in) {
    Settlement s;
    const int64_t base = std::max<int64_t>(0, in.coinsBase);
    const int64_t b0 = std::max<int64_t>(0, in.balances[0]);
    const int64_t b1 = std::max<int64_t>(0, in.balances[1]);
    const std::array<int64_t, 2> balance{b0, b1};
    if (in.draw) {
        s.stake = base;  // a draw counts the ratio as 1
        for (int i = 0; i < 2; ++i) {
            const int64_t lost = std::min(balance[i], s.stake);
            s.change[i] = -lost;
            s.bankrupt[i] = s.stake > 0 && balance[i] <= s.stake;
            s.charge += lost;
        }
        return s;
    }
    // Both factors are whole numbers, so the product needs no rounding.
    s.stake = base * std::max<int32_t>(1, in.betRatio);
    const int winner = in.winner == 1 ? 1 : 0, loser = 1 - winner;
    s.bankrupt[loser] = balance[loser] < s.stake;
    s.paid = s.bankrupt[loser] ? balance[loser] : s.stake;
    // With 15 paid, 135/10 rounds to 14 and the charge is the remaining 1: gain and charge add up
    // to paid.
    s.gain = DivideHalfEven(s.paid * 9, 10);
    s.charge = s.paid - s.gain;
    s.change[winner] = s.gain;
    s.change[loser] = -s.paid;
    return s;
}

}  // namespace server
