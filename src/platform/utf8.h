#pragma once
// UTF-8: the one decoder of the client. Every place that walks text by characters (the
// font, the label's width estimate, the text input, the nickname rules) goes through it,
// so they agree on what a character is.
//
// A malformed sequence (a stray continuation byte, a truncated or overlong form, a
// surrogate, a value past U+10FFFF) decodes as one U+FFFD that swallows the lead byte and
// the continuation bytes after it.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point that starts at byte i; i moves past it.
char32_t NextCodePoint(std::string_view utf8, std::size_t& i);
std::u32string DecodeUtf8(std::string_view utf8);

std::size_t Utf8Length(std::string_view utf8);  // characters
std::string Utf8Prefix(std::string_view utf8, std::size_t characters);
void Utf8PopBack(std::string& utf8);  // removes the last character

}  // namespace platform
