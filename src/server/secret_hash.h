#pragma once
// Login secrets are kept only as salted libsodium password hashes; tokens are
// random and compared in constant time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace server {

// The crypto_pwhash_str text of the secret, or nothing when hashing fails (memory).
std::optional<std::string> HashSecret(const std::string& secret, uint64_t opsLimit,
                                      size_t memLimit);
bool VerifySecret(const std::string& hash, const std::string& secret);

// Compares in time that does not depend on where the texts differ (tokens, room passwords).
bool SameToken(const std::string& a, const std::string& b);
// A fresh random token of 48 hex digits.
std::string RandomToken();

}  // namespace server
