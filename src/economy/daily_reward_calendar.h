#pragma once
// The daily reward's calendar: CalendarController lays out the month's 31 day cells by
// weekday column and week row, with the month's name, the weekday heads and the today
// marker; DailyRewardCalendarDayController is one day cell (its number, a tick once signed,
// a re-sign sticker on a missed day that a sign-in card can still sign).

#include <array>
#include <functional>
#include <string>

#include "platform/button.h"
#include "platform/label.h"
#include "platform/sprite.h"

namespace economy {

class DailyRewardCalendarDayController : public platform::Button {
public:
    explicit DailyRewardCalendarDayController(int day);

    int day;
    platform::Label* lblDay = nullptr;
    platform::Sprite* imgTick = nullptr;    // signed
    platform::Sprite* imgReSign = nullptr;  // missed; a sign-in card can sign it
    // Called 0.1 s after a tap on a cell that shows the re-sign sticker.
    std::function<void(int day)> onReSignIn;

    bool IsSignedOnScreen() const { return imgTick->ActiveSelf(); }
    // Shows the tick; grows it from 0.1 to full size in 0.7 s when asked and the cell shows.
    void Tick(bool animate);
};

class CalendarController : public platform::Node {
public:
    static constexpr int kCells = 31;
    // Inside today's cell (80 x 56, centred on 0): the word "today" above, the number below.
    static constexpr float kTodayLabelY = 15;
    static constexpr float kTodayDayY = -9;

    CalendarController();

    float startX = -252;   // centre of the first column
    float startY = 150;    // centre of the first row
    float cellWidth = 84;  // the documents' 60 x 40 is too small to tap on a phone
    float cellHeight = 60;
    std::array<DailyRewardCalendarDayController*, kCells> dayControllerArr{};
    platform::Sprite* todayMarker = nullptr;
    platform::Label* lblToday = nullptr;
    platform::Label* lblMonth = nullptr;
    std::array<platform::Label*, 7> lblWeekdays{};

    // Places days 1 to daysInMonth (the others hidden), dims the days after today and
    // puts the today marker on today's cell.
    void Layout(int year, int month, int today, int daysInMonth);
    // Ticks the signed days; a missed day before today gets the re-sign sticker.
    void MarkDays(const std::string& record, int today, int daysInMonth);
    DailyRewardCalendarDayController* CellOf(int day) const;
};

}  // namespace economy
