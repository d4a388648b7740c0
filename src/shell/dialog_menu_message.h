#pragma once
// DialogMenuMessage: the one-button message of the settings page, which can take the
// player back to the main menu when closed.

#include <string>

#include "platform/button.h"
#include "platform/label.h"
#include "shell/dialog_base.h"

namespace shell {

// What the dialog needs of the settings page.
class SettingsPageLink {
public:
    virtual ~SettingsPageLink() = default;
    virtual void BackToMainMenu() = 0;
};

class DialogMenuMessage : public DialogBase {
public:
    explicit DialogMenuMessage(std::string name = "DialogMenuMessage");

    SettingsPageLink* guiSettings = nullptr;
    platform::Label* lblMessage = nullptr;
    platform::Button* btnYes = nullptr;
    bool goToMainMenu = false;

    void SetMessage(std::string message, bool toMainMenu);
    // Button sound; 0.1 s later the settings page returns to the main menu when asked, and
    // the dialog leaves.
    void BtnYesClicked();
    // The back key is the one button, once the entrance has ended.
    void OnBackKey() override;
};

}  // namespace shell
