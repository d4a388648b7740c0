#pragma once
// The frame codec: one place that turns messages into bytes and back, used by the
// client library, the server, the load generator and the fuzz target.
//
// Frame grammar (all integers big-endian):
//   frame   := length:u32 kind:u8 object        length counts kind and object bytes
//   object  := count:u16 entry{count}            keys unique within one object
//   entry   := keyLength:u8 key:ascii type:u8 value
//   value   := bool:u8(0|1) | short:i16 | int:i32 | long:i64
//            | utf:(length:u16 bytes, valid UTF-8)
//            | int[]:(count:u16 i32{count}) | utf[]:(count:u16 utf{count})
//            | object                            nested at most kMaxDepth deep

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "wire/message.h"
#include "wire/object.h"

namespace wire {

constexpr uint32_t kMaxFrameSize = 64 * 1024;  // bytes after the length prefix
constexpr size_t kFrameHeaderSize = 4;
constexpr int kMaxDepth = 8;           // nesting of objects, the outermost counting 1
constexpr size_t kMaxKeyLength = 255;  // keys are short ASCII names
constexpr size_t kMaxStringLength = 65535;
constexpr size_t kMaxArrayLength = 65535;
// Entries of one object: far above any message of the game, and low enough that
// a frame full of keys costs little to check for duplicates and to search.
constexpr size_t kMaxObjectEntries = 1024;

// Appends the encoding of the object. False (and the output left as it was) when the
// object breaks a limit: a key empty, too long or not printable ASCII, a text over
// kMaxStringLength bytes or not UTF-8, an array too long, nesting too deep, more
// than kMaxObjectEntries entries.
bool EncodeObject(const Object& object, std::string& out);

// Appends one whole frame. False when the object cannot be encoded or the frame
// would exceed maxFrameSize; the output is then left as it was.
bool EncodeFrame(const Message& message, std::string& out, uint32_t maxFrameSize = kMaxFrameSize);
bool EncodeFrame(MessageKind kind, const Object& body, std::string& out,
                 uint32_t maxFrameSize = kMaxFrameSize);

// Decodes exactly one object from the bytes (nothing may follow it). On failure
// returns false and says why in error.
bool DecodeObject(std::string_view bytes, Object& out, std::string& error);

// Decodes a frame's payload (kind byte and object, without the length prefix).
bool DecodePayload(std::string_view payload, Message& out, std::string& error);

bool IsValidUtf8(std::string_view text);

// A resumable parser over a stream of bytes: feed whatever arrived, then take whole
// messages out. It stops halfway through a frame and picks up where it left off.
// After an error it stays in error: the stream cannot be trusted any more.
class FrameParser {
public:
    enum class Status { NeedMore, Ready, Error };

    explicit FrameParser(uint32_t maxFrameSize = kMaxFrameSize) : maxFrameSize_(maxFrameSize) {}

    void Feed(const void* data, size_t size);
    Status Next(Message& out);  // Ready: out holds the next message

    const std::string& Error() const { return error_; }
    bool Failed() const { return failed_; }
    size_t Buffered() const { return buffer_.size() - readPos_; }
    // Gives back the buffer's memory when no partial frame is held (idle connections).
    void ReleaseMemory();
    void ReleaseAll();  // gives back everything (the stream ended)
    size_t HeldBytes() const { return buffer_.capacity(); }

private:
    Status Fail(std::string reason);

    std::string buffer_;
    size_t readPos_ = 0;
    uint32_t maxFrameSize_;
    bool failed_ = false;
    std::string error_;
};

}  // namespace wire
