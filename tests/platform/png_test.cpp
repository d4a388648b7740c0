/*
 * Exercises the PNG encoder and decoder, both in memory and through files, by feeding them seeded
 * noise and deliberately damaged data. Valid images must come back byte for byte, while bad input
 * must return false with a reason and, where checked, leave the caller's output as it was. The
 * damaged inputs are cut down or altered from one small valid encoding, so they depend on the
 * encoder working first. The file tests each build a scratch folder and delete it as their last
 * step.
 */
#include "platform/png.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

using platform::Image;

// Fills every byte, alpha included, from a seeded generator, so the same size and seed rebuild the
// same picture. Random alpha also means that a codec which dropped colour under low alpha would
// fail the comparison.
Image Noise(int w, int h, unsigned seed) {
    Image img(w, h);
    std::mt19937 rng(seed);
    for (auto& b : img.rgba) b = static_cast<std::uint8_t>(rng());
    return img;
}

// The name mixes the test run's seed with the low 16 bits of an address to keep folders apart. The
// caller removes the folder when done.
std::filesystem::path TempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("hanvel_png_" + name + "_" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                std::to_string(reinterpret_cast<std::uintptr_t>(&name) & 0xFFFF));
    // Clears whatever an earlier run may have left under the same name, so tests that expect a
    // file to be absent start from an empty folder.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

class PngRoundTrip : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(PngRoundTrip, DecodesToTheSameBytes) {
    auto [w, h] = GetParam();
    // Each size gets its own seed: 3 x 7 gives 3 * 131 + 7 = 400.
    Image img = Noise(w, h, static_cast<unsigned>(w * 131 + h));
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(platform::EncodePng(img, &bytes, &error)) << error;
    // A PNG opens with an eight-byte signature whose second byte is 'P', so more than eight bytes
    // means that something follows it.
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes[1], 'P');
    Image back;
    ASSERT_TRUE(platform::DecodePng(bytes.data(), bytes.size(), &back, &error)) << error;
    EXPECT_EQ(back.width, w);
    EXPECT_EQ(back.height, h);
    EXPECT_EQ(back.rgba, img.rgba);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngRoundTrip,
                         ::testing::Values(std::pair{1, 1}, std::pair{3, 7}, std::pair{64, 64},
                                           std::pair{720, 2}));

struct BadInput {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

// Uses EXPECT because the fatal ASSERT macros return void and cannot appear in a function that
// returns a value.
std::vector<std::uint8_t> ValidPng() {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(platform::EncodePng(Noise(16, 16, 1), &bytes, &error));
    return bytes;
}

// GoogleTest finds this by argument type and prints the case's name in place of its raw bytes.
void PrintTo(const BadInput& c, std::ostream* os) {
    *os << c.name;
}

class PngBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(PngBadInput, IsRefusedWithAReasonAndLeavesTheImage) {
    // The size and the 42 act as markers: a decoder that resized or wrote to the image before
    // failing would change them.
    Image out(2, 2);
    out.rgba[0] = 42;
    std::string error;
    const auto& bytes = GetParam().bytes;
    EXPECT_FALSE(platform::DecodePng(bytes.data(), bytes.size(), &out, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(out.width, 2);
    EXPECT_EQ(out.rgba[0], 42);
}

INSTANTIATE_TEST_SUITE_P(Inputs, PngBadInput,
                         ::testing::Values(BadInput{"empty", {}},
                                           BadInput{"text", {'h', 'e', 'l', 'l', 'o'}},
                                           BadInput{"truncated",
                                                    [] {
                                                        auto b = ValidPng();
                                                        b.resize(b.size() / 2);
                                                        return b;
                                                    }()},
                                           BadInput{"header_only",
                                                    [] {
                                                        auto b = ValidPng();
                                                        // 33 bytes are the 8-byte signature plus the whole
                                                        // IHDR chunk (4 length, 4 type, 13 data, 4 CRC), so
                                                        // the header is intact but no pixel data follows.
                                                        b.resize(33);
                                                        return b;
                                                    }()},
                                           BadInput{"corrupt_data",
                                                    [] {
                                                        auto b = ValidPng();
                                                        // Starts past the header, which ends at byte 33, and
                                                        // stops before the 12-byte closing IEND chunk, so
                                                        // the damage falls between them. XOR with a nonzero
                                                        // value changes every byte it touches.
                                                        for (size_t i = 60; i < b.size() - 12; ++i)
                                                            b[i] ^= 0x5A;
                                                        return b;
                                                    }()}),
                         [](const auto& info) { return std::string(info.param.name); });

// Bitwise CRC-32 as PNG uses it, starting from all ones and inverted at the end. The term 0u - (c
// & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is mixed in only
// when a 1 is shifted out.
std::uint32_t Crc32(const std::uint8_t* p, size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return c ^ 0xFFFFFFFFu;
}

TEST(Png, RefusesAHeaderClaimingTooManyPixels) {
    auto b = ValidPng();
    // IHDR: length at 8, type at 12, width at 16, height at 20, CRC at 29. Claim
    // 100000 x 100000 pixels with a correct CRC, so only the size limit can refuse it.
    b[16] = 0x00, b[17] = 0x01, b[18] = 0x86, b[19] = 0xA0;
    b[20] = 0x00, b[21] = 0x01, b[22] = 0x86, b[23] = 0xA0;
    // The CRC covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, but not its
    // length field. It is stored high byte first.
    std::uint32_t crc = Crc32(&b[12], 17);
    b[29] = crc >> 24, b[30] = (crc >> 16) & 0xFF, b[31] = (crc >> 8) & 0xFF, b[32] = crc & 0xFF;
    Image out;
    std::string error;
    EXPECT_FALSE(platform::DecodePng(b.data(), b.size(), &out, &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_TRUE(out.Empty());
}

TEST(Png, EncodingAnEmptyImageFails) {
    // Three bytes are put in beforehand to show that a failed encode neither clears nor extends
    // the output.
    std::vector<std::uint8_t> bytes{1, 2, 3};
    std::string error;
    EXPECT_FALSE(platform::EncodePng(Image(), &bytes, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(bytes.size(), 3u);
}

TEST(Png, FileRoundTripLeavesNoTemporary) {
    auto dir = TempDir("file");
    std::string path = (dir / "a.png").string(), error;
    Image img = Noise(33, 17, 9);
    ASSERT_TRUE(platform::WritePngFile(path, img, &error)) << error;
    Image back;
    ASSERT_TRUE(platform::ReadPngFile(path, &back, &error)) << error;
    EXPECT_EQ(back.rgba, img.rgba);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    std::filesystem::remove_all(dir);
}

TEST(Png, FileErrorsAreReported) {
    auto dir = TempDir("errors");
    std::string error;
    Image img = Noise(4, 4, 2);
    // The "missing" folder is never created, so the write has to fail, and the message must
    // contain that part of the path.
    EXPECT_FALSE(platform::WritePngFile((dir / "missing" / "a.png").string(), img, &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    Image out;
    EXPECT_FALSE(platform::ReadPngFile((dir / "none.png").string(), &out, &error));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back.
    std::ofstream((dir / "bad.png").string()) << "not a png";
    EXPECT_FALSE(platform::ReadPngFile((dir / "bad.png").string(), &out, &error));
    EXPECT_NE(error.find("bad.png"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

}  // namespace
