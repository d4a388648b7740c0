#pragma once
// The admin command line: acts on the database, and leaves a command that a
// running server on the same database picks up within a second.

#include <string>
#include <vector>

#include "server/storage.h"

namespace server {

// Runs one admin action: {"ban", ID} {"unban", ID} {"maintenance", "on"|"off"}
// {"moderator-message", TEXT} {"coins", ID, AMOUNT}. Returns a process exit code and
// fills output with what to print (an error message when the code is not 0).
int RunAdmin(Storage& storage, const std::vector<std::string>& args, std::string& output);

}  // namespace server
