/*
 * Shows one question or notice over the board and turns a press, or the end of its time, into one
 * callback. ShowMessage arms the self-closing task. A press goes through Answer, which cancels
 * that task and closes after a short delay, while a timeout calls Close(false) directly. isClosing
 * is shared by these paths and turns a second answer away until ShowMessage clears it.
 */
#include "online/message_board.h"

#include "platform/application.h"
#include "shell/ui_build.h"

namespace online {

const char* BoardMessageTypeName(BoardMessageType type) {
    switch (type) {
        case BoardMessageType::DrawRequest:
            return "DrawRequest";
        case BoardMessageType::DrawRejected:
            return "DrawRejected";
        case BoardMessageType::ResignConfirm:
            return "ResignConfirm";
    }
    return "?";
}

MessageBoard::MessageBoard(std::string name) : MessageBase(std::move(name)) {}

void MessageBoard::ShowMessage(BoardMessageType type) {
    platform::Application* app = App();
    // Cancelled first, or the timer of an earlier message would close this one too early.
    if (app) app->Tasks().Cancel(selfClose);
    messageType = type;
    isClosing = false;
    RefreshTexts();
    DisplayMessage();
    const double after = type == BoardMessageType::DrawRequest ? kDrawRequestTime : kNoticeTime;
    if (app)
        selfClose = app->Tasks().After(Life(), after, [this] {
            if (!isClosing) Close(false);
        });
}

void MessageBoard::RefreshTexts() {
    const bool question = messageType != BoardMessageType::DrawRejected;
    text = shell::ui::Text(messageType == BoardMessageType::DrawRequest    ? "draw_request"
                           : messageType == BoardMessageType::DrawRejected ? "draw_rejected"
                                                                           : "resign_confirm");
    if (lblMessage) shell::ui::SetDialogText(*lblMessage, text);
    if (btnYes) {
        btnYes->SetText(shell::ui::Text("yes"));
        // A notice has one button: yes moves from x -120 to the middle, and no is hidden.
        btnYes->position.x = question ? -120.f : 0.f;
    }
    if (btnNo) {
        btnNo->SetText(shell::ui::Text("no"));
        btnNo->SetActive(question);
    }
}

void MessageBoard::BtnYesClicked() {
    Answer(true);
}

void MessageBoard::BtnNoClicked() {
    Answer(false);
}

// The press itself: the question is answered now, its action runs 0.1 s later.
void MessageBoard::Answer(bool yes) {
    if (isClosing || !ActiveSelf()) return;
    isClosing = true;
    platform::Application* app = App();
    // Without an application there is no scheduler to wait on, so the answer runs at once.
    if (!app) return Close(yes);
    app->Tasks().Cancel(selfClose);
    app->Tasks().After(Life(), platform::kClickActionDelay, [this, yes] { Close(yes); });
}

void MessageBoard::Close(bool yes) {
    isClosing = true;
    // Copied before the hiding and the callbacks, so a message shown meanwhile cannot change which
    // callback runs.
    const BoardMessageType type = messageType;
    // Yes on a question ends the match: the result takes the place of the banner.
    shouldShowBanner = !(yes && type != BoardMessageType::DrawRejected);
    HideMessage();
    switch (type) {
        case BoardMessageType::DrawRequest:
            if (onDrawAnswer) onDrawAnswer(yes);
            break;
        case BoardMessageType::DrawRejected:
            if (onDrawRejectedClosed) onDrawRejectedClosed();
            break;
        case BoardMessageType::ResignConfirm:
            if (onResignAnswer) onResignAnswer(yes);
            break;
    }
}

void MessageBoard::Withdraw() {
    if (!ActiveSelf() || isClosing) return;
    isClosing = true;
    if (platform::Application* app = App()) app->Tasks().Cancel(selfClose);
    HideMessage();
}

}  // namespace online
