#pragma once
// DialogMessage: a one-button message whose text and close action depend on its type.
// The caller sets the message, then shows the dialog with ShowDialog().

#include <string>

#include "platform/button.h"
#include "platform/label.h"
#include "shell/dialog_base.h"

namespace shell {

enum class DialogMessageType : int {
    NetworkError = 0,                     // "network_error"; back to the main menu
    CannotMoveSameSteps = 1,              // "cannot_move"
    NoFlipEatCountExceed = 2,             // "rule_3_2_msg"; the online forced draw
    PublicMessage = 3,                    // the message itself
    InvitationRejected = 4,               // message + " " + "fd_ivt_rejected"
    PlayAgainInvitationRejected = 5,      // message + " " + "pg_ivt_rejcted"
    PlayAgainInvitationAutoRejected = 6,  // message + " " + "pg_ivt_rejcted_auto"
    GeneralMessage = 7,                   // the message itself
};

// The text a message of that type shows.
std::string MessageTextFor(DialogMessageType type, const std::string& message);

// What the dialog needs of the online match controller of the match scene.
class OnlineMatchLink {
public:
    virtual ~OnlineMatchLink() = default;
    virtual void LeaveRoom() = 0;
    virtual void ForceDrawGame(bool sendToServer) = 0;
};

// A page that wants to hear when the message is closed (the lobby).
class MessageDialogListener {
public:
    virtual ~MessageDialogListener() = default;
    virtual void MessageDialogClosed(DialogMessageType type) = 0;
};

class DialogMessage : public DialogBase {
public:
    explicit DialogMessage(std::string name = "DialogMessage");

    OnlineMatchLink* gameKordoController = nullptr;  // match scene only
    platform::Label* lblMessage = nullptr;
    platform::Button* btnYes = nullptr;
    DialogMessageType messageType = DialogMessageType::GeneralMessage;
    std::string message;
    bool sendMessageToServer = true;
    platform::NodeRef pageObj;

    void SetMessage(std::string text);  // shows the text as it is
    void SetMessage(DialogMessageType type, std::string text, platform::Node* page = nullptr);
    void SetSendMessageToServer(bool flag) { sendMessageToServer = flag; }
    // Button sound, then 0.1 s later the close action of the type.
    void BtnYesClicked();
    // The back key is the one button, once the entrance has ended.
    void OnBackKey() override;

private:
    void CloseAction();
};

}  // namespace shell
