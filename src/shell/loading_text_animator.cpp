/*
 * Animates a loading text while its node is enabled, with an optional icon shown only while it is
 * disabled.
 */
#include "shell/loading_text_animator.h"

#include "shell/ui_build.h"

namespace shell {

LoadingTextAnimator::LoadingTextAnimator(std::string name) : Node(std::move(name)) {
    size = {400, 50};
    lblLoading = ui::AddLabel(*this, "lblLoading", "", 28, {0, 0}, size);
}

void LoadingTextAnimator::Start() {
    loadingStr = ui::Text("loading_nd");
    lblLoading->SetText(loadingStr);
}

void LoadingTextAnimator::OnEnable() {
    isLoading = true;
    if (platform::Node* icon = goIcon.Get()) icon->SetActive(false);
}

void LoadingTextAnimator::OnDisable() {
    isLoading = false;
    if (platform::Node* icon = goIcon.Get()) icon->SetActive(true);
}

void LoadingTextAnimator::Update(float dt) {
    if (!isLoading) return;
    std::string suffix;
    // The suffix goes on the stored base text, not on the label's current text, so dots do not
    // pile up.
    if (dots.Tick(dt, suffix)) lblLoading->SetText(loadingStr + suffix);
}

}  // namespace shell
