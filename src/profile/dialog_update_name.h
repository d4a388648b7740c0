#pragma once
// DialogUpdateName: a player who has played a few matches under the id as name chooses a
// nickname. The input (InputName) starts with a generated name; BtnChange proposes
// another, BtnDone checks it (user id, empty, length, reserved, symbols or a leading or
// trailing space) and sends it. A refused or failed name is told in the message dialog and
// the choice stays open; an accepted one is saved, shown on the main menu, and the dialog
// leaves.

#include <string>

#include "platform/button.h"
#include "platform/label.h"
#include "platform/text_input.h"
#include "shell/dialog_base.h"

namespace shell {
class DialogMenuMessage;
class DialogLoading;
class GUIMainMenu;
}  // namespace shell

namespace profile {

class DialogUpdateName : public shell::DialogBase {
public:
    explicit DialogUpdateName(std::string name = "DialogUpdateName");

    shell::GUIMainMenu* guiMainMenu = nullptr;
    shell::DialogMenuMessage* dialogMenuMessage = nullptr;
    shell::DialogLoading* dialogLoading = nullptr;

    platform::TextInput* inputName = nullptr;
    std::string userId;
    bool isSending = false;

    void OnChangeClicked();  // after the click delay
    void OnDoneClicked();
    void Start() override;
    bool OnBack() override { return false; }  // the choice is not skipped

private:
    void Tell(const std::string& textKey);
};

}  // namespace profile
