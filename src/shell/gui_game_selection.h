#pragma once
// GUIGameSelection (page GameSelection): the player picks the variant of online play,
// standard Chinese chess (btnChineseChess) or the hidden-piece game (btnHanvel), and goes
// on to the zone list of that variant. It also shows the saved balance (lblCoins), opens
// the free-coins dialog (btnFreeCoins) and goes back to the main menu (btnBack, the back
// key). The main menu's online-play button opens this page.

#include "platform/button.h"
#include "platform/input.h"
#include "platform/label.h"
#include "platform/sprite.h"

namespace shell {

class DialogLoading;
class ToastMessageController;

class GUIGameSelection : public platform::Node {
public:
    // Where the two buttons stand in every language but traditional Chinese.
    static constexpr platform::Vec3 kChineseChessPos{0, 156, 0};
    static constexpr platform::Vec3 kHanvelPos{0, -207, 0};

    explicit GUIGameSelection(std::string name = "GUIGameSelection");

    // ---- Scene wiring -----------------------------------------------------------------
    platform::NodeRef guiMainMenu, guiRooms, dialogFreeCoins;
    DialogLoading* dialogLoading = nullptr;
    ToastMessageController* toast = nullptr;

    // ---- Widgets ------------------------------------------------------------------------
    platform::Sprite* imgBackground = nullptr;
    platform::Label* lblCoins = nullptr;
    platform::Button* btnChineseChess = nullptr;
    platform::Button* btnHanvel = nullptr;

    // ---- Buttons (sound at once, action 0.1 s later) -------------------------------------
    void BtnChineseChessClicked() { GoToRoomsPage(true); }
    void BtnHanvelClicked() { GoToRoomsPage(false); }
    void GoToRoomsPage(bool isChineseChess);
    void BtnBackClicked();
    void BtnFreeCoinsClicked();

    void Start() override;
    void OnEnable() override;
    void Update(float dt) override;

private:
    bool started = false;
};

}  // namespace shell
