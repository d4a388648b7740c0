#pragma once
// AudioUtil: plays music and sound effects everywhere and keeps the music and effect
// settings (on/off, volume) in the save store. One shared instance, created on first use;
// it plays through the audio device the app binds (the null device in headless mode).
// Main thread only.

#include <string>
#include <string_view>

namespace platform {
class AudioDevice;
class AudioSource;
}  // namespace platform

namespace shell {

class AudioUtil {
public:
    // ---- Sound names (each clip is "audio/" + name) ---------------------------------
    static constexpr std::string_view StartMenuBg = "BG1";
    static constexpr std::string_view BG1 = "BG2";
    static constexpr std::string_view ChessMove = "Fast whoosh3";
    static constexpr std::string_view ChessEat = "BouncingBall01";
    static constexpr std::string_view Check = "KingDead";
    static constexpr std::string_view Win = "Win";
    static constexpr std::string_view Lose = "Lose";
    static constexpr std::string_view End = "Glitter Sound2";
    static constexpr std::string_view IsMyTurn = "Interface sound Pack3";
    static constexpr std::string_view BeFirstClick = "Whip Whoosh2";
    static constexpr std::string_view NotBeFirstClick = "Interface sound Pack4";
    static constexpr std::string_view GetCoins = "GetCoins";
    static constexpr std::string_view ButtonClick = "ButtonClick";
    static std::string ClipPath(std::string_view name) { return "audio/" + std::string(name); }

    // ---- Instance -------------------------------------------------------------------
    static AudioUtil& GetInstance();  // the first call constructs and runs Init
    static void ResetInstance();      // tests: the next GetInstance builds afresh
    // Where one-shot sounds go; nullptr (the default) plays nothing.
    static void BindDevice(platform::AudioDevice* device);

    void Init();  // loads the settings from the save store

    // ---- Settings (setters save at once) --------------------------------------------
    bool IsMusicOff() const { return isMusicOff; }
    bool IsFXOff() const { return isFXOff; }
    float VolumeMusic() const { return volumeMusic; }
    float VolumeFX() const { return volumeFX; }
    void SetIsMusicOff(bool off);            // "imo"
    void SetIsFXOff(bool off);               // "ifo"
    void SetVolumeMusicValue(float volume);  // "vlm", the property only
    void SetVolumeFXValue(float volume);     // "vlf", the property only

    // The sliders: store the volume, turn on when above 0, off at 0, and save both.
    void SetVolumeMusic(float volume);
    void SetVolumeFX(float volume);
    // Settings pages: flips what differs from the request (and restarts menu music).
    void SetAudio(platform::AudioSource* bgAudio, bool isMusicToOn, bool isFXToOn);

    // ---- Effects --------------------------------------------------------------------
    void PlaySoundEffect(std::string_view clipName);  // unless effects are off
    void PlayButtonClickSound();
    void PlayChessMove() { PlaySoundEffect(ChessMove); }
    void PlayChessEat() { PlaySoundEffect(ChessEat); }
    void PlayCheck() { PlaySoundEffect(Check); }
    void PlayWin() { PlaySoundEffect(Win); }
    void PlayLose() { PlaySoundEffect(Lose); }
    void PlayEnd() { PlaySoundEffect(End); }
    void PlayIsMyTurn() { PlaySoundEffect(IsMyTurn); }
    void PlayBeFirstClick() { PlaySoundEffect(BeFirstClick); }
    void PlayNotBeFirstClick() { PlaySoundEffect(NotBeFirstClick); }
    void PlayGetCoinsSound();
    void PlayCountDownSound(platform::AudioSource* asCountDown);
    void StopCountDownSound(platform::AudioSource* asCountDown);

    // ---- Music ----------------------------------------------------------------------
    void PlayBGMusic(platform::AudioSource* bgAudio);      // menus: "audio/BG1"
    void PlayGameBGMusic(platform::AudioSource* bgAudio);  // match: "audio/BG2"
    void StopGameBGMusic(platform::AudioSource* bgAudio);  // temporary mute
    void ResumeGameBGMusic(platform::AudioSource* bgAudio);

    // ---- State ----------------------------------------------------------------------
    bool isMusicOff = false;
    bool isFXOff = false;
    float volumeMusic = 0.6f;
    float volumeFX = 1.0f;
    float currentMusicVolume = 0;
    bool hasStopPlayBackgroundMusic = false;

private:
    AudioUtil() = default;
    void PlayClip(const std::string& path, float volume);
};

}  // namespace shell
