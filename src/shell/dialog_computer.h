#pragma once
// DialogComputer: the small page where the player chooses how the local-play button plays:
// two players on one device, or against the computer, with the player's side and the
// computer's level. Every change is saved ("cpo", "cps", "cpl") and goes into GameUtil at
// once; the main menu reads the saved choice when it starts.

#include <string>

#include "platform/button.h"
#include "platform/label.h"
#include "shell/dialog_base.h"

namespace shell {

class DialogComputer : public DialogBase {
public:
    explicit DialogComputer(std::string name = "DialogComputer");

    platform::Label* lblTitle = nullptr;
    platform::Button* btnOpponent = nullptr;  // "two_players" / "play_computer"
    platform::Button* btnSide = nullptr;      // "play_red" / "play_black" (the player's side)
    platform::Button* btnLevelDown = nullptr;
    platform::Label* lblLevel = nullptr;  // "computer_level" with the number
    platform::Button* btnLevelUp = nullptr;
    platform::Button* btnOk = nullptr;

    // The saved choice into GameUtil (the command line's --opponent wins over it).
    static void LoadSavedChoice();

    void BtnOpponentClicked();
    void BtnSideClicked();
    void BtnLevelClicked(int step);
    void BtnOkClicked();

protected:
    void OnEntrance() override;
    void OnBackKey() override { BtnOkClicked(); }  // its one way out

private:
    void Refresh();
    static void Save();
};

}  // namespace shell
