/*
 * Wraps text by encoding, reversing and padding it, and unwraps it by undoing those steps in the
 * opposite order; the padding is cut by position and its characters are not checked.
 */
#include "economy/reply_scrambler.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

namespace economy {

// For example "A" encodes to QQ==, reverses to ==QQ and may come out as 7K==QQ3=.
std::string SimpleEncrypt(const std::string& text, const std::function<int(int)>& randomBelow) {
    static constexpr char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    auto pick = [&] { return kChars[randomBelow(36)]; };
    std::string b(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b.data(), b.size(), reinterpret_cast<const unsigned char*>(text.data()),
                      text.size(), sodium_base64_VARIANT_ORIGINAL);
    b.resize(b.size() - 1);  // the terminating zero
    std::reverse(b.begin(), b.end());
    std::string out;
    out += pick();
    out += pick();
    out += b;
    out += pick();
    out += '=';
    return out;
}

std::string SimpleDecrypt(const std::string& text) {
    // Four characters are padding, so five is the least that holds a body; an encoded empty text
    // has four and also gives empty back.
    if (text.size() < 5) return "";
    std::string body = text.substr(2, text.size() - 4);
    std::reverse(body.begin(), body.end());
    std::vector<unsigned char> bytes(body.size());
    std::size_t length = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), body.data(), body.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return "";
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

}  // namespace economy
