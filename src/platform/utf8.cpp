/*
 * Walks UTF-8 text one character at a time: NextCodePoint checks and decodes one sequence and
 * moves the caller's byte index on, and the public functions after it loop over it, so all of them
 * split text at the same places.
 */
#include "platform/utf8.h"

namespace platform {

namespace {

bool IsContinuation(unsigned char c) {
    return (c >> 6) == 2;
}

}  // namespace

// i must be below s.size(), as s[i] is read unchecked.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    // 0xC3 starts with bits 110, so 2 bytes; a stray 0x80 fits no pattern and gives 0.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    bool ok = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
    for (int k = 1; ok && k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if (!IsContinuation(c)) ok = false;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are invalid too.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    // 0xC0 0x80 decodes to 0, below kMin[2], so it is refused.
    if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
        // Moving at least one byte keeps the callers' loops finite.
        ++i;
        while (i < s.size() && IsContinuation(static_cast<unsigned char>(s[i]))) ++i;
        return kReplacementCharacter;
    }
    i += static_cast<std::size_t>(len);
    return cp;
}

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) out.push_back(NextCodePoint(s, i));
    return out;
}

std::size_t Utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n) NextCodePoint(s, i);
    return n;
}

std::string Utf8Prefix(std::string_view s, std::size_t characters) {
    std::size_t i = 0;
    for (std::size_t seen = 0; i < s.size() && seen < characters; ++seen) NextCodePoint(s, i);
    return std::string(s.substr(0, i));
}

void Utf8PopBack(std::string& s) {
    std::size_t last = 0;
    for (std::size_t i = 0; i < s.size();) {
        last = i;
        NextCodePoint(s, i);
    }
    s.resize(last);
}

}  // namespace platform
