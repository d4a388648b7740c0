// hanvel-synth and the clips the build writes: valid WAV, sensible length, audible, not
// clipped, no click at the ends, music that loops without a jump.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

// Reads the clips from the build's audio folder and measures them, then runs hanvel-synth itself
// for its list, a repeat run and its refusals. ReadWav checks the header field by field, fills a
// Wav and returns an empty text on success, so a failed comparison prints the reason. kClips is
// the shared table: it drives ClipTest, gives the list the tool must print, and names the files
// that must differ from one another.
struct Wav {
    int channels = 0, rate = 0, bits = 0;
    std::vector<std::int16_t> samples;
};

// Little-endian: 44 AC 00 00 gives 0xAC44, which is 44100. The top byte is widened to unsigned
// before its shift, because a byte of 0x80 or more shifted by 24 does not fit a signed int. The
// caller makes sure that at + 3 is inside b.
std::uint32_t U32(const std::vector<std::uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Reads a canonical PCM WAV; an error text on anything else.
std::string ReadWav(const fs::path& path, Wav* out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return "cannot open";
    std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(f)),
                                std::istreambuf_iterator<char>());
    // 12 bytes of RIFF header, 24 of fmt chunk and 8 of data header make 44, so the fixed offsets
    // read below are in range after this check.
    if (b.size() < 44) return "shorter than a header";
    if (std::memcmp(&b[0], "RIFF", 4) || std::memcmp(&b[8], "WAVE", 4)) return "not RIFF/WAVE";
    // The RIFF size leaves out its own tag and size field, 8 bytes: a file of 1044 bytes must say
    // 1036.
    if (U32(b, 4) != b.size() - 8) return "RIFF size does not match the file";
    // The data tag is looked for at 36, which is right only when the fmt body, starting at 20, is
    // 16 bytes long.
    if (std::memcmp(&b[12], "fmt ", 4) || U32(b, 16) != 16) return "no 16-byte fmt chunk";
    if (U16(b, 20) != 1) return "not PCM";
    out->channels = U16(b, 22);
    out->rate = static_cast<int>(U32(b, 24));
    out->bits = U16(b, 34);
    // For 44100 Hz, mono, 16 bits this is 44100 * 1 * 16 / 8 = 88200 bytes a second.
    if (U32(b, 28) != static_cast<std::uint32_t>(out->rate * out->channels * out->bits / 8))
        return "byte rate wrong";
    if (U16(b, 32) != out->channels * out->bits / 8) return "block align wrong";
    if (std::memcmp(&b[36], "data", 4)) return "no data chunk";
    if (U32(b, 40) != b.size() - 44) return "data size does not match the file";
    // Two bytes a sample, whatever the header says; the caller checks bits. The bytes are copied
    // as they stand, which relies on a little-endian host.
    out->samples.resize((b.size() - 44) / 2);
    std::memcpy(out->samples.data(), &b[44], out->samples.size() * 2);
    return "";
}

// If the tool cannot be started the list comes back empty, and the comparison with kClips then
// fails.
std::vector<std::string> ListedClips() {
    std::string cmd = std::string(HANVEL_BIN_DIR) + "/hanvel-synth --list";
    FILE* p = popen(cmd.c_str(), "r");
    std::vector<std::string> names;
    char line[256];
    while (p && fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        if (!s.empty()) names.push_back(s);
    }
    if (p) pclose(p);
    return names;
}

struct ClipSpec {
    const char* name;
    double minSeconds, maxSeconds;
    bool loops;
};

// The sound table's clips, the button click, and the match's start and countdown clips.
const ClipSpec kClips[] = {
    {"BG1", 4, 30, true},
    {"BG2", 4, 30, true},
    {"Fast whoosh3", 0.1, 1, false},
    {"BouncingBall01", 0.2, 1.5, false},
    {"KingDead", 0.5, 3, false},
    {"Win", 0.5, 3, false},
    {"Lose", 0.5, 3, false},
    {"Glitter Sound2", 0.5, 3, false},
    {"Interface sound Pack3", 0.2, 1.5, false},
    {"Whip Whoosh2", 0.1, 1, false},
    {"Interface sound Pack4", 0.1, 1, false},
    {"GetCoins", 0.1, 0.5, false},
    {"ButtonClick", 0.02, 0.2, false},
    {"GameStart", 0.5, 4, false},
    {"CountDown", 0.3, 1.5, false},
};

// GoogleTest finds this by argument lookup and prints the clip's name in place of the struct's raw
// bytes.
void PrintTo(const ClipSpec& c, std::ostream* os) {
    *os << c.name;
}

fs::path Built() {
    return fs::path(HANVEL_ASSET_DIR) / "audio";
}

class ClipTest : public ::testing::TestWithParam<ClipSpec> {};

TEST_P(ClipTest, IsACleanWav) {
    const ClipSpec& c = GetParam();
    Wav wav;
    ASSERT_EQ(ReadWav(Built() / (std::string(c.name) + ".wav"), &wav), "")
        << "the build writes every clip";
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_EQ(wav.bits, 16);
    // Samples divided by rate is a length in seconds only for a mono clip, which the channel check
    // above covers.
    double seconds = static_cast<double>(wav.samples.size()) / wav.rate;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    int peak = 0;
    double sum = 0;
    for (std::int16_t s : wav.samples) {
        // The widening to int matters for -32768, whose absolute value does not fit 16 bits.
        peak = std::max(peak, std::abs(static_cast<int>(s)));
        sum += static_cast<double>(s) * s;
    }
    // Scaled so that full scale is 1; the limit of 0.02 is about 655 in sample units.
    double rms = std::sqrt(sum / wav.samples.size()) / 32768;
    EXPECT_GT(rms, 0.02) << "too quiet to hear";
    EXPECT_LT(peak, 32000) << "clipped or at the very edge";
    // Together with the line above, the loudest sample must lie between about 49% and 98% of full
    // scale.
    EXPECT_GT(peak, 16000) << "not normalized";
    if (c.loops) {
        // The last sample runs on into the first one: no jump larger than the tune's own steps.
        int maxStep = 0;
        for (size_t i = 1; i < wav.samples.size(); ++i)
            maxStep = std::max(maxStep, std::abs(wav.samples[i] - wav.samples[i - 1]));
        // A tune that ends on 500 and starts on 100 jumps by 400, which passes only if two
        // neighbouring samples inside it differ by at least 400.
        EXPECT_LE(std::abs(wav.samples.front() - wav.samples.back()), maxStep);
    } else {
        EXPECT_LT(std::abs(static_cast<int>(wav.samples.front())), 600) << "click at the start";
        EXPECT_LT(std::abs(static_cast<int>(wav.samples.back())), 600) << "click at the end";
    }
}

// Test names may hold only letters, digits and underscores, so "Fast whoosh3" becomes
// "Fast_whoosh3". Two clips must not end up with the same name after this.
INSTANTIATE_TEST_SUITE_P(Clips, ClipTest, ::testing::ValuesIn(kClips), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(Synth, ListsExactlyTheClipsTheGameLoads) {
    std::set<std::string> want;
    for (const auto& c : kClips) want.insert(c.name);
    auto listed = ListedClips();
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), want);
    // The sets above hide duplicates; comparing the counts catches a clip listed twice.
    EXPECT_EQ(listed.size(), want.size());
}

TEST(Synth, ClipsAreDistinct) {
    std::set<std::string> seen;
    for (const auto& c : kClips) {
        Wav w;
        ASSERT_EQ(ReadWav(Built() / (std::string(c.name) + ".wav"), &w), "");
        std::string bytes(reinterpret_cast<const char*>(w.samples.data()), w.samples.size() * 2);
        // insert reports false when the same bytes are already in the set, so one pass compares a
        // clip with those before it.
        EXPECT_TRUE(seen.insert(bytes).second) << c.name << " repeats another clip";
    }
}

// Running the tool again gives the same bytes as the build step did.
TEST(Synth, IsDeterministic) {
    fs::path dir = fs::temp_directory_path() / ("hanvel_synth_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // The single quotes keep a clip name with a space in one argument.
    std::string cmd = std::string(HANVEL_BIN_DIR) + "/hanvel-synth --out '" + dir.string() +
                      "' --only ButtonClick --only 'Fast whoosh3' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const char* name : {"ButtonClick.wav", "Fast whoosh3.wav"}) {
        Wav built, fresh;
        ASSERT_EQ(ReadWav(Built() / name, &built), "");
        ASSERT_EQ(ReadWav(dir / name, &fresh), "");
        // Compares the samples; ReadWav has already held both headers to the same rules.
        EXPECT_EQ(built.samples, fresh.samples) << name;
    }
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.path().extension() == ".wav";
    EXPECT_EQ(files, 2);
    fs::remove_all(dir);
}

// The first run gives no --out, the second gives one with a clip name the tool does not know.
TEST(Synth, RefusesAMissingFolderOrAnUnknownClip) {
    for (const char* args : {"", " --out /tmp/hanvel_synth_unused --only 'No such clip'"}) {
        std::string cmd = std::string(HANVEL_BIN_DIR) + "/hanvel-synth" + args + " >/dev/null 2>&1";
        int status = std::system(cmd.c_str());
        EXPECT_NE(WEXITSTATUS(status), 0) << args;
    }
    EXPECT_FALSE(fs::exists("/tmp/hanvel_synth_unused/No such clip.wav"));
}

}  // namespace
