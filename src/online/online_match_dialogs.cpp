/*
 * Builds the dialogs of an online match and runs their timers. The first-move dialog counts a
 * decision down in Update and reports one answer to the controller, from a button or from the
 * timeout, with canClickButton as the shared guard against a second. The network dialogs have a
 * common base with the message, the animated dots and an optional end button that appears after a
 * delay; what that button does is supplied from outside through onEndMatch.
 */
#include "online/online_match_dialogs.h"

#include "online/online_match_controller.h"
#include "platform/application.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/ui_build.h"

namespace online {

namespace ui = shell::ui;

// ---- DialogBeFirst -----------------------------------------------------------------------

DialogBeFirst::DialogBeFirst(std::string name) : DialogBase(std::move(name)) {
    size = {600, 420};
    ui::AddSprite(*this, "imgFrame", "dialog_frame_small", {0, 0}, size);
    ui::AddLabel(*this, "lblTitle", ui::Text("bf_title"), 34, {0, 163}, {440, 50});
    lblMessage = ui::AddLabel(*this, "lblMessage", "", 28, {0, 70}, {540, 110});
    lblMessage->valign = platform::TextVAlign::Middle;
    lblMessage->color = ui::kDialogInk;
    lblTimer = ui::AddLabel(*this, "lblTimer", "", 44, {0, -20}, {200, 60});
    lblTimer->color = ui::kDialogInk;
    panButtons = Add("panButtons");
    btnWantFirst = ui::AddButton(*panButtons, "BtnWantFirst", "btn_red_m", {-140, -120}, {240, 88},
                                 ui::Text("bf_want_first"));
    btnDontWantFirst = ui::AddButton(*panButtons, "BtnDontWantFirst", "btn_wood_m", {140, -120},
                                     {240, 88}, ui::Text("bf_dont_want_first"));
    btnWantFirst->AddClickListener([this] { BtnWantFirstClicked(); });
    btnDontWantFirst->AddClickListener([this] { BtnDontWantFirstClicked(); });
}

// isMyTurn has to be set before the dialog is shown, since Refresh decides from it whether the
// buttons appear.
void DialogBeFirst::OnEntrance() {
    SetMessage(ui::Text("bf_waiting"));
    Refresh();
}

void DialogBeFirst::SetMessage(const std::string& text) {
    lblMessage->SetText(ui::Wrap(text, 28, 520));
}

void DialogBeFirst::Refresh() {
    turnTimeLeft = kDecisionTime;
    // This flag makes a decision count once: a tap or the timeout clears it, and Refresh sets it
    // again.
    canClickButton = true;
    isCountingDown = true;
    panButtons->SetActive(isMyTurn);
    lblTimer->SetText(std::to_string(static_cast<int>(turnTimeLeft)));
}

void DialogBeFirst::Update(float dt) {
    if (!isCountingDown) return;
    turnTimeLeft -= dt;
    if (turnTimeLeft >= 0) {
        // The cast cuts off the fraction, so 9.9 shows as 9 and the last second as 0; the dash
        // follows once the time is below zero.
        lblTimer->SetText(std::to_string(static_cast<int>(turnTimeLeft)));
        return;
    }
    isCountingDown = false;
    lblTimer->SetText("-");
    // The waiting side lets its clock run out without answering. A tap just before the end has
    // already cleared canClickButton, so no decline can follow a choice that is still in its click
    // delay.
    if (isMyTurn && canClickButton && controller) {
        canClickButton = false;
        panButtons->SetActive(false);
        controller->IDontWantToBeFirst();
    }
}

void DialogBeFirst::BtnWantFirstClicked() {
    // The flag drops at the tap while the call to the controller follows after the delay, so a
    // second tap on either button has no effect.
    if (!canClickButton) return;
    canClickButton = false;
    if (platform::Application* app = App())
        app->Tasks().After(Life(), platform::kClickActionDelay, [this] {
            panButtons->SetActive(false);
            if (controller) controller->IWantToBeFirst();
        });
}

void DialogBeFirst::BtnDontWantFirstClicked() {
    if (!canClickButton) return;
    canClickButton = false;
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    if (platform::Application* app = App())
        app->Tasks().After(Life(), platform::kClickActionDelay, [this] {
            panButtons->SetActive(false);
            if (controller) controller->IDontWantToBeFirst();
        });
}

// ---- Network issue dialogs ---------------------------------------------------------------

NetworkIssueDialog::NetworkIssueDialog(std::string name, std::string textKey, double delay,
                                       bool withEndButton)
    : DialogBase(std::move(name)), baseText(ui::Text(textKey)), endButtonDelay(delay) {
    size = {600, 380};
    ui::AddSprite(*this, "imgFrame", "dialog_frame_small", {0, 0}, size);
    ui::AddLabel(*this, "lblTitle", ui::Text("alert_title"), 34, {0, 155}, {440, 50});
    lblMessage = ui::AddLabel(*this, "lblMessage", baseText, 30, {0, 20}, {540, 140});
    lblMessage->valign = platform::TextVAlign::Middle;
    lblMessage->color = ui::kDialogInk;
    if (withEndButton) {
        btnEndMatch = ui::AddButton(*this, "BtnEndMatch", "btn_red_m", {0, -110}, {260, 88},
                                    ui::Text("end_match"));
        btnEndMatch->AddClickListener([this] {
            shell::AudioUtil::GetInstance().PlayButtonClickSound();
            if (platform::Application* app = App())
                app->Tasks().After(Life(), platform::kClickActionDelay, [this] {
                    if (onEndMatch) onEndMatch();
                });
        });
    }
}

void NetworkIssueDialog::OnEntrance() {
    dots.Reset();
    lblMessage->SetText(ui::Wrap(baseText, 30, 520));
    if (!btnEndMatch) return;
    btnEndMatch->SetActive(false);
    if (platform::Application* app = App())
        app->Tasks().After(Life(), endButtonDelay, [this] {
            // The dialog may have closed while the delay ran, and the button is then left hidden.
            if (IsDisplaying()) btnEndMatch->SetActive(true);
        });
}

void NetworkIssueDialog::Update(float dt) {
    std::string suffix;
    if (animateDots && dots.Tick(dt, suffix))
        lblMessage->SetText(ui::Wrap(baseText + suffix, 30, 520));
}

DialogNetworkDelay::DialogNetworkDelay()
    : NetworkIssueDialog("DialogNetworkDelay", "net_delay_msg", kEndButtonDelay, true) {
    // Update reads the flag on each call, so setting it after the base constructor is early
    // enough.
    animateDots = false;
}

void DialogNetworkDelay::OnEntrance() {
    NetworkIssueDialog::OnEntrance();
    shell::GameUtil::GetInstance().TrackEvent("network_problem", "status",
                                              std::string("failed_ping"));
}

DialogConnectionRetry::DialogConnectionRetry()
    : NetworkIssueDialog("DialogConnectionRetry", "conn_try_rejoin", kEndButtonDelay, true) {}

// Without an end button the entrance returns before it uses the delay, so the 0 has no effect.
DialogWaitingOpponent::DialogWaitingOpponent()
    : NetworkIssueDialog("DialogWaitingOpponent", "conn_wait_opp_2", 0, false) {}

}  // namespace online
