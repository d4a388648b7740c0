/*
 * Declares a node whose controls are built and wired from outside. Its pointers own nothing, and
 * the methods test them before use, so a partly built bar still works. Start loads the stored
 * settings, the arrow handler toggles the slide, and the remaining handlers write changes back.
 */
#pragma once
// The option bar that slides in over the match page: music and effects sliders and the
// vibration on/off buttons.

#include <cstdint>

#include "platform/audio.h"
#include "platform/button.h"
#include "platform/slider.h"
#include "platform/sprite.h"

namespace match {

class GameController;

class GameOptionBarController : public platform::Node {
public:
    static constexpr float kOpenX = 0;
    static constexpr float kClosedX = 800;
    static constexpr const char* kSpriteActive = "btn_2_active";
    static constexpr const char* kSpriteInactive = "btn_2_inactive";

    GameOptionBarController();

    GameController* controller = nullptr;
    platform::Button* btnArrow = nullptr;
    // The scene builder points this at the arrow button itself.
    platform::Sprite* imgArrow = nullptr;
    platform::AudioSource* bgAudio = nullptr;
    platform::Slider* sliderMusic = nullptr;
    platform::Slider* sliderFX = nullptr;
    platform::Button* btnVibrationOn = nullptr;
    platform::Button* btnVibrationOff = nullptr;

    bool isShowing = false;
    bool isTargetVibrationOn = true;

    void Start() override;
    void RefreshSettings();
    void OnArrowClicked();
    void ShowOption();
    void CloseOption();
    void ChangeVolumeMusic();
    void ChangeVolumeFX();
    void BtnVibrationOnClicked();
    void BtnVibrationOffClicked();
    void SetVibrationButtons(bool hasVibration);

private:
    // Id of the latest slide tween, handed to Cancel before the next one starts.
    std::uint64_t slide = 0;
};

}  // namespace match
