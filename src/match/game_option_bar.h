#pragma once
// The option bar that slides in over the match page: music and effects sliders and the
// vibration on/off buttons.

#include <functional>

#include "platform/audio.h"
#include "platform/button.h"
#include "platform/sprite.h"

namespace match {

class GameController;

// A horizontal slider with a value from 0 to 1, set by a tap or a drag along its track.
class Slider : public platform::Sprite {
public:
    Slider();
    float Value() const { return value; }
    // Sets the value (clamped) without telling the listener.
    void SetValueWithoutNotify(float v);
    // Sets the value and tells the listener, as the player's hand does.
    void SetValue(float v);
    std::function<void(float)> onValueChanged;

    void OnPointerDown(platform::Vec2 world) override;
    bool OnDrag(platform::Vec2 world, platform::Vec2 delta) override;

private:
    float ValueAt(platform::Vec2 world) const;
    void Place();
    float value = 0;
    platform::Sprite* thumb = nullptr;
};

class GameOptionBarController : public platform::Node {
public:
    static constexpr float kOpenX = 0;
    static constexpr float kClosedX = 800;
    static constexpr const char* kSpriteActive = "btn_2_active";
    static constexpr const char* kSpriteInactive = "btn_2_inactive";

    GameOptionBarController();

    GameController* controller = nullptr;
    platform::Button* btnArrow = nullptr;
    platform::Sprite* imgArrow = nullptr;
    platform::AudioSource* bgAudio = nullptr;
    Slider* sliderMusic = nullptr;
    Slider* sliderFX = nullptr;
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
    std::uint64_t slide = 0;
};

}  // namespace match
