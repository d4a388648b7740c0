/*
 * Keeps the sound settings and applies them to effects and music. Init loads the switches and
 * volumes from PrefsUtil, and the setters write each change back at once. Effects go by clip path
 * to the bound audio device, while music and the countdown act on an AudioSource that the caller
 * passes in. The switches are stored as "off" flags, and the play methods test them before making
 * a sound.
 */
#include "shell/audio_util.h"

#include <memory>

#include "platform/audio.h"
#include "shell/prefs_util.h"

namespace shell {

namespace {

std::unique_ptr<AudioUtil>& Instance() {
    static std::unique_ptr<AudioUtil> instance;
    return instance;
}

platform::AudioDevice*& Device() {
    static platform::AudioDevice* device = nullptr;
    return device;
}

constexpr float kDefaultVolumeMusic = 0.7f;
constexpr float kDefaultVolumeFX = 1.0f;

}  // namespace

AudioUtil& AudioUtil::GetInstance() {
    auto& instance = Instance();
    if (!instance) {
        // The pointer is set before Init runs, so the instance already exists while its settings
        // are loaded.
        instance.reset(new AudioUtil());
        instance->Init();
    }
    return *instance;
}

void AudioUtil::ResetInstance() {
    // The next GetInstance builds a new object and reads the stored settings again; references
    // obtained earlier are no longer valid.
    Instance().reset();
}

void AudioUtil::BindDevice(platform::AudioDevice* device) {
    // The device is not owned: whoever binds it must keep it alive, or bind null before it goes.
    // With null, PlayClip does nothing.
    Device() = device;
}

void AudioUtil::Init() {
    // The music key alone decides which format the store has. If it is there, a missing effects
    // key counts as effects on.
    if (PrefsUtil::HasKey(PrefsUtil::IsMusicOff)) {
        isMusicOff = PrefsUtil::GetBool(PrefsUtil::IsMusicOff, false, false);
        isFXOff = PrefsUtil::GetBool(PrefsUtil::IsFXOff, false, false);
    } else {
        // Stores of older versions had one mute switch for both.
        bool mute = PrefsUtil::GetBool(PrefsUtil::IsMute, false, false);
        isMusicOff = mute;
        isFXOff = mute;
    }
    volumeFX = PrefsUtil::GetFloat(PrefsUtil::VolumeFX, kDefaultVolumeFX, false);
    volumeMusic = PrefsUtil::GetFloat(PrefsUtil::VolumeMusic, kDefaultVolumeMusic, false);
}

// ---- Settings ---------------------------------------------------------------------------

void AudioUtil::SetIsMusicOff(bool off) {
    isMusicOff = off;
    PrefsUtil::SaveValue(PrefsUtil::IsMusicOff, off, false);
}

void AudioUtil::SetIsFXOff(bool off) {
    isFXOff = off;
    PrefsUtil::SaveValue(PrefsUtil::IsFXOff, off, false);
}

void AudioUtil::SetVolumeMusicValue(float volume) {
    volumeMusic = volume;
    PrefsUtil::SaveValue(PrefsUtil::VolumeMusic, volume, false);
}

void AudioUtil::SetVolumeFXValue(float volume) {
    volumeFX = volume;
    PrefsUtil::SaveValue(PrefsUtil::VolumeFX, volume, false);
}

void AudioUtil::SetVolumeMusic(float volume) {
    SetVolumeMusicValue(volume);
    // A volume of 0 turns music off and 0.3 turns it on. Written as a negation, the test also
    // treats a value that is not a number as off.
    SetIsMusicOff(!(volume > 0));
}

void AudioUtil::SetVolumeFX(float volume) {
    SetVolumeFXValue(volume);
    SetIsFXOff(!(volume > 0));
}

void AudioUtil::SetAudio(platform::AudioSource* bgAudio, bool isMusicToOn, bool isFXToOn) {
    // One flag means "on" and the other "off", so equal values mean a change is wanted: asking for
    // on (true) while off is true flips the switch. PlayBGMusic comes after the flip because it
    // reads the new state to start or stop the source.
    if (isMusicToOn == isMusicOff) {
        SetIsMusicOff(!isMusicOff);
        PlayBGMusic(bgAudio);
    }
    if (isFXToOn == isFXOff) SetIsFXOff(!isFXOff);
}

// ---- Effects ----------------------------------------------------------------------------

void AudioUtil::PlayClip(const std::string& path, float volume) {
    if (auto* device = Device()) device->PlayOneShot(path, volume);
}

void AudioUtil::PlaySoundEffect(std::string_view clipName) {
    if (isFXOff) return;
    PlayClip(ClipPath(clipName), volumeFX);
}

void AudioUtil::PlayButtonClickSound() {
    if (isFXOff) return;
    PlayClip(ClipPath(ButtonClick), volumeFX);
}

void AudioUtil::PlayGetCoinsSound() {
    if (isFXOff) return;
    PlayClip(ClipPath(GetCoins), volumeFX);
}

void AudioUtil::PlayCountDownSound(platform::AudioSource* asCountDown) {
    if (isFXOff || !asCountDown) return;
    asCountDown->SetVolume(volumeFX);
    asCountDown->Play();
}

void AudioUtil::StopCountDownSound(platform::AudioSource* asCountDown) {
    if (asCountDown && asCountDown->IsPlaying()) asCountDown->Stop();
}

// ---- Music ------------------------------------------------------------------------------

void AudioUtil::PlayBGMusic(platform::AudioSource* bgAudio) {
    if (!bgAudio) return;
    if (isMusicOff) {
        if (bgAudio->IsPlaying()) bgAudio->Stop();
        return;
    }
    // Takes the stored volume again, so the field is brought in line with the store before the
    // source uses it.
    volumeMusic = PrefsUtil::GetFloat(PrefsUtil::VolumeMusic, kDefaultVolumeMusic, false);
    bgAudio->SetVolume(volumeMusic);
    std::string clip = ClipPath(StartMenuBg);
    // A source already playing the menu clip is left to run on, so calling this again does not
    // restart the tune.
    if (bgAudio->Clip() != clip) {
        bgAudio->SetClip(clip);
        bgAudio->SetLoop(true);
        bgAudio->Play();
    } else if (!bgAudio->IsPlaying()) {
        bgAudio->Play();
    }
}

void AudioUtil::PlayGameBGMusic(platform::AudioSource* bgAudio) {
    if (!bgAudio) return;
    if (isMusicOff) {
        if (bgAudio->IsPlaying()) bgAudio->Stop();
        return;
    }
    bgAudio->SetVolume(volumeMusic);
    bgAudio->SetClip(ClipPath(BG1));
    bgAudio->SetLoop(true);
    bgAudio->Play();
}

void AudioUtil::StopGameBGMusic(platform::AudioSource* bgAudio) {
    if (!bgAudio || isMusicOff || !bgAudio->IsPlaying()) return;
    currentMusicVolume = bgAudio->Volume();
    // Silences the source without stopping it, so the track keeps its place. With a volume of 0.7,
    // that value is remembered, the source drops to 0, and ResumeGameBGMusic sets 0.7 again.
    bgAudio->SetVolume(0);
    hasStopPlayBackgroundMusic = true;
}

void AudioUtil::ResumeGameBGMusic(platform::AudioSource* bgAudio) {
    // Acts only after StopGameBGMusic has saved a volume, and only on a source that is still
    // playing; it never starts one.
    if (!bgAudio || !hasStopPlayBackgroundMusic || isMusicOff || !bgAudio->IsPlaying()) return;
    bgAudio->SetVolume(currentMusicVolume);
    hasStopPlayBackgroundMusic = false;
}

}  // namespace shell
