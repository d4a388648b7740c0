#pragma once
// "HanvelKordo": the room extension of the game's match rooms, and the answers to
// the zone's own requests. For now it answers "gm" and "ctz", pairs two players
// once both announced themselves with "init.i" (sending "ig"), and relays every
// other "init." and "game." command to both players of the room, sender included.

#include <memory>

#include "server/extension.h"

namespace server {

std::unique_ptr<RoomExtension> MakeHanvelKordoRoom();
std::unique_ptr<ZoneExtension> MakeHanvelKordoZone();
void RegisterHanvelKordo(ExtensionRegistry& registry);

// The "gm" and "ctz" answers, shared by the room and the zone.
wire::Object MyRecordReply(Services& services, const User& user);
wire::Object CountReply(Services& services);

}  // namespace server
