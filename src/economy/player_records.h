#pragma once
// A player's records and balance from a game-server reply: the records under "gre" (wins,
// draws, losses) and the balance under "con". The login reply carries the bare keys
// (byId false) and is the logged-in player's own; a match reply carries both players with
// the key followed by the player's id (byId true). The logged-in player's values are
// mirrored in the save store ("wno", "dno", "lno", "cns"); a reply without them leaves the
// saved values in force for that player and zero for anyone else. A records array that is
// not three long is ignored.

#include "shell/player.h"
#include "wire/object.h"

namespace economy {

void SetGameRecords(shell::Player& player, const wire::Object& reply, bool byId);
void SetCoins(shell::Player& player, const wire::Object& reply, bool byId);

}  // namespace economy
