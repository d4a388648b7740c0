// The web API's own rules without a server: tokens, the forms of fields, photo decoding.

#include <gtest/gtest.h>

#include "server/photo_codec.h"
#include "server/web_fields.h"
#include "server/web_token.h"
#include "support/photo_files.h"

namespace {

using server::PhotoStatus;
using server::TokenCheck;
using server::TokenSigner;

// Signs one token over two fields with an expiry 60 seconds ahead, then varies the token, the
// fields or the clock, so a wrong answer points at the input that was not covered. The four
// refusals differ: Missing for no token, Malformed for text without the right shape, Forged for a
// well-shaped token that does not match, Expired for a matching one whose time is up. The expired
// row checks at exactly now + 60, so the expiry second itself is already too late.
TEST(WebToken, OnlyTheSameKeyFieldsAndTimeAcceptIt) {
    TokenSigner signer(std::string(40, 'k'));
    const int64_t now = 1'800'000'000;
    std::string token = signer.Sign({"web", "100001"}, now + 60);
    struct Case {
        const char* what;
        std::string token;
        std::vector<std::string> fields;
        int64_t now;
        TokenCheck want;
    };
    std::string flipped = token;
    // Swapping between '0' and '1' always changes the digit yet keeps the token's length and hex
    // form, so the answer must be Forged, not Malformed.
    flipped.back() = flipped.back() == '0' ? '1' : '0';
    // Puts 1800009999 in front of the old dot and MAC. This passes only if the expiry is part of
    // what gets signed.
    std::string later = std::to_string(now + 9999) + token.substr(token.find('.'));
    for (const Case& c : std::vector<Case>{
             {"good", token, {"web", "100001"}, now, TokenCheck::Ok},
             {"another account", token, {"web", "100002"}, now, TokenCheck::Forged},
             {"another purpose", token, {"social", "100001"}, now, TokenCheck::Forged},
             {"expired", token, {"web", "100001"}, now + 60, TokenCheck::Expired},
             {"expiry moved", later, {"web", "100001"}, now, TokenCheck::Forged},
             {"one hex digit changed", flipped, {"web", "100001"}, now, TokenCheck::Forged},
             {"empty", "", {"web", "100001"}, now, TokenCheck::Missing},
             {"no dot", "123abc", {"web", "100001"}, now, TokenCheck::Malformed},
             {"short mac", "1.abcd", {"web", "100001"}, now, TokenCheck::Malformed},
             {"SQL", "1' OR '1'='1", {"web", "100001"}, now, TokenCheck::Malformed},
         })
        EXPECT_EQ(signer.Check(c.token, c.fields, c.now), c.want) << c.what;
    // Same fields and same time, with a key of the same length: only the key's content can cause
    // the refusal.
    EXPECT_EQ(TokenSigner(std::string(40, 'x')).Check(token, {"web", "100001"}, now),
              TokenCheck::Forged);
    // An empty key is a random one: two signers without a key disagree.
    TokenSigner a(""), b("");
    EXPECT_EQ(b.Check(a.Sign({"web", "1"}, now + 60), {"web", "1"}, now), TokenCheck::Forged);
}

// CheckNickname returns an empty string for an accepted name, so the table's ok flag is compared
// with empty().
TEST(WebFields, NicknameRules) {
    struct Case {
        const char* name;
        bool ok;
    };
    // Length counts characters, not bytes: 15 pass and 16 fail, and Chinese names take three bytes
    // per character in UTF-8. Reserved words match whatever their case but only as the whole name,
    // hence admin2 passes. A single inner space is allowed; doubled, leading or trailing ones are
    // not. The emoji is valid UTF-8 and still refused.
    for (Case c : {Case{"Alice_01", true},
                   {"a", true},
                   {"fifteen_chars_x", true},
                   {"sixteen_chars_xx", false},
                   {"", false},
                   {"two words", true},
                   {"two  spaces", false},
                   {" lead", false},
                   {"trail ", false},
                   {"Admin", false},
                   {"GUEST", false},
                   {"fuck", false},
                   {"admin2", true},
                   {"王小明", true},
                   {"王小明的十五個字的名字名字名字名", false},  // 16 characters
                   {"Nguyễn_Văn", true},
                   {"x'; DROP TABLE accounts;--", false},
                   {"a\"b", false},
                   {"tab\there", false},
                   {"emoji\xF0\x9F\x98\x80", false},
                   {"\xC0\xAF", false},  // overlong "/"
                   {"bad\xFFutf8", false}})
        EXPECT_EQ(server::CheckNickname(c.name).empty(), c.ok) << c.name;
}

TEST(WebFields, PlayerIdsAndDecimals) {
    // The longest id here has 20 digits and exceeds a signed 64-bit integer, so ids must not be
    // squeezed through int64_t before this check.
    for (const char* good : {"100001", "1", "12345678901234567890"})
        EXPECT_TRUE(server::CheckPlayerId(good).empty()) << good;
    // The second entry has 21 digits, one too many. The last one uses full-width digits, which
    // look like numbers but are not ASCII.
    for (const char* bad : {"", "123456789012345678901", "1 OR 1=1", "-1", "../1", "１２３"})
        EXPECT_FALSE(server::CheckPlayerId(bad).empty()) << bad;
    EXPECT_EQ(server::ParseDecimal("39", 0, 100), 39);
    // The whole text must be plain digits: 39abc fails although it starts with a number, and 101
    // fails only because the upper bound is 100.
    for (const char* bad : {"", "+1", "1.0", "0x10", "39abc", "101", "-1", " 1"})
        EXPECT_FALSE(server::ParseDecimal(bad, 0, 100)) << bad;
}

TEST(PhotoCodec, PngAndJpegBecomeA200SquarePng) {
    const server::PhotoLimits limits;
    // The inputs cover wide, tall, a single pixel that must be enlarged, and a JPEG that already
    // has the target size.
    for (const std::string& file :
         {testing_support::MakePng(640, 480), testing_support::MakeJpeg(300, 500),
          testing_support::MakePng(1, 1), testing_support::MakeJpeg(200, 200)}) {
        std::string png, why;
        ASSERT_EQ(server::ReencodePhoto(file, limits, 200, png, why), PhotoStatus::Ok) << why;
        // Even a PNG upload must come out as newly written bytes, not be passed through.
        EXPECT_NE(png, file);
        server::Rgba back;
        ASSERT_EQ(server::DecodePhoto(png, limits, back, why), PhotoStatus::Ok) << why;
        EXPECT_EQ(back.width, 200);
        EXPECT_EQ(back.height, 200);
    }
}

TEST(PhotoCodec, BilinearScalingKeepsTheCornersAndTheMiddle) {
    server::Rgba in = testing_support::Gradient(400, 400);
    server::Rgba out = server::ScaleBilinear(in, 200, 200);
    // Pixels lie row by row, four bytes each with red first: x = 199, y = 0 in a 200-wide image is
    // byte 796.
    auto red = [&](const server::Rgba& p, int x, int y) {
        return int(p.pixels[(size_t(y) * p.width + x) * 4]);
    };
    EXPECT_NEAR(red(out, 0, 0), 0, 1);
    EXPECT_NEAR(red(out, 199, 0), 255, 1);
    // At half size, the centre of output pixel 100 lies at 100.5 * 2 - 0.5 = 200.5 in the source,
    // right beside the 201 compared here, so a tolerance of 2 is enough.
    EXPECT_NEAR(red(out, 100, 100), red(in, 201, 201), 2);
}

TEST(PhotoCodec, RefusesWhatIsNotAnImageOrPassesTheLimits) {
    // The first limit is the longest side, the second the pixel count: 16 << 20 is 16777216,
    // exactly 4096 x 4096.
    const server::PhotoLimits limits{4096, 16 << 20};
    std::string png = testing_support::MakePng(64, 64);
    std::string jpeg = testing_support::MakeJpeg(64, 64);
    std::string bigJpeg = testing_support::MakeJpeg(300, 300);
    struct Case {
        const char* what;
        std::string bytes;
        server::PhotoLimits limits;
        PhotoStatus want;
    };
    // TooLarge has to come from the declared size: 4000 x 4000 keeps within the side limit but its
    // 16000000 pixels exceed 1 << 20. The 400 x 400 header is within both limits, so decoding
    // starts and then runs out of data, giving Corrupt. A cut file that still begins with its
    // format's signature is Corrupt too, not NotAnImage.
    for (const Case& c : std::vector<Case>{
             {"text", "hello, this is no picture", limits, PhotoStatus::NotAnImage},
             {"HTML posing as PNG by name", "<html><script>x()</script></html>", limits,
              PhotoStatus::NotAnImage},
             {"empty", "", limits, PhotoStatus::NotAnImage},
             {"GIF", "GIF89a\x01\x00\x01\x00", limits, PhotoStatus::NotAnImage},
             {"bomb 60000 x 60000", testing_support::MakePngBomb(60000, 60000), limits,
              PhotoStatus::TooLarge},
             {"bomb 4096 x 4097", testing_support::MakePngBomb(4096, 4097), limits,
              PhotoStatus::TooLarge},
             {"bomb by pixels",
              testing_support::MakePngBomb(4000, 4000),
              {4096, 1 << 20},
              PhotoStatus::TooLarge},
             {"bomb header, 8 x 8 data", testing_support::MakePngBomb(400, 400), limits,
              PhotoStatus::Corrupt},
             {"JPEG over the side limit", bigJpeg, {250, 16 << 20}, PhotoStatus::TooLarge},
             {"truncated PNG", png.substr(0, png.size() / 2), limits, PhotoStatus::Corrupt},
             {"PNG signature only", png.substr(0, 8), limits, PhotoStatus::Corrupt},
             {"truncated JPEG", jpeg.substr(0, 40), limits, PhotoStatus::Corrupt},
         }) {
        // Fresh strings for each case, so a reason or output left by an earlier case cannot
        // satisfy the checks below.
        std::string out, why;
        EXPECT_EQ(server::ReencodePhoto(c.bytes, c.limits, 200, out, why), c.want) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

}  // namespace
