#pragma once
// GameUtil's name rules for nicknames.

#include <string_view>

namespace shell {

class NameRules {
public:
    // False for "admin", "guest" and "fuck" in any mix of letter cases.
    static bool IsValidName(std::string_view name);
    // True when the name holds a character that is neither a word character (a letter, a
    // digit or the underscore, of any script) nor white space, or when what is left begins
    // or ends with a space. Text is read through platform/utf8.h.
    static bool HasInvalidChar(std::string_view name);
};

}  // namespace shell
