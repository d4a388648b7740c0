/*
 * Runs a box that counts down, becomes ready to open and finally expires, all reckoned from the
 * last take time and the local clock. Update moves the status on from CountingDown, a tap sends
 * the request that fits the status, and the matching response handler starts a new countdown. The
 * last take time is kept here and in GameUtil, and the code that changes it writes both.
 * isWaitingServerResponse lets one request run at a time, so each way a request can end has to
 * clear it.
 */
#include "online/treasure_box_controller.h"

#include <spdlog/spdlog.h>

#include <charconv>
#include <cstdio>

#include "online/connection_controller.h"
#include "shell/dialog_message2.h"
#include "shell/dialog_treasure_box.h"
#include "shell/game_util.h"
#include "shell/gui_main_menu.h"
#include "shell/ui_build.h"

namespace online {

using shell::GameUtil;

namespace {

// "yyyy-MM-dd H:mm:ss": the hour has one or two digits, the rest exactly as shown, and the
// date and time must exist.
std::optional<shell::LocalDateTime> ParseTakeTime(std::string_view text) {
    shell::LocalDateTime t;
    // Consumes exactly the given count of digits from the front of text. The end check is needed
    // because from_chars stops quietly at the first character that is not a digit: "1:" would
    // otherwise pass as a two-digit number.
    auto number = [&text](std::size_t digits, int& out) {
        if (text.size() < digits) return false;
        auto [end, ec] = std::from_chars(text.data(), text.data() + digits, out);
        if (ec != std::errc() || end != text.data() + digits) return false;
        text.remove_prefix(digits);
        return true;
    };
    auto separator = [&text](char c) {
        if (text.empty() || text.front() != c) return false;
        text.remove_prefix(1);
        return true;
    };
    if (!number(4, t.year) || !separator('-') || !number(2, t.month) || !separator('-') ||
        !number(2, t.day) || !separator(' '))
        return std::nullopt;
    // The second character decides the width: "9:05:00" has a colon there and gives one digit,
    // "12:05:00" gives two.
    std::size_t hourDigits = text.size() > 1 && text[1] != ':' ? 2 : 1;
    if (!number(hourDigits, t.hour) || !separator(':') || !number(2, t.minute) ||
        !separator(':') || !number(2, t.second) || !text.empty())
        return std::nullopt;
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 ||
        t.second > 59)
        return std::nullopt;
    // The round trip through seconds yields a real calendar date, so a day that does not exist
    // comes back different and is refused.
    if (shell::FromSeconds(t.Seconds()) != t) return std::nullopt;  // 31 April and the like
    return t;
}

}  // namespace

const char* BoxStatusName(TreasureBoxController::BoxStatus status) {
    switch (status) {
        case TreasureBoxController::BoxStatus::CountingDown: return "CountingDown";
        case TreasureBoxController::BoxStatus::ReadyToTakeCoins: return "ReadyToTakeCoins";
        case TreasureBoxController::BoxStatus::Expired: return "Expired";
    }
    // Reached only by a value outside the enum; the switch has no default, which lets a compiler
    // warn when a status is added without a name.
    return "";
}

// The timer label and the action button occupy the same spot, so each look shows one of them. Box
// and action button share one handler, and the status decides what a tap means.
TreasureBoxController::TreasureBoxController(std::string name) : Node(std::move(name)) {
    size = {200, 230};
    namespace ui = shell::ui;
    imgGlow = ui::AddSprite(*this, "imgGlow", "coin_stack", {0, 60}, {120, 80});
    btnBox = ui::AddButton(*this, "btnTreasureBox", "treasure_box", {0, 20}, {160, 140}, "");
    imgBox = btnBox;
    lblTimer = ui::AddLabel(*this, "lblTreasureBoxTimer", "", 26, {0, -75}, {200, 40});
    btnAction = ui::AddButton(*this, "btnTreasureBoxAction", "btn_box_open", {0, -75},
                              {170, 64}, "");
    lblMessage = ui::AddLabel(*this, "lblTreasureBoxMessage", "", 20, {0, -125}, {260, 36});
    btnHelp = ui::AddButton(*this, "btnTreasureBoxHelp", "btn_blue_s", {80, 75}, {44, 44}, "?");
    btnBox->AddClickWithSound([this] { TreasureBoxClicked(); });
    btnAction->AddClickWithSound([this] { TreasureBoxClicked(); });
    btnHelp->AddClickWithSound([this] {
        if (dialogTreasureBox) dialogTreasureBox->ShowDialog();
    });
    lblMessage->SetActive(false);
    ShowCountingLook();
}

// Takes over the time kept in GameUtil, but leaves the status alone.
void TreasureBoxController::OnEnable() {
    treasureBoxLastGetTime = GameUtil::GetInstance().treasureBoxLastGetTime;
}

// Hours are neither padded nor capped, while minutes and seconds have two digits: 3725 gives
// "1:02:05". Negative input shows as "0:00:00".
std::string TreasureBoxController::FormatTimeLeft(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

void TreasureBoxController::RefresTreasureBoxLastGetCoinsTime(const std::string& timeStr) {
    // Earliest() stands for no known take time. Update recognises it and leaves out the expired
    // message, since nothing the player had has run out.
    shell::LocalDateTime last = shell::LocalDateTime::Earliest();
    if (timeStr.size() >= 19) {
        if (auto parsed = ParseTakeTime(std::string_view(timeStr).substr(0, 19)))
            last = *parsed;
        else
            spdlog::warn("treasure box: unreadable last take time \"{}\"", timeStr);
    }
    treasureBoxLastGetTime = last;
    GameUtil::GetInstance().treasureBoxLastGetTime = last;
    // The status always restarts at CountingDown, even if the box is already due, because that is
    // the only status from which Update works out the right one.
    boxStatus = BoxStatus::CountingDown;
    ShowCountingLook();
}

// Begins a fresh period at the present local time, so it must be called only after the server has
// accepted the take or the reset.
void TreasureBoxController::StartCountDown() {
    treasureBoxLastGetTime = shell::LocalNow();
    GameUtil::GetInstance().treasureBoxLastGetTime = treasureBoxLastGetTime;
    boxStatus = BoxStatus::CountingDown;
    ShowCountingLook();
}

// Undoes the looks of both the ready and the expired box. It does not touch lblMessage, which has
// to be hidden separately.
void TreasureBoxController::ShowCountingLook() {
    lblTimer->SetActive(true);
    btnAction->SetActive(false);
    btnBox->SetSprite("treasure_box");
    imgGlow->SetActive(false);
    btnHelp->SetActive(true);
}

void TreasureBoxController::Update(float) {
    // A request lost with a failed reconnection must not leave the box untappable.
    if (isWaitingServerResponse && connection && !connection->isConnecting &&
        !connection->IsConnectedToServer())
        isWaitingServerResponse = false;
    // Ready and Expired are settled once per countdown; they last until a new take time or
    // StartCountDown sets the status back.
    if (boxStatus != BoxStatus::CountingDown) return;
    const bool hasTaken = treasureBoxLastGetTime != shell::LocalDateTime::Earliest();
    std::int64_t elapsed = shell::LocalNow().Seconds() - treasureBoxLastGetTime.Seconds();
    // Expiry is tested first because an expired box also meets the plain period test below. With a
    // period of 100 and an expiry time of 150, 99 still counts down, 100 to 150 is ready and 151
    // is expired.
    if (elapsed >= treasureBoxPeriod && elapsed > treasureBoxExpireTime) {
        boxStatus = BoxStatus::Expired;
        treasureBoxTimeLeftTotalSeconds = 0;
        if (hasTaken) {
            lblMessage->SetText(shell::ui::Text("tb_expired"));
            lblMessage->SetActive(true);
        }
        lblTimer->SetText("-");
        lblTimer->SetActive(false);
        btnAction->SetSprite("btn_box_wait");
        btnAction->SetActive(true);
        imgGlow->SetActive(true);
        btnHelp->SetActive(false);
    } else if (elapsed >= treasureBoxPeriod) {
        boxStatus = BoxStatus::ReadyToTakeCoins;
        treasureBoxTimeLeftTotalSeconds = 0;
        lblTimer->SetText("-");
        lblTimer->SetActive(false);
        btnAction->SetSprite("btn_box_open");
        btnAction->SetActive(true);
        btnBox->SetSprite("treasure_box_open");
        imgGlow->SetActive(true);
        btnHelp->SetActive(false);
    } else {
        // Recomputed from the clock on each update instead of being reduced by the frame time, so
        // pauses between frames cause no drift.
        treasureBoxTimeLeftTotalSeconds = treasureBoxPeriod - elapsed;
        lblTimer->SetText(FormatTimeLeft(treasureBoxTimeLeftTotalSeconds));
    }
}

void TreasureBoxController::TreasureBoxClicked() {
    switch (boxStatus) {
        case BoxStatus::CountingDown:
            if (dialogTreasureBox) dialogTreasureBox->ShowDialog();
            return;
        case BoxStatus::ReadyToTakeCoins:
        case BoxStatus::Expired: {
            // Taps are dropped while an answer is due, so a double tap cannot ask for the coins
            // twice.
            if (isWaitingServerResponse || !connection) return;
            isWaitingServerResponse = true;
            auto& requests = connection->accountRequests;
            // An expired box pays nothing: its tap only asks for the countdown to begin again.
            if (boxStatus == BoxStatus::ReadyToTakeCoins)
                requests.TreasureBoxTakeCoins(true);
            else
                requests.TreasureBoxResetCountDown(true);
            return;
        }
    }
}

// With a dialog the box stays locked until the player answers it; without one the lock has to be
// released at once. The status is unchanged, so the same request can be tried again.
void TreasureBoxController::ShowFailure() {
    if (!dialogMessage) {
        isWaitingServerResponse = false;
        return;
    }
    dialogMessage->ShowDialog(shell::ui::Text("treasure_box"), shell::ui::Text("tb_pick_fail"),
                              {shell::ui::Text("ok")}, [this](const std::string&) {
                                  isWaitingServerResponse = false;
                              });
}

void TreasureBoxController::OnTreasureBoxTakeCoinsResponse(const wire::Object& reply) {
    const std::string text = reply.GetUtfStringOr("tbd", "0");
    long long coins = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), coins);
    // The whole text must be a number: "12x" parses as 12 but stops early, so it counts as 0 and
    // ends as a failure, like a missing "tbd".
    if (ec != std::errc() || end != text.data() + text.size()) coins = 0;
    if (coins <= 0) {
        ShowFailure();
        return;
    }
    // The balance is the server's: its "bal" when it sends one.
    if (auto balance = reply.GetLong("bal"))
        GameUtil::SaveCoins(*balance);
    else
        GameUtil::AddCoins(coins);
    GameUtil& util = GameUtil::GetInstance();
    // Read back after the save, so the player object in memory agrees with the saved balance
    // whichever branch stored it.
    if (util.me) util.me->coins = GameUtil::GetCoinsFromSave();
    if (guiMainMenu && util.CurrentGamePage() == shell::GamePage::MainMenu)
        guiMainMenu->LoadCoinsFromSave();
    StartCountDown();
    util.TrackEvent("treasure_box_take", "coins", static_cast<int>(coins));
    isWaitingServerResponse = false;
}

void TreasureBoxController::OnTreasureBoxResetCountDownResponse(const wire::Object& reply) {
    // Only the exact text "1" means success here; unlike in the take reply, the value is not an
    // amount.
    if (reply.GetUtfStringOr("tbd", "") != "1") {
        ShowFailure();
        return;
    }
    StartCountDown();
    // Clears the expired message, which would otherwise stay under the running timer.
    lblMessage->SetActive(false);
    isWaitingServerResponse = false;
}

}  // namespace online
