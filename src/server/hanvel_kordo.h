#pragma once
// "HanvelKordo": the room extension of the game's match rooms (KordoRoom, the match's
// authority), and the answers to the zone's own requests ("gm", "ctz"). With the setting
// match.relayRooms, "HanvelRelay" rooms relay every "init." and "game." command to both
// players unchecked: a benchmark's baseline, never what the game's rooms run.

#include <memory>

#include "server/extension.h"

namespace server {

constexpr const char* kRelayExtensionId = "HanvelRelay";

std::unique_ptr<ZoneExtension> MakeHanvelKordoZone();
void RegisterHanvelKordo(ExtensionRegistry& registry, const ServerConfig& config);

// The "gm" and "ctz" answers, shared by the room and the zone.
wire::Object MyRecordReply(Services& services, const User& user);
wire::Object CountReply(Services& services);

}  // namespace server
