#pragma once
// Frames for tests that speak the wire protocol byte by byte.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "wire/codec.h"

namespace testing_support {

// A well-formed frame of the codec.
inline std::string Frame(wire::MessageKind kind, const wire::Object& body) {
    std::string out;
    EXPECT_TRUE(wire::EncodeFrame(kind, body, out));
    return out;
}

// A frame built by hand: length prefix over kind + body bytes.
inline std::string RawFrame(std::uint8_t kind, const std::string& body) {
    std::string payload(1, static_cast<char>(kind));
    payload += body;
    std::string out;
    auto n = static_cast<std::uint32_t>(payload.size());
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>(n >> (8 * i)));
    return out + payload;
}

}  // namespace testing_support
