#pragma once
// DialogBankrupt: tells a player who comes back from an online match nearly broke (below
// the relief's 300 coins) where to get coins: "bankrupt_msg" with the saved balance. On
// the main menu its button opens the free-coins dialog; shown in the match scene it shows
// the interstitial that is due and goes back to the main menu.
//
// Button: btnConfirm (also the back key).

#include <string>

#include "platform/button.h"
#include "platform/label.h"
#include "shell/dialog_base.h"
#include "shell/main_menu_scene.h"

namespace economy {

class DialogBankrupt : public shell::DialogBase {
public:
    explicit DialogBankrupt(std::string name = "DialogBankrupt");

    platform::NodeRef dialogFreeCoins;  // set on the main menu
    platform::Label* lblMessage = nullptr;
    platform::Button* btnConfirm = nullptr;

    void SetMessage();  // "bankrupt_msg", "#" = the saved balance in plain digits
    void BtnConfirmClicked();

protected:
    void OnEntrance() override { SetMessage(); }
    void OnBackKey() override;
};

// The notice after an online match, for whichever scene is loaded: builds the dialog into
// the scene when it has none and shows it. Once per match: a second call for the same
// match does nothing. Returns the dialog shown, or nullptr.
// depth: the dialog's (its background just below it), above a page that stays shown.
DialogBankrupt* ShowBankruptAfterMatch(platform::Node& sceneRoot, int depth = shell::kDialogDepth);
// Whether the player comes back from an online match not yet told and below 300 coins.
bool BankruptNoticeDue();

// Shows the notice when it is due, once, a moment after the main menu has started.
class BankruptNotice : public platform::Node {
public:
    static constexpr double kFirstCheck = 0.5;  // seconds after the scene starts, then again
    BankruptNotice() = default;
    void Start() override;
};

}  // namespace economy
