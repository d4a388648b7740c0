/*
 * Hashes and verifies secrets with libsodium, and compares and draws random tokens.
 */
#include "server/secret_hash.h"

#include <sodium.h>

namespace server {

namespace {
bool Ready() {
    // Runs once, even when several threads come first together. sodium_init answers 1 if it was
    // already done, which counts as success.
    static const bool ok = sodium_init() >= 0;
    return ok;
}
}  // namespace

std::optional<std::string> HashSecret(const std::string& secret, uint64_t opsLimit,
                                      size_t memLimit) {
    if (!Ready()) return std::nullopt;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, secret.data(), secret.size(), opsLimit, memLimit) != 0)
        return std::nullopt;
    return std::string(out);
}

bool VerifySecret(const std::string& hash, const std::string& secret) {
    // The limit counts the closing zero, so a valid text is always shorter.
    if (!Ready() || hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), secret.data(), secret.size()) == 0;
}

bool SameToken(const std::string& a, const std::string& b) {
    // Equal sizes come first, as the comparison reads a.size() bytes from both.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string RandomToken() {
    unsigned char bytes[24];
    Ready();
    randombytes_buf(bytes, sizeof bytes);
    static const char* hex = "0123456789abcdef";
    std::string out;
    // Each byte gives two digits, high half first: 0xa7 becomes "a7", and 24 bytes make 48 digits.
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

}  // namespace server
