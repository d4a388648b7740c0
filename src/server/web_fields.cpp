/*
 * Checks the text of request fields, with one function for each form. The Check functions keep no
 * state and return a reason, empty when the value passes, while Utf8Length and ParseDecimal return
 * an empty optional on bad input. The ASCII forms are measured in bytes; nicknames and free texts
 * are decoded first and measured in code points.
 */
#include "server/web_fields.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "wire/nickname.h"

namespace server {

using wire::DecodeUtf8Strict;
using wire::IsNicknameLetter;

std::optional<size_t> Utf8Length(const std::string& text) {
    std::vector<char32_t> cps;
    if (!DecodeUtf8Strict(text, cps)) return std::nullopt;
    return cps.size();
}

std::string CheckPlayerId(const std::string& v) {
    if (v.empty() || v.size() > 20 ||
        !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "a player id is 1 to 20 decimal digits";
    return {};
}

std::string CheckNickname(const std::string& v) {
    std::vector<char32_t> cps;
    if (!DecodeUtf8Strict(v, cps)) return "the nickname is not valid UTF-8";
    if (cps.empty()) return "the nickname is empty";
    if (cps.size() > 15) return "the nickname has more than 15 characters";
    if (cps.front() == ' ' || cps.back() == ' ') return "the nickname begins or ends with a space";
    for (size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] == ' ') {
            // Reading cps[i + 1] stays inside the vector because a space in last place was refused
            // above.
            if (cps[i + 1] == ' ') return "the nickname has two spaces in a row";
            continue;
        }
        if (!IsNicknameLetter(cps[i]))
            return "the nickname holds a character that is not a letter, digit, \"_\" or space";
    }
    // Folds ASCII letters only, so the bytes of multi-byte characters stay as they are. The whole
    // name is compared: "Admin" is refused, "admin1" passes.
    std::string lower = v;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
    if (lower == "admin" || lower == "guest" || lower == "fuck") return "the nickname is reserved";
    return {};
}

std::string CheckGender(const std::string& v) {
    if (v != "M" && v != "F" && v != "N") return "gender is \"M\", \"F\" or \"N\"";
    return {};
}

std::string CheckPrintable(const std::string& v, size_t max) {
    if (v.empty() || v.size() > max ||
        !std::all_of(v.begin(), v.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
        return "1 to " + std::to_string(max) + " printable ASCII characters";
    return {};
}

std::string CheckWord(const std::string& v, size_t max, const char* extra) {
    // strchr also finds the terminating zero of extra, so a zero byte in the value must be ruled
    // out before the call.
    bool ok = !v.empty() && v.size() <= max && std::all_of(v.begin(), v.end(), [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               (c != '\0' && std::strchr(extra, c) != nullptr);
    });
    if (!ok) return "1 to " + std::to_string(max) + " of A-Z a-z 0-9 " + extra;
    return {};
}

std::string CheckText(const std::string& v, size_t max) {
    auto n = Utf8Length(v);
    if (!n) return "not valid UTF-8";
    if (*n > max) return "longer than " + std::to_string(max) + " characters";
    return {};
}

std::optional<int64_t> ParseDecimal(const std::string& t, int64_t lo, int64_t hi) {
    if (t.empty() || t.size() > 20 || t[0] == '+') return std::nullopt;
    int64_t v = 0;
    // from_chars skips no blanks and reports overflow in ec. Comparing ptr with the end refuses
    // trailing text: "12a" fails, while "007" gives 7 if the bounds allow it.
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || v < lo || v > hi)
        return std::nullopt;
    return v;
}

}  // namespace server
