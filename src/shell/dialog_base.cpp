/*
 * Runs the entrance and exit of dialogs as tweens and keeps one ordinary dialog open at a time.
 * ShowDialog stores the mode flags, has DialogUtil remove the previous dialog and activates the
 * node; ShowDialogNow then plays the entrance, called directly or, the first time, from Start. The
 * mode flags last until the next ShowDialog, and HideDialog reads them to decide whether the
 * background and the remembered dialog are its concern. Without an application there are no
 * tweens, so both ways take effect at once.
 */
#include "shell/dialog_base.h"

#include <memory>

#include "platform/application.h"
#include "platform/tween.h"

namespace shell {

namespace {

constexpr double kSlideTime = 0.5;
constexpr double kEndGameScaleTime = 0.8;
constexpr float kEndGameStartScale = 0.1f;
constexpr double kEndGameBackgroundDelay = 0.5;
constexpr double kHideBackgroundDelay = 0.3;

// Holding a pointer in the static lets ResetInstance destroy the object and the next GetInstance
// build a new one.
std::unique_ptr<DialogUtil>& UtilInstance() {
    static std::unique_ptr<DialogUtil> instance;
    return instance;
}

}  // namespace

DialogBase::DialogBase(std::string name) : Node(std::move(name)) {}

bool DialogBase::OwnsBackground() const {
    return !isEndGameDialog && !isMostTopDialog;
}

void DialogBase::ShowBackground() {
    if (platform::Node* bg = imgBackground.Get()) bg->SetActive(true);
}

// Tests only the top-most flag, not OwnsBackground: an end-of-match dialog shows the background
// late by a task and must still take it away here.
void DialogBase::HideBackgroundIfShown() {
    platform::Node* bg = imgBackground.Get();
    if (bg && !isMostTopDialog && bg->ActiveSelf()) bg->SetActive(false);
}

void DialogBase::ShowDialog(bool immediately, bool endGame, bool mostTop) {
    showImmediately = immediately;
    isEndGameDialog = endGame;
    isMostTopDialog = mostTop;
    if (platform::Application* app = App()) {
        app->Tweens().CancelGroup(kShowTweenId);
        app->Tweens().CancelGroup(kHideTweenId);
    }
    // Comes before the entrance: the removed dialog switches its background off, and where both
    // share one node, the entrance has to switch it on again afterwards.
    if (!isMostTopDialog) DialogUtil::GetInstance().RefreshLastDialog(this);
    if (!ActiveSelf()) SetActive(true);
    // Before the first start the entrance is left to Start, which reads the flags stored above;
    // running it here as well would play it twice.
    if (hasStarted) ShowDialogNow();
}

void DialogBase::Start() {
    ShowDialogNow();
    hasStarted = true;
}

void DialogBase::ShowDialogNow() {
    isDisplaying = true;
    isActive = false;
    if (imgBackground && OwnsBackground()) ShowBackground();
    OnEntrance();
    platform::Application* app = App();
    if (showImmediately || !app) {
        position.y = 0;
        isActive = true;
        return;
    }
    auto& tweens = app->Tweens();
    if (isEndGameDialog) {
        // The background comes at 0.5 s of the 0.8 s scale-in. InCubic is then at (0.5/0.8)^3,
        // about 0.24, so the dialog has grown to only about 0.32 of its size.
        scale = {kEndGameStartScale, kEndGameStartScale, kEndGameStartScale};
        tweens.Scale(*this, {1, 1, 1}, kEndGameScaleTime)
            .SetEase(platform::Ease::InCubic)
            .OnComplete([this] { DialogActive(); });
        if (imgBackground) {
            // Re-checked when due: a dialog hidden meanwhile leaves the background alone.
            app->Tasks().After(Life(), kEndGameBackgroundDelay, [this] {
                if (isDisplaying && ActiveSelf()) ShowBackground();
            });
        }
        return;
    }
    // The exit runs on to -hidePosY, so with the default the dialog enters from 650 and leaves at
    // -650; each entrance must therefore reset the start position.
    position.y = hidePosY;
    tweens.MoveY(*this, 0, kSlideTime)
        .SetEase(platform::Ease::OutBack)
        .SetId(kShowTweenId)
        .OnComplete([this] { DialogActive(); });
}

void DialogBase::HideDialog(bool immediately) {
    // A hidden dialog must not go further, since CleanLastDialog would forget whichever dialog is
    // remembered now.
    if (!ActiveSelf()) return;
    platform::Application* app = App();
    if (immediately || !app) {
        if (!isMostTopDialog) DialogUtil::GetInstance().CleanLastDialog();
        isDisplaying = false;
        SetActive(false);
        HideBackgroundIfShown();
        isActive = false;
        return;
    }
    auto& tweens = app->Tweens();
    tweens.MoveY(*this, -hidePosY, kSlideTime)
        .SetEase(platform::Ease::InBack)
        .SetId(kHideTweenId)
        .OnComplete([this] {
            // Still true during the slide, so OnBack keeps the back key from the page below until
            // the dialog has left.
            isDisplaying = false;
            if (!isMostTopDialog) DialogUtil::GetInstance().CleanLastDialog();
            SetActive(false);
            isActive = false;
        });
    // Part of the exit: stopped with it when another dialog is shown meanwhile.
    tweens.Value(Life(), 0, 1, 0, [](float) {})
        .SetDelay(kHideBackgroundDelay)
        .SetId(kHideTweenId)
        .OnComplete([this] { HideBackgroundIfShown(); });
}

void DialogBase::Later(double seconds, std::function<void()> task) {
    if (platform::Application* app = App())
        app->Tasks().After(Life(), seconds, std::move(task));
    else
        task();
}

// The flags are cleared before the owner is told, so it finds the dialog already closed.
// DialogUtil's reference is left alone because RefreshLastDialog overwrites it next.
void DialogBase::RemoveForAnother() {
    isDisplaying = false;
    isActive = false;
    SetActive(false);
    HideBackgroundIfShown();
    OnRemovedByAnother();
}

void DialogBase::HideMeWithoutBackground() {
    SetActive(false);
}

bool DialogBase::OnBack() {
    if (!isDisplaying) return false;
    OnBackKey();
    return true;
}

// ---- DialogUtil -------------------------------------------------------------------------

DialogUtil& DialogUtil::GetInstance() {
    auto& instance = UtilInstance();
    if (!instance) instance = std::make_unique<DialogUtil>();
    return *instance;
}

void DialogUtil::ResetInstance() {
    UtilInstance().reset();
}

DialogBase* DialogUtil::LastDialog() const {
    // The static cast holds because RefreshLastDialog, the one place that stores a node here,
    // takes a DialogBase.
    return static_cast<DialogBase*>(lastDialog.Get());
}

void DialogUtil::RefreshLastDialog(DialogBase* dialog) {
    DialogBase* last = LastDialog();
    // Showing the remembered dialog again must not remove it, hence the comparison.
    if (last && last != dialog) last->RemoveForAnother();
    lastDialog = platform::NodeRef(dialog);
}

}  // namespace shell
