#pragma once
// The shared services the match reaches: the run's shared state (variant, random source,
// scenes, screen class), the sound service, the save store and the device. One place, so
// the match code reads the same whichever object serves each.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "rules/setup.h"

namespace platform {
class Application;
class AudioSource;
}  // namespace platform

namespace match::services {

// ---- Shared state -------------------------------------------------------------------------
bool IsChineseChess();
rules::UniformIntSource& Random();
std::string Text(std::string_view key);
// The background height of the current screen class, when it has its own.
std::optional<float> BackgroundHeightForScreen();
void LoadMainMenu(platform::Application& app);
void GoToInGamePage();
void OpenURL(const std::string& url);
std::string SupportMailAddress();
std::string GameName();

// ---- Sound --------------------------------------------------------------------------------
// A sound effect by its name ("Fast whoosh3"), unless effects are off.
void PlayEffect(platform::Application& app, std::string_view soundName);
void PlayButtonClick(platform::Application& app);
void PlayGetCoins(platform::Application& app);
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

// Tests: the variant and the seed of the random source.
void SetVariantForTests(bool isChineseChess, std::uint64_t seed);

}  // namespace match::services
