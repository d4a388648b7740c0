#include "shell/gui_game_selection.h"

#include "platform/application.h"
#include "platform/localization.h"
#include "shell/audio_util.h"
#include "shell/dialog_base.h"
#include "shell/dialog_loading.h"
#include "shell/game_util.h"
#include "shell/toast_message_controller.h"
#include "shell/ui_build.h"

namespace shell {

GUIGameSelection::GUIGameSelection(std::string name) : Node(std::move(name)) {
    size = {platform::kCanvasWidth, platform::kCanvasHeight};
    imgBackground = ui::AddSprite(*this, "imgBackground", "bg_menu", {0, 0}, size);
    ui::AddLabel(*this, "lblTitle", ui::Text("choose_game"), 40, {0, 470}, {600, 60});
    ui::AddSprite(*this, "imgCoinsBar", "coins_bar", {130, 570}, {300, 60});
    ui::AddSprite(*this, "imgCoin", "coin", {10, 570}, {48, 48});
    lblCoins = ui::AddLabel(*this, "lblCoins", "", 28, {150, 570}, {200, 44});
    ui::AddButton(*this, "btnFreeCoins", "btn_icon_plus", {300, 570}, {64, 64})
        ->AddClickWithSound([this] { BtnFreeCoinsClicked(); });
    ui::AddButton(*this, "btnBack", "btn_icon_back", {-300, 570}, {80, 72})
        ->AddClickWithSound([this] { BtnBackClicked(); });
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
    if (platform::Localization::Shared().CurrentLanguage() != GameUtil::LANGUAGE_ZH_HK) {
        btnChineseChess->position = kChineseChessPos;
        btnHanvel->position = kHanvelPos;
        FindChild("lblChineseChessNote")->position.y = kChineseChessPos.y - 110;
        FindChild("lblHanvelNote")->position.y = kHanvelPos.y - 110;
    }
    started = true;
    OnEnable();
}

void GUIGameSelection::OnEnable() {
    if (!started) return;
    lblCoins->SetText(GameUtil::GetCoinsStr(GameUtil::GetCoinsFromSave(), false));
}

void GUIGameSelection::Update(float) {
    platform::Application* app = App();
    if (!app || !app->Input().BackKeyUp()) return;
    auto* freeCoins = dynamic_cast<DialogBase*>(dialogFreeCoins.Get());
    if (freeCoins && freeCoins->IsDisplaying()) return;
    if (dialogLoading && dialogLoading->IsDisplaying()) {
        dialogLoading->HideDialog(true);
        return;
    }
    AudioUtil::GetInstance().PlayButtonClickSound();
    app->Tasks().After(Life(), platform::kClickActionDelay, [this] { BtnBackClicked(); });
}

void GUIGameSelection::GoToRoomsPage(bool isChineseChess) {
    GameUtil& util = GameUtil::GetInstance();
    util.isChineseChess = isChineseChess;
    if (platform::Node* rooms = guiRooms.Get()) util.GoToPage(this, rooms, GamePage::Rooms);
}

void GUIGameSelection::BtnBackClicked() {
    if (platform::Node* menu = guiMainMenu.Get())
        GameUtil::GetInstance().GoToPage(this, menu, GamePage::MainMenu);
}

void GUIGameSelection::BtnFreeCoinsClicked() {
    if (auto* dialog = dynamic_cast<DialogBase*>(dialogFreeCoins.Get()))
        dialog->ShowDialog();
    else if (toast)
        toast->Display(ui::Text("coming_soon"));
}

}  // namespace shell
