/*
 * Builds and runs a titled message dialog that has one or two buttons. ShowDialog fills in the
 * texts, lays out the buttons and stores the callback for both of them before the base class shows
 * the dialog. A click goes through Btn1Clicked or Btn2Clicked into Clicked, which waits a moment,
 * runs the callback with the button's name and then hides the dialog. The back key, backspace and
 * background tap join the same path at Btn1Clicked.
 */
#include "shell/dialog_message2.h"

#include "platform/application.h"
#include "shell/ui_build.h"

namespace shell {

DialogMessage2::DialogMessage2(std::string name) : DialogBase(std::move(name)) {
    size = {640, 560};
    ui::AddSprite(*this, "imgFrame", "dialog_frame", {0, 0}, size);
    lblTitle = ui::AddLabel(*this, "lblTitle", "", 34, {0, 225}, {560, 60});
    lblMessage = ui::AddDialogText(*this, "lblMessage", "", 28, {0, 20}, {560, 260});
    button1 = ui::AddButton(*this, "button1", "btn_green_m", {-150, -200}, {260, 88});
    button2 = ui::AddButton(*this, "button2", "btn_red_m", {150, -200}, {260, 88});
    lblButton1 = ui::AddLabel(*button1, "lblButton1", "", 28, {0, 0}, button1->size);
    lblButton2 = ui::AddLabel(*button2, "lblButton2", "", 28, {0, 0}, button2->size);
    // The sound belongs to the listener, so Btn1Clicked stays silent when it is reached from the
    // back key or the background.
    button1->AddClickListener([this] {
        if (platform::Application* app = App()) app->PlayClickSound();
        Btn1Clicked();
    });
    button2->AddClickListener([this] {
        if (platform::Application* app = App()) app->PlayClickSound();
        Btn2Clicked();
    });
}

void DialogMessage2::ShowDialog(const std::string& title, const std::string& text,
                                const std::vector<std::string>& names, ClickAction onClickAction,
                                bool immediately, bool isMostTop) {
    lblTitle->SetText(title);
    ui::SetDialogText(*lblMessage, text);
    lblMessage->align = platform::TextAlign::Center;
    if (!names.empty()) {
        // An empty list keeps the buttons of the previous showing.
        buttonNames = names;
        lblButton1->SetText(names[0]);
        // Names past the second are ignored. A lone button moves to x = 0, and a later showing
        // with two names moves it back to -150.
        if (names.size() >= 2) {
            lblButton2->SetText(names[1]);
            button2->SetActive(true);
            button1->position.x = -150;
        } else {
            button2->SetActive(false);
            button1->position.x = 0;
        }
    }
    // Copied first and moved second, because the move leaves the parameter unusable. Both slots
    // are overwritten here, so SetOnClickAction2 and SetBtn2HideDialog only count when called
    // after ShowDialog.
    onClickAction1 = onClickAction;
    onClickAction2 = std::move(onClickAction);
    DialogBase::ShowDialog(immediately, false, isMostTop);
}

void DialogMessage2::Clicked(const ClickAction& action, const std::string& name) {
    platform::Application* app = App();
    if (!app) return;
    // The task holds its own copies of the action and name, so changing the members during the
    // delay does not affect it. An empty action just hides the dialog.
    app->Tasks().After(Life(), platform::kClickActionDelay, [this, action, name] {
        if (action) action(name);
        HideDialog(false);
    });
}

void DialogMessage2::Btn1Clicked() {
    // With no names stored yet, the label's current text stands in as the name.
    Clicked(onClickAction1, buttonNames.empty() ? lblButton1->Text() : buttonNames[0]);
}

void DialogMessage2::Btn2Clicked() {
    Clicked(onClickAction2, buttonNames.size() < 2 ? lblButton2->Text() : buttonNames[1]);
}

void DialogMessage2::BackgroundClick() {
    if (!Button2Shown()) Btn1Clicked();
}

void DialogMessage2::Update(float) {
    platform::Application* app = App();
    if (app && app->Input().BackspaceKeyUp()) OnBackKey();
}

void DialogMessage2::OnBackKey() {
    // With two buttons the key does nothing, since it could not tell which one is meant.
    if (IsActive() && !Button2Shown()) Btn1Clicked();
}

}  // namespace shell
