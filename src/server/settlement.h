#pragma once
// The coins of a finished match: what each player pays or gains, the house's charge and
// who went bankrupt. Pure: the caller reads the balances and writes the result in one
// transaction (server/settlement_store.h).

#include <array>
#include <cstdint>

namespace server {

struct SettlementInput {
    int64_t coinsBase = 0;  // the zone's base stake (0 without a zone)
    int32_t betRatio = 1;   // the server's own ratio of the match
    bool draw = false;
    int winner = 0;                     // match index of the winner (ignored for a draw)
    std::array<int64_t, 2> balances{};  // in match order, as the server holds them now
};

struct Settlement {
    int64_t stake = 0;                // base times ratio (base alone for a draw)
    std::array<int64_t, 2> change{};  // per player, in match order
    std::array<bool, 2> bankrupt{};   // the stake took a player's whole balance
    int64_t paid = 0;                 // what the loser paid (0 for a draw)
    int64_t gain = 0;                 // what the winner gained (0 for a draw)
    int64_t charge = 0;               // coins the house keeps: the balances' sum falls by it
};

// Halves go to the even neighbour: the rounding of every division here.
int64_t DivideHalfEven(int64_t numerator, int64_t denominator);

// A win: the loser pays the stake, or its whole balance when it cannot (bankrupt); the
// winner gains nine tenths of that. A draw costs each player the base, at most its
// balance. No balance goes below 0. Exact integer arithmetic throughout.
Settlement Settle(const SettlementInput& in);

}  // namespace server
