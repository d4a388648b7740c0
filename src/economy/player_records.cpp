/*
 * Both functions build the reply key the same way, then branch on whether the player is the
 * logged-in one. That flag alone opens the save store, for writing when the reply has the value
 * and for reading when it lacks it, so an opponent's numbers never overwrite the user's own. The
 * two are independent and may run in either order.
 */
#include "economy/player_records.h"

#include <optional>
#include <vector>

#include "shell/game_util.h"
#include "shell/prefs_util.h"
#include "wire/server_constants.h"

namespace economy {

using shell::GameUtil;
using shell::PrefsUtil;
using SC = wire::ServerConstants;

void SetGameRecords(shell::Player& player, const wire::Object& reply, bool byId) {
    std::string key = std::string(SC::GAME_RECORDS) + (byId ? player.id : "");
    // A reply with bare keys counts as the user's own without comparing ids.
    const bool mine = !byId || player.id == GameUtil::GetInstance().myId;
    if (reply.Contains(key)) {
        const std::vector<std::int32_t>* gre = reply.GetIntArray(key);
        // A malformed array ends the call with the counts as they were, instead of falling through
        // to the saved or zero values below.
        if (!gre || gre->size() != 3) return;
        player.winCount = (*gre)[0];
        player.drawCount = (*gre)[1];
        player.loseCount = (*gre)[2];
        if (mine) {
            PrefsUtil::SaveValue(PrefsUtil::WinCount, player.winCount, false);
            PrefsUtil::SaveValue(PrefsUtil::DrawCount, player.drawCount, false);
            PrefsUtil::SaveValue(PrefsUtil::LoseCount, player.loseCount, false);
        }
        return;
    }
    if (!mine) {
        player.winCount = player.drawCount = player.loseCount = 0;
        return;
    }
    player.winCount = PrefsUtil::GetInt(PrefsUtil::WinCount, 0, false);
    player.drawCount = PrefsUtil::GetInt(PrefsUtil::DrawCount, 0, false);
    player.loseCount = PrefsUtil::GetInt(PrefsUtil::LoseCount, 0, false);
}

void SetCoins(shell::Player& player, const wire::Object& reply, bool byId) {
    std::string key = std::string(SC::COINS) + (byId ? player.id : "");
    const bool mine = !byId || player.id == GameUtil::GetInstance().myId;
    if (std::optional<std::int64_t> coins = reply.GetLong(key)) {
        player.coins = *coins;
        if (mine) GameUtil::SaveCoins(player.coins);
        return;
    }
    player.coins = mine ? GameUtil::GetCoinsFromSave() : 0;
}

}  // namespace economy
