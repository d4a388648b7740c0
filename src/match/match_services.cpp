#include "match/match_services.h"

#include <spdlog/spdlog.h>

#include "platform/application.h"
#include "shell/android_common_plugins.h"
#include "shell/prefs_util.h"

namespace match::services {

namespace {

struct LocalState {
    bool isChineseChess = false;
    rules::SeededIntSource random{1};
    bool musicOff = false, fxOff = false;
    float volumeMusic = 0.7f, volumeFX = 1;
};

LocalState& State() {
    static LocalState s;
    return s;
}

}  // namespace

bool IsChineseChess() {
    return State().isChineseChess;
}
rules::UniformIntSource& Random() {
    return State().random;
}
std::string Text(std::string_view key) {
    return std::string(key);
}
std::optional<float> BackgroundHeightForScreen() {
    return std::nullopt;
}
void LoadMainMenu(platform::Application& app) {
    app.Scenes().Load("MainMenu");
}
void GoToInGamePage() {}
void OpenURL(const std::string& url) {
    spdlog::info("Open URL: {}", url);
}
std::string SupportMailAddress() {
    return "support@hanvel.example";
}
std::string GameName() {
    return "Hanvel";
}
void PlayEffect(platform::Application& app, std::string_view soundName) {
    if (!State().fxOff)
        app.Audio().PlayOneShot("audio/" + std::string(soundName), State().volumeFX);
}
void PlayButtonClick(platform::Application& app) {
    app.PlayClickSound();
}
void PlayGetCoins(platform::Application& app) {
    PlayEffect(app, "GetCoins");
}
bool IsMusicOff() {
    return State().musicOff;
}
bool IsFXOff() {
    return State().fxOff;
}
float VolumeMusic() {
    return State().volumeMusic;
}
float VolumeFX() {
    return State().volumeFX;
}
void SetVolumeMusic(float v) {
    State().volumeMusic = v;
    State().musicOff = !(v > 0);
}
void SetVolumeFX(float v) {
    State().volumeFX = v;
    State().fxOff = !(v > 0);
}
void SaveLastPlayVolumes() {
    using shell::PrefsUtil;
    if (VolumeMusic() > 0)
        PrefsUtil::SaveValue(PrefsUtil::LastPlayVolumeMusic, VolumeMusic(), false);
    if (VolumeFX() > 0) PrefsUtil::SaveValue(PrefsUtil::LastPlayVolumeFX, VolumeFX(), false);
}
bool HasVibration() {
    return shell::PrefsUtil::GetBool(shell::PrefsUtil::HasVibration, true, false);
}
void SetHasVibration(bool on) {
    shell::PrefsUtil::SaveValue(shell::PrefsUtil::HasVibration, on, false);
}
void Vibrate(int milliseconds) {
    shell::AndroidCommonPlugins::GetInstance().Vibrate(milliseconds);
}

void SetVariantForTests(bool isChineseChess, std::uint64_t seed) {
    State().isChineseChess = isChineseChess;
    State().random = rules::SeededIntSource(seed);
}

}  // namespace match::services
