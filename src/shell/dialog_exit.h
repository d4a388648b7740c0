#pragma once
// DialogExit: the quit confirmation of the main menu, with the exit advert. Yes ends the
// application cleanly (the application controller's quit handling first); No closes it.

#include <string>

#include "platform/button.h"
#include "platform/input.h"
#include "platform/label.h"
#include "shell/dialog_base.h"

namespace shell {

class DialogExit : public DialogBase {
public:
    explicit DialogExit(std::string name = "DialogExit");

    platform::NodeRef guiMainMenu;  // told when the dialog is closed with No
    platform::Node* transContainer = nullptr;
    platform::Label* lblMessage = nullptr;
    platform::Button* btnYes = nullptr;
    platform::Button* btnNo = nullptr;

    void BtnYesClicked();
    void BtnNoClicked();

protected:
    void OnEntrance() override;
    void OnRemovedByAnother() override;  // as No: the menu may open it again
};

}  // namespace shell
