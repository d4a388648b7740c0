/*
 * Fills one ResultFigures in either of two ways: EstimateResult works it out from the bet and the
 * starting balances, and ServerResult copies it out of the server's message. NineTenthsHalfEven
 * supplies the winner's gain for the estimate. The functions share no state and can run in any
 * order.
 */
#include "online/online_settlement.h"

#include <algorithm>

#include "wire/server_constants.h"

namespace online {

std::int64_t NineTenthsHalfEven(std::int64_t n) {
    // Exact in integers: n * 0.9 as a float product loses digits past 2^24.
    const std::int64_t whole = n / 10 * 9, rest = n % 10 * 9;  // n*9 = 10*whole + rest
    // For n = 15 this gives 9 + 4 = 13 with remainder 5; 13 is odd, so 14. For n = 5 it gives 4
    // with remainder 5, and the even 4 stays.
    std::int64_t q = whole + rest / 10;
    const std::int64_t r = rest % 10;
    if (r > 5 || (r == 5 && q % 2 != 0)) ++q;
    return q;
}

ResultFigures EstimateResult(std::int64_t coinsBase, std::int32_t betRatio, bool draw, int myIndex,
                             int winnerIndex, std::int64_t myCoins, std::int64_t opponentCoins) {
    ResultFigures f;
    myCoins = std::max<std::int64_t>(myCoins, 0);
    opponentCoins = std::max<std::int64_t>(opponentCoins, 0);
    // Folding a negative winner into the draw keeps it from being compared with myIndex below.
    draw = draw || winnerIndex < 0;
    f.winnerIndex = draw ? -1 : winnerIndex;
    f.stake = std::max<std::int64_t>(coinsBase, 0) * (draw ? 1 : std::max(betRatio, 1));
    if (draw) {
        const std::int64_t mine = std::min(myCoins, f.stake);
        const std::int64_t theirs = std::min(opponentCoins, f.stake);
        // A balance equal to the stake is bankrupt here but not after a loss, where the test is
        // strict. A zero stake bankrupts nobody, even at zero coins.
        f.myBankrupt = f.stake > 0 && myCoins <= f.stake;
        f.opponentBankrupt = f.stake > 0 && opponentCoins <= f.stake;
        f.myChange = -mine;
        f.opponentChange = -theirs;
        f.charge = mine + theirs;
    } else {
        const bool iWon = winnerIndex == myIndex;
        const std::int64_t loserCoins = iWon ? opponentCoins : myCoins;
        const bool bankrupt = loserCoins < f.stake;
        const std::int64_t paid = bankrupt ? loserCoins : f.stake;
        // With stake 500 and a loser holding 305, paid is 305, the gain is 274 (274.5 to even) and
        // the charge 31.
        const std::int64_t gain = NineTenthsHalfEven(paid);
        f.charge = paid - gain;
        f.myChange = iWon ? gain : -paid;
        f.opponentChange = iWon ? -paid : gain;
        (iWon ? f.opponentBankrupt : f.myBankrupt) = bankrupt;
    }
    f.myBalance = std::max<std::int64_t>(0, myCoins + f.myChange);
    f.opponentBalance = std::max<std::int64_t>(0, opponentCoins + f.opponentChange);
    return f;
}

std::optional<ResultFigures> ServerResult(const wire::Object& rsl, const std::string& myId,
                                          const std::string& opponentId) {
    using SC = wire::ServerConstants;
    const std::string con(SC::COINS);
    auto myBalance = rsl.GetLong(con + myId), theirBalance = rsl.GetLong(con + opponentId);
    auto myChange = rsl.GetLong("cc" + myId), theirChange = rsl.GetLong("cc" + opponentId);
    // Equal ids would read the same keys for both players, so they are refused like a missing
    // balance or change. The remaining keys are optional and fall back to defaults.
    if (myId.empty() || myId == opponentId || !myBalance || !theirBalance || !myChange ||
        !theirChange)
        return std::nullopt;
    ResultFigures f;
    f.fromServer = true;
    f.myBalance = *myBalance;
    f.opponentBalance = *theirBalance;
    f.myChange = *myChange;
    f.opponentChange = *theirChange;
    f.myBankrupt = rsl.GetBoolOr("bk" + myId, false);
    f.opponentBankrupt = rsl.GetBoolOr("bk" + opponentId, false);
    f.stake = rsl.GetLongOr("st", 0);
    f.charge = rsl.GetLongOr("cg", 0);
    f.recordsCounted = rsl.GetBoolOr("rc", true);
    f.winnerIndex = rsl.GetIntOr(SC::WINNER_INDEX, -1);
    return f;
}

}  // namespace online
