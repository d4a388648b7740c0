#pragma once
// The characters of a nickname, as the client checks them before sending and the web API
// checks them again: ASCII letters and digits, "_", and the letters of the Latin-1, Latin
// Extended (Vietnamese included, with its combining marks), kana and CJK ideograph blocks.

#include <string_view>
#include <vector>

namespace wire {

// Decodes UTF-8, refusing overlong forms, surrogates and code points past U+10FFFF.
bool DecodeUtf8Strict(std::string_view s, std::vector<char32_t>& out);

bool IsNicknameLetter(char32_t c);

}  // namespace wire
