#pragma once
// DialogNewVersionFound: told by the start-up version check that a newer version exists.
// Yes opens the store link (the app's store page when the answer gave none); No closes
// it. A forced update has no No: both ways out of a forced update quit the app.

#include <string>

#include "platform/button.h"
#include "platform/label.h"
#include "shell/dialog_base.h"

namespace shell {

class DialogNewVersionFound : public DialogBase {
public:
    // Yes in the middle when alone (a forced update), on the left beside No.
    static constexpr float kYesXAlone = 0;
    static constexpr float kYesXPaired = -150;

    explicit DialogNewVersionFound(std::string name = "DialogNewVersionFound");

    platform::Label* lblMessage = nullptr;
    platform::Button* btnYes = nullptr;
    platform::Button* btnNo = nullptr;
    std::string link;
    bool forceUpdate = false;

    void Display(const std::string& storeLink, bool forced);
    void BtnYesClicked();
    void BtnNoClicked();
};

}  // namespace shell
