/*
 * Shows a turning image while the node is enabled. OnEnable starts the endless spin and OnDisable
 * cancels it, while Update animates the dots after the text or, without a label, turns the image
 * further.
 */
#include "shell/dialog_loading.h"

#include "platform/application.h"
#include "shell/ui_build.h"

namespace shell {

DialogLoading::DialogLoading(std::string name, bool withLabel) : DialogBase(std::move(name)) {
    size = {300, 300};
    imgLoading = ui::AddSprite(*this, "imgLoading", "loading", {0, 40}, {120, 120});
    if (withLabel) lblMessage = ui::AddLabel(*this, "lblMessage", "", 30, {0, -80}, {300, 50});
}

void DialogLoading::Start() {
    DialogBase::Start();
    // The text is read at the first start, not in the constructor, and Update appends the dots to
    // this stored copy so that they do not pile up.
    messageText = ui::Text("loading_nd");
    if (lblMessage) lblMessage->SetText(messageText);
}

void DialogLoading::OnEnable() {
    isLoading = true;
    dots.Reset();
    if (platform::Application* app = App()) {
        spinTween = app->Tweens()
                        .RotateBy(*imgLoading, -360, kTurnSeconds)
                        .SetLoops(-1)
                        .SetId(kSpinTweenId)
                        .Id();
    }
}

void DialogLoading::OnDisable() {
    isLoading = false;
    // The tween loops without end, so it has to be cancelled by the id kept from OnEnable.
    if (platform::Application* app = App()) app->Tweens().Cancel(spinTween);
}

void DialogLoading::Update(float dt) {
    if (!isLoading) return;
    if (lblMessage) {
        std::string suffix;
        if (dots.Tick(dt, suffix)) lblMessage->SetText(messageText + suffix);
    } else {
        // Scaled by the frame time: at 0.02 s a frame this turns 4 degrees.
        imgLoading->rotation -= kExtraTurnPerSecond * dt;
    }
}

}  // namespace shell
