/*
 * Draws the month's sign-in calendar and carries a signing from the tap to the paid coins. A
 * fetched reply goes through DailyRewardUtil into BuildDisplay, which copies the record and fills
 * the cells, gift marker and gift panels. SignToday and OnResignInClicked prepare a target record
 * for SendSign; a signing changes the current record only once OnGetDailyAwardRewardResponse has
 * an accepted answer. Two flags keep requests from overlapping: isLoadingDailyRewardData for
 * fetches, isWaitingSignResult for signings and videos.
 */
#include "economy/dialog_daily_reward.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "economy/account_requests.h"
#include "economy/coin_effect_controller.h"
#include "economy/daily_reward_util.h"
#include "platform/application.h"
#include "shell/audio_util.h"
#include "shell/dialog_message2.h"
#include "shell/game_util.h"
#include "shell/gui_main_menu.h"
#include "shell/local_time.h"
#include "shell/prefs_util.h"
#include "shell/ui_build.h"

namespace economy {

namespace ui = shell::ui;
using shell::GameUtil;

namespace {

// This table and the two after it are indexed by the same gift level, 0 to 3, so their order must
// stay in step: level 1 takes the second entry of each.
constexpr const char* kGiftSprites[kGiftLevels] = {"daily_reward_5", "daily_reward_10",
                                                   "daily_reward_15", "daily_reward_30"};
constexpr const char* kGiftButtons[kGiftLevels] = {"BtnDays5", "BtnDays10", "BtnDays15",
                                                   "BtnDaysFull"};
constexpr const char* kGiftTextKeys[kGiftLevels] = {"dr_days_5", "dr_days_10", "dr_days_15",
                                                    "dr_days_full"};
constexpr float kSignButtonsY = -430;

// The device's date, used to tell whether the cached month is from an earlier day. The calendar's
// own "today" comes from the server's "dt" instead, so the two may differ.
std::string LocalToday() {
    return shell::FormatDate(shell::LocalNow());
}

}  // namespace

DialogDailyReward::DialogDailyReward(std::string name) : DialogBase(std::move(name)) {
    hidePosY = 650;
    size = {680, 1120};
    ui::AddSprite(*this, "imgFrame", "dialog_frame", {0, 0}, size);
    auto* title =
        ui::AddLabel(*this, "lblTitle", ui::Text("daily_reward"), 38, {0, 490}, {480, 56});
    title->color = {1, 0.93f, 0.75f, 1};  // light on the frame's red banner
    lblCoins = ui::AddLabel(*this, "lblDailyRewardCoins", "", 24, {-150, 385}, {300, 36});
    lblCoins->color = ui::kDialogInk;
    lblCardCount = ui::AddLabel(*this, "lblCardCount", "", 24, {150, 385}, {300, 36});
    lblCardCount->color = ui::kDialogInk;
    btnClose = ui::AddButton(*this, "btnClose", "btn_icon_close", {286, 500}, {72, 72});
    btnClose->AddClickWithSound([this] { BtnCloseClicked(); });

    calendar = Add<CalendarController>("CalendarController");
    calendar->position = {0, 80, 0};
    for (DailyRewardCalendarDayController* cell : calendar->dayControllerArr)
        cell->onReSignIn = [this](int day) { OnResignInClicked(day); };

    // Child of the calendar, not of the dialog, because PlaceNextGift derives its position from a
    // cell's position.
    imgGiftMarker = calendar->Add<platform::Sprite>("imgGiftMarker", "daily_reward_5");
    imgGiftMarker->size = {30, 30};
    imgGiftMarker->depth = 3;
    imgGiftMarker->SetActive(false);

    lblConsecutiveDays = ui::AddLabel(*this, "lblConsecutiveDays", "", 26, {0, -128}, {600, 40});
    lblConsecutiveDays->color = ui::kDialogInk;

    for (int level = 0; level < kGiftLevels; ++level) {
        DailyRewardConsectiveSignItem& item = consecutiveSignItems[static_cast<std::size_t>(level)];
        // Spreads the four gifts evenly about the middle: x is -234, -78, 78 and 234 for levels 0
        // to 3.
        const float x = -234.0f + 156.0f * static_cast<float>(level);
        item.button =
            ui::AddButton(*this, kGiftButtons[level], kGiftSprites[level], {x, -205}, {84, 84});
        item.button->AddClickWithSound([this, level] { BtnGiftDetailsClicked(level); });
        item.imgTick = ui::AddSprite(*item.button, "imgTick", "dr_tick", {28, -26}, {40, 40});
        item.imgTick->SetActive(false);
        auto* days = ui::AddLabel(*this, std::string("lblGift") + std::to_string(level),
                                  ui::Text(kGiftTextKeys[level]), 20, {x, -265}, {150, 30});
        days->color = ui::kDialogInk;
        item.details = ui::AddSprite(*this, std::string("giftDetails") + std::to_string(level),
                                     "panel_small", {x, -112}, {180, 76});
        item.details->depth = 5;
        item.lblContent = ui::AddLabel(*item.details, "lblGiftContent", "", 22, {0, 0}, {170, 60});
        item.lblContent->color = ui::kDialogInk;
        item.lblContent->valign = platform::TextVAlign::Middle;
        item.details->SetActive(false);
    }

    lblRewardText = ui::AddDialogText(*this, "lblRewardText", "", 26, {0, -340}, {560, 84});
    lblRewardText->valign = platform::TextVAlign::Middle;

    btnSign = ui::AddButton(*this, "BtnSign", "btn_green_m", {0, kSignButtonsY}, {260, 88},
                            ui::Text("sign_today"));
    btnSign->AddClickWithSound([this] { BtnSignClicked(); });
    btnSignWithRewardedVideo = ui::AddButton(*this, "BtnSignWithRewardedVideo", "btn_gold_m",
                                             {140, kSignButtonsY}, {260, 88});
    ui::AddSprite(*btnSignWithRewardedVideo, "imgVideo", "btn_icon_video", {-80, 0}, {60, 60});
    lblVideoBonus =
        ui::AddLabel(*btnSignWithRewardedVideo, "lblVideoBonus", "", 30, {30, 0}, {160, 60});
    lblVideoBonus->valign = platform::TextVAlign::Middle;
    lblVideoBonus->color = ui::CaptionInk(btnSignWithRewardedVideo->spriteName);
    // The click sound plays inside, so a press while a sign is awaited stays silent.
    btnSignWithRewardedVideo->AddClickListener([this] { BtnSignWithRewardedVideo(); });
    btnSignWithRewardedVideo->SetActive(false);

    signCover = ui::AddSprite(*this, "imgSignCover", "panel_dark", {0, kSignButtonsY}, {580, 100});
    signCover->depth = 4;
    signCover->tappable = true;  // the buttons below take no taps while it shows
    lblCover = ui::AddLabel(*signCover, "lblCover", "", 30, {0, 0}, {560, 60});
    lblCover->valign = platform::TextVAlign::Middle;
    imgCoverLoading = ui::AddSprite(*signCover, "imgCoverLoading", "loading", {0, 0}, {72, 72});
    signCover->SetActive(false);
}

// ---- Showing ----------------------------------------------------------------------------

void DialogDailyReward::Start() {
    DialogBase::Start();
    // If the entrance has already begun a fetch, its reply will build the display, so nothing is
    // drawn from the old cache here.
    if (isLoadingDailyRewardData) return;
    if (!DailyRewardUtil::GetInstance().HasData())
        FetchData();
    else
        BuildDisplay();
}

void DialogDailyReward::OnEntrance() {
    DailyRewardUtil& util = DailyRewardUtil::GetInstance();
    if (util.drNeedToResetData) {
        // Lowered before the request, because Store raises it again when the reply is refused, and
        // the next showing then makes another attempt.
        util.drNeedToResetData = false;
        FetchData();
    } else if (LocalToday() != util.drLocalLastGetDRDataDate) {
        // The cache was fetched on another local day, so its "today" mark may be out of date even
        // though the record itself is readable.
        FetchData();
    } else {
        StartTodayRewardSequence();
    }
    for (auto& item : consecutiveSignItems) item.details->SetActive(false);
    // The composed texts in the language chosen now.
    if (!rewardDataStr.empty()) {
        RefreshConsecutiveDays();
        FillGiftItems();
    }
    // A fresh showing starts with nothing awaited. When an answer is in fact still due,
    // ShowForPendingSign puts the flag back after the entrance.
    isWaitingSignResult = false;
    lblCardCount->SetText(CardCountText());
    FadeSignWithoutAdsButton();
    RefreshCoins();
}

void DialogDailyReward::FetchData() {
    if (isLoadingDailyRewardData) return;
    // Tested before the loading flag goes up; otherwise a scene without a connection would look
    // busy for good and refuse later fetches.
    if (!accountRequests) {
        spdlog::warn("daily reward: no server connection in this scene to ask for the month");
        return;
    }
    isLoadingDailyRewardData = true;
    accountRequests->GetDailyRewardData(true);
}

void DialogDailyReward::OnGetDailyAwardDataResponse(const wire::Object* reply) {
    if (!reply) return;
    if (!DailyRewardUtil::GetInstance().Store(*reply, LocalToday())) {
        // Lets the next showing fetch again. On success BuildDisplay lowers the flag itself, on
        // both of its exits.
        isLoadingDailyRewardData = false;
        return;
    }
    BuildDisplay();
}

void DialogDailyReward::BuildDisplay() {
    DailyRewardUtil& util = DailyRewardUtil::GetInstance();
    lblCardCount->SetText(CardCountText());
    rewardDataStr = util.drRewardDataStr;
    std::optional<MonthDate> date = ParseServerDate(util.drDateStr);
    // Start comes here on HasData alone, which only tests that the texts are not empty, so date
    // and record are checked again before days are used as indexes into the record.
    if (!date || !IsValidRecord(rewardDataStr, DaysInMonth(date->year, date->month))) {
        isLoadingDailyRewardData = false;
        return;
    }
    currentDayOfMonth = date->day;
    totalDaysOfCurrentMonth = DaysInMonth(date->year, date->month);
    consecutiveSignGiftTaken = util.drConsecutiveSignGiftTaken;

    calendar->Layout(date->year, date->month, currentDayOfMonth, totalDaysOfCurrentMonth);
    calendar->MarkDays(rewardDataStr, currentDayOfMonth, totalDaysOfCurrentMonth);
    // Runs after MarkDays because it asks the cell whether it shows as signed, and before
    // StartTodayRewardSequence, whose reward text depends on the gift level found here.
    PlaceNextGift(consecutiveSignGiftTaken);
    RefreshConsecutiveDays();
    // Unreadable gift contents become empty lists: the calendar still works and the gift panels
    // have no text. FillGiftItems reads this, so it has to be set first.
    rewardsThisMonth = ParseGiftContents(util.drContinouslySignedBonusStr).value_or(GiftContents{});
    FillGiftItems();
    StartTodayRewardSequence();
    FadeSignWithoutAdsButton();
    isLoadingDailyRewardData = false;
}

// Finds the day on which the next gift falls due, given the highest level already taken, and moves
// the marker there. Reads rewardDataStr, so after a signing it must run once the new record is in
// place.
void DialogDailyReward::PlaceNextGift(int giftTaken) {
    todayConsecutiveSignDayID = kNoGift;
    // Undoes the block that an earlier call may have put on a cell, so the one that loses the
    // marker answers taps again.
    for (DailyRewardCalendarDayController* cell : calendar->dayControllerArr)
        cell->interactable = true;
    GiftTarget target =
        NextGiftTarget(rewardDataStr, currentDayOfMonth, totalDaysOfCurrentMonth, giftTaken);
    DailyRewardCalendarDayController* cell = calendar->CellOf(target.day);
    giftMarker = {};
    // A target after the month's last day has no cell: no marker.
    if (target.day == kNoGift || target.level < 0 || target.level >= kGiftLevels || !cell ||
        target.day > totalDaysOfCurrentMonth) {
        imgGiftMarker->SetActive(false);
        return;
    }
    giftMarker = target;
    // Despite its name this holds a gift level, not a day. With today the 12th and a level 1 gift
    // due on the 12th it becomes 1; if that gift is due on the 13th it stays kNoGift.
    if (target.day == currentDayOfMonth) todayConsecutiveSignDayID = target.level;
    imgGiftMarker->SetActive(true);
    imgGiftMarker->SetSprite(kGiftSprites[target.level]);
    // In the cell's lower right corner, clear of a two-digit number and of the word
    // "today" at the top of today's cell.
    imgGiftMarker->position = {cell->position.x + 27, cell->position.y - 13, 0};
    // An unsigned cell that carries the marker takes no taps, so it can't start a re-sign. The
    // response handler makes the cell it ticks interactable again.
    if (!cell->IsSignedOnScreen()) cell->interactable = false;
}

void DialogDailyReward::RefreshConsecutiveDays() {
    // What the cells show, so a tick just given counts at once.
    std::string shown(static_cast<std::size_t>(totalDaysOfCurrentMonth), '0');
    // Days count from 1 and the text from 0, so day 1 is written at index 0.
    for (int day = 1; day <= totalDaysOfCurrentMonth; ++day)
        if (calendar->CellOf(day)->IsSignedOnScreen())
            shown[static_cast<std::size_t>(day - 1)] = '1';
    consecutiveDays = ConsecutiveDays(shown, currentDayOfMonth).count;
    std::string text = ui::Text("dr_consecutive_days");
    // Only the first '#' is replaced; a translation without one is shown as it is.
    std::size_t at = text.find('#');
    if (at != std::string::npos) text.replace(at, 1, std::to_string(consecutiveDays));
    lblConsecutiveDays->SetText(text);
}

void DialogDailyReward::FillGiftItems() {
    const std::string coinWord = ui::Text("coin");
    for (int level = 0; level < kGiftLevels; ++level) {
        DailyRewardConsectiveSignItem& item = consecutiveSignItems[static_cast<std::size_t>(level)];
        // Levels are taken in order, so a highest level of 2 ticks 0, 1 and 2, and -1 ticks none.
        item.imgTick->SetActive(consecutiveSignGiftTaken >= level);
        std::string content;
        for (const DailyRewardReward& r : rewardsThisMonth[static_cast<std::size_t>(level)]) {
            if (!content.empty()) content += "\n";
            content +=
                r.ID == 0 ? std::string("+").append(r.ToRewardString(coinWord)) : std::string("0");
        }
        item.lblContent->SetText(content);
    }
}

// Composes what signing today would pay: the fixed coins, then one line for each reward of the
// gift that falls on today, if there is one.
std::string DialogDailyReward::RewardText() const {
    const std::string coinWord = ui::Text("coin");
    std::string text = GameUtil::FormatCoins(kSignCoins) + " " + coinWord;
    if (todayConsecutiveSignDayID >= 0 && todayConsecutiveSignDayID < kGiftLevels)
        for (const DailyRewardReward& r :
             rewardsThisMonth[static_cast<std::size_t>(todayConsecutiveSignDayID)])
            text.append("\n+ ").append(r.ToRewardString(coinWord));
    return text;
}

void DialogDailyReward::StartTodayRewardSequence() {
    platform::Application* app = App();
    // Works from the fields as they stand when it runs, not when it was queued, so a signing begun
    // or finished during the short delay is shown correctly.
    auto step = [this] {
        ui::SetDialogText(*lblRewardText, RewardText());
        // Read again at each sequence, so a changed remote value takes effect without rebuilding
        // the dialog. Zero or less switches the video offer off in ShowVideoButton.
        rewardedVideoBonusCoins =
            GameUtil::GetInstance().GetRemoteConfigValue("daily_reward_video", kDefaultVideoBonus);
        if (rewardedVideoBonusCoins > 0)
            lblVideoBonus->SetText(
                std::string("+").append(std::to_string(rewardedVideoBonusCoins)));
        ShowVideoButton();
        // A signing under way keeps the waiting cover (shown again for a repeated signing).
        const bool signingToday = isWaitingSignResult && dayToReSignIn < 1;
        // Signed wins over waiting: 2 when today is already marked, 1 while today's signing or its
        // video is awaited, otherwise 0. A pending re-sign has dayToReSignIn of 1 or more and so
        // doesn't cover today's buttons.
        SetSignButtonsState(IsSigned(rewardDataStr, currentDayOfMonth) ? 2 : signingToday ? 1 : 0);
    };
    if (app)
        app->Tasks().After(Life(), 0.1, step);
    else
        step();
}

// The video button only where the advertising service can show one; the sign button
// takes the middle when it is alone.
void DialogDailyReward::ShowVideoButton() {
    const bool video = showRewardedVideo && rewardedVideoBonusCoins > 0;
    btnSignWithRewardedVideo->SetActive(video);
    // Paired, the buttons sit at -140 and 140; alone, the sign button moves to 0.
    btnSign->position.x = video ? -140.0f : 0.0f;
}

// Switches the sign area between three states: 0 offers the buttons, 1 covers them with a spinner,
// 2 covers them with the finished text. It can be called repeatedly with the same state, since the
// old spin is dropped first.
void DialogDailyReward::SetSignButtonsState(int state) {
    signButtonsState = state;
    platform::Application* app = App();
    if (app) app->Tweens().Cancel(coverSpin);
    coverSpin = 0;
    // Puts the spinner upright, so a stopped turn leaves no tilt and the next one starts from
    // zero.
    imgCoverLoading->rotation = 0;
    // The cover replaces the buttons while it shows, so no half-hidden button invites a tap.
    btnSign->visible = state == 0;
    // Visibility is kept apart from the active switch in ShowVideoButton, so returning to state 0
    // does not bring back a video button that isn't offered.
    btnSignWithRewardedVideo->visible = state == 0;
    if (state == 0) {
        signCover->SetActive(false);
        return;
    }
    signCover->SetActive(true);
    imgCoverLoading->SetActive(state == 1);
    lblCover->SetActive(state == 2);
    if (state == 1 && app)
        coverSpin = app->Tweens().RotateBy(*imgCoverLoading, -360, 1).SetLoops(-1).Id();
    if (state == 2) lblCover->SetText(ui::Text("sign_today_finish"));
}

void DialogDailyReward::FadeSignWithoutAdsButton() {
    platform::Application* app = App();
    // Skipped while the button is not on screen, as when BuildDisplay runs for a hidden dialog;
    // the next entrance dims it instead.
    if (!app || !btnSign->ActiveInHierarchy()) return;
    btnSign->opacity = 0.7f;
    app->Tasks().After(Life(), 2, [this] { btnSign->opacity = 1; });
}

void DialogDailyReward::RefreshCoins() {
    lblCoins->SetText(GameUtil::GetCoinsStr(GameUtil::GetCoinsFromSave(), true));
}

std::string DialogDailyReward::CardCountText() const {
    const auto& me = GameUtil::GetInstance().me;
    if (!me) return "";
    return std::to_string(me->signInCardCount) + " " + ui::Text("card_count");
}

// ---- Signing ----------------------------------------------------------------------------

void DialogDailyReward::SignToday(int bonus) {
    // The record must reach today's mark: on the 17th it needs at least 17 characters. A signing
    // or video still awaited also stops here, so a double tap sends one request.
    if (rewardDataStr.empty() ||
        rewardDataStr.size() < static_cast<std::size_t>(currentDayOfMonth) || isWaitingSignResult)
        return;
    isWaitingSignResult = true;
    if (!IsSigned(rewardDataStr, currentDayOfMonth)) {
        SetSignButtonsState(1);
        // The change goes into a separate target, and rewardDataStr stays as it is until the
        // server accepts. On day 4, a record starting "1100" is sent starting "1101".
        targetAwardDataStr = WithDaySigned(rewardDataStr, currentDayOfMonth);
        // Marks the pending request as today's; a re-sign stores its day here instead, and the
        // response handler uses that to choose the cell.
        dayToReSignIn = -1;
        SendSign(false, bonus);
    } else {
        isWaitingSignResult = false;  // already signed: nothing is awaited
    }
    GameUtil::GetInstance().TrackEvent(bonus <= 0 ? "daily_reward_click_get_noads"
                                                  : "daily_reward_click_get");
}

// Common end of both kinds of signing. The caller has already set targetAwardDataStr and raised
// isWaitingSignResult, so a scene without a connection must lower the flag here or later taps
// would be ignored.
void DialogDailyReward::SendSign(bool isReSignIn, int bonus) {
    if (!accountRequests) {
        spdlog::warn("daily reward: no server connection in this scene to sign with");
        isWaitingSignResult = false;
        SetSignButtonsState(0);
        return;
    }
    DailyRewardSignData data;
    data.targetAwardDataStr = targetAwardDataStr;
    data.todayConsecutiveSignDayID = todayConsecutiveSignDayID;
    data.consecutiveSignGiftToTakeForReSignIn = consecutiveSignGiftToTakeForReSignIn;
    accountRequests->SignDailyReward(isReSignIn, true, bonus, data);
}

void DialogDailyReward::ShowForPendingSign() {
    ShowDialog();
    isWaitingSignResult = true;  // the entrance cleared it; the answer is still to come
    // A re-sign concerns an earlier day, so it leaves today's buttons as the entrance set them.
    if (dayToReSignIn < 1) SetSignButtonsState(1);  // today's signing
}

// Clears the wait for a request whose answer will not come. A lost fetch releases only the loading
// flag; a lost signing also forgets the day being re-signed.
void DialogDailyReward::OnPendingRequestLost(bool wasFetch) {
    if (wasFetch) {
        isLoadingDailyRewardData = false;
        return;
    }
    isWaitingSignResult = false;
    dayToReSignIn = -1;
    // The record was not changed by the lost request, so it still tells whether today is signed
    // and which state to return to.
    SetSignButtonsState(IsSigned(rewardDataStr, currentDayOfMonth) ? 2 : 0);
}

void DialogDailyReward::OnResignInClicked(int day) {
    GameUtil& util = GameUtil::GetInstance();
    // Cards are checked before anything else, so a player without one gets the message even while
    // another signing is awaited.
    if (!util.me || util.me->signInCardCount <= 0) {
        // Over this dialog (top-most, and painted above it), so the calendar stays open
        // behind the message.
        if (dialogMessage) dialogMessage->depth = std::max(dialogMessage->depth, depth + 1);
        if (dialogMessage)
            dialogMessage->ShowDialog(ui::Text("signin_card_x_title"),
                                      ui::Text("signin_card_x_message"), {ui::Text("no")}, nullptr,
                                      true);
        util.TrackEvent("resignin_no_card");
        return;
    }
    if (rewardDataStr.empty() || rewardDataStr.size() < static_cast<std::size_t>(day) ||
        isWaitingSignResult)
        return;
    isWaitingSignResult = true;
    util.TrackEvent("resignin_got_card");
    if (IsSigned(rewardDataStr, day)) {
        isWaitingSignResult = false;
        return;
    }
    dayToReSignIn = day;
    targetAwardDataStr = WithDaySigned(rewardDataStr, day);
    // Computed from the target, with the missed day already filled in, because closing a gap can
    // complete a run that the current record does not contain.
    consecutiveSignGiftToTakeForReSignIn = ReSignGiftLevel(
        targetAwardDataStr, day, DailyRewardUtil::GetInstance().drConsecutiveSignGiftTaken);
    SendSign(true, 0);
}

// Settles a signing once the answer is in. The order matters: record first, then coins, then the
// cell's tick, and only then the day count and the next gift, which are worked out from the record
// and the ticks.
void DialogDailyReward::OnGetDailyAwardRewardResponse(const wire::Object* reply, bool isReSignIn,
                                                      int rewardedVideoBonus) {
    // The size test refuses a target prepared from a different month's record: 31 marks can't
    // replace a record that has since been reloaded with 30.
    if (!reply || !reply->GetBoolOr("is", false) || targetAwardDataStr.empty() ||
        targetAwardDataStr.size() != rewardDataStr.size()) {
        isWaitingSignResult = false;
        return;
    }
    DailyRewardUtil& util = DailyRewardUtil::GetInstance();
    rewardDataStr = targetAwardDataStr;
    // The shared cache is updated too, so reopening the dialog on the same day shows the new mark
    // without a fetch.
    util.drRewardDataStr = targetAwardDataStr;

    long long coins = kSignCoins;
    // The gift is taken from the reply, not from the level predicted before sending. A missing
    // "cd" counts as no gift, so only the plain signing coins are added.
    const int cd = reply->GetShort("cd").value_or(kNoGift);
    const bool gift = cd >= 0 && cd < kGiftLevels;
    if (gift) {
        coins += GiftCoins(rewardsThisMonth, cd);
        // A "cd" of 1 ticks levels 0 and 1 and clears 2 and 3.
        for (int level = 0; level < kGiftLevels; ++level)
            consecutiveSignItems[static_cast<std::size_t>(level)].imgTick->SetActive(cd >= level);
    }
    // The total is kept even when the server sends a balance, since the event and the coin effect
    // below need it. A gift worth 500 with a video bonus of 200 gives kSignCoins plus 700; a
    // re-sign leaves the 200 out.
    if (rewardedVideoBonus > 0 && !isReSignIn) coins += rewardedVideoBonus;
    // The server's balance after the credit is the truth; without it, add what was paid.
    if (std::optional<std::int64_t> balance = reply->GetLong("bal"))
        GameUtil::SaveCoins(*balance);
    else
        GameUtil::AddCoins(coins);
    RefreshCoins();
    if (guiMainMenu && guiMainMenu->ActiveInHierarchy()) guiMainMenu->LoadCoinsFromSave();

    const bool reSign = isReSignIn && dayToReSignIn >= 1;
    DailyRewardCalendarDayController* cell =
        calendar->CellOf(reSign ? dayToReSignIn : currentDayOfMonth);
    if (cell) {
        // Ticked before RefreshConsecutiveDays, which counts what the cells show; in the other
        // order the new day would be missing from the count.
        cell->Tick(true);
        cell->interactable = true;
        cell->imgReSign->SetActive(false);
    }
    if (reSign) {
        // The larger level is kept, so re-signing an early day can't lower it: a level 0 result
        // after level 1 was taken stays 1.
        int level = std::max(consecutiveSignGiftToTakeForReSignIn, util.drConsecutiveSignGiftTaken);
        consecutiveSignGiftTaken = level;
        util.drConsecutiveSignGiftTaken = level;
    }
    RefreshConsecutiveDays();
    if (!gift) {
        PlaceNextGift(consecutiveSignGiftTaken);
    } else {
        // The gift the server paid is the one taken now.
        consecutiveSignGiftTaken = std::max(consecutiveSignGiftTaken, cd);
        util.drConsecutiveSignGiftTaken = cd;
        PlaceNextGift(cd);
    }

    GameUtil& game = GameUtil::GetInstance();
    if (reSign) {
        // No fetch follows a re-sign, so the card just spent is taken off the local count before
        // the label is rewritten.
        if (game.me) game.me->signInCardCount -= 1;
        lblCardCount->SetText(CardCountText());
        game.TrackEvent("daily_reward_resignin_got", "coins", static_cast<int>(coins));
        dayToReSignIn = -1;
    } else {
        SetSignButtonsState(2);
        // Stores the local date of today's signing; a re-sign skips this because it leaves today
        // itself unsigned.
        shell::PrefsUtil::SaveValue(shell::PrefsUtil::DailyAwardRedeemDate, LocalToday(), false);
        game.TrackEvent("daily_reward_got", "coins", static_cast<int>(coins));
        game.hasDisplayedDailyAwardReminder = false;
    }
    if (coinEffectController) coinEffectController->Play(coins);
    isWaitingSignResult = false;
}

// ---- The rewarded video -----------------------------------------------------------------

void DialogDailyReward::BtnSignWithRewardedVideo() {
    if (isWaitingSignResult || !showRewardedVideo) return;
    // Held for the whole video, so neither a second press nor a re-sign can start in the meantime.
    isWaitingSignResult = true;
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    SetSignButtonsState(1);
    if (platform::Application* app = App()) {
        // Drops the timer of an earlier attempt, which would otherwise reset the buttons in the
        // middle of this one.
        app->Tasks().Cancel(videoResetTask);
        videoResetTask =
            app->Tasks().After(Life(), kVideoResetSeconds, [this] { ResetRewardVideoButton(); });
    }
    // Called last, so the flag, the cover and the timer are in place even if a callback arrives at
    // once.
    showRewardedVideo();
}

void DialogDailyReward::RewardedVideoLoaded() {
    // The timer only guards against a video that does not load; once it has loaded, watching may
    // take longer than kVideoResetSeconds.
    if (platform::Application* app = App()) app->Tasks().Cancel(videoResetTask);
}

void DialogDailyReward::MuteBGMusic() {
    if (guiMainMenu) guiMainMenu->MuteBGMusic();
}

void DialogDailyReward::AfterWatchedRewardedVideo() {
    if (platform::Application* app = App()) app->Tasks().Cancel(videoResetTask);
    // Must come before SignToday, which returns without sending while this flag is set. SignToday
    // raises it again for the server's answer.
    isWaitingSignResult = false;
    if (guiMainMenu) guiMainMenu->UnPauseBackgorundMusic();
    SignToday(rewardedVideoBonusCoins);
}

// Returns to the offered buttons without a signing, for instance when the timer set in
// BtnSignWithRewardedVideo runs out.
void DialogDailyReward::ResetRewardVideoButton() {
    platform::Application* app = App();
    if (app) app->Tasks().Cancel(videoResetTask);
    if (guiMainMenu) guiMainMenu->UnPauseBackgorundMusic();
    // The waiting flag stays up until this runs, so presses during the short delay are still
    // ignored.
    auto reset = [this] {
        isWaitingSignResult = false;
        SetSignButtonsState(0);
    };
    if (app)
        app->Tasks().After(Life(), 0.2, reset);
    else
        reset();
}

// ---- Gifts and closing --------------------------------------------------------------------

void DialogDailyReward::BtnGiftDetailsClicked(int level) {
    for (int other = 0; other < kGiftLevels; ++other) {
        platform::Node* details = consecutiveSignItems[static_cast<std::size_t>(other)].details;
        // One panel is open at a time: pressing level 2 closes the others and opens its own, and
        // pressing it again closes it.
        details->SetActive(other == level ? !details->ActiveSelf() : false);
    }
}

void DialogDailyReward::BtnCloseClicked() {
    GameUtil::GetInstance().TrackEvent("daily_reward_close");
    if (needShowDialogFreeCoinsAfterClose) {
        // Lowered before hiding, so the detour to the free-coins dialog happens for this closing
        // alone and the next one is plain.
        needShowDialogFreeCoinsAfterClose = false;
        HideDialog(true);
        if (auto* freeCoins = dynamic_cast<shell::DialogBase*>(dialogFreeCoins.Get()))
            freeCoins->ShowDialog();
        return;
    }
    HideDialog(false);
}

}  // namespace economy
