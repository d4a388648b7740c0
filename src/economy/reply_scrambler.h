#pragma once
// The scrambler of the rewarded-video bonus a signing sends ("kt"): Base64 of the text,
// reversed, between two random characters in front and one random character and "=" behind.
// It keeps a casual reader of the traffic from seeing the number; it is no cipher and has
// no key. The server unscrambles it with the same rule.

#include <functional>
#include <string>

namespace economy {

// randomBelow(n) draws from [0, n).
std::string SimpleEncrypt(const std::string& text, const std::function<int(int)>& randomBelow);
// The text back; empty for anything the scrambler cannot have made.
std::string SimpleDecrypt(const std::string& text);

}  // namespace economy
