// The treasure box's clock: the count-down, full and expired states from the last take
// time, and the replies of the server, against a fixed local clock.

#include "online/treasure_box_controller.h"

#include <gtest/gtest.h>

#include "platform/save_file.h"
#include "shell/game_util.h"
#include "shell/prefs_util.h"
#include "support/temp_dir.h"
#include "shell/local_time.h"

namespace {

using online::TreasureBoxController;
using Status = TreasureBoxController::BoxStatus;

// Noon on the first of March makes the longer offsets cross a month end: 28 hours earlier is
// 2026-02-28 08:00:00.
const shell::LocalDateTime kNow{2026, 3, 1, 12, 0, 0};

// The constructor installs the fixed time and the destructor passes an empty source, so kNow does
// not carry over into tests that run later. Declare it before the first controller in a test.
struct FixedClock {
    FixedClock() {
        shell::SetLocalTimeSource([] { return kNow; });
    }
    ~FixedClock() { shell::SetLocalTimeSource({}); }
};

// Subtracts on the plain count of seconds, so FromSeconds does the borrowing across midnight and
// month ends. The text is 19 characters long, for example Ago(60) is "2026-03-01 11:59:00".
std::string Ago(std::int64_t seconds) {
    shell::LocalDateTime t = shell::FromSeconds(kNow.Seconds() - seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return text;
}

TEST(TreasureBoxController, TheLastTakeTimeDecidesTheState) {
    FixedClock clock;
    // The rows sit on the edges of two periods. The count-down lasts 4 hours (14400 s), so a take
    // 3:59:50 ago leaves 0:00:10. At exactly 4 hours the coins are ready, and they stay so up to
    // and including 28 hours; one second more is expired. The message belongs only to a real take
    // that lapsed, not to an empty or unreadable time, although both give Expired.
    struct Case {
        std::string tbt;
        Status status;
        std::string timer;
        bool expiredMessage;
    } cases[] = {
        {Ago(3 * 3600 + 59 * 60 + 50), Status::CountingDown, "0:00:10", false},
        {Ago(14400 - (5 * 60 + 9)), Status::CountingDown, "0:05:09", false},
        {Ago(1), Status::CountingDown, "3:59:59", false},
        {Ago(4 * 3600), Status::ReadyToTakeCoins, "-", false},
        {Ago(28 * 3600), Status::ReadyToTakeCoins, "-", false},
        {Ago(28 * 3600 + 1), Status::Expired, "-", true},
        {"", Status::Expired, "-", false},                     // never taken
        {"2026-02-30 1:00:00", Status::Expired, "-", false},   // no such day: never taken
        {"garbage text that is long", Status::Expired, "-", false},
        {Ago(60) + ".000 trailing", Status::CountingDown, "3:59:00", false},  // first 19 only
    };
    for (const Case& c : cases) {
        TreasureBoxController box;
        box.RefresTreasureBoxLastGetCoinsTime(c.tbt);
        box.Update(0);
        EXPECT_EQ(box.boxStatus, c.status) << c.tbt;
        // The "-" in the other rows is only a filler and is compared with nothing.
        if (c.status == Status::CountingDown) {
            EXPECT_EQ(box.lblTimer->ShownText(), c.timer) << c.tbt;
        }
        EXPECT_EQ(box.lblMessage->ActiveSelf(), c.expiredMessage) << c.tbt;
        EXPECT_EQ(box.btnAction->ActiveSelf(), c.status != Status::CountingDown) << c.tbt;
        EXPECT_EQ(box.btnHelp->ActiveSelf(), c.status == Status::CountingDown) << c.tbt;
    }
}

TEST(TreasureBoxController, OnlyAPositiveAmountFromTheServerCreditsAndRestarts) {
    FixedClock clock;
    testing_support::TempDir dir;
    platform::SaveStore store{dir.Path()};
    shell::PrefsUtil::Bind(&store);
    // Coins start at 1000. An accepted "500" gives 1500 by addition, or 1700 when the reply
    // carries a balance. A refused amount leaves 1000 even if a balance came with it, as the "0"
    // row shows.
    struct Case {
        const char* tbd;
        bool hasBalance;
        std::int64_t coinsAfter;
        Status status;
    } cases[] = {
        {"500", true, 1700, Status::CountingDown},  // the server's balance wins
        {"500", false, 1500, Status::CountingDown},
        {"0", true, 1000, Status::ReadyToTakeCoins},
        {"-5", false, 1000, Status::ReadyToTakeCoins},
        {"12x", false, 1000, Status::ReadyToTakeCoins},
        {"", false, 1000, Status::ReadyToTakeCoins},
    };
    for (const Case& c : cases) {
        shell::GameUtil::SaveCoins(1000);
        TreasureBoxController box;
        // Five hours lies inside the ready period of 4 to 28 hours, so a later CountingDown can
        // only come from the reply.
        box.RefresTreasureBoxLastGetCoinsTime(Ago(5 * 3600));
        box.Update(0);
        ASSERT_EQ(box.boxStatus, Status::ReadyToTakeCoins);
        // Set by hand because no request is sent here. It has to be cleared for refused amounts as
        // well as for accepted ones.
        box.isWaitingServerResponse = true;
        wire::Object reply;
        reply.PutUtfString("tbd", c.tbd);
        if (c.hasBalance) reply.PutLong("bal", 1700);
        box.OnTreasureBoxTakeCoinsResponse(reply);
        box.Update(0);
        EXPECT_EQ(shell::GameUtil::GetCoinsFromSave(), c.coinsAfter) << c.tbd;
        EXPECT_EQ(box.boxStatus, c.status) << c.tbd;
        EXPECT_FALSE(box.isWaitingServerResponse) << c.tbd;  // no message dialog here
    }
    // The binding is a pointer to the local store, so it is taken back before the store is
    // destroyed.
    shell::PrefsUtil::Bind(nullptr);
}

TEST(TreasureBoxController, ARestartCountsOnlyWhenTheServerSaysOne) {
    FixedClock clock;
    // Only the exact text "1" restarts the clock; "11" is there to catch a comparison of just the
    // first character.
    for (const char* tbd : {"1", "0", "", "11"}) {
        TreasureBoxController box;
        box.RefresTreasureBoxLastGetCoinsTime("");
        box.Update(0);
        ASSERT_EQ(box.boxStatus, Status::Expired);
        wire::Object reply;
        reply.PutUtfString("tbd", tbd);
        box.OnTreasureBoxResetCountDownResponse(reply);
        box.Update(0);
        EXPECT_EQ(box.boxStatus, std::string(tbd) == "1" ? Status::CountingDown : Status::Expired)
            << tbd;
        if (std::string(tbd) == "1") {
            // The clock stands still between the reply and the update, so the full four hours are
            // still shown.
            EXPECT_EQ(box.lblTimer->ShownText(), "4:00:00");
        }
    }
}

}  // namespace
