/*
 * Builds three dialogs shown around entering a zone and handles their buttons, with the back key
 * taking the same path as the confirm button. Clicks go through AfterClick, so their effect comes
 * a moment after the sound. The coins dialog is a small state machine: OnEntrance starts a count,
 * Update runs it down, StartAdvert shows the advert, AdvertEnded passes a watched one to
 * PlayFreeGame, and the server's answer comes back through PlayFreeGameAfterAddedCoins.
 * isCountingDown and isWatchingAds record the stage, and clearing them cancels what is still
 * pending.
 */
#include "shell/zone_notes.h"

#include <algorithm>
#include <cmath>

#include "platform/application.h"
#include "shell/ads_hooks.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/gui_rooms.h"
#include "shell/ui_build.h"

namespace shell {

namespace {

// Sound now, the action 0.1 s later (owned by the dialog).
void AfterClick(platform::Node& owner, std::function<void()> action) {
    // The sound does not depend on an application, but the delayed action does: without one it is
    // not run.
    AudioUtil::GetInstance().PlayButtonClickSound();
    if (platform::Application* app = owner.App())
        app->Tasks().After(owner.Life(), platform::kClickActionDelay, std::move(action));
}

// The click listener is left to the caller, since each dialog has its own handler.
platform::Button* AddConfirm(DialogBase& dialog, platform::Vec2 at) {
    return ui::AddButton(dialog, "BtnConfirm", "btn_green_m", at, {260, 88}, ui::Text("ok"));
}

}  // namespace

// ---- DialogZoneNote ---------------------------------------------------------------------

DialogZoneNote::DialogZoneNote(std::string name) : DialogBase(std::move(name)) {
    size = {600, 420};
    ui::AddSprite(*this, "imgFrame", "dialog_frame_small", {0, 0}, size);
    ui::AddLabel(*this, "lblTitle", ui::Text("alert_title"), 34, {0, 150}, {540, 50});
    // The font size given to Wrap must equal the label's, or the measured breaks would not match
    // the drawn text. Breaking at 500 in a label 520 wide leaves a little room at the sides.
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
        // Four columns 140 apart, centred on 0: x runs -210, -70, 70, 210, and the last three
        // kinds go in a second row. For i = 5, x is -70 and y is -90, so the piece is at y -70 and
        // its ratio at y -130.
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
    // The ratios may be absent. Only a list of exactly seven is used, because the loop indexes it
    // by piece kind; otherwise the labels keep their "x 1".
    if (ratios && ratios->size() == 7)
        for (std::size_t i = 0; i < 7; ++i)
            lblRatios[i]->SetText("x " + std::to_string((*ratios)[i]));
}

void DialogTutorialRatio::BtnConfirmClicked() {
    AfterClick(*this, [this] {
        // Unlike DialogZoneNote, this enters the zone only while the rooms page is active in the
        // hierarchy; elsewhere confirming just closes the dialog.
        if (guiRooms && guiRooms->ActiveInHierarchy()) guiRooms->PlayeOnlineWithCoinChecking();
        HideDialog(false);
    });
}

void DialogTutorialRatio::OnBackKey() {
    if (IsActive()) BtnConfirmClicked();
}

// ---- DialogCoinsNotEnough ---------------------------------------------------------------

DialogCoinsNotEnough::DialogCoinsNotEnough(std::string name) : DialogBase(std::move(name)) {
    size = {600, 560};
    ui::AddSprite(*this, "imgFrame", "dialog_frame_small", {0, 0}, size);
    ui::AddLabel(*this, "lblTitle", ui::Text("alert_title"), 34, {0, 220}, {540, 50});
    lblMessage = ui::AddLabel(*this, "lblMessage", "", 28, {0, 90}, {520, 110});
    lblMessage->color = ui::kDialogInk;
    // goWatchAds and goLoading occupy the same place, so at most one of them may be active;
    // StartAdvert swaps them.
    goWatchAds = Add<platform::Node>("goWatchAds");
    goWatchAds->position = {0, -40, 0};
    lblAdsStartAfter = ui::AddLabel(*goWatchAds, "lblAdsStartAfter", "", 28, {0, 0}, {520, 50});
    lblAdsStartAfter->color = ui::kDialogInk;
    goWatchAds->SetActive(false);
    goLoading = Add<platform::Node>("goLoading");
    goLoading->position = {0, -40, 0};
    ui::AddSprite(*goLoading, "imgLoading", "loading", {-120, 0}, {56, 56});
    ui::AddLabel(*goLoading, "lblLoading", ui::Text("loading"), 28, {20, 0}, {240, 50})->color =
        ui::kDialogInk;
    goLoading->SetActive(false);
    btnFreeCoins = ui::AddButton(*this, "btnFreeCoins", "btn_gold_m", {-140, -180}, {250, 88},
                                 ui::Text("free_coins"));
    btnFreeCoins->AddClickListener([this] { BtnFreeCoinsClicked(); });
    btnConfirm = AddConfirm(*this, {140, -180});
    // AddConfirm gives an "ok" button 260 wide. Here it closes the dialog and matches
    // btnFreeCoins: with centres 280 apart, two widths of 250 leave a gap of 30.
    btnConfirm->SetText(ui::Text("close"));
    btnConfirm->size = {250, 88};
    btnConfirm->AddClickListener([this] { BtnConfirmClicked(); });
}

void DialogCoinsNotEnough::SetMissingCoins(long long missing) {
    lblMessage->SetText(ui::Wrap(
        ui::Text("coins_ne_1") + GameUtil::GetCoinsStr(missing, false) + ui::Text("coins_ne_2"), 28,
        500));
}

// A cheap zone offers the free match: the count starts again with each showing.
void DialogCoinsNotEnough::OnEntrance() {
    // Both flags are set afresh, so nothing left from an earlier showing counts. With no current
    // zone, `cheap` is false and neither the count nor the advert starts; a zone of exactly 100
    // coins still qualifies.
    isWatchingAds = false;
    goLoading->SetActive(false);
    const auto& zone = GameUtil::GetInstance().currentRoomGroup;
    bool cheap = zone && zone->coinsRequired <= kFreeGameMaxCoins;
    goWatchAds->SetActive(cheap);
    isCountingDown = cheap;
    adsCountdown = kAdsCountdown;
    if (cheap) {
        // Update rewrites the label only when the whole second changes, so the first number has to
        // be written here and must agree with kAdsCountdown.
        lblAdsStartAfter->SetText(ui::ReplaceAll(ui::Text("ads_start_after"), '#', "5"));
    }
}

void DialogCoinsNotEnough::Update(float dt) {
    DialogBase::Update(dt);
    if (!isCountingDown || !IsActive()) return;
    // Rounding up shows each second until it is used up: going from 4.05 to 3.95 changes the label
    // from 5 to 4. The clamp below keeps a long frame from showing a negative number.
    int before = static_cast<int>(std::ceil(adsCountdown));
    adsCountdown -= dt;
    int now = static_cast<int>(std::ceil(std::max(adsCountdown, 0.f)));
    if (now != before) {
        lblAdsStartAfter->SetText(
            ui::ReplaceAll(ui::Text("ads_start_after"), '#', std::to_string(now)));
    }
    if (adsCountdown > 0) return;
    // Cleared before the delayed start, so later frames cannot schedule a second advert.
    isCountingDown = false;
    if (platform::Application* app = App())
        app->Tasks().After(Life(), platform::kClickActionDelay, [this] { StartAdvert(); });
}

void DialogCoinsNotEnough::StartAdvert() {
    // The dialog may have been closed during the delay after the count ended.
    if (!IsActive()) return;
    goWatchAds->SetActive(false);
    goLoading->SetActive(true);
    // Must be set before either outcome below, since AdvertEnded ignores a result while this flag
    // is false.
    isWatchingAds = true;
    AdsHooks& ads = AdsHooks::Get();
    if (!ads.startFreePlayAdvert) {
        AdvertEnded(false);
        return;
    }
    ads.startFreePlayAdvert(Life(), [this](bool watched) { AdvertEnded(watched); });
}

void DialogCoinsNotEnough::AdvertEnded(bool watched) {
    if (!isWatchingAds) return;  // closed meanwhile: the player gave the free match up
    // The flag stays true while the server is asked; PlayFreeGameAfterAddedCoins clears it.
    if (watched) {
        PlayFreeGame();
        return;
    }
    isWatchingAds = false;
    if (IsActive()) {
        goLoading->SetActive(false);
        HideDialog(true);
    }
}

// The coins come from the server's answer, never from this side.
void DialogCoinsNotEnough::PlayFreeGame() {
    if (GameUtil::GetCoinsFromSave() > kFreeGameMaxCoins) return;
    // The zone's own price is the amount requested. It is at most 100 here, so the cast to int
    // loses nothing.
    const auto& zone = GameUtil::GetInstance().currentRoomGroup;
    if (!zone || zone->coinsRequired > kFreeGameMaxCoins) return;
    // With no request function set, this ends like an unwatched advert: the flag is cleared and
    // the dialog closes.
    if (addFreeCoins)
        addFreeCoins("ads", static_cast<int>(zone->coinsRequired));
    else
        AdvertEnded(false);
}

void DialogCoinsNotEnough::PlayFreeGameAfterAddedCoins(bool isSuccess) {
    // Either answer ends the waiting. After a refusal the dialog stays open with its message and
    // buttons, and no new count begins until the next showing.
    isWatchingAds = false;
    goLoading->SetActive(false);
    if (!isSuccess) {  // refused: the zone stays closed to this balance
        goWatchAds->SetActive(false);
        return;
    }
    GameUtil::GetInstance().TrackEvent("free_game_after_ads");
    if (guiRooms) guiRooms->PlayOnline();
    HideDialog(true);
}

void DialogCoinsNotEnough::BtnFreeCoinsClicked() {
    if (!IsActive()) return;
    AfterClick(*this, [this] {
        isCountingDown = false;
        isWatchingAds = false;
        // The cast gives null for an empty reference or a node that is not a dialog; this dialog
        // then simply closes.
        if (auto* freeCoins = dynamic_cast<DialogBase*>(dialogFreeCoins.Get()))
            freeCoins->ShowDialog();  // the one-dialog rule takes this one away
        else
            HideDialog(false);
    });
}

void DialogCoinsNotEnough::BtnConfirmClicked() {
    AfterClick(*this, [this] {
        isCountingDown = false;
        isWatchingAds = false;
        HideDialog(false);
    });
}

// Being replaced by another dialog bypasses both buttons, so the count and any late advert result
// are cancelled here as well.
void DialogCoinsNotEnough::OnRemovedByAnother() {
    isCountingDown = false;
    isWatchingAds = false;
}

void DialogCoinsNotEnough::OnBackKey() {
    if (IsActive()) BtnConfirmClicked();
}

}  // namespace shell
