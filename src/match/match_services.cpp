/*
 * Gives the match plain functions over the shared singletons for state, sound, saved values and
 * the device. Nothing is kept here: each call asks the singleton again, so a change made elsewhere
 * shows at the next call. Most functions only forward, while a few add a rule of their own, such
 * as a fallback or a condition on saving.
 */
#include "match/match_services.h"

#include <spdlog/spdlog.h>

#include "platform/application.h"
#include "platform/localization.h"
#include "shell/android_common_plugins.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/prefs_util.h"

namespace match::services {

using shell::AudioUtil;
using shell::GameUtil;
using shell::PrefsUtil;

bool IsChineseChess() {
    return GameUtil::GetInstance().isChineseChess;
}
bool IsOnline() {
    return GameUtil::GetInstance().isOnline;
}
// Callers share one source by reference, so an extra draw anywhere shifts the numbers that later
// callers get.
rules::UniformIntSource& Random() {
    return GameUtil::GetInstance().Random();
}
std::string Text(std::string_view key) {
    return platform::Localization::Shared().Text(key);
}
float BackgroundHeightForScreen() {
    switch (GameUtil::GetInstance().screenRatio) {
        case shell::ScreenRatio::S8:
            return 1340;
        case shell::ScreenRatio::IPhoneX:
            return 1450;
        case shell::ScreenRatio::S21:
            return 1500;
        // A screen class without its own case ends up here and leaves the scene's height alone.
        default:
            return 0;
    }
}
void LoadMainMenu(platform::Application& app) {
    app.Scenes().Load(GameUtil::SCENE_MAIN_MENU);
}
void GoToInGamePage(platform::Node* page) {
    GameUtil::GetInstance().SetCurrentGamePage(shell::GamePage::InGame, page);
}
void OpenURL(const std::string& url) {
    const GameUtil& util = GameUtil::GetInstance();
    // The opener is an optional hook; when none is set, the link is only written to the log.
    if (util.openUrl)
        util.openUrl(url);
    else
        spdlog::info("open link: {}", url);
}
std::string SupportMailAddress() {
    return GameUtil::GetInstance().supportEmail;
}
std::string GameName() {
    return "Hanvel";
}

void PlayEffect(std::string_view soundName) {
    AudioUtil::GetInstance().PlaySoundEffect(soundName);
}
void PlayButtonClick() {
    AudioUtil::GetInstance().PlayButtonClickSound();
}
void PlayGetCoins() {
    AudioUtil::GetInstance().PlayGetCoinsSound();
}
bool IsMusicOff() {
    return AudioUtil::GetInstance().IsMusicOff();
}
bool IsFXOff() {
    return AudioUtil::GetInstance().IsFXOff();
}
float VolumeMusic() {
    return AudioUtil::GetInstance().VolumeMusic();
}
float VolumeFX() {
    return AudioUtil::GetInstance().VolumeFX();
}
void SetVolumeMusic(float v) {
    AudioUtil::GetInstance().SetVolumeMusic(v);
}
void SetVolumeFX(float v) {
    AudioUtil::GetInstance().SetVolumeFX(v);
}

// Each volume is tested by itself: with music at 0 and effects at 0.6, only the effects value is
// written and the stored music value survives. Call this before muting, since a volume already at
// 0 is not saved.
void SaveLastPlayVolumes() {
    if (VolumeMusic() > 0)
        PrefsUtil::SaveValue(PrefsUtil::LastPlayVolumeMusic, VolumeMusic(), false);
    if (VolumeFX() > 0) PrefsUtil::SaveValue(PrefsUtil::LastPlayVolumeFX, VolumeFX(), false);
}
bool HasVibration() {
    return PrefsUtil::GetBool(PrefsUtil::HasVibration, true, false);
}
void SetHasVibration(bool on) {
    PrefsUtil::SaveValue(PrefsUtil::HasVibration, on, false);
}
void Vibrate(int milliseconds) {
    shell::AndroidCommonPlugins::GetInstance().Vibrate(milliseconds);
}
// The token from the owner's Life() ties the listener to that node, so the caller gets no handle
// and has nothing to unregister.
void OnVibrate(platform::Node& owner, std::function<void(int milliseconds)> listener) {
    shell::AndroidCommonPlugins::GetInstance().AddVibrationListener(owner.Life().Token(),
                                                                    std::move(listener));
}

}  // namespace match::services
