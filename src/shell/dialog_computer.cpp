/*
 * Edits the local-play choice held in GameUtil, which is the one copy of it; the dialog keeps no
 * state beyond its widgets. Each click handler changes GameUtil, calls Save to write the choice to
 * the preferences and Refresh to redraw the widgets from it. LoadSavedChoice goes the other way,
 * from the preferences into GameUtil, and needs no dialog object.
 */
#include "shell/dialog_computer.h"

#include <algorithm>

#include "platform/application.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/prefs_util.h"
#include "shell/ui_build.h"

namespace shell {

namespace {

constexpr int kMinLevel = 1;
constexpr int kMaxLevel = 8;

// Puts n in place of the first '#': "Level #" with 4 gives "Level 4". A text without '#' comes
// back unchanged, so a translation that lacks it shows no number.
std::string WithNumber(std::string text, int n) {
    const auto at = text.find('#');
    if (at != std::string::npos) text.replace(at, 1, std::to_string(n));
    return text;
}

}  // namespace

DialogComputer::DialogComputer(std::string name) : DialogBase(std::move(name)) {
    size = {620, 640};
    platform::Node* box = Add("transContainer");
    box->size = size;
    ui::AddSprite(*box, "imgFrame", "dialog_frame_small", {0, 0}, size);
    // On the frame's ribbon, and drawn smaller where the language's title is wider.
    lblTitle = ui::AddLabel(*box, "lblTitle", ui::Text("computer_opponent"), 36, {0, 240},
                            {size.x * ui::kDialogRibbonWidth, 60});
    lblTitle->shrinkToFit = true;
    btnOpponent = ui::AddButton(*box, "btnOpponent", "btn_gold_l", {0, 130}, {420, 96},
                                ui::Text("two_players"));
    btnSide =
        ui::AddButton(*box, "btnSide", "btn_wood_m", {0, 20}, {420, 88}, ui::Text("play_red"));
    btnLevelDown = ui::AddButton(*box, "btnLevelDown", "btn_blue_s", {-200, -90}, {100, 80}, "-");
    lblLevel = ui::AddLabel(*box, "lblLevel", "", 32, {0, -90}, {260, 60});
    lblLevel->color = {0.36f, 0.2f, 0.08f, 1};  // dark brown on the light frame
    btnLevelUp = ui::AddButton(*box, "btnLevelUp", "btn_blue_s", {200, -90}, {100, 80}, "+");
    btnOk = ui::AddButton(*box, "btnOk", "btn_red_m", {0, -220}, {260, 88}, ui::Text("ok"));
    btnOpponent->AddClickWithSound([this] { BtnOpponentClicked(); });
    btnSide->AddClickWithSound([this] { BtnSideClicked(); });
    btnLevelDown->AddClickWithSound([this] { BtnLevelClicked(-1); });
    btnLevelUp->AddClickWithSound([this] { BtnLevelClicked(+1); });
    // A plain listener, unlike the buttons above: BtnOkClicked plays the click sound itself
    // because the back key calls it too, and a listener with sound would play it twice.
    btnOk->AddClickListener([this] { BtnOkClicked(); });
}

// With nothing saved the result is two players, computer side 1 and level 4. Saved numbers are
// clamped, so a level of 12 loads as 8 and a side of 5 as 1; the rest of the code can rely on
// sides 0 to 1 and levels 1 to 8.
void DialogComputer::LoadSavedChoice() {
    GameUtil& util = GameUtil::GetInstance();
    // Returning before any assignment keeps the command line's values whole, not mixed with saved
    // ones.
    if (util.computerFromCommandLine) return;
    util.vsComputer = PrefsUtil::GetBool(PrefsUtil::PlayComputer, false, false);
    util.computerSide = std::clamp(PrefsUtil::GetInt(PrefsUtil::ComputerSide, 1, false), 0, 1);
    util.computerLevel =
        std::clamp(PrefsUtil::GetInt(PrefsUtil::ComputerLevel, 4, false), kMinLevel, kMaxLevel);
}

// Writes all three values whichever one changed, so the saved choice matches GameUtil after every
// click.
void DialogComputer::Save() {
    GameUtil& util = GameUtil::GetInstance();
    PrefsUtil::SaveValue(PrefsUtil::PlayComputer, util.vsComputer, false);
    PrefsUtil::SaveValue(PrefsUtil::ComputerSide, static_cast<std::int32_t>(util.computerSide),
                         false);
    PrefsUtil::SaveValue(PrefsUtil::ComputerLevel, static_cast<std::int32_t>(util.computerLevel),
                         false);
}

void DialogComputer::OnEntrance() {
    // GameUtil may have changed since the last showing, so the widgets are redrawn each time.
    Refresh();
}

// Side 1 for the computer means the player has red, side 0 that the player has black. The side and
// level widgets are hidden for two players, but their values stay in GameUtil and reappear when
// the computer is chosen again.
void DialogComputer::Refresh() {
    const GameUtil& util = GameUtil::GetInstance();
    btnOpponent->SetText(ui::Text(util.vsComputer ? "play_computer" : "two_players"));
    // The player's side is the other one.
    btnSide->SetText(ui::Text(util.computerSide == 1 ? "play_red" : "play_black"));
    lblLevel->SetText(WithNumber(ui::Text("computer_level"), util.computerLevel));
    btnSide->SetActive(util.vsComputer);
    btnLevelDown->SetActive(util.vsComputer);
    lblLevel->SetActive(util.vsComputer);
    btnLevelUp->SetActive(util.vsComputer);
}

void DialogComputer::BtnOpponentClicked() {
    GameUtil& util = GameUtil::GetInstance();
    util.vsComputer = !util.vsComputer;
    Save();
    Refresh();
}

void DialogComputer::BtnSideClicked() {
    GameUtil& util = GameUtil::GetInstance();
    // Any value other than 1 becomes 1, so the side ends up as 0 or 1 whatever it was.
    util.computerSide = util.computerSide == 1 ? 0 : 1;
    Save();
    Refresh();
}

void DialogComputer::BtnLevelClicked(int step) {
    GameUtil& util = GameUtil::GetInstance();
    // At either end a further click changes nothing: level 8 with step +1 stays 8, and level 1
    // with step -1 stays 1.
    util.computerLevel = std::clamp(util.computerLevel + step, kMinLevel, kMaxLevel);
    Save();
    Refresh();
}

void DialogComputer::BtnOkClicked() {
    AudioUtil::GetInstance().PlayButtonClickSound();
    platform::Application* app = App();
    if (!app) return;
    // There is nothing left to save here, as each click has already done it; the button only
    // closes the page.
    app->Tasks().After(Life(), platform::kClickActionDelay, [this] { HideDialog(false); });
}

}  // namespace shell
