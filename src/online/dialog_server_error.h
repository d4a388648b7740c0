#pragma once
// DialogServerError: a failure talking to the game server, with Yes (reconnect, or just
// close) and No. Yes with reConnect asks the connection controller for a new connection
// that starts the online game after the login; without it, and on No, the dialog closes
// and a lobby page that was showing gives way to the main menu. Both reset reConnect.
//
// Buttons, as scripts tap them: BtnServerErrorYes, BtnServerErrorNo.

#include <string>

#include "platform/button.h"
#include "platform/label.h"
#include "shell/dialog_base.h"

namespace online {

class ConnectionController;

class DialogServerError : public shell::DialogBase {
public:
    explicit DialogServerError(std::string name = "DialogServerError");

    ConnectionController* connectionController = nullptr;
    platform::NodeRef guiMainMenu;  // the page a lobby gives way to
    platform::Label* lblMessage = nullptr;
    platform::Button* btnYes = nullptr;
    platform::Button* btnNo = nullptr;
    bool reConnect = true;
    std::string messageKey;  // the localization key of the text shown, for logs and tests

    // Shows the localized text of key.
    void SetMessage(const std::string& textKey, bool reconnect);
    void BtnYesClicked();  // sound now, action 0.1 s later
    void BtnNoClicked();

protected:
    void OnBackKey() override;

private:
    void BackToMainMenuIfInLobby();
};

}  // namespace online
