#pragma once
// The coins of a finished online match as the result dialog shows them. The client first
// reckons them itself from what it knew at the start of the match (its estimate), then the
// server's result message "rsl" replaces every figure: the server settles from its own
// balances and its own record of the match, and its figures are the truth.
//
// The estimate follows the server's rule: stake = base x bet ratio (ratio 1 in a draw);
// the loser pays the stake, or its whole balance when that is less (bankrupt); the winner
// gains 9/10 of what was paid, halves going to the even neighbour; the charge is what was
// paid and not gained. In a draw each player pays min(balance, base), bankrupt when the
// balance does not exceed it, and the charge is what both paid. No balance goes below 0.

#include <cstdint>
#include <optional>
#include <string>

#include "wire/object.h"

namespace online {

struct ResultFigures {
    std::int64_t stake = 0;
    std::int64_t charge = 0;
    std::int64_t myChange = 0;        // signed: + gained, - paid
    std::int64_t opponentChange = 0;  // signed
    bool myBankrupt = false;
    bool opponentBankrupt = false;
    std::int64_t myBalance = 0;        // after the match
    std::int64_t opponentBalance = 0;  // after the match
    bool recordsCounted = true;        // the match counts in wins, draws and losses
    int winnerIndex = -1;              // -1: a draw
    bool fromServer = false;           // the server's "rsl", not the client's estimate
};

// n x 9 / 10 rounded to the nearest integer, halves to the even neighbour (n >= 0).
std::int64_t NineTenthsHalfEven(std::int64_t n);

// The client's reckoning. myIndex and winnerIndex are match indexes (0 moved first);
// winnerIndex < 0 or draw: a draw. Balances are those known at the start of the match.
ResultFigures EstimateResult(std::int64_t coinsBase, std::int32_t betRatio, bool draw, int myIndex,
                             int winnerIndex, std::int64_t myCoins, std::int64_t opponentCoins);

// The server's figures from "rsl" ("con"+id balance, "cc"+id change, "bk"+id bankrupt,
// "wi", "st", "cg", "rc"); none when the message lacks either player's keys.
std::optional<ResultFigures> ServerResult(const wire::Object& rsl, const std::string& myId,
                                          const std::string& opponentId);

}  // namespace online
