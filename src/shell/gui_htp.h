#pragma once
// GUIHTP: the how-to-play panel over the main menu: the rules of both games in short, on a
// dimmed background. Its done button plays the click sound and hides the panel and its
// background; the back key does the same.

#include <string>

#include "platform/button.h"
#include "platform/input.h"
#include "platform/label.h"
#include "platform/node.h"

namespace shell {

class GUIHTP : public platform::Node {
public:
    explicit GUIHTP(std::string name = "GUIHTP");

    platform::NodeRef DialogBackground;  // the dimming background behind the panel
    platform::Label* lblTitle = nullptr;
    platform::Label* lblContent = nullptr;
    platform::Button* btnDone = nullptr;

    void Show();
    void BtnDoneClicked();
    bool OnBack() override;
};

}  // namespace shell
