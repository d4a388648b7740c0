#pragma once
// DialogTreasureBox: explains the treasure box while it counts down; its timer copies the
// box's own timer every frame. Close: click sound, hidden 0.1 s later.

#include <string>

#include "platform/button.h"
#include "platform/label.h"
#include "shell/dialog_base.h"

namespace shell {

class DialogTreasureBox : public DialogBase {
public:
    explicit DialogTreasureBox(std::string name = "DialogTreasureBox");

    platform::Label* sourceTimer = nullptr;  // the box's timer label
    platform::Label* lblTitle = nullptr;
    platform::Label* lblMessage = nullptr;
    platform::Label* lblTimer = nullptr;
    platform::Button* btnClose = nullptr;

    void Update(float dt) override;
    void BtnCloseClicked();

protected:
    void OnBackKey() override { BtnCloseClicked(); }
    void OnEntrance() override { Update(0); }
};

}  // namespace shell
