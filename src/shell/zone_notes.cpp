#include "shell/zone_notes.h"

#include "platform/application.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/gui_rooms.h"
#include "shell/ui_build.h"

namespace shell {

namespace {

// Sound now, the action 0.1 s later (owned by the dialog).
void AfterClick(platform::Node& owner, std::function<void()> action) {
    AudioUtil::GetInstance().PlayButtonClickSound();
    if (platform::Application* app = owner.App())
        app->Tasks().After(owner.Life(), platform::kClickActionDelay, std::move(action));
}

platform::Button* AddConfirm(DialogBase& dialog, platform::Vec2 at) {
    return ui::AddButton(dialog, "BtnConfirm", "btn_green_m", at, {260, 88}, ui::Text("ok"));
}

}  // namespace

// ---- DialogZoneNote ---------------------------------------------------------------------

DialogZoneNote::DialogZoneNote(std::string name) : DialogBase(std::move(name)) {
    size = {600, 420};
    ui::AddSprite(*this, "imgFrame", "dialog_frame_small", {0, 0}, size);
    ui::AddLabel(*this, "lblTitle", ui::Text("alert_title"), 34, {0, 150}, {540, 50});
    lblMessage = ui::AddLabel(*this, "lblMessage", ui::Wrap(ui::Text("zone_casual_note"), 28, 500),
                              28, {0, 20}, {520, 180});
    lblMessage->color = ui::kDialogInk;
    btnConfirm = AddConfirm(*this, {0, -140});
    btnConfirm->AddClickListener([this] { BtnConfirmClicked(); });
}

void DialogZoneNote::BtnConfirmClicked() {
    AfterClick(*this, [this] {
        if (guiRooms) guiRooms->PlayeOnlineWithCoinChecking();
        HideDialog(false);
    });
}

void DialogZoneNote::OnBackKey() {
    if (IsActive()) BtnConfirmClicked();
}

// ---- DialogTutorialRatio ----------------------------------------------------------------

DialogTutorialRatio::DialogTutorialRatio(std::string name) : DialogBase(std::move(name)) {
    size = {640, 700};
    ui::AddSprite(*this, "imgFrame", "dialog_frame", {0, 0}, size);
    ui::AddLabel(*this, "lblTitle", ui::Text("bet_ratio_title"), 34, {0, 300}, {560, 50});
    lblMessage = ui::AddLabel(*this, "lblMessage", ui::Wrap(ui::Text("bet_ratio_note"), 26, 540),
                              26, {0, 180}, {560, 140});
    lblMessage->color = ui::kDialogInk;
    // One row per piece kind: its red piece and the ratio the server set for it.
    for (int i = 0; i < 7; ++i) {
        const float x = (i % 4) * 140.f - 210.f;
        const float y = i < 4 ? 50.f : -90.f;
        ui::AddSprite(*this, "imgKind" + std::to_string(i + 1),
                      "chess_" + std::to_string(i + 1) + "_r", {x, y + 20}, {70, 70});
        lblRatios[static_cast<std::size_t>(i)] = ui::AddLabel(
            *this, "lblRatio" + std::to_string(i + 1), "x 1", 26, {x, y - 40}, {120, 36});
        lblRatios[static_cast<std::size_t>(i)]->color = ui::kDialogInk;
    }
    btnConfirm = AddConfirm(*this, {0, -260});
    btnConfirm->AddClickListener([this] { BtnConfirmClicked(); });
}

void DialogTutorialRatio::Start() {
    DialogBase::Start();
    const auto& ratios = GameUtil::GetInstance().chessTypeRatios;
    if (ratios && ratios->size() == 7)
        for (std::size_t i = 0; i < 7; ++i)
            lblRatios[i]->SetText("x " + std::to_string((*ratios)[i]));
}

void DialogTutorialRatio::BtnConfirmClicked() {
    AfterClick(*this, [this] {
        if (guiRooms && guiRooms->ActiveInHierarchy()) guiRooms->PlayeOnlineWithCoinChecking();
        HideDialog(false);
    });
}

void DialogTutorialRatio::OnBackKey() {
    if (IsActive()) BtnConfirmClicked();
}

// ---- DialogCoinsNotEnough ---------------------------------------------------------------

DialogCoinsNotEnough::DialogCoinsNotEnough(std::string name) : DialogBase(std::move(name)) {
    size = {600, 400};
    ui::AddSprite(*this, "imgFrame", "dialog_frame_small", {0, 0}, size);
    ui::AddLabel(*this, "lblTitle", ui::Text("alert_title"), 34, {0, 140}, {540, 50});
    lblMessage = ui::AddLabel(*this, "lblMessage", "", 28, {0, 20}, {520, 160});
    lblMessage->color = ui::kDialogInk;
    btnConfirm = AddConfirm(*this, {0, -130});
    btnConfirm->AddClickListener([this] { BtnConfirmClicked(); });
}

void DialogCoinsNotEnough::SetMissingCoins(long long missing) {
    lblMessage->SetText(ui::Wrap(
        ui::Text("coins_ne_1") + GameUtil::GetCoinsStr(missing, false) + ui::Text("coins_ne_2"), 28,
        500));
}

void DialogCoinsNotEnough::BtnConfirmClicked() {
    AfterClick(*this, [this] { HideDialog(false); });
}

void DialogCoinsNotEnough::OnBackKey() {
    if (IsActive()) BtnConfirmClicked();
}

}  // namespace shell
