// The daily reward against a real hanvel-server: the server's date (its test clock moved
// with the admin command) and its month record decide every sign; the calendar shows the
// answer. The phone's own clock moving on changes nothing the server has not agreed to.

#include <gtest/gtest.h>

#include <algorithm>

#include "integration/coin_fixture.h"
#include "integration/headless_client.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace {

using testing_support::HasDialog;
using testing_support::HeadlessClient;
using testing_support::LedgerRows;
using testing_support::OffsetToNextMonth;
using testing_support::TestServer;

// Each test gets a new fixture object, so its server, installation folder and account id are not
// carried into the next test. Within a test the usual order is SetClock, then Open, then taps
// checked three ways: the client's dump, its coins and the server's ledger rows.
class DailyRewardTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()) << server.Log(); }

    std::string Address() const { return "127.0.0.1:" + std::to_string(server.Port()); }

    // A client of the installation, logged in, with the reminder's calendar open and read.
    std::unique_ptr<HeadlessClient> Open() {
        // Clients opened one after another share inst.dir, so they act as restarts of one
        // installation. The checks are EXPECT and not ASSERT because this function returns a
        // value, and a fatal assertion needs a void function.
        auto client = std::make_unique<HeadlessClient>(
            inst.dir, Address(), std::vector<std::string>{}, std::vector<std::string>{}, true);
        auto dump = client->WaitUntil("loggedIn", "true");
        EXPECT_TRUE(dump && (*dump)["loggedIn"] == true) << client->Stderr() << server.Log();
        // Ledger and GiveCards look the account up by this id, so a test must have called Open
        // before using either.
        if (dump) id = (*dump)["myId"];
        dump = client->WaitUntil("dailyReward.loading", "false");
        EXPECT_TRUE(dump && dump->contains("dailyReward")) << client->Stderr();
        client->Send("wait 0.3");  // the buttons follow the month 0.1 s later
        return client;
    }

    // The offset is in seconds from the real time, not from the last offset set, so a later call
    // replaces the day instead of adding to it. A failed assertion here ends this helper only; the
    // test body still runs on, marked as failed.
    void SetClock(int64_t offset) {
        std::string out;
        ASSERT_EQ(server.Admin({"clock-offset", std::to_string(offset)}, &out), 0) << out;
    }

    int Ledger(const std::string& type) { return LedgerRows(server, id, type); }

    // The update must change exactly one row, so the account has to exist already; the client sees
    // the cards at its next login.
    void GiveCards(int cards) { ASSERT_TRUE(testing_support::SetSignInCards(server, id, cards)); }

    // Declared before inst, so the server is destroyed after the installation folder has been
    // removed.
    TestServer server{nlohmann::json{{"economy", {{"testClock", true}}}}};
    testing_support::CoinInstallation inst;
    std::string id;
};

TEST_F(DailyRewardTest, TodaySignsOnceEvenWhenThePhonesClockMovesOnADay) {
    // The base is noon on the 1st, and 2 * 86400 = 172800 seconds more gives noon on the 3rd. Noon
    // keeps the date steady while the test runs, even if a clock change shifts it by an hour.
    SetClock(OffsetToNextMonth() + 2 * 86400);  // the 3rd of next month
    auto client = Open();
    auto dump = client->Dump();
    ASSERT_TRUE(dump && dump->contains("dailyReward"));
    const auto& before = (*dump)["dailyReward"];
    ASSERT_EQ(before["today"], 3) << before.dump();
    // The days array counts from 0 and today counts from 1: days[0] is the 1st, days[2] the 3rd.
    EXPECT_EQ(before["days"][0], "missed");
    EXPECT_EQ(before["days"][2], "today");
    EXPECT_EQ(before["signButtons"], "ready");
    EXPECT_EQ(before["videoButton"], true);
    // Copied out as a number, because dump is assigned anew below and the reference before must
    // not be used after that.
    const long long start = (*dump)["coins"];

    client->Send("tap BtnSign");
    dump = client->WaitUntil("dailyReward.signButtons", "signed");
    ASSERT_TRUE(dump);
    ASSERT_EQ((*dump)["dailyReward"]["signButtons"], "signed") << client->Stderr() << server.Log();
    EXPECT_EQ((*dump)["dailyReward"]["days"][2], "signed");
    EXPECT_EQ((*dump)["dailyReward"]["consecutive"], 1);
    EXPECT_EQ((*dump)["coins"], start + 1000);
    EXPECT_EQ(Ledger("dr_sign"), 1);

    // A day later on the phone only: the calendar asks the server again, which still says
    // today, signed.
    client->Send("tap btnClose\nwait 1\nbackground 86400\ntap BtnDailyReward\nwait 0.2");
    dump = client->WaitUntil("dailyReward.loading", "false");
    client->Send("wait 0.5");
    dump = client->Dump();
    ASSERT_TRUE(dump && dump->contains("dailyReward")) << client->Stderr();
    EXPECT_EQ((*dump)["dailyReward"]["today"], 3);
    EXPECT_EQ((*dump)["dailyReward"]["signButtons"], "signed");
    EXPECT_EQ((*dump)["coins"], start + 1000);
    EXPECT_EQ(Ledger("dr_sign"), 1);
    EXPECT_EQ(client->Quit(), 0);

    // The next start on the same day: no reminder (the reward was taken), and the calendar
    // the button opens is the server's, signed.
    HeadlessClient again(inst.dir, Address(), {}, {}, true);
    // This client is not made through Open, which expects the calendar to come up by itself; here
    // it has to stay closed until its button is tapped.
    dump = again.WaitUntil("loggedIn", "true");
    ASSERT_TRUE(dump && (*dump)["loggedIn"] == true) << again.Stderr();
    // Gives a reminder time to appear, so that its absence in the next dump means something.
    again.Send("wait 1");
    dump = again.Dump();
    ASSERT_TRUE(dump);
    EXPECT_FALSE(HasDialog(*dump, "DialogDailyReward")) << dump->dump();
    again.Send("tap BtnDailyReward");
    dump = again.WaitUntil("dailyReward.signButtons", "signed");
    ASSERT_TRUE(dump && dump->contains("dailyReward")) << again.Stderr();
    EXPECT_EQ((*dump)["dailyReward"]["days"][2], "signed");
    EXPECT_EQ((*dump)["coins"], start + 1000);
    EXPECT_EQ(again.Quit(), 0);
}

TEST_F(DailyRewardTest, AMissedDaySignedWithACardTakesTheCardAndWithoutOneSendsNothing) {
    SetClock(OffsetToNextMonth() + 2 * 86400);  // the 3rd: days 1 and 2 missed
    // This first run also sets id, which GiveCards needs, and it quits before the second client
    // uses the same folder.
    Open()->Quit();                             // the account exists now
    GiveCards(1);
    auto client = Open();  // the login reads the card
    auto dump = client->Dump();
    ASSERT_TRUE(dump && dump->contains("dailyReward"));
    EXPECT_EQ((*dump)["dailyReward"]["cards"], 1);
    EXPECT_EQ((*dump)["labels"]["lblCardCount"], "1 make-up cards");
    const long long start = (*dump)["coins"];

    client->Send("tap Day1");
    dump = client->WaitUntil("dailyReward.cards", "0");
    ASSERT_TRUE(dump);
    ASSERT_EQ((*dump)["dailyReward"]["cards"], 0) << client->Stderr() << server.Log();
    EXPECT_EQ((*dump)["dailyReward"]["days"][0], "signed");
    // Only the tapped day changes: one card pays for one missed day, and day 2 stays open for the
    // attempt without a card.
    EXPECT_EQ((*dump)["dailyReward"]["days"][1], "missed");
    EXPECT_EQ((*dump)["dailyReward"]["signButtons"], "ready") << "today is still to sign";
    EXPECT_EQ((*dump)["coins"], start + 1000);
    EXPECT_EQ(Ledger("dr_resign"), 1);

    // No card left: the message only, over the calendar; nothing reaches the server.
    client->Send("tap Day2");
    dump = client->WaitUntil("dialogs", "DialogMessage2");
    ASSERT_TRUE(dump && HasDialog(*dump, "DialogMessage2")) << client->Stderr();
    EXPECT_TRUE(HasDialog(*dump, "DialogDailyReward"));
    std::string message = (*dump)["labels"]["lblMessage"];
    std::replace(message.begin(), message.end(), '\n', ' ');  // wrapped to the dialog
    EXPECT_EQ(message, "You have no make-up cards left to sign in for a missed day.");
    client->Send("tap button1\nwait 1");
    dump = client->Dump();
    ASSERT_TRUE(dump);
    EXPECT_FALSE(HasDialog(*dump, "DialogMessage2"));
    EXPECT_TRUE(HasDialog(*dump, "DialogDailyReward")) << "the calendar stays usable";
    EXPECT_EQ((*dump)["dailyReward"]["days"][1], "missed");
    EXPECT_EQ((*dump)["dailyReward"]["waiting"], false);
    EXPECT_EQ((*dump)["coins"], start + 1000);
    EXPECT_EQ(Ledger("dr_resign"), 1);

    // The card is the server's: a fresh login still counts none.
    client->Quit();
    // Open runs before the assignment destroys the old client, hence the explicit Quit first. The
    // calendar comes up by itself again because today is still unsigned.
    client = Open();
    dump = client->Dump();
    ASSERT_TRUE(dump && dump->contains("dailyReward"));
    EXPECT_EQ((*dump)["dailyReward"]["cards"], 0);
    EXPECT_EQ((*dump)["dailyReward"]["days"][0], "signed");
    EXPECT_EQ(client->Quit(), 0);
}

TEST_F(DailyRewardTest, TheGiftsComeOnceAtFiveTenFifteenAndTheFullMonth) {
    // Kept for the whole test, so day n is base + (n - 1) * 86400; day 5, for example, is base +
    // 345600.
    const int64_t base = OffsetToNextMonth();
    SetClock(base);
    auto client = Open();
    auto dump = client->Dump();
    ASSERT_TRUE(dump && dump->contains("dailyReward"));
    const int days = static_cast<int>((*dump)["dailyReward"]["days"].size());
    // At least 28 days also keeps the full-month gift apart from the one at day 15.
    ASSERT_GE(days, 28);
    EXPECT_EQ((*dump)["dailyReward"]["giftMarker"]["day"], 5);
    const long long start = (*dump)["coins"];

    std::vector<std::pair<int, int>> gifts;  // (day, gift level taken after it)
    // Stands for no gift yet: while giftTaken is still -1, on days 1 to 4, nothing is recorded.
    int taken = -1;
    for (int day = 1; day <= days; ++day) {
        if (day > 1) {
            // The server's day moves first, then the phone's by the same 86400 seconds, so the
            // reopened calendar finds a new day to sign.
            SetClock(base + int64_t(day - 1) * 86400);
            client->Send("tap btnClose\nwait 1\nbackground 86400\ntap BtnDailyReward\nwait 0.2");
            dump = client->WaitUntil("dailyReward.today", std::to_string(day));
            ASSERT_TRUE(dump && (*dump)["dailyReward"]["today"] == day) << client->Stderr();
            dump = client->WaitUntil("dailyReward.signButtons", "ready");
            ASSERT_TRUE(dump && (*dump)["dailyReward"]["signButtons"] == "ready") << day;
        }
        client->Send("tap BtnSign");
        dump = client->WaitUntil("dailyReward.signButtons", "signed");
        ASSERT_TRUE(dump && (*dump)["dailyReward"]["signButtons"] == "signed")
            << "day " << day << client->Stderr() << server.Log();
        const auto& d = (*dump)["dailyReward"];
        EXPECT_EQ(d["consecutive"], day);
        // giftTaken is the index of the latest gift, so a change marks the day that earned one,
        // and the same number picks its entry in gifts.
        if (d["giftTaken"] != taken) {
            taken = d["giftTaken"];
            gifts.push_back({day, taken});
            EXPECT_EQ(d["gifts"][taken]["taken"], true) << "day " << day;
        }
    }
    EXPECT_EQ(gifts, (std::vector<std::pair<int, int>>{{5, 0}, {10, 1}, {15, 2}, {days, 3}}));
    dump = client->Dump();
    ASSERT_TRUE(dump);
    // 1000 for each day plus 16000 in gifts: a 30-day month ends at start + 46000.
    EXPECT_EQ((*dump)["coins"], start + days * 1000LL + 1000 + 2000 + 3000 + 10000);
    EXPECT_EQ((*dump)["dailyReward"]["giftMarker"]["day"], -1) << "nothing left to earn";
    // One row per gift type shows that none was paid twice, which the total alone would not tell
    // apart.
    for (const char* gift : {"dr_gift_0", "dr_gift_1", "dr_gift_2", "dr_gift_3"})
        EXPECT_EQ(Ledger(gift), 1) << gift;
    EXPECT_EQ(Ledger("dr_sign"), days);
    EXPECT_EQ(client->Quit(), 0);
}

TEST_F(DailyRewardTest, AVideoWatchedToTheEndAddsTheServersBonusAndOneClosedEarlyNothing) {
    SetClock(OffsetToNextMonth());
    auto client = Open();
    auto dump = client->WaitUntil("dailyReward.signButtons", "ready");
    ASSERT_TRUE(dump && (*dump)["dailyReward"]["videoButton"] == true) << dump->dump();
    EXPECT_EQ((*dump)["labels"]["lblVideoBonus"], "+100");
    const long long start = (*dump)["coins"];

    // Closed before its end: nothing earned, nothing sent, the buttons usable again.
    client->Send("tap BtnSignWithRewardedVideo\nwait 1\nwait 2.5\ntap btnAdClose\nwait 1");
    dump = client->Dump();
    ASSERT_TRUE(dump);
    EXPECT_EQ((*dump)["dailyReward"]["signButtons"], "ready") << dump->dump();
    EXPECT_EQ((*dump)["dailyReward"]["waiting"], false);
    EXPECT_EQ((*dump)["coins"], start);
    EXPECT_EQ(Ledger("dr_sign"), 0);

    // Watched to the end: today signed with the bonus the server allows.
    client->Send("tap BtnSignWithRewardedVideo\nwait 1\nwait 3.5\ntap btnAdClose");
    dump = client->WaitUntil("dailyReward.signButtons", "signed");
    ASSERT_TRUE(dump && (*dump)["dailyReward"]["signButtons"] == "signed")
        << client->Stderr() << server.Log();
    // 1000 for the day plus the 100 the label promised; the ledger holds them as two rows, dr_sign
    // and dr_video.
    EXPECT_EQ((*dump)["coins"], start + 1100);
    EXPECT_EQ(Ledger("dr_sign"), 1);
    EXPECT_EQ(Ledger("dr_video"), 1);
    EXPECT_EQ(client->Quit(), 0);
}

}  // namespace
