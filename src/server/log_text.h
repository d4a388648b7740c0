#pragma once
// Text from outside (player ids, room names, commands, admin arguments) goes into
// the log through LogText, so that a newline or a control byte cannot forge a log
// line and invalid UTF-8 cannot break the log's encoding.

#include <string>
#include <string_view>

namespace server {

// The text with control bytes, backslashes and bytes of invalid UTF-8 written as
// \n, \r, \t, \\ or \xNN; valid UTF-8 stays as it is. Long texts are cut at maxBytes
// with "...".
std::string LogText(std::string_view text, size_t maxBytes = 256);

}  // namespace server
