#pragma once
// The notes that may come before entering a zone, and the coins-not-enough message:
//   DialogZoneNote        casual zones: results are not recorded ("zone_casual_note")
//   DialogTutorialRatio   ratio zones: how the stake grows, with the ratio of each piece
//                         kind (lblRatios, Soldier to King) from GameUtil.chessTypeRatios
//   DialogCoinsNotEnough  the balance is below the zone's entry coins (how many are
//                         missing); its free-coin choices come with the economy
// Each has one button, BtnConfirm; the two notes then enter the zone.

#include <array>
#include <functional>

#include "platform/button.h"
#include "platform/label.h"
#include "shell/dialog_base.h"

namespace shell {

class GUIRooms;

class DialogZoneNote : public DialogBase {
public:
    explicit DialogZoneNote(std::string name = "DialogZoneNote");
    GUIRooms* guiRooms = nullptr;
    platform::Label* lblMessage = nullptr;
    platform::Button* btnConfirm = nullptr;
    void BtnConfirmClicked();

protected:
    void OnBackKey() override;
};

class DialogTutorialRatio : public DialogBase {
public:
    explicit DialogTutorialRatio(std::string name = "DialogTutorialRatio");
    GUIRooms* guiRooms = nullptr;
    platform::Label* lblMessage = nullptr;
    std::array<platform::Label*, 7>
        lblRatios{};  // Soldier, Cannon, Horse, Car, Elephant, General, King
    platform::Button* btnConfirm = nullptr;
    void BtnConfirmClicked();
    void Start() override;

protected:
    void OnBackKey() override;
};

class DialogCoinsNotEnough : public DialogBase {
public:
    explicit DialogCoinsNotEnough(std::string name = "DialogCoinsNotEnough");
    platform::Label* lblMessage = nullptr;
    platform::Button* btnConfirm = nullptr;
    // "You need N more coins to enter this zone."
    void SetMissingCoins(long long missing);
    void BtnConfirmClicked();

protected:
    void OnBackKey() override;
};

}  // namespace shell
