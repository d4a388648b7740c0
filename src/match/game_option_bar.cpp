#include "match/game_option_bar.h"

#include <algorithm>

#include "match/game_controller.h"
#include "match/match_services.h"
#include "platform/application.h"

namespace match {

// ---- Slider -----------------------------------------------------------------------------

Slider::Slider() : Sprite("slider_track") {
    tappable = true;
    size = {300, 40};
    thumb = Add<platform::Sprite>("Thumb", "slider_thumb");
    thumb->size = {40, 40};
    Place();
}

void Slider::SetValueWithoutNotify(float v) {
    value = std::clamp(v, 0.f, 1.f);
    Place();
}

void Slider::SetValue(float v) {
    SetValueWithoutNotify(v);
    if (onValueChanged) onValueChanged(value);
}

float Slider::ValueAt(platform::Vec2 world) const {
    platform::Affine inverse;
    if (!WorldTransform().Invert(inverse) || size.x <= 0) return value;
    const platform::Vec2 local = inverse.Apply(world);
    return (local.x + size.x * pivot.x) / size.x;
}

void Slider::Place() {
    if (thumb) thumb->position.x = (value - pivot.x) * size.x;
}

void Slider::OnPointerDown(platform::Vec2 world) {
    SetValue(ValueAt(world));
}

bool Slider::OnDrag(platform::Vec2 world, platform::Vec2) {
    SetValue(ValueAt(world));
    return true;
}

// ---- Option bar -------------------------------------------------------------------------

GameOptionBarController::GameOptionBarController() : Node("GameOptionBarController") {}

void GameOptionBarController::Start() {
    RefreshSettings();
}

void GameOptionBarController::RefreshSettings() {
    if (sliderMusic)
        sliderMusic->SetValueWithoutNotify(services::IsMusicOff() ? 0 : services::VolumeMusic());
    if (sliderFX) sliderFX->SetValueWithoutNotify(services::IsFXOff() ? 0 : services::VolumeFX());
    isTargetVibrationOn = services::HasVibration();
    SetVibrationButtons(isTargetVibrationOn);
}

void GameOptionBarController::OnArrowClicked() {
    if (controller && !controller->isPlaying) return;
    services::PlayButtonClick();
    if (isShowing)
        CloseOption();
    else
        ShowOption();
}

void GameOptionBarController::ShowOption() {
    platform::Application* app = App();
    isShowing = true;
    if (!app) {
        position.x = kOpenX;
        if (imgArrow) imgArrow->rotation = 0;
        return;
    }
    app->Tweens().Cancel(slide);
    slide = app->Tweens()
                .MoveX(*this, kOpenX, 0.4)
                .SetEase(platform::Ease::InQuad)
                .OnComplete([this] {
                    if (imgArrow) imgArrow->rotation = 0;
                })
                .Id();
}

void GameOptionBarController::CloseOption() {
    if (position.x >= 100) return;  // closed or closing
    platform::Application* app = App();
    isShowing = false;
    if (!app) {
        position.x = kClosedX;
        if (imgArrow) imgArrow->rotation = 180;
        return;
    }
    app->Tweens().Cancel(slide);
    slide = app->Tweens()
                .MoveX(*this, kClosedX, 0.4)
                .SetEase(platform::Ease::InQuad)
                .OnComplete([this] {
                    if (imgArrow) imgArrow->rotation = 180;
                })
                .Id();
}

void GameOptionBarController::ChangeVolumeMusic() {
    if (!sliderMusic) return;
    const float v = sliderMusic->Value();
    if (bgAudio) bgAudio->SetVolume(v);
    services::SetVolumeMusic(v);
    if (bgAudio && !bgAudio->IsPlaying()) bgAudio->Play();
}

void GameOptionBarController::ChangeVolumeFX() {
    if (sliderFX) services::SetVolumeFX(sliderFX->Value());
}

void GameOptionBarController::BtnVibrationOnClicked() {
    services::PlayButtonClick();
    SetVibrationButtons(true);
    services::Vibrate(100);
}

void GameOptionBarController::BtnVibrationOffClicked() {
    SetVibrationButtons(false);
}

void GameOptionBarController::SetVibrationButtons(bool hasVibration) {
    isTargetVibrationOn = hasVibration;
    if (btnVibrationOn) btnVibrationOn->SetSprite(hasVibration ? kSpriteActive : kSpriteInactive);
    if (btnVibrationOff) btnVibrationOff->SetSprite(hasVibration ? kSpriteInactive : kSpriteActive);
    services::SetHasVibration(hasVibration);
}

}  // namespace match
