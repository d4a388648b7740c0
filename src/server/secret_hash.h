#pragma once
// Login secrets are kept only as salted libsodium password hashes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace server {

// The crypto_pwhash_str text of the secret, or nothing when hashing fails (memory).
std::optional<std::string> HashSecret(const std::string& secret, uint64_t opsLimit,
                                      size_t memLimit);
bool VerifySecret(const std::string& hash, const std::string& secret);

}  // namespace server
