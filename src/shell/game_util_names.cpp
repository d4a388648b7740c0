#include "shell/game_util_names.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/utf8.h"

namespace shell {

namespace {

bool IsSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0x85 ||
           c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// Letters, digits and the underscore of any script. Outside ASCII, a code point counts as
// a word character unless it lies in a block of punctuation, symbols or emoji.
bool IsWordChar(char32_t c) {
    if (c == platform::kReplacementCharacter) return false;  // not text at all
    if (c < 0x80) return std::isalnum(static_cast<int>(c)) || c == '_';
    if (c < 0xC0)
        return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xB2 && c <= 0xB3) || c == 0xB9 ||
               (c >= 0xBC && c <= 0xBE);
    if (c == 0xD7 || c == 0xF7) return false;
    if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, symbols, arrows, shapes
    if (c >= 0x3000 && c <= 0x303F) return c == 0x3005 || c == 0x3006 || c == 0x3007;
    if (c >= 0xFE30 && c <= 0xFE4F) return false;  // CJK compatibility forms
    if (c >= 0xFF00 && c <= 0xFF0F) return false;  // full-width punctuation
    if (c >= 0xFF1A && c <= 0xFF20) return false;
    if (c >= 0xFF3B && c <= 0xFF40) return c == 0xFF3F;
    if (c >= 0xFF5B && c <= 0xFF65) return false;
    if (c >= 0x1F000 && c <= 0x1FAFF) return false;  // emoji and pictographs
    if (c >= 0xE000 && c <= 0xF8FF) return false;    // private use
    return true;
}

}  // namespace

bool NameRules::IsValidName(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower != "admin" && lower != "guest" && lower != "fuck";
}

bool NameRules::HasInvalidChar(std::string_view name) {
    // Keep word characters and white space; anything else removed is invalid, and so is a
    // remaining text that begins or ends with a space.
    std::string kept;
    bool removed = false;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t begin = i;
        char32_t c = platform::NextCodePoint(name, i);
        if (IsWordChar(c) || IsSpace(c))
            kept.append(name.substr(begin, i - begin));
        else
            removed = true;
    }
    if (removed) return true;
    return !kept.empty() && (kept.front() == ' ' || kept.back() == ' ');
}

}  // namespace shell
