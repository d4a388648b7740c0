/*
 * Shows and hides a message by a tween on its height, or at once when there is no application, and
 * switches the banner advert around it.
 */
#include "economy/message_base.h"

#include "match/game_controller.h"
#include "platform/application.h"

namespace economy {

void MessageBase::DisplayMessage() {
    shouldShowBanner = true;
    if (gameController) gameController->HideBannerAdsNow();
    SetActive(true);
    platform::Application* app = App();
    if (!app) {
        position.y = kShownY;
        return;
    }
    // A slide out still running would otherwise end by deactivating the message just shown.
    app->Tweens().CancelAll(*this);
    app->Tweens().MoveY(*this, kShownY, kSlideTime).SetEase(platform::Ease::InOutExpo);
}

void MessageBase::HideMessage() {
    if (!ActiveSelf()) return;
    // Runs after the slide, so the message stays active until it has moved.
    auto finish = [this] {
        if (shouldShowBanner && gameController) gameController->DisplayBannerAdsNow();
        SetActive(false);
    };
    platform::Application* app = App();
    if (!app) {
        position.y = kHiddenY;
        finish();
        return;
    }
    app->Tweens().CancelAll(*this);
    app->Tweens()
        .MoveY(*this, kHiddenY, kSlideTime)
        .SetEase(platform::Ease::InOutExpo)
        .OnComplete(finish);
}

}  // namespace economy
