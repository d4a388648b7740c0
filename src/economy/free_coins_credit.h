#pragma once
// How a paid "afc" answer reaches the saved balance: the server's balance after the credit
// when the answer carries it ("bal"), else the coins it paid added to the saved balance.

#include <cstdint>
#include <optional>

#include "shell/game_util_coins.h"

namespace economy {

inline void CreditServerCoins(std::int64_t coins, std::optional<std::int64_t> balance) {
    if (balance)
        shell::CoinBook::SaveCoins(*balance);
    else
        shell::CoinBook::AddCoins(coins);
}

}  // namespace economy
