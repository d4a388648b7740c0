/*
 * Turns UTF-8 text into code points and tests single code points against the nickname alphabet.
 */
#include "wire/nickname.h"

namespace wire {

// Code points are appended to out, which is not cleared first; after a false return it still holds
// those decoded before the bad byte.
bool DecodeUtf8Strict(std::string_view s, std::vector<char32_t>& out) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte such as 0x80 gives 0.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Smallest code point per length: C0 80 decodes to 0, below 0x80, and is refused.
        static const char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out.push_back(cp);
        i += n;
    }
    return true;
}

bool IsNicknameLetter(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
        return true;
    // U+00D7 and U+00F7 are the multiplication and division signs, sitting among letters.
    return (c >= 0x00C0 && c <= 0x024F && c != 0x00D7 && c != 0x00F7) ||  // Latin-1, Extended
           (c >= 0x0300 && c <= 0x036F) ||                                // combining marks
           (c >= 0x1E00 && c <= 0x1EFF) ||  // Latin Extended Additional (Vietnamese)
           (c >= 0x3041 && c <= 0x30FF && c != 0x30A0 && c != 0x30FB) ||    // kana
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||  // CJK ideographs
           (c >= 0xF900 && c <= 0xFAFF);
}

}  // namespace wire
