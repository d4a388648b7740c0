#pragma once
// Signed tokens of the web API: EXPIRY "." HEX, HEX the HMAC-SHA-256 of a purpose, the
// fields it vouches for and the expiry under a key only the server holds.

#include <cstdint>
#include <string>
#include <vector>

namespace server {

enum class TokenCheck { Ok, Missing, Malformed, Forged, Expired };

class TokenSigner {
public:
    // An empty key becomes a random one, kept for the life of the object.
    explicit TokenSigner(std::string key);

    // A token for the fields that stops being accepted at expiryUnix.
    std::string Sign(const std::vector<std::string>& fields, int64_t expiryUnix) const;
    TokenCheck Check(const std::string& token, const std::vector<std::string>& fields,
                     int64_t nowUnix) const;

private:
    std::string Mac(const std::vector<std::string>& fields, int64_t expiryUnix) const;
    std::string key_;
};

int64_t UnixNow();
// Lower-case hex of bytes from the system's secure random source.
std::string RandomHex(size_t bytes);

}  // namespace server
