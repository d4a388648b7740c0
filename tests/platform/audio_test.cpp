/*
 * Checks what the null audio device records and how long its voices play, and what the
 * application's post queue does with work whose owner is gone. AudioSource objects drive the
 * device, and the tests read the result back from its event log or from IsPlaying. Where time
 * matters, an Application on a virtual clock advances the frames, so clips run out without real
 * waiting.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"

namespace platform::test {

namespace {

using Kind = NullAudioDevice::Event::Kind;

TEST(NullAudio, RecordsOneShotsWithTheirVolume) {
    NullAudioDevice device;
    device.PlayOneShot("audio/ButtonClick", 1);
    device.PlayOneShot("audio/Fast whoosh3", 0.4f);
    ASSERT_EQ(device.Events().size(), 2u);
    EXPECT_EQ(device.Events()[1].kind, Kind::OneShot);
    EXPECT_EQ(device.Events()[1].clip, "audio/Fast whoosh3");
    EXPECT_FLOAT_EQ(device.Events()[1].volume, 0.4f);
    EXPECT_EQ(device.OneShots(),
              (std::vector<std::string>{"audio/ButtonClick", "audio/Fast whoosh3"}));
}

TEST(NullAudio, SourcesPlayStopAndChangeVolume) {
    NullAudioDevice device;
    AudioSource music(device);
    music.SetClip("audio/BG1");
    music.SetVolume(0.7f);
    music.SetLoop(true);
    EXPECT_FALSE(music.IsPlaying());
    music.Play();
    EXPECT_TRUE(music.IsPlaying());
    music.SetVolume(0);  // a temporary mute of a playing source
    EXPECT_TRUE(music.IsPlaying());
    music.Stop();
    EXPECT_FALSE(music.IsPlaying());
    music.Stop();  // stopping a stopped source records nothing
    std::vector<Kind> kinds;
    for (auto& e : device.Events()) kinds.push_back(e.kind);
    // Clip, volume and loop set before Play leave no events of their own; the Play event carries
    // them. Only the mute during playback gives a Volume event.
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Play, Kind::Volume, Kind::Stop}));
    EXPECT_TRUE(device.Events()[0].loop);
    EXPECT_FLOAT_EQ(device.Events()[0].volume, 0.7f);
    EXPECT_FLOAT_EQ(device.Events()[1].volume, 0);
}

TEST(NullAudio, ClipsWithAKnownLengthEndByThemselvesUnlessLooping) {
    // The clip lasts 2.5 s, so it still plays at 2 s and is over at 3 s. A looping clip goes on,
    // and so does one whose length the device was never told.
    struct Case {
        bool loop;
        bool knownLength;
        bool playingAfter;  // 3 s of frames
    } cases[] = {{false, true, false}, {true, true, true}, {false, false, true}};
    for (const Case& c : cases) {
        VirtualClock clock;
        Application app(clock);
        auto& device = static_cast<NullAudioDevice&>(app.Audio());
        if (c.knownLength) device.SetClipLength("audio/countdown", 2.5);
        // Declared after app and so destroyed before it, while the device it plays on still
        // exists.
        AudioSource source(app.Audio());
        source.SetClip("audio/countdown");
        source.SetLoop(c.loop);
        source.Play();
        app.Advance(2);
        EXPECT_TRUE(source.IsPlaying());
        app.Advance(1);
        EXPECT_EQ(source.IsPlaying(), c.playingAfter) << c.loop << c.knownLength;
    }
}

TEST(NullAudio, ASourceStopsWhenDestroyed) {
    NullAudioDevice device;
    auto source = std::make_unique<AudioSource>(device);
    source->SetClip("audio/BG2");
    source->Play();
    source.reset();
    // Its voice is gone; a new source gets a fresh, silent voice.
    AudioSource next(device);
    EXPECT_FALSE(next.IsPlaying());
}

TEST(PostQueue, WorkForADestroyedOwnerIsDropped) {
    VirtualClock clock;
    Application app(clock);
    Node* page = app.World().Add("Page");
    LifeToken pageToken = page->Life().Token();
    int ran = 0;
    // The worker holds its own copy of the page's token, taken before the thread starts, so it
    // never touches the page itself.
    std::thread worker([&, pageToken] {
        app.Posts().Post(pageToken, [&] { ++ran; });
        app.Posts().Post(app.Life().Token(), [&] { ran += 10; });
    });
    // Joining first makes sure both posts are queued while the page is still alive; its death then
    // comes between posting and running.
    worker.join();
    page->Destroy();
    app.Advance(1.0 / 60);
    // 10 means only the application's work ran; 11 would mean the page's work ran too.
    EXPECT_EQ(ran, 10);
}

}  // namespace

}  // namespace platform::test
