// Fuzzes the frame parser: any bytes, cut into chunks anywhere, must either decode
// or fail with a reason; whatever decodes must encode again to the same message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "wire/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the chunk size, so frames are cut at every kind of place.
    size_t chunk = 1 + data[0] % 64;
    ++data;
    --size;
    wire::FrameParser parser(4096);
    for (size_t pos = 0; pos < size; pos += chunk) {
        size_t n = size - pos < chunk ? size - pos : chunk;
        parser.Feed(data + pos, n);
        wire::Message m;
        for (;;) {
            auto status = parser.Next(m);
            if (status == wire::FrameParser::Status::NeedMore) break;
            if (status == wire::FrameParser::Status::Error) {
                if (parser.Error().empty()) abort();
                return 0;
            }
            std::string again;
            if (!wire::EncodeFrame(m, again, 4096)) abort();  // decoded means encodable
            wire::FrameParser check(4096);
            check.Feed(again.data(), again.size());
            wire::Message back;
            if (check.Next(back) != wire::FrameParser::Status::Ready) abort();
            if (back.kind != m.kind || !(back.body == m.body)) abort();
            m = wire::Message{};
        }
    }
    // The object decoder on its own, straight from the input.
    wire::Object o;
    std::string error;
    wire::DecodeObject(std::string_view(reinterpret_cast<const char*>(data), size), o, error);
    return 0;
}
