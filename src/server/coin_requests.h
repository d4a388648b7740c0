#pragma once
// The account's coin requests over the connection: the daily reward ("dr.gdr",
// "dr.drs"), free coins ("afc") and the treasure box ("tb.tt", "tb.tr"). The server
// decides every amount from its own rules and state; the reply tells the client what it
// got. Called on the zone's strand, or on a room's for an "afc" sent during a match.

#include <string_view>

#include "server/extension.h"

namespace server {

// Answers cmd when it is a coin request (true), else leaves it (false).
bool AnswerCoinRequest(Services& services, const UserPtr& sender, std::string_view cmd,
                       const wire::Object& params);

// The server's time in seconds, moved by the "clock-offset" setting when testClock is on.
int64_t EconomyNow(Services& services);

}  // namespace server
