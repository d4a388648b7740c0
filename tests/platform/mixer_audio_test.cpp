// The SDL2_mixer device on SDL's "dummy" audio driver (a sound output that plays into
// nothing at real-time pace, so CI runs the real mixer), and the fall-back to the null
// device when there is no sound output at all.

#include "platform/mixer_audio.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <thread>

#include "support/temp_dir.h"

namespace platform::test {
namespace {

// A mono 16-bit sine of `seconds`.
void WriteWav(const std::filesystem::path& path, double seconds) {
    // Writes the 44-byte header and then the samples. For 0.15 s that is 22050 * 0.15 = 3307
    // samples after truncation, so 6614 bytes of data.
    const int rate = 22050;
    const auto samples = static_cast<std::uint32_t>(rate * seconds);
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data chunk's header make 36, plus the samples.
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    // Chunk length 16, format 1 (PCM), one channel, samples per second, bytes per second, bytes
    // per sample frame, bits per sample. The comma operator keeps the writes in this order.
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out.write("data", 4);
    u32(samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(8000 * std::sin(i * 0.06))));
}

// Keeps the last log lines of the default logger while it lives.
class LogCapture {
public:
    // Holds 64 lines; older ones drop out, which is plenty for tests that expect a single line.
    LogCapture() : sink(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64)) {
        spdlog::default_logger()->sinks().push_back(sink);
    }
    // Takes out only its own sink, found by pointer, so the logger's other sinks stay. Left in
    // place, it would go on collecting lines for the rest of the process.
    ~LogCapture() {
        auto& sinks = spdlog::default_logger()->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    }
    std::vector<std::string> Lines() const { return sink->last_formatted(); }

private:
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink;
};

// Polls every 10 ms because the mixer plays on its own in real time. The last call after the
// deadline catches a condition that came true during the final sleep.
template <class F>
bool WaitFor(F done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Gives each test an open mixer and two clips: Short ends within a test's patience, while Long, at
// 3 s, outlasts the checks made on it. The driver variable has to be set before Open(), as SDL
// reads it when the audio starts, and the mixer is closed before the variable is removed.
class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::filesystem::create_directories(dir / "audio");
        WriteWav(dir / "audio" / "Short.wav", 0.15);
        WriteWav(dir / "audio" / "Long.wav", 3.0);
        std::string error;
        mixer = MixerAudioDevice::Open(dir.Path().string(), &error);
        ASSERT_TRUE(mixer) << error;
    }
    void TearDown() override {
        mixer.reset();
        unsetenv("SDL_AUDIODRIVER");
    }
    testing_support::TempDir dir;
    std::unique_ptr<MixerAudioDevice> mixer;
};

// A path without an extension gets .wav, and one with an extension is kept. ClipFile() gives a
// path even for ButtonClick, which this fixture does not write.
TEST_F(MixerTest, ClipsAreFoundByResourcePathInTheAssetsAudioFolder) {
    EXPECT_EQ(mixer->ClipFile("audio/ButtonClick"), dir.Path().string() + "/audio/ButtonClick.wav");
    EXPECT_EQ(mixer->ClipFile("audio/Theme.ogg"), dir.Path().string() + "/audio/Theme.ogg");
    EXPECT_NE(mixer->Load("audio/Short"), nullptr);
    EXPECT_EQ(mixer->Load("audio/Short"), mixer->Load("audio/Short")) << "read once";
}

TEST_F(MixerTest, AOneShotPlaysToItsEnd) {
    mixer->PlayOneShot("audio/Short", 1.0f);
    EXPECT_EQ(mixer->OneShotsPlaying(), 1);
    EXPECT_TRUE(WaitFor([&] { return mixer->OneShotsPlaying() == 0; }, 3.0));
}

// Long clips are used so that none ends by itself while the loop runs; the count then shows the
// limit and not clips that finished.
TEST_F(MixerTest, MoreOneShotsThanChannelsReplaceTheOldest) {
    for (int i = 0; i < MixerAudioDevice::kOneShotChannels + 4; ++i)
        mixer->PlayOneShot("audio/Long", 0.5f);
    EXPECT_EQ(mixer->OneShotsPlaying(), MixerAudioDevice::kOneShotChannels);
}

TEST_F(MixerTest, SourcesPlayLoopStopAndOutliveNoClip) {
    AudioSource music(*mixer);
    music.SetClip("audio/Short");
    music.SetLoop(true);
    music.SetVolume(0.6f);
    music.Play();
    EXPECT_TRUE(music.IsPlaying());
    // 400 ms is more than two lengths of the 150 ms clip, so without looping it would have ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // past the clip's length
    EXPECT_TRUE(music.IsPlaying()) << "a looped clip starts again";
    music.Stop();
    EXPECT_FALSE(music.IsPlaying());

    AudioSource once(*mixer);
    once.SetClip("audio/Short");
    once.Play();
    EXPECT_TRUE(once.IsPlaying());
    EXPECT_TRUE(WaitFor([&] { return !once.IsPlaying(); }, 3.0)) << "a single play ends";
    EXPECT_FALSE(music.IsPlaying()) << "sources have channels of their own";
}

// Twice as many one-shots as their channels would push the music out if both drew from one pool.
TEST_F(MixerTest, AOneShotNeverTakesASourcesChannel) {
    AudioSource music(*mixer);
    music.SetClip("audio/Long");
    music.SetLoop(true);
    music.Play();
    for (int i = 0; i < MixerAudioDevice::kOneShotChannels * 2; ++i)
        mixer->PlayOneShot("audio/Long", 1.0f);
    EXPECT_TRUE(music.IsPlaying());
}

// Two plays and one one-shot ask for the same missing clip, yet the log names it once. A repeated
// sound would otherwise flood the log.
TEST_F(MixerTest, AMissingClipIsLoggedOnceAndPlaysSilence) {
    LogCapture log;
    AudioSource source(*mixer);
    source.SetClip("audio/NoSuchClip");
    source.Play();
    source.Play();
    mixer->PlayOneShot("audio/NoSuchClip", 1.0f);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(mixer->OneShotsPlaying(), 0);
    int mentions = 0;
    for (const std::string& line : log.Lines())
        mentions += line.find("NoSuchClip") != std::string::npos ? 1 : 0;
    EXPECT_EQ(mentions, 1);
}

TEST_F(MixerTest, SourcesBeyondTheChannelsStaySilentWithoutHarm) {
    std::vector<std::unique_ptr<AudioSource>> sources;
    for (int i = 0; i < MixerAudioDevice::kVoiceChannels + 2; ++i) {
        sources.push_back(std::make_unique<AudioSource>(*mixer));
        sources.back()->SetClip("audio/Long");
        sources.back()->Play();
    }
    EXPECT_TRUE(sources.front()->IsPlaying());
    EXPECT_FALSE(sources.back()->IsPlaying());
    // Destroying the first source, which was playing, gives its channel back. The two sources that
    // got none do not take it up by themselves, so the late one finds it free.
    sources.erase(sources.begin());  // frees a channel for the next source
    AudioSource late(*mixer);
    late.SetClip("audio/Long");
    late.Play();
    EXPECT_TRUE(late.IsPlaying());
}

// Opening must not fail when the machine has no sound: the caller still gets a device, here one
// that records the requests. The cast tells which kind came back.
TEST(AudioOutputTest, NoSoundOutputFallsBackToTheNullDeviceWithOneLogLine) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LogCapture log;
    std::unique_ptr<AudioDevice> device = OpenAudioOutput("/nonexistent");
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_NE(dynamic_cast<NullAudioDevice*>(device.get()), nullptr);
    EXPECT_EQ(log.Lines().size(), 1u);
    device->PlayOneShot("audio/ButtonClick", 1.0f);  // still takes requests
    EXPECT_EQ(static_cast<NullAudioDevice&>(*device).OneShots().size(), 1u);
}

// The asset folder does not exist, but only the sound output decides which device is chosen.
TEST(AudioOutputTest, ASoundOutputGivesTheMixer) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::unique_ptr<AudioDevice> device = OpenAudioOutput("/nonexistent");
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_NE(dynamic_cast<MixerAudioDevice*>(device.get()), nullptr);
}

}  // namespace
}  // namespace platform::test
