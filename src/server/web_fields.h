#pragma once
// The forms of the web API's fields (docs/web-api.md): what a player id, a nickname, a
// social id or an event name may hold. Each check answers an empty text when the value is
// good, else the reason.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace server {

// Code points of valid UTF-8; nothing for invalid UTF-8.
std::optional<size_t> Utf8Length(const std::string& text);

std::string CheckPlayerId(const std::string& value);
std::string CheckNickname(const std::string& value);
std::string CheckGender(const std::string& value);
// Printable ASCII of 1 to max bytes.
std::string CheckPrintable(const std::string& value, size_t max);
// 1 to max characters of [A-Za-z0-9] and the extra characters given.
std::string CheckWord(const std::string& value, size_t max, const char* extra);
// Valid UTF-8 of at most max characters (empty allowed).
std::string CheckText(const std::string& value, size_t max);

// A decimal integer between lo and hi, nothing else.
std::optional<int64_t> ParseDecimal(const std::string& text, int64_t lo, int64_t hi);

}  // namespace server
