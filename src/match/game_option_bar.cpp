/*
 * Drives the in-match settings bar: it slides between two x positions, and slider or button
 * changes go straight to the stored settings through `services`. ShowOption and CloseOption share
 * `slide`, so a new movement first cancels the one before it, and the arrow turns only once a
 * movement has ended. RefreshSettings works the other way and loads the stored values into the
 * controls.
 */
#include "match/game_option_bar.h"

#include "match/game_controller.h"
#include "match/match_services.h"
#include "platform/application.h"
#include "shell/ui_build.h"

namespace match {

// ---- Option bar -------------------------------------------------------------------------

GameOptionBarController::GameOptionBarController() : Node("GameOptionBarController") {}

void GameOptionBarController::Start() {
    RefreshSettings();
}

void GameOptionBarController::RefreshSettings() {
    // A muted channel shows 0 instead of its stored volume.
    if (sliderMusic)
        sliderMusic->SetValue(services::IsMusicOff() ? 0 : services::VolumeMusic(), false);
    if (sliderFX) sliderFX->SetValue(services::IsFXOff() ? 0 : services::VolumeFX(), false);
    isTargetVibrationOn = services::HasVibration();
    SetVibrationButtons(isTargetVibrationOn);
}

void GameOptionBarController::OnArrowClicked() {
    // With a controller attached, taps are ignored until the match is playing.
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
    // Without an application there are no tweens, so the bar jumps straight to its end state.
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
    // Silent music starts here, after the new volume is set, so it does not begin at the old
    // level.
    if (bgAudio && !bgAudio->IsPlaying()) bgAudio->Play();
}

void GameOptionBarController::ChangeVolumeFX() {
    if (sliderFX) services::SetVolumeFX(sliderFX->Value());
}

void GameOptionBarController::BtnVibrationOnClicked() {
    services::PlayButtonClick();
    // Stored before the vibration, so code that reads the setting meanwhile already finds it on.
    SetVibrationButtons(true);
    services::Vibrate(100);
}

void GameOptionBarController::BtnVibrationOffClicked() {
    SetVibrationButtons(false);
}

// Just one button wears the active face; a call from RefreshSettings stores back the value it
// read.
void GameOptionBarController::SetVibrationButtons(bool hasVibration) {
    isTargetVibrationOn = hasVibration;
    if (btnVibrationOn)
        shell::ui::SetFace(*btnVibrationOn, hasVibration ? kSpriteActive : kSpriteInactive);
    if (btnVibrationOff)
        shell::ui::SetFace(*btnVibrationOff, hasVibration ? kSpriteInactive : kSpriteActive);
    services::SetHasVibration(hasVibration);
}

}  // namespace match
