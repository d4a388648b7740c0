/*
 * Runs a toast as a timed sequence: Display hides both widgets, sets the text and queues the
 * steps, while Slide starts the tweens for each direction. Slide returns at once, so the 5 s stay
 * already includes the 1 s fade-in.
 */
#include "shell/toast_message_controller.h"

#include "platform/application.h"
#include "shell/ui_build.h"

namespace shell {

ToastMessageController::ToastMessageController(std::string name) : Node(std::move(name)) {
    size = {600, 96};
    imgBackground = ui::AddSprite(*this, "imgBackground", "toast_bg", {0, 0}, size);
    lblMessage = ui::AddLabel(*this, "lblMessage", "", 28, {0, 0}, {560, 80});
}

void ToastMessageController::Slide(float toY, float fromAlpha, float toAlpha) {
    platform::Application* app = App();
    if (!app) return;
    auto& tweens = app->Tweens();
    tweens.MoveY(*this, toY, kSlideTime).SetEase(platform::Ease::InOutExpo);
    imgBackground->opacity = fromAlpha;
    lblMessage->opacity = fromAlpha;
    tweens.Fade(*imgBackground, toAlpha, kFadeTime);
    tweens.Fade(*lblMessage, toAlpha, kFadeTime);
}

void ToastMessageController::Display(const std::string& message) {
    platform::Application* app = App();
    imgBackground->opacity = 0;
    lblMessage->opacity = 0;
    lblMessage->SetText(message);
    position.y = kHiddenY;
    if (!ActiveSelf()) SetActive(true);
    // With no application there is nothing to time the steps, so the node stays active but
    // invisible.
    if (!app) return;
    // kLeaveTime (2 s) outlasts the slide (0.5 s) and the fade (1 s), so deactivation cuts neither
    // short.
    app->Tasks()
        .Sequence(Life())
        .Then([this] { Slide(0, 0, 1); })
        .Wait(kStayTime)
        .Then([this] { Slide(kHiddenY, 1, 0); })
        .Wait(kLeaveTime)
        .Then([this] { SetActive(false); })
        .Start();
}

}  // namespace shell
