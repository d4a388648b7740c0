/*
 * Issues and checks text tokens that carry their expiry in clear and prove the rest with a keyed
 * MAC. Sign and Check both go through Mac, and the fields never travel in the token, so the
 * checker must pass the same fields in the same order as the signer. The key is fixed in the
 * constructor and is the only state; the current time comes in as an argument.
 */
#include "server/web_token.h"

#include <sodium.h>

#include <charconv>
#include <chrono>

namespace server {

TokenSigner::TokenSigner(std::string key) : key_(std::move(key)) {
    // sodium_init returns 1 when the library is already started, so only a negative result is a
    // failure.
    if (sodium_init() < 0) std::abort();
    if (key_.empty()) key_ = RandomHex(32);
}

std::string TokenSigner::Mac(const std::vector<std::string>& fields, int64_t expiryUnix) const {
    std::string message;
    // The newline keeps field borders in the MAC: {"ab","c"} gives "ab\nc\n" but {"a","bc"} gives
    // "a\nbc\n".
    for (const auto& f : fields) message += f + "\n";
    message += std::to_string(expiryUnix);
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(key_.data()),
                                key_.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size());
    crypto_auth_hmacsha256_final(&st, mac);
    char hex[2 * sizeof mac + 1];
    sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
    return hex;
}

std::string TokenSigner::Sign(const std::vector<std::string>& fields, int64_t expiryUnix) const {
    return std::to_string(expiryUnix) + "." + Mac(fields, expiryUnix);
}

TokenCheck TokenSigner::Check(const std::string& token, const std::vector<std::string>& fields,
                              int64_t nowUnix) const {
    if (token.empty()) return TokenCheck::Missing;
    auto dot = token.find('.');
    // The largest int64_t has 19 digits. The exact length, 10 + 1 + 64 = 75 characters for a
    // ten-digit expiry, also keeps the comparison below inside the token.
    if (dot == std::string::npos || dot == 0 || dot > 19 ||
        token.size() != dot + 1 + 2 * crypto_auth_hmacsha256_BYTES)
        return TokenCheck::Malformed;
    int64_t expiry = 0;
    auto r = std::from_chars(token.data(), token.data() + dot, expiry);
    // Parsing must stop exactly at the dot, so "12a." is malformed and not read as 12.
    if (r.ec != std::errc() || r.ptr != token.data() + dot) return TokenCheck::Malformed;
    std::string want = Mac(fields, expiry);
    // Constant time, so a forger learns nothing from how long the comparison took.
    if (sodium_memcmp(want.data(), token.data() + dot + 1, want.size()) != 0)
        return TokenCheck::Forged;
    // Tested after the MAC, so Expired is reported only for a token whose MAC matched; an expiry
    // equal to now has already passed.
    if (expiry <= nowUnix) return TokenCheck::Expired;
    return TokenCheck::Ok;
}

int64_t UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string RandomHex(size_t bytes) {
    if (sodium_init() < 0) std::abort();
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    // One byte more than the digits, for the terminating zero that sodium_bin2hex writes and
    // pop_back then drops.
    std::string hex(2 * bytes + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                   raw.size());
    hex.pop_back();
    return hex;
}

}  // namespace server
