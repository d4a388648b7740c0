#pragma once
// The shared services the match reaches, in one place: the run's shared state (GameUtil:
// variant, online flag, random source, pages, links), the sound service (AudioUtil), the
// save store (PrefsUtil) and the plug-in facade (vibration).

#include <functional>
#include <string>
#include <string_view>

#include "rules/setup.h"

namespace platform {
class Application;
class Node;
}  // namespace platform

namespace match::services {

// ---- Shared state -------------------------------------------------------------------------
bool IsChineseChess();
bool IsOnline();
rules::UniformIntSource& Random();
std::string Text(std::string_view textKey);
// The background height of the current screen class, or 0 to keep the scene's.
float BackgroundHeightForScreen();
void LoadMainMenu(platform::Application& app);
void GoToInGamePage(platform::Node* page);
void OpenURL(const std::string& url);
std::string SupportMailAddress();
std::string GameName();

// ---- Sound --------------------------------------------------------------------------------
// A sound effect by its name ("Fast whoosh3"), unless effects are off.
void PlayEffect(std::string_view soundName);
void PlayButtonClick();
void PlayGetCoins();
bool IsMusicOff();
bool IsFXOff();
float VolumeMusic();
float VolumeFX();
void SetVolumeMusic(float volume);
void SetVolumeFX(float volume);

// ---- Save store and device ----------------------------------------------------------------
// Keeps the current music and effect volumes, when above 0, as the last played ones.
void SaveLastPlayVolumes();
bool HasVibration();
void SetHasVibration(bool on);
void Vibrate(int milliseconds);
// Calls `listener` after each vibration of the device until `owner` ends.
void OnVibrate(platform::Node& owner, std::function<void(int milliseconds)> listener);

}  // namespace match::services
