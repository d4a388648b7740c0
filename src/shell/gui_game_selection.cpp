/*
 * Lets the player choose the variant of online play and passes the choice to the rooms page
 * through GameUtil's isChineseChess. The constructor lays out the widgets for traditional Chinese,
 * and Start moves them for other languages. Start and OnEnable share the balance refresh, with the
 * started flag keeping it from running too early.
 */
#include "shell/gui_game_selection.h"

#include "platform/localization.h"
#include "shell/coins_header.h"
#include "shell/game_util.h"
#include "shell/ui_build.h"

namespace shell {

GUIGameSelection::GUIGameSelection(std::string name) : Node(std::move(name)) {
    size = {platform::kCanvasWidth, platform::kCanvasHeight};
    imgBackground = ui::AddSprite(*this, "imgBackground", "bg_menu", {0, 0}, size);
    ui::AddLabel(*this, "lblTitle", ui::Text("choose_game"), 40, {0, 470}, {600, 60});
    lblCoins = AddCoinsHeader(
        *this, [this] { BtnBackClicked(); }, [this] { BtnFreeCoinsClicked(); });
    // Designed places (traditional Chinese); other languages move them in Start.
    btnChineseChess = ui::AddButton(*this, "btnChineseChess", "btn_red_l", {0, 180}, {460, 150},
                                    ui::Text("chinese_chess"));
    btnChineseChess->AddClickWithSound([this] { BtnChineseChessClicked(); });
    btnHanvel = ui::AddButton(*this, "btnHanvel", "btn_gold_l", {0, -180}, {460, 150},
                              ui::Text("hanvel_chess"));
    btnHanvel->AddClickWithSound([this] { BtnHanvelClicked(); });
    ui::AddLabel(*this, "lblChineseChessNote", ui::Text("chinese_chess_note"), 24, {0, 70},
                 {600, 40});
    ui::AddLabel(*this, "lblHanvelNote", ui::Text("hanvel_chess_note"), 24, {0, -300}, {600, 40});
}

void GUIGameSelection::Start() {
    GameUtil& util = GameUtil::GetInstance();
    util.TuneBackGroundImage(*imgBackground);
    // Each note keeps its x and follows its button 110 below: 156 - 110 = 46 for Chinese chess,
    // -207 - 110 = -317 for the other.
    if (platform::Localization::Shared().CurrentLanguage() != GameUtil::LANGUAGE_ZH_HK) {
        btnChineseChess->position = kChineseChessPos;
        btnHanvel->position = kHanvelPos;
        FindChild("lblChineseChessNote")->position.y = kChineseChessPos.y - 110;
        FindChild("lblHanvelNote")->position.y = kHanvelPos.y - 110;
    }
    // Must be set before the call, or OnEnable would return at its guard and the first balance
    // would not be shown.
    started = true;
    OnEnable();
}

void GUIGameSelection::OnEnable() {
    // An enable that comes before Start is dropped, since Start makes the call itself; later ones
    // reread the saved balance.
    if (!started) return;
    ShowSavedCoins(*lblCoins);
}

void GUIGameSelection::Update(float) {
    HandleHeaderBackKey(*this, dialogFreeCoins, dialogLoading, [this] { BtnBackClicked(); });
}

void GUIGameSelection::GoToRoomsPage(bool isChineseChess) {
    GameUtil& util = GameUtil::GetInstance();
    // Set before the switch, so that the rooms page already finds the chosen variant while it is
    // being activated.
    util.isChineseChess = isChineseChess;
    // With no rooms page wired the player stays here, though the variant is already recorded.
    if (platform::Node* rooms = guiRooms.Get()) util.GoToPage(this, rooms, GamePage::Rooms);
}

void GUIGameSelection::BtnBackClicked() {
    if (platform::Node* menu = guiMainMenu.Get())
        GameUtil::GetInstance().GoToPage(this, menu, GamePage::MainMenu);
}

void GUIGameSelection::BtnFreeCoinsClicked() {
    OpenFreeCoins(dialogFreeCoins, toast);
}

}  // namespace shell
