/*
 * Escapes outside text for the log by walking it once: a valid UTF-8 sequence is copied whole, any
 * other byte is copied or escaped alone.
 */
#include "server/log_text.h"

#include "wire/codec.h"

namespace server {

std::string LogText(std::string_view text, size_t maxBytes) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        // Tested before each unit, so no escape or sequence is split; the result can pass maxBytes
        // by up to three bytes, plus the dots.
        if (out.size() >= maxBytes) {
            out += "...";
            break;
        }
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // One whole UTF-8 sequence, or the byte escaped when it starts none.
            size_t len = (c & 0xe0) == 0xc0 ? 2 : (c & 0xf0) == 0xe0 ? 3 : (c & 0xf8) == 0xf0 ? 4 : 0;
            // E2 82 AC passes as three bytes; a lone C3 at the end falls through and becomes \xc3.
            if (len && i + len <= text.size() && wire::IsValidUtf8(text.substr(i, len))) {
                out.append(text.substr(i, len));
                i += len;
                continue;
            }
        }
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c < 0x20 || c == 0x7f || c >= 0x80) {
                    out += "\\x";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    return out;
}

}  // namespace server
