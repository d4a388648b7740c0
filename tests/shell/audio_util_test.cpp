/*
 * Exercises the sound settings and playback of the AudioUtil singleton, with the results read from
 * the event log of the test audio device. Settings tests write to the preferences, build a new
 * instance and compare what it loaded; playback tests clear the log, call a Play method and look
 * at the events or at the source it was given. The preferences outlive an instance, so a second
 * Fresh() within a test stands for the next run of the program. Anything an instance should load
 * has to be saved before Fresh().
 */
#include "shell/audio_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio.h"
#include "shell_fixture.h"

namespace shell {
namespace {

using platform::NullAudioDevice;

class AudioUtilTest : public test::ShellTest {
protected:
    AudioUtil& Fresh() {
        // Dropping the old instance makes GetInstance() build one that reads the preferences as
        // they are now. Take the new reference after each call and stop using the earlier one.
        AudioUtil::ResetInstance();
        return AudioUtil::GetInstance();
    }
    std::vector<NullAudioDevice::Event> EventsOf(NullAudioDevice::Event::Kind kind) {
        // The matches are copied, so the result stays valid after a later ClearEvents(); it is
        // empty when no event has that kind.
        std::vector<NullAudioDevice::Event> out;
        for (auto& e : Audio().Events())
            if (e.kind == kind) out.push_back(e);
        return out;
    }
};

TEST_F(AudioUtilTest, FreshInstallHasEverythingOn) {
    AudioUtil& audio = Fresh();
    EXPECT_FALSE(audio.IsMusicOff());
    EXPECT_FALSE(audio.IsFXOff());
    EXPECT_FLOAT_EQ(audio.VolumeMusic(), 0.7f);
    EXPECT_FLOAT_EQ(audio.VolumeFX(), 1.0f);
}

struct StoreCase {
    const char* what;
    // Saved under IsMute, IsMusicOff and IsFXOff, in that order.
    int imu, imo, ifo;  // -1: no entry, else the saved flag
    bool musicOff, fxOff;
};

class AudioSettingsTest : public AudioUtilTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(AudioSettingsTest, LoadsTheSavedFlags) {
    const StoreCase& c = GetParam();
    // An absent key differs from a saved false, so -1 skips the write altogether. With IsMute true
    // and no other key both flags load as off, while a saved 0 for the newer keys overrides it and
    // leaves both on.
    if (c.imu >= 0) PrefsUtil::SaveValue(PrefsUtil::IsMute, c.imu == 1, false);
    if (c.imo >= 0) PrefsUtil::SaveValue(PrefsUtil::IsMusicOff, c.imo == 1, false);
    if (c.ifo >= 0) PrefsUtil::SaveValue(PrefsUtil::IsFXOff, c.ifo == 1, false);
    AudioUtil& audio = Fresh();
    EXPECT_EQ(audio.IsMusicOff(), c.musicOff) << c.what;
    EXPECT_EQ(audio.IsFXOff(), c.fxOff) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Stores, AudioSettingsTest,
    ::testing::Values(StoreCase{"older store, mute on", 1, -1, -1, true, true},
                      StoreCase{"older store, mute off", 0, -1, -1, false, false},
                      StoreCase{"new keys win over the old one", 1, 0, 0, false, false},
                      StoreCase{"music off, no effects key", -1, 1, -1, true, false},
                      StoreCase{"effects off only", -1, 0, 1, false, true}));

TEST_F(AudioUtilTest, SavedVolumesAreLoaded) {
    // Both values differ from the fresh defaults of 0.7 and 1.0, so the checks cannot pass on
    // defaults.
    PrefsUtil::SaveValue(PrefsUtil::VolumeMusic, 0.25f, false);
    PrefsUtil::SaveValue(PrefsUtil::VolumeFX, 0.5f, false);
    AudioUtil& audio = Fresh();
    EXPECT_FLOAT_EQ(audio.VolumeMusic(), 0.25f);
    EXPECT_FLOAT_EQ(audio.VolumeFX(), 0.5f);
}

TEST_F(AudioUtilTest, MusicSliderAtZeroTurnsMusicOffAndBack) {
    AudioUtil& audio = Fresh();
    audio.SetVolumeMusic(0);
    EXPECT_TRUE(audio.IsMusicOff());
    // Both extra arguments are false, so a true result has to come from the stored entry.
    EXPECT_TRUE(PrefsUtil::GetBool(PrefsUtil::IsMusicOff, false, false));
    EXPECT_FLOAT_EQ(PrefsUtil::GetFloat(PrefsUtil::VolumeMusic, -1, false), 0);
    audio.SetVolumeMusic(0.4f);
    EXPECT_FALSE(audio.IsMusicOff());
    EXPECT_FALSE(PrefsUtil::GetBool(PrefsUtil::IsMusicOff, true, false));
    audio.SetVolumeFX(0);
    EXPECT_TRUE(audio.IsFXOff());
    EXPECT_TRUE(PrefsUtil::GetBool(PrefsUtil::IsFXOff, false, false));

    // The music volume was saved as 0 and then as 0.4, and the later value is the one that must
    // load.
    AudioUtil& next = Fresh();  // the next run reads what was saved
    EXPECT_FLOAT_EQ(next.VolumeMusic(), 0.4f);
    EXPECT_FALSE(next.IsMusicOff());
    EXPECT_TRUE(next.IsFXOff());
}

TEST_F(AudioUtilTest, EffectsPlayAtTheEffectsVolume) {
    AudioUtil& audio = Fresh();
    audio.SetVolumeFX(0.3f);
    // Cleared after the volume change, so that the log holds just the three sounds below.
    Audio().ClearEvents();
    audio.PlayChessMove();
    audio.PlayButtonClickSound();
    audio.PlayGetCoinsSound();
    EXPECT_EQ(
        Audio().OneShots(),
        (std::vector<std::string>{"audio/Fast whoosh3", "audio/ButtonClick", "audio/GetCoins"}));
    for (auto& e : Audio().Events()) EXPECT_FLOAT_EQ(e.volume, 0.3f);
}

TEST_F(AudioUtilTest, WithEffectsOffNothingSounds) {
    AudioUtil& audio = Fresh();
    audio.SetIsFXOff(true);
    // The source has a clip, so its silence comes from the effects flag and not from having
    // nothing to play.
    platform::AudioSource countDown(app.Audio());
    countDown.SetClip("audio/CountDown");
    Audio().ClearEvents();
    audio.PlayChessEat();
    audio.PlayWin();
    audio.PlayButtonClickSound();
    audio.PlayGetCoinsSound();
    audio.PlayCountDownSound(&countDown);
    EXPECT_TRUE(Audio().Events().empty());
    EXPECT_FALSE(countDown.IsPlaying());
}

TEST_F(AudioUtilTest, CountDownUsesTheEffectsVolume) {
    AudioUtil& audio = Fresh();
    audio.SetVolumeFX(0.6f);
    platform::AudioSource countDown(app.Audio());
    countDown.SetClip("audio/CountDown");
    audio.PlayCountDownSound(&countDown);
    EXPECT_TRUE(countDown.IsPlaying());
    EXPECT_FLOAT_EQ(countDown.Volume(), 0.6f);
    audio.StopCountDownSound(&countDown);
    EXPECT_FALSE(countDown.IsPlaying());
}

TEST_F(AudioUtilTest, MenuMusicStartsOnceAndReloadsItsVolume) {
    AudioUtil& audio = Fresh();
    platform::AudioSource bg(app.Audio());
    // Saved after the instance was built with 0.7, so a volume of 0.5 on the source shows that
    // PlayBGMusic reads the preference again.
    PrefsUtil::SaveValue(PrefsUtil::VolumeMusic, 0.5f, false);
    audio.PlayBGMusic(&bg);
    EXPECT_EQ(bg.Clip(), "audio/BG1");
    EXPECT_TRUE(bg.IsPlaying());
    EXPECT_FLOAT_EQ(bg.Volume(), 0.5f);
    Audio().ClearEvents();
    audio.PlayBGMusic(&bg);
    EXPECT_TRUE(EventsOf(NullAudioDevice::Event::Kind::Play).empty()) << "already playing";

    // The two flags mean "off", effects first and music second: (false, true) silences the music,
    // (true, false) brings it back and turns the effects off.
    audio.SetAudio(&bg, false, true);  // music off from a settings page
    EXPECT_TRUE(audio.IsMusicOff());
    EXPECT_FALSE(bg.IsPlaying());
    audio.SetAudio(&bg, true, false);
    EXPECT_FALSE(audio.IsMusicOff());
    EXPECT_TRUE(audio.IsFXOff());
    EXPECT_TRUE(bg.IsPlaying());
}

TEST_F(AudioUtilTest, MatchMusicAndItsTemporaryMute) {
    AudioUtil& audio = Fresh();
    platform::AudioSource bg(app.Audio());
    audio.PlayGameBGMusic(&bg);
    EXPECT_EQ(bg.Clip(), "audio/BG2");
    EXPECT_FLOAT_EQ(bg.Volume(), 0.7f);
    // This mute sets the volume to 0 and leaves the source running, so the track is not restarted
    // on resume.
    audio.StopGameBGMusic(&bg);
    EXPECT_FLOAT_EQ(bg.Volume(), 0);
    EXPECT_TRUE(bg.IsPlaying());
    audio.ResumeGameBGMusic(&bg);
    EXPECT_FLOAT_EQ(bg.Volume(), 0.7f);
    // A volume of 0.1 is not a mute, so resuming must not put it back to 0.7.
    bg.SetVolume(0.1f);
    audio.ResumeGameBGMusic(&bg);
    EXPECT_FLOAT_EQ(bg.Volume(), 0.1f) << "resumes only after a mute";
    audio.SetIsMusicOff(true);
    audio.PlayGameBGMusic(&bg);
    EXPECT_FALSE(bg.IsPlaying());
}

TEST_F(AudioUtilTest, WithoutADeviceNothingBreaks) {
    // The device is unbound before the instance is built, so the instance never has one while
    // these calls run.
    AudioUtil::BindDevice(nullptr);
    AudioUtil& audio = Fresh();
    audio.PlayCheck();
    audio.PlayButtonClickSound();
    EXPECT_TRUE(Audio().Events().empty());
}

}  // namespace
}  // namespace shell
