/*
 * Builds a hidden dialog and runs the caller's callback if the answer is yes. Create makes the
 * nodes once, Ask stores the callback and shows them, and both buttons and the back key end in
 * Answer. One callback is held at a time, so a second Ask replaces the first.
 */
#include "match/restart_question.h"

#include "platform/sprite.h"

namespace match {

RestartQuestion::RestartQuestion() : Node("RestartQuestion") {
    modal = true;
}

RestartQuestion& RestartQuestion::Create(platform::Node& parent) {
    auto* q = parent.Add<RestartQuestion>("RestartQuestion");
    q->size = {platform::kCanvasWidth, platform::kCanvasHeight};
    auto* shade = q->Add<platform::ColorRect>("shade", platform::Color{0, 0, 0, 0.5f});
    shade->size = q->size;
    auto* box = q->Add<platform::Sprite>("box", "panel_dialog");
    box->size = {560, 340};
    q->lblTitle = box->Add<platform::Label>("lblTitle", kTitle, 36);
    q->lblTitle->position = {0, 120, 0};
    q->lblTitle->size = {500, 50};
    q->lblText = box->Add<platform::Label>("lblText", kText, 30);
    q->lblText->position = {0, 30, 0};
    q->lblText->size = {500, 50};
    q->btnRestart = box->Add<platform::Button>("btnRestart", "btn_yellow");
    q->btnRestart->position = {-120, -100, 0};
    q->btnRestart->size = {200, 80};
    q->btnRestart->SetText("Restart");
    // The lambda keeps a bare pointer to the question, which is an ancestor of the button that
    // holds the lambda.
    q->btnRestart->AddClickWithSound([q] { q->Answer(true); });
    q->btnCancel = box->Add<platform::Button>("btnCancel", "btn_grey");
    q->btnCancel->position = {120, -100, 0};
    q->btnCancel->size = {200, 80};
    q->btnCancel->SetText("Cancel");
    q->btnCancel->AddClickWithSound([q] { q->Answer(false); });
    q->SetActive(false);
    return *q;
}

void RestartQuestion::Ask(std::function<void()> restart) {
    onRestart = std::move(restart);
    SetActive(true);
}

void RestartQuestion::Answer(bool restart) {
    // A hidden question has been answered already, so a second click cannot run the action twice.
    if (!ActiveSelf()) return;
    SetActive(false);
    // Taken out and cleared before the call, so an action that asks again keeps its new callback.
    // A moved-from std::function has an unspecified value, hence the explicit nullptr.
    auto action = std::move(onRestart);
    onRestart = nullptr;
    if (restart && action) action();
}

bool RestartQuestion::OnBack() {
    if (!ActiveInHierarchy()) return false;
    Answer(false);
    return true;
}

}  // namespace match
