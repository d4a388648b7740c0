/*
 * Shows a message whose type decides both its text and what closing it does. SetMessage stores the
 * type and the page; the button or the back key leads to BtnYesClicked, which runs CloseAction
 * after the click delay. A page that implements MessageDialogListener takes over the closing, and
 * otherwise CloseAction acts by type.
 */
#include "shell/dialog_message.h"

#include "platform/application.h"
#include "shell/ads_hooks.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/ui_build.h"

namespace shell {

// The first three types ignore the message and use a fixed text. The rejections put it in front,
// so a message of "X" gives "X", a space and the translated ending.
std::string MessageTextFor(DialogMessageType type, const std::string& message) {
    switch (type) {
        case DialogMessageType::NetworkError:
            return ui::Text("network_error");
        case DialogMessageType::CannotMoveSameSteps:
            return ui::Text("cannot_move");
        case DialogMessageType::NoFlipEatCountExceed:
            return ui::Text("rule_3_2_msg");
        case DialogMessageType::PublicMessage:
        case DialogMessageType::GeneralMessage:
            return message;
        case DialogMessageType::InvitationRejected:
            return message + " " + ui::Text("fd_ivt_rejected");
        case DialogMessageType::PlayAgainInvitationRejected:
            return message + " " + ui::Text("pg_ivt_rejcted");
        case DialogMessageType::PlayAgainInvitationAutoRejected:
            return message + " " + ui::Text("pg_ivt_rejcted_auto");
    }
    // Reached only by a value outside the listed types. With no default in the switch, compilers
    // can warn when a new type is left out.
    return message;
}

DialogMessage::DialogMessage(std::string name) : DialogBase(std::move(name)) {
    size = {600, 380};
    ui::AddSprite(*this, "imgFrame", "dialog_frame_small", {0, 0}, size);
    ui::AddDialogTitle(*this, ui::Text("alert_title"), size);
    lblMessage = ui::AddDialogText(*this, "lblMessage", "", 30, {0, 10}, {520, 180});
    btnYes = ui::AddButton(*this, "btnYes", "btn_green_m", {0, -120}, {260, 88}, ui::Text("ok"));
    btnYes->AddClickListener([this] { BtnYesClicked(); });
}

// Changes the text alone: messageType and pageObj keep their values from before, and CloseAction
// still goes by them.
void DialogMessage::SetMessage(std::string text) {
    message = std::move(text);
    ui::SetDialogText(*lblMessage, message);
}

void DialogMessage::SetMessage(DialogMessageType type, std::string text, platform::Node* page) {
    messageType = type;
    message = std::move(text);
    // A null page leaves the reference empty, so closing falls to the handling by type.
    pageObj = platform::NodeRef(page);
    ui::SetDialogText(*lblMessage, MessageTextFor(type, message));
}

void DialogMessage::BtnYesClicked() {
    AudioUtil::GetInstance().PlayButtonClickSound();
    if (platform::Application* app = App())
        app->Tasks().After(Life(), platform::kClickActionDelay, [this] { CloseAction(); });
}

void DialogMessage::OnBackKey() {
    if (IsActive()) BtnYesClicked();
}

void DialogMessage::CloseAction() {
    // The listener is told before the dialog hides, and the return skips the type handling below,
    // so for such a page even NetworkError does not load the main menu from here.
    if (auto* listener = dynamic_cast<MessageDialogListener*>(pageObj.Get())) {
        listener->MessageDialogClosed(messageType);
        HideDialog(false);
        return;
    }
    GameUtil& gameUtil = GameUtil::GetInstance();
    switch (messageType) {
        case DialogMessageType::NetworkError:
            // Not hidden first: the scene it belongs to goes away.
            if (gameUtil.isOnline && gameKordoController) gameKordoController->LeaveRoom();
            AdsHooks::Call(AdsHooks::Get().hideBannerAds, "hide banner");
            if (platform::Application* app = App()) app->Scenes().Load(GameUtil::SCENE_MAIN_MENU);
            break;
        case DialogMessageType::NoFlipEatCountExceed:
            // Not hidden: the match result replaces it.
            if (gameKordoController) {
                gameKordoController->ForceDrawGame(sendMessageToServer);
                // A false value holds for one forced draw only; it is set back to true here so the
                // next one is sent to the server again.
                sendMessageToServer = true;
            }
            break;
        // Types without an action of their own only close the dialog.
        default:
            HideDialog(false);
            break;
    }
}

}  // namespace shell
