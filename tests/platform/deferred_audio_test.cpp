// The stand-in sound device: what the game asks of its voices while the real device is
// still opening reaches the real device at the hand-over, and everything later goes straight
// through.

#include "platform/deferred_audio.h"

#include <gtest/gtest.h>

#include <future>

namespace platform::test {
namespace {

using Kind = NullAudioDevice::Event::Kind;

struct Opening {
    std::promise<std::unique_ptr<AudioDevice>> promise;
    NullAudioDevice* real = nullptr;
    DeferredAudioDevice device{promise.get_future()};
    void Open() {
        auto d = std::make_unique<NullAudioDevice>();
        real = d.get();
        promise.set_value(std::move(d));
    }
};

TEST(DeferredAudio, WaitsForTheRealDeviceAndHandsTheVoicesOver) {
    Opening o;
    AudioSource music(o.device), effect(o.device), quiet(o.device);
    music.SetClip("audio/Music");
    music.SetLoop(true);
    music.SetVolume(0.6f);
    music.Play();
    effect.SetClip("audio/Step");
    effect.Play();        // short: over by the hand-over
    quiet.SetClip("audio/Wind");
    quiet.SetLoop(true);
    quiet.Play();
    quiet.Stop();         // stopped before the real device came: stays silent
    o.device.PlayOneShot("audio/ButtonClick", 1);  // too early to be heard
    EXPECT_TRUE(music.IsPlaying());
    o.device.Update(0.02);
    EXPECT_FALSE(o.device.Ready());

    o.Open();
    o.device.Update(0.02);
    ASSERT_TRUE(o.device.Ready());
    std::vector<NullAudioDevice::Event> plays;
    for (const auto& e : o.real->Events())
        if (e.kind == Kind::Play || e.kind == Kind::OneShot) plays.push_back(e);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clip, "audio/Music");
    EXPECT_TRUE(plays[0].loop);
    EXPECT_FLOAT_EQ(plays[0].volume, 0.6f);
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_FALSE(effect.IsPlaying());
    EXPECT_FALSE(quiet.IsPlaying());

    // From now on every call goes through, to the voice the real device gave.
    o.real->ClearEvents();
    music.SetVolume(0.2f);
    effect.Play();
    o.device.PlayOneShot("audio/ButtonClick", 1);
    music.Stop();
    ASSERT_EQ(o.real->Events().size(), 4u);
    EXPECT_EQ(o.real->Events()[0].kind, Kind::Volume);
    EXPECT_EQ(o.real->Events()[1].clip, "audio/Step");
    EXPECT_EQ(o.real->OneShots(), std::vector<std::string>{"audio/ButtonClick"});
    EXPECT_EQ(o.real->Events()[3].kind, Kind::Stop);
    EXPECT_EQ(o.real->Events()[3].voice, o.real->Events()[0].voice);
    EXPECT_NE(o.real->Events()[1].voice, o.real->Events()[0].voice);
    EXPECT_FALSE(music.IsPlaying());
}

TEST(DeferredAudio, AnOpeningThatGivesNothingPlaysSilence) {
    std::promise<std::unique_ptr<AudioDevice>> promise;
    DeferredAudioDevice device(promise.get_future());
    AudioSource music(device);
    music.SetClip("audio/Music");
    music.SetLoop(true);
    music.Play();
    promise.set_value(nullptr);
    device.Update(0.02);
    EXPECT_TRUE(device.Ready());
    EXPECT_TRUE(music.IsPlaying());  // the null device stands in, as without a sound card
}

}  // namespace
}  // namespace platform::test
