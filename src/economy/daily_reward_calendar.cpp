/*
 * Draws one month of the daily reward as a grid of day cells and marks which days are signed. The
 * constructor builds all the cells once; Layout then places them for a given month, and MarkDays
 * sets their ticks and stickers from the signed-days text. The weekday and row rules come from
 * daily_reward_month.h, so the grid follows the same calendar as the gift rules. A tap reaches
 * onReSignIn only through a cell whose sticker is active.
 */
#include "economy/daily_reward_calendar.h"

#include "economy/daily_reward_month.h"
#include "platform/application.h"
#include "shell/ui_build.h"

namespace economy {

namespace ui = shell::ui;

DailyRewardCalendarDayController::DailyRewardCalendarDayController(int day)
    : Button("dr_cell"), day(day) {
    size = {80, 56};
    disabledTint = {1, 1, 1, 1};  // the gift's cell is not tappable but looks like the others
    lblDay = ui::AddLabel(*this, "lblDay", std::to_string(day), 26, {0, 0}, {80, 40});
    lblDay->valign = platform::TextVAlign::Middle;
    lblDay->color = ui::kDialogInk;
    imgTick = ui::AddSprite(*this, "imgTick", "dr_tick", {20, -12}, {40, 40});
    imgTick->SetActive(false);
    imgReSign = ui::AddSprite(*this, "imgReSign", "dr_resign", {24, 14}, {36, 28});
    imgReSign->SetActive(false);
    // The sticker is read at tap time, so MarkDays alone decides which cells respond, with no
    // handler to add or remove.
    AddClickWithSound([this] {
        if (imgReSign->ActiveSelf() && onReSignIn) onReSignIn(this->day);
    });
}

void DailyRewardCalendarDayController::Tick(bool animate) {
    imgTick->SetActive(true);
    platform::Application* app = App();
    // The tick is already active here, so a cell that is hidden or has no application still ends
    // up signed, just without the growth.
    if (!animate || !app || !ActiveInHierarchy()) return;
    imgTick->scale = {0.1f, 0.1f, 1};
    app->Tweens().Scale(*imgTick, {1, 1, 1}, 0.7).SetEase(platform::Ease::OutElastic);
}

CalendarController::CalendarController() : Node("CalendarController") {
    lblMonth = ui::AddLabel(*this, "lblMonth", "", 30, {0, startY + 100}, {400, 44});
    lblMonth->color = ui::kDialogInk;
    for (int column = 0; column < 7; ++column) {
        auto* head = ui::AddLabel(*this, "lblWeekday" + std::to_string(column),
                                  ui::Text("week_" + std::to_string(column)), 20,
                                  {startX + cellWidth * column, startY + 50}, {cellWidth, 30});
        // Columns count from Sunday as WeekdayOf does, so 0 and 6 are the weekend and get the red
        // ink.
        head->color =
            column == 0 || column == 6 ? platform::Color{0.7f, 0.16f, 0.1f, 1} : ui::kDialogInk;
        lblWeekdays[static_cast<std::size_t>(column)] = head;
    }
    todayMarker = ui::AddSprite(*this, "imgTodayMarker", "dr_today", {0, 0}, {88, 64});
    todayMarker->SetActive(false);
    // Index k holds day k + 1 for good; CellOf and Layout depend on this order.
    for (int k = 0; k < kCells; ++k)
        dayControllerArr[static_cast<std::size_t>(k)] =
            Add<DailyRewardCalendarDayController>("Day" + std::to_string(k + 1), k + 1);
    lblToday = ui::AddLabel(*this, "lblToday", ui::Text("today"), 15, {0, 0}, {76, 20});
    lblToday->color = {0.7f, 0.16f, 0.1f, 1};
    lblToday->SetActive(false);
    todayMarker->depth = -1;  // behind the cells
    lblToday->depth = 2;
}

// Expects today to be a day of the month, because the marker and its label move only when the loop
// reaches that day.
void CalendarController::Layout(int year, int month, int today, int daysInMonth) {
    for (int k = 0; k < kCells; ++k) {
        DailyRewardCalendarDayController* cell = dayControllerArr[static_cast<std::size_t>(k)];
        const int day = k + 1;
        if (k >= daysInMonth) {
            cell->SetActive(false);
            continue;
        }
        // Needed when a longer month follows a shorter one that hid this cell.
        cell->SetActive(true);
        CellPlace place = PlaceOfDay(year, month, day);
        // In a month that starts on a Wednesday, day 15 is column 3, row 2, so its centre is x =
        // -252 + 84 * 3 = 0 and y = 150 - 60 * 2 = 30.
        cell->position = {startX + cellWidth * place.column, startY - cellHeight * place.row, 0};
        cell->lblDay->opacity = day > today ? 0.5f : 1.0f;
        // Today's cell holds the word "today" in its upper part and its number below it,
        // inside the cell's border; the marker frames the cell.
        cell->lblDay->position.y = day == today ? kTodayDayY : 0;
        if (day == today) {
            todayMarker->SetActive(true);
            todayMarker->position = cell->position;
            lblToday->SetActive(true);
            lblToday->position = {cell->position.x, cell->position.y + kTodayLabelY, 0};
        }
    }
    lblMonth->SetText(ui::Text("month_" + std::to_string(month)));
}

// Both branches set both sprites, so it can run again with a new record and leave no stale mark.
// With today 10, an unsigned day 9 gets the sticker, while an unsigned day 10 or 11 shows nothing.
void CalendarController::MarkDays(const std::string& record, int today, int daysInMonth) {
    for (int day = 1; day <= daysInMonth && day <= kCells; ++day) {
        DailyRewardCalendarDayController* cell = CellOf(day);
        if (IsSigned(record, day)) {
            cell->imgTick->SetActive(true);
            cell->imgReSign->SetActive(false);
        } else {
            cell->imgTick->SetActive(false);
            cell->imgReSign->SetActive(day < today);
        }
    }
}

DailyRewardCalendarDayController* CalendarController::CellOf(int day) const {
    if (day < 1 || day > kCells) return nullptr;
    return dayControllerArr[static_cast<std::size_t>(day - 1)];
}

}  // namespace economy
