/*
 * Tests shared by the three rule sets are worked out first, then the switch applies them in the
 * order of the chosen set. That order decides which message a name breaking several rules gets.
 */
#include "profile/nickname_rules.h"

#include <algorithm>
#include <vector>

#include "wire/nickname.h"

namespace profile {

namespace {

std::string Lower(std::string s) {
    // Changes ASCII letters only and leaves the bytes of multi-byte characters as they are,
    // independent of the locale.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
    return s;
}

}  // namespace

std::optional<std::string> NicknameProblem(NicknameRules rules, const std::string& userId,
                                           const std::string& nickname) {
    if (rules != NicknameRules::QuickOverlay && userId.empty()) return "userid_empty";
    if (nickname.empty()) return "nickname_empty";
    std::vector<char32_t> cps;
    bool decoded = wire::DecodeUtf8Strict(nickname, cps);
    bool onlyLetters = decoded && std::all_of(cps.begin(), cps.end(), wire::IsNicknameLetter);
    const char* tooLong = "nickname_too_long";
    // Counts code points, not bytes: 15 Chinese characters take 45 bytes in UTF-8 and still pass.
    // Text that fails to decode is not called too long; the letter checks refuse it instead.
    const bool longName = decoded && cps.size() >= 16;
    switch (rules) {
        case NicknameRules::SettingsPage:
            if (!onlyLetters) return "nickname_invaid_char";
            if (longName) return tooLong;
            if (std::string l = Lower(nickname); l == "admin" || l == "guest" || l == "fuck")
                return "nickname_invalid";
            return std::nullopt;
        case NicknameRules::NameDialog: {
            if (longName) return tooLong;
            if (std::string l = Lower(nickname); l == "admin" || l == "guest" || l == "fuck")
                return "nickname_invalid";
            bool symbols = !decoded || !std::all_of(cps.begin(), cps.end(), [](char32_t c) {
                return c == ' ' || wire::IsNicknameLetter(c);
            });
            // front and back are reached only after a successful decode of a non-empty name, so
            // cps has elements here.
            if (symbols || cps.front() == ' ' || cps.back() == ' ') return "nickname_invalid_char";
            return std::nullopt;
        }
        case NicknameRules::QuickOverlay:
            if (!onlyLetters) return "nickname_invaid_char";
            if (longName) return tooLong;
            if (nickname == "guest" || nickname == "fuck") return "nickname_invalid";
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace profile
