#pragma once
// DialogRateNow: after a won online match, a player who has not rated the game yet ("com"
// false) is asked to. btnYes saves "com" = true and opens the app's store page; when the
// game comes back to the foreground after it, the main menu loads. btnNo closes the dialog
// and loads the main menu. Once "com" is true the prompt is never shown again.

#include <string>

#include "platform/button.h"
#include "shell/dialog_base.h"

namespace profile {

class DialogRateNow : public shell::DialogBase {
public:
    explicit DialogRateNow(std::string name = "DialogRateNow");

    bool btnYesClicked = false;

    // Shows the prompt unless the player has rated already; false when it was not shown.
    bool ShowIfNotRated();
    void BtnYesClicked();  // after the click delay
    void BtnNoClicked();
    void Start() override;
    bool OnBack() override;

private:
    void LoadMainMenu();
};

}  // namespace profile
