#pragma once
// DialogNoInternet: the device has no internet connection. Its one button closes it and
// brings back the main menu when the lobby page is showing instead.
//
// Button, as scripts tap it: BtnNoInternetOk.

#include <string>

#include "platform/button.h"
#include "platform/label.h"
#include "shell/dialog_base.h"

namespace online {

class DialogNoInternet : public shell::DialogBase {
public:
    explicit DialogNoInternet(std::string name = "DialogNoInternet");

    platform::NodeRef guiMainMenu;
    platform::Label* lblMessage = nullptr;
    platform::Button* btnOk = nullptr;

    void BtnOkClicked();  // sound now, action 0.1 s later

protected:
    void OnBackKey() override;
};

}  // namespace online
