#pragma once
// The admin command line: acts on the database, and leaves a command that a
// running server on the same database picks up within a second.

#include <string>
#include <vector>

#include "server/storage.h"

namespace server {

// Runs one admin action: {"ban", ID} {"unban", ID} {"maintenance", "on"|"off"}
// {"moderator-message", TEXT} {"coins", ID, AMOUNT} {"ledger", ID} {"clock-offset", SECONDS}.
// Returns a process exit code and fills output with what to print (an error message when
// the code is not 0). "ledger" reads the database at dbPath.
int RunAdmin(Storage& storage, const std::vector<std::string>& args, std::string& output,
             const std::string& dbPath = "");

}  // namespace server
