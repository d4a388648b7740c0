/*
 * Encodes objects and messages as length-prefixed big-endian frames and decodes them again,
 * holding keys, texts, nesting and entry counts to the same limits both ways. EncodeValue and
 * EncodeObjectAt call each other down through nested objects and append to one string, which the
 * public encoders cut back to its old length if anything inside fails. Reader mirrors this as a
 * cursor over the input that remembers the first error. For streams, FrameParser collects what
 * Feed brings, and Next hands out one message a call, so it is called until it no longer says
 * Ready.
 */
#include "wire/codec.h"

#include <algorithm>

#include <cstring>

namespace wire {

namespace {

void PutU8(std::string& out, uint8_t v) {
    out.push_back(static_cast<char>(v));
}
// Shifting puts the high byte first whatever the host's byte order: 0x1234 goes out as 12 34.
void PutU16(std::string& out, uint16_t v) {
    char b[2] = {static_cast<char>(v >> 8), static_cast<char>(v)};
    out.append(b, 2);
}
void PutU32(std::string& out, uint32_t v) {
    char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                 static_cast<char>(v)};
    out.append(b, 4);
}
void PutU64(std::string& out, uint64_t v) {
    PutU32(out, static_cast<uint32_t>(v >> 32));
    PutU32(out, static_cast<uint32_t>(v));
}

// Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where it is
// unsigned they fail the second. Space (0x20) and DEL (0x7f) are refused too.
bool IsValidKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxKeyLength) return false;
    for (char c : key)
        if (c < 0x21 || c > 0x7e) return false;
    return true;
}

// The limit counts bytes, not characters, and equals the largest uint16_t, so the cast of the
// length below cannot lose bits. Both checks come before the first write.
bool PutText(std::string& out, const std::string& text) {
    if (text.size() > kMaxStringLength || !IsValidUtf8(text)) return false;
    PutU16(out, static_cast<uint16_t>(text.size()));
    out += text;
    return true;
}

bool EncodeObjectAt(const Object& object, std::string& out, int depth);

// The depth is that of the object holding the value. On failure the tag and perhaps part of the
// value are already in out; removing them is left to the outermost caller.
bool EncodeValue(const Value& value, std::string& out, int depth) {
    // The enumerator's number is itself the tag on the wire, so renumbering ValueType would change
    // the format.
    PutU8(out, static_cast<uint8_t>(TypeOf(value)));
    switch (TypeOf(value)) {
        case ValueType::Bool:
            PutU8(out, std::get<bool>(value) ? 1 : 0);
            return true;
        case ValueType::Short:
            PutU16(out, static_cast<uint16_t>(std::get<int16_t>(value)));
            return true;
        case ValueType::Int:
            PutU32(out, static_cast<uint32_t>(std::get<int32_t>(value)));
            return true;
        case ValueType::Long:
            PutU64(out, static_cast<uint64_t>(std::get<int64_t>(value)));
            return true;
        case ValueType::UtfString:
            return PutText(out, std::get<std::string>(value));
        case ValueType::IntArray: {
            const auto& a = std::get<std::vector<int32_t>>(value);
            if (a.size() > kMaxArrayLength) return false;
            PutU16(out, static_cast<uint16_t>(a.size()));
            for (int32_t v : a) PutU32(out, static_cast<uint32_t>(v));
            return true;
        }
        case ValueType::UtfStringArray: {
            const auto& a = std::get<std::vector<std::string>>(value);
            if (a.size() > kMaxArrayLength) return false;
            PutU16(out, static_cast<uint16_t>(a.size()));
            // One bad text fails the whole array, although its count and earlier texts are already
            // written.
            for (const std::string& s : a)
                if (!PutText(out, s)) return false;
            return true;
        }
        case ValueType::Object: {
            const ObjectPtr& o = std::get<ObjectPtr>(value);
            // A null pointer is written as an object of no entries, so it comes back from the
            // decoder as an empty object and not as null.
            return EncodeObjectAt(o ? *o : Object{}, out, depth + 1);
        }
    }
    return false;
}

// The outermost object has depth 1, so with kMaxDepth at 8 a ninth level is refused. This also
// bounds the recursion through EncodeValue.
bool EncodeObjectAt(const Object& object, std::string& out, int depth) {
    if (depth > kMaxDepth || object.Size() > kMaxObjectEntries) return false;
    PutU16(out, static_cast<uint16_t>(object.Size()));
    for (const Object::Entry& e : object.Entries()) {
        if (!IsValidKey(e.key)) return false;
        // IsValidKey has held the key to 1 to 255 bytes, so its length fits the single byte.
        PutU8(out, static_cast<uint8_t>(e.key.size()));
        out += e.key;
        if (!EncodeValue(e.value, out, depth)) return false;
    }
    return true;
}

// Reads from a byte range; every read checks what is left, so a short or lying
// input ends in an error, never in a read past the end.
class Reader {
public:
    // Only pointers into the bytes are kept, so the input must outlive the reader and any view
    // taken from it.
    explicit Reader(std::string_view bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    // Keeps the first reason, which is the innermost and most exact one, and returns false so that
    // a caller can fail and return in one statement.
    bool Fail(std::string reason) {
        if (error_.empty()) error_ = std::move(reason);
        return false;
    }
    const std::string& Error() const { return error_; }
    size_t Left() const { return static_cast<size_t>(end_ - p_); }

    bool U8(uint8_t& v) {
        if (Left() < 1) return Fail("truncated");
        v = static_cast<uint8_t>(*p_++);
        return true;
    }
    bool U16(uint16_t& v) {
        if (Left() < 2) return Fail("truncated");
        // Each byte becomes unsigned before the shift; a signed char such as 0xff would otherwise
        // extend its sign over the other bits.
        v = static_cast<uint16_t>((static_cast<uint8_t>(p_[0]) << 8) | static_cast<uint8_t>(p_[1]));
        p_ += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (Left() < 4) return Fail("truncated");
        v = (uint32_t(uint8_t(p_[0])) << 24) | (uint32_t(uint8_t(p_[1])) << 16) |
            (uint32_t(uint8_t(p_[2])) << 8) | uint32_t(uint8_t(p_[3]));
        p_ += 4;
        return true;
    }
    bool U64(uint64_t& v) {
        uint32_t hi = 0, lo = 0;
        // If the low half is missing, the high half is already consumed. That does no harm, since
        // a failed read ends the whole decode.
        if (!U32(hi) || !U32(lo)) return false;
        v = (uint64_t(hi) << 32) | lo;
        return true;
    }
    bool Bytes(size_t n, std::string_view& v) {
        if (Left() < n) return Fail("truncated");
        // A view into the input, not a copy; callers copy what they keep.
        v = std::string_view(p_, n);
        p_ += n;
        return true;
    }
    bool Text(std::string& v) {
        uint16_t n = 0;
        std::string_view bytes;
        if (!U16(n) || !Bytes(n, bytes)) return false;
        if (!IsValidUtf8(bytes)) return Fail("text is not UTF-8");
        v.assign(bytes);
        return true;
    }

    bool ReadObject(Object& out, int depth);

private:
    bool ReadValue(Value& out, int depth);

    const char* p_;
    const char* end_;
    std::string error_;
};

bool Reader::ReadValue(Value& out, int depth) {
    uint8_t tag = 0;
    if (!U8(tag)) return false;
    switch (static_cast<ValueType>(tag)) {
        case ValueType::Bool: {
            uint8_t b = 0;
            if (!U8(b)) return false;
            // Only 0 and 1 are accepted, so a bool has just one encoding for each value.
            if (b > 1) return Fail("bool value " + std::to_string(b));
            out = b == 1;
            return true;
        }
        case ValueType::Short: {
            uint16_t v = 0;
            if (!U16(v)) return false;
            out = static_cast<int16_t>(v);
            return true;
        }
        case ValueType::Int: {
            uint32_t v = 0;
            if (!U32(v)) return false;
            out = static_cast<int32_t>(v);
            return true;
        }
        case ValueType::Long: {
            uint64_t v = 0;
            if (!U64(v)) return false;
            out = static_cast<int64_t>(v);
            return true;
        }
        case ValueType::UtfString: {
            std::string s;
            if (!Text(s)) return false;
            out = std::move(s);
            return true;
        }
        case ValueType::IntArray: {
            uint16_t n = 0;
            if (!U16(n)) return false;
            // Checked before the vector is allocated, so a bare count of 65535 cannot claim 262140
            // bytes of memory with nothing behind it.
            if (Left() < size_t(n) * 4) return Fail("truncated");
            std::vector<int32_t> a(n);
            for (auto& v : a) {
                uint32_t u = 0;
                // The result can be ignored because the check above covers all n elements.
                U32(u);
                v = static_cast<int32_t>(u);
            }
            out = std::move(a);
            return true;
        }
        case ValueType::UtfStringArray: {
            uint16_t n = 0;
            if (!U16(n)) return false;
            // Two bytes is the least a text takes, its length alone. This only bounds the
            // allocation; Text still checks each string against what is left.
            if (Left() < size_t(n) * 2) return Fail("truncated");
            std::vector<std::string> a(n);
            for (auto& s : a)
                if (!Text(s)) return false;
            out = std::move(a);
            return true;
        }
        case ValueType::Object: {
            Object o;
            if (!ReadObject(o, depth + 1)) return false;
            out = std::make_shared<const Object>(std::move(o));
            return true;
        }
    }
    return Fail("unknown value type " + std::to_string(tag));
}

// Reads into local entries and assigns out only at the end, so a failure at any entry leaves out
// as it was. An object inside a value comes back here through ReadValue with the depth raised by
// one.
bool Reader::ReadObject(Object& out, int depth) {
    if (depth > kMaxDepth) return Fail("objects nested too deep");
    uint16_t count = 0;
    if (!U16(count)) return false;
    if (count > kMaxObjectEntries)
        return Fail("object of " + std::to_string(count) + " entries exceeds the limit of " +
                    std::to_string(kMaxObjectEntries));
    // Each entry takes at least four bytes (key length, one key byte, tag, one value byte).
    if (Left() < size_t(count) * 4) return Fail("truncated");
    std::vector<Object::Entry> entries(count);
    for (Object::Entry& e : entries) {
        uint8_t keyLength = 0;
        std::string_view keyBytes;
        if (!U8(keyLength) || !Bytes(keyLength, keyBytes)) return false;
        if (!IsValidKey(keyBytes)) return Fail("bad key");
        e.key.assign(keyBytes);
        // Passes the depth unchanged; ReadValue adds one only when the value is itself an object.
        if (!ReadValue(e.value, depth)) return false;
    }
    // Duplicates by sorting the keys: n log n, where a look-up per key would be n².
    std::vector<std::string_view> keys;
    keys.reserve(count);
    // The views point into the keys of entries, so entries must not be changed or moved until the
    // duplicate check is done.
    for (const Object::Entry& e : entries) keys.push_back(e.key);
    std::sort(keys.begin(), keys.end());
    auto dup = std::adjacent_find(keys.begin(), keys.end());
    if (dup != keys.end()) return Fail("duplicate key \"" + std::string(*dup) + "\"");
    // Reached only after the keys proved distinct, which is the condition FromUniqueEntries names.
    // The views in keys are not used after this move.
    out = Object::FromUniqueEntries(std::move(entries));
    return true;
}

}  // namespace

// Walks the text one code point at a time; empty text is valid. For C3 A9 the lead byte gives
// length 2 and the bits 3, and the next byte adds 0x29, making 0xE9.
bool IsValidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size(), i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        // The high bits of the lead byte give the length. A continuation byte in lead position
        // (10xxxxxx) and bytes from 0xf8 up match none of the patterns and are refused.
        if ((c & 0xe0) == 0xc0)
            len = 2, cp = c & 0x1f;
        else if ((c & 0xf0) == 0xe0)
            len = 3, cp = c & 0x0f;
        else if ((c & 0xf8) == 0xf0)
            len = 4, cp = c & 0x07;
        else
            return false;
        // Must come before the loop below, which reads up to s[i + len - 1].
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            // Each continuation byte must look like 10xxxxxx and adds six bits. C0 80 passes this
            // test but yields 0 with length 2, so it takes the range check below to refuse it as
            // overlong.
            if ((s[i + k] & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3f);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff)
            return false;
        i += len;
    }
    return true;
}

bool EncodeObject(const Object& object, std::string& out) {
    // Remembers where this object starts, so that a failure removes only its own bytes and keeps
    // what the caller had before.
    size_t mark = out.size();
    if (EncodeObjectAt(object, out, 1)) return true;
    out.resize(mark);
    return false;
}

bool EncodeFrame(MessageKind kind, const Object& body, std::string& out, uint32_t maxFrameSize) {
    size_t mark = out.size();
    // Room for the length, which is known only once the body is written.
    PutU32(out, 0);
    PutU8(out, static_cast<uint8_t>(kind));
    // What is measured is the kind byte and the object, without the prefix, the same count that
    // FrameParser compares with its own limit. The object is written in full before its size is
    // judged.
    if (!EncodeObjectAt(body, out, 1) || out.size() - mark - kFrameHeaderSize > maxFrameSize) {
        out.resize(mark);
        return false;
    }
    uint32_t length = static_cast<uint32_t>(out.size() - mark - kFrameHeaderSize);
    // Fills the reserved bytes from the high end: a length of 300 (0x12c) becomes 00 00 01 2c.
    for (int i = 0; i < 4; ++i) out[mark + i] = static_cast<char>(length >> (24 - 8 * i));
    return true;
}

bool EncodeFrame(const Message& message, std::string& out, uint32_t maxFrameSize) {
    return EncodeFrame(message.kind, message.body, out, maxFrameSize);
}

bool DecodeObject(std::string_view bytes, Object& out, std::string& error) {
    Reader r(bytes);
    Object o;
    if (!r.ReadObject(o, 1)) {
        error = r.Error();
        return false;
    }
    // Bytes left over are an error, so a frame's length must match its object exactly.
    if (r.Left() != 0) {
        error = std::to_string(r.Left()) + " bytes after the object";
        return false;
    }
    out = std::move(o);
    return true;
}

bool DecodePayload(std::string_view payload, Message& out, std::string& error) {
    if (payload.empty()) {
        error = "empty frame";
        return false;
    }
    auto kind = static_cast<uint8_t>(payload[0]);
    if (!IsKnownKind(kind)) {
        error = "unknown message kind " + std::to_string(kind);
        return false;
    }
    // A kind byte with nothing after it fails here as truncated. DecodeObject sets the body only
    // on success and the kind is set after it, so a failed decode leaves out unchanged.
    if (!DecodeObject(payload.substr(1), out.body, error)) return false;
    out.kind = static_cast<MessageKind>(kind);
    return true;
}

void FrameParser::Feed(const void* data, size_t size) {
    // After an error new bytes are dropped, so a broken stream cannot fill memory. An empty feed
    // returns before data is touched.
    if (failed_ || size == 0) return;
    // Bytes before readPos_ are already consumed; when that is the whole buffer, start again at
    // its front instead of growing it.
    if (readPos_ > 0 && readPos_ == buffer_.size()) {
        buffer_.clear();
        readPos_ = 0;
    }
    buffer_.append(static_cast<const char*>(data), size);
}

// Final for this parser: failed_ is not reset by any of its methods. The bytes held are dropped,
// since the start of the next frame can no longer be found.
FrameParser::Status FrameParser::Fail(std::string reason) {
    failed_ = true;
    error_ = std::move(reason);
    buffer_.clear();
    readPos_ = 0;
    return Status::Error;
}

// Takes at most one frame. A single Feed may bring several, so the caller repeats this until it
// answers NeedMore or Error.
FrameParser::Status FrameParser::Next(Message& out) {
    if (failed_) return Status::Error;
    size_t left = buffer_.size() - readPos_;
    if (left < kFrameHeaderSize) return Status::NeedMore;
    const auto* p = reinterpret_cast<const unsigned char*>(buffer_.data() + readPos_);
    uint32_t length =
        (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    // Judge the length before waiting for the body, so a lying prefix cannot make
    // us buffer up to four gigabytes.
    if (length == 0) return Fail("frame of length 0");
    if (length > maxFrameSize_)
        return Fail("frame of " + std::to_string(length) + " bytes exceeds the limit of " +
                    std::to_string(maxFrameSize_));
    // Subtracting cannot wrap, because left is at least kFrameHeaderSize here.
    if (left - kFrameHeaderSize < length) {
        // Hold exactly the frame while its rest arrives: not the bytes before it, and
        // not a doubling of it (reserve would grow to twice the old capacity).
        const size_t need = kFrameHeaderSize + length;
        // Moves the bytes if the buffer is too small for the rest of the frame, or if it is far
        // too large. For a length of 60000, need is 60004 and a capacity above 94102 counts as too
        // large. The slack keeps small frames from causing a new allocation each time.
        if (buffer_.capacity() < readPos_ + need || buffer_.capacity() > need + need / 2 + 4096) {
            std::string exact;
            exact.reserve(need);
            exact.append(buffer_, readPos_, left);
            buffer_.swap(exact);
            readPos_ = 0;
        }
        return Status::NeedMore;
    }
    std::string reason;
    // The view points into buffer_, so the payload must be decoded before the buffer is cleared or
    // shifted below.
    std::string_view payload(buffer_.data() + readPos_ + kFrameHeaderSize, length);
    if (!DecodePayload(payload, out, reason)) return Fail("malformed frame: " + reason);
    readPos_ += kFrameHeaderSize + length;
    if (readPos_ == buffer_.size()) {
        buffer_.clear();
        readPos_ = 0;
    } else if (readPos_ > 4096 && readPos_ * 2 > buffer_.size()) {
        // The consumed part is larger than the unread rest, so a move copies fewer bytes than it
        // frees. With 5000 of 8000 bytes consumed, 3000 move down; with 5000 of 12000, the shift
        // waits.
        buffer_.erase(0, readPos_);
        readPos_ = 0;
    }
    return Status::Ready;
}

void FrameParser::ReleaseAll() {
    // Swapping with an empty string drops the allocation, where clear would usually keep the
    // capacity. A partial frame is lost with it, but failed_ and error_ stay.
    std::string().swap(buffer_);
    readPos_ = 0;
}

void FrameParser::ReleaseMemory() {
    // A partial frame must stay, since its remaining bytes are still to come.
    if (Buffered() == 0) {
        std::string().swap(buffer_);
        readPos_ = 0;
    }
}

}  // namespace wire
