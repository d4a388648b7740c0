/*
 * Checks a binary message format at two levels: objects turned into bytes and back, and a byte
 * stream cut into framed messages. Good input is built from Object values and goes through the
 * encoder; malformed input is written out as bytes, since the encoder is expected to refuse it.
 * Decoder and parser refusals are matched on a part of the error text, so rewording an error can
 * break these tests.
 */
#include "wire/codec.h"

#include <gtest/gtest.h>

#include <random>

#include "support/frames.h"

namespace wire {
namespace {

using testing_support::Frame;
using testing_support::RawFrame;

// Puts edge values side by side: the lowest short and long, the highest long, an empty text and
// array, multi-byte text, and objects nested two deep inside the outer one. The parser tests use
// it as their login body too.
Object SampleObject() {
    Object o;
    o.PutBool("b", false)
        .PutShort("gt", -32768)
        .PutInt("mi", -1)
        .PutLong("con", INT64_MIN)
        .PutUtfString("pnn", "Tiểu học 初級場")
        .PutUtfString("e", "")
        .PutIntArray("gre", {3, 1, 2})
        .PutIntArray("ea", {})
        .PutUtfStringArray("zl", {"1#NR1#a#b#100#10#N#T#N", ""})
        .PutObject("data", Object().PutObject("deep", Object().PutLong("x", INT64_MAX)));
    return o;
}

TEST(CodecTest, RoundTripKeepsEveryTypeAndValue) {
    Object o = SampleObject();
    std::string bytes;
    ASSERT_TRUE(EncodeObject(o, bytes));
    Object back;
    std::string error;
    ASSERT_TRUE(DecodeObject(bytes, back, error)) << error;
    EXPECT_EQ(back, o) << back.ToString();
}

// Pins the byte layout, which a round trip cannot do: an encoder and decoder wrong in the same way
// would still agree.
TEST(CodecTest, KnownBytesForASmallObject) {
    Object o;
    o.PutInt("mi", 258).PutBool("b", true);
    std::string bytes;
    ASSERT_TRUE(EncodeObject(o, bytes));
    // Count 2; then key length 2, mi, type 3 and 258 as 00 00 01 02; then key length 1, b, type 1,
    // value 1: 14 bytes. The size is passed because the text holds zero bytes. The literal is
    // split before b, a hex digit that would otherwise be read into the escape.
    const std::string expected(
        "\x00\x02"
        "\x02mi\x03\x00\x00\x01\x02"
        "\x01"
        "b\x01\x01",
        14);
    EXPECT_EQ(bytes, expected);
    std::string frame = Frame(MessageKind::ExtensionRequest, o);
    // The length counts the kind byte and the body, 1 + 14 = 15 or 0f, but not its own four bytes;
    // the kind, 03, follows.
    EXPECT_EQ(frame.substr(0, 5), std::string("\x00\x00\x00\x0f\x03", 5));
}

TEST(CodecTest, EncoderRefusesWhatTheDecoderWouldRefuse) {
    struct Case {
        const char* name;
        Object object;
    };
    Object tooDeep;
    // Each turn wraps the last object in a new one, which ends as kMaxDepth wrappers around an
    // empty object.
    for (int i = 0; i < kMaxDepth; ++i) tooDeep = Object().PutObject("n", tooDeep);
    Object tooMany;
    for (size_t i = 0; i <= kMaxObjectEntries; ++i) tooMany.PutBool(std::to_string(i), true);
    std::vector<Case> cases = {
        {"too many entries", tooMany},
        {"empty key", Object().PutInt("", 1)},
        {"key with space", Object().PutInt("a b", 1)},
        {"key too long", Object().PutInt(std::string(256, 'k'), 1)},
        {"text not UTF-8", Object().PutUtfString("t", "\xff\xfe")},
        {"text too long", Object().PutUtfString("t", std::string(kMaxStringLength + 1, 'x'))},
        {"array too long", Object().PutIntArray("a", std::vector<int32_t>(kMaxArrayLength + 1))},
        {"nested too deep", tooDeep},
    };
    for (const Case& c : cases) {
        // A refused encode must leave the caller's string as it was, with no half-written bytes.
        std::string out = "keep";
        EXPECT_FALSE(EncodeObject(c.object, out)) << c.name;
        EXPECT_EQ(out, "keep") << c.name;
    }
    std::string out;
    // Here the frame as a whole is too big: two texts of 60000 make over 120000 bytes, while the
    // parser test below already refuses a length of 65537.
    EXPECT_FALSE(EncodeFrame(MessageKind::Login,
                             Object()
                                 .PutUtfString("t", std::string(60000, 'x'))
                                 .PutUtfString("u", std::string(60000, 'x')),
                             out));
    EXPECT_TRUE(out.empty());
}

TEST(CodecTest, MalformedObjectsFailWithAReason) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // In the bad UTF-8 case, c3 opens a two-byte sequence that 28 cannot continue. In the array
    // case the count bytes are ff ff and only two bytes follow.
    std::vector<Case> cases = {
        {"empty", "", "truncated"},
        {"count larger than content",
         std::string("\x00\x05\x01"
                     "a\x03\x00\x00\x00\x01",
                     10),
         "truncated"},
        {"bool not 0 or 1",
         std::string("\x00\x01\x01"
                     "b\x01\x02",
                     6),
         "bool value 2"},
        {"unknown type",
         std::string("\x00\x01\x01"
                     "b\x09\x00\x00",
                     7),
         "unknown value type 9"},
        {"bad UTF-8", std::string("\x00\x01\x01t\x05\x00\x02\xc3\x28", 9), "not UTF-8"},
        {"duplicate key",
         std::string("\x00\x02\x01"
                     "b\x01\x01\x01"
                     "b\x01\x00",
                     10),
         "duplicate key"},
        {"key not printable", std::string("\x00\x01\x01\x07\x01\x01\x00", 7), "bad key"},
        {"trailing bytes", std::string("\x00\x00\x00", 3), "after the object"},
        {"array longer than content",
         std::string("\x00\x01\x01"
                     "a\x06\xff\xff\x00\x00",
                     9),
         "truncated"},
    };
    // Objects of many keys, written entry by entry: a duplicate far from its first
    // occurrence is found, and the entry count has a bound.
    auto manyKeys = [](size_t count, bool duplicateLast) {
        std::string b;
        // The count is two bytes, high byte first: 1025 is written as 04 01.
        b += static_cast<char>(count >> 8);
        b += static_cast<char>(count & 0xff);
        for (size_t i = 0; i < count; ++i) {
            // Keys are 0, 1, 2 and so on. With duplicateLast and 1000 entries, the last one, i =
            // 999, gets the key 0 again.
            std::string key = std::to_string(duplicateLast && i + 1 == count ? 0 : i);
            b += static_cast<char>(key.size());
            b += key;
            b += std::string("\x01\x01", 2);
        }
        return b;
    };
    cases.push_back({"duplicate of the first key at the end", manyKeys(1000, true), "duplicate key \"0\""});
    cases.push_back({"more entries than the bound", manyKeys(kMaxObjectEntries + 1, false),
                     "exceeds the limit of 1024"});
    for (const Case& c : cases) {
        Object out;
        std::string error;
        EXPECT_FALSE(DecodeObject(c.bytes, out, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    // The bound itself decodes, every key readable.
    Object full;
    std::string error;
    // 1024 entries have the keys 0 to 1023, so 1023 is the last one. With the 1025 case above,
    // this fixes the limit from both sides.
    ASSERT_TRUE(DecodeObject(manyKeys(kMaxObjectEntries, false), full, error)) << error;
    EXPECT_EQ(full.Size(), kMaxObjectEntries);
    EXPECT_EQ(full.GetBool("1023"), true);
}

TEST(CodecTest, DeepNestingIsRefused) {
    std::string bytes;
    // Each step adds count 1, the key n and type 8, a nested object. The empty object after the
    // loop completes the innermost level, so depth is the only reason to refuse.
    for (int i = 0; i < 100; ++i) bytes += std::string("\x00\x01\x01n\x08", 5);
    bytes += std::string("\x00\x00", 2);
    Object out;
    std::string error;
    EXPECT_FALSE(DecodeObject(bytes, out, error));
    EXPECT_NE(error.find("too deep"), std::string::npos) << error;
}

TEST(FrameParserTest, ResumesAtEveryByteBoundary) {
    std::string stream =
        Frame(MessageKind::Login, SampleObject()) + Frame(MessageKind::KeepAlive, Object()) +
        Frame(MessageKind::ExtensionRequest, Object().PutUtfString("c", "game.mc"));
    FrameParser parser;
    std::vector<Message> got;
    for (char c : stream) {
        // One byte per call puts a break at every place in the length, the kind and the body.
        // Next() is drained after each byte, so it is also asked at every incomplete stage.
        parser.Feed(&c, 1);
        Message m;
        while (parser.Next(m) == FrameParser::Status::Ready) got.push_back(m);
    }
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, MessageKind::Login);
    EXPECT_EQ(got[0].body, SampleObject());
    EXPECT_EQ(got[1].kind, MessageKind::KeepAlive);
    EXPECT_EQ(*got[2].body.GetUtfString("c"), "game.mc");
    EXPECT_EQ(parser.Buffered(), 0u);
}

TEST(FrameParserTest, TruncatedFrameWaitsAndNeverFails) {
    std::string frame = Frame(MessageKind::Login, SampleObject());
    // cut runs from 0, where nothing has been fed, to one byte short of the whole frame.
    for (size_t cut = 0; cut < frame.size(); ++cut) {
        FrameParser parser;
        parser.Feed(frame.data(), cut);
        Message m;
        EXPECT_EQ(parser.Next(m), FrameParser::Status::NeedMore) << "cut at " << cut;
        EXPECT_FALSE(parser.Failed());
    }
}

// Once a frame is bad, the start of the next one cannot be relied on. A good frame is therefore
// fed behind each bad one, and the second Next() must still give Error instead of that frame.
TEST(FrameParserTest, BadFramesFailAndStayFailed) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // 00 01 00 01 is 65537. A length of 0 leaves no room for the kind byte. The body of wrong
    // shape announces one entry and ends after its key.
    std::vector<Case> cases = {
        {"oversized length", std::string("\x7f\xff\xff\xff", 4), "exceeds the limit"},
        {"just over the limit", std::string("\x00\x01\x00\x01", 4), "exceeds the limit"},
        {"zero length", std::string("\x00\x00\x00\x00", 4), "length 0"},
        {"unknown kind", RawFrame(77, std::string("\x00\x00", 2)), "unknown message kind 77"},
        {"body of wrong shape",
         RawFrame(1, std::string("\x00\x01\x01"
                                 "b",
                                 4)),
         "malformed frame"},
    };
    for (const Case& c : cases) {
        FrameParser parser;
        std::string good = Frame(MessageKind::KeepAlive, Object());
        parser.Feed(c.bytes.data(), c.bytes.size());
        parser.Feed(good.data(), good.size());
        Message m;
        EXPECT_EQ(parser.Next(m), FrameParser::Status::Error) << c.name;
        EXPECT_NE(parser.Error().find(c.reason), std::string::npos)
            << c.name << ": " << parser.Error();
        EXPECT_EQ(parser.Next(m), FrameParser::Status::Error) << c.name;
    }
}

TEST(FrameParserTest, RandomBytesNeverCrashOrOverread) {
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    for (int round = 0; round < 2000; ++round) {
        std::string frame = Frame(MessageKind::Login, SampleObject());
        // Flip a few bytes of the body (the length stays plausible more often than not).
        for (int k = 0; k < 3; ++k)
            frame[4 + rng() % (frame.size() - 4)] = static_cast<char>(rng());
        // The positions drawn run from 4 to the last byte, so the length prefix keeps its value,
        // while the kind byte at 4 can change.
        FrameParser parser;
        parser.Feed(frame.data(), frame.size());
        Message m;
        auto status = parser.Next(m);
        // An altered frame may still be valid, say with one letter of a text changed, so an error
        // is not demanded; if there is one, it must carry a reason.
        if (status == FrameParser::Status::Error) {
            EXPECT_FALSE(parser.Error().empty());
        }
    }
}

TEST(FrameParserTest, ReleasesMemoryWhenIdle) {
    FrameParser parser;
    std::string frame =
        Frame(MessageKind::Login, Object().PutUtfString("t", std::string(5000, 'x')));
    parser.Feed(frame.data(), frame.size());
    Message m;
    ASSERT_EQ(parser.Next(m), FrameParser::Status::Ready);
    parser.ReleaseMemory();
    EXPECT_EQ(parser.Buffered(), 0u);
    // Ten bytes hold the length, the kind and the start of the body; dropping them would lose the
    // place in the stream.
    parser.Feed(frame.data(), 10);
    parser.ReleaseMemory();  // a partial frame is kept
    EXPECT_EQ(parser.Buffered(), 10u);
}

// c0 af would spell 2F in two bytes where one is enough, ed a0 80 is U+D800, f4 90 80 80 is
// U+110000, and e6 announces three bytes where two are present.
TEST(Utf8Test, AcceptsValidAndRejectsBrokenSequences) {
    EXPECT_TRUE(IsValidUtf8("plain"));
    EXPECT_TRUE(IsValidUtf8("初級場 Nâng cao 😀"));
    EXPECT_FALSE(IsValidUtf8("\xc0\xaf"));          // overlong
    EXPECT_FALSE(IsValidUtf8("\xed\xa0\x80"));      // surrogate
    EXPECT_FALSE(IsValidUtf8("\xf4\x90\x80\x80"));  // past U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\xe6\xa3"));          // cut short
}

}  // namespace
}  // namespace wire
