// DialogDailyReward on its own: what a sign sends, what it does with the server's answer,
// the calendar of a leap February, and the rewarded-video path (its 10 s reset). The
// requests go to a channel that records them, as the connection would send them.

#include "economy/dialog_daily_reward.h"

#include <gtest/gtest.h>

#include <vector>

#include "economy/account_requests.h"
#include "economy/daily_reward_util.h"
#include "economy/reply_scrambler.h"
#include "shell/shell_fixture.h"

namespace economy {
namespace {

// Keeps its own copy of a request, so a test can read the parameters after the call that sent them
// has returned.
struct Sent {
    std::string cmd;
    wire::Object params;
};

// Reports that it is ready at once, so a request is recorded without a reconnection. No reply
// comes back by itself; each test hands the answer to the dialog.
class RecordingChannel : public AccountChannel {
public:
    bool IsReadyForAccountRequests() override { return true; }
    void SendAccountRequest(const std::string& cmd, const wire::Object& params) override {
        sent.push_back({cmd, params});
    }
    void ReconnectForAccountRequest() override {}
    std::vector<Sent> sent;
};

std::string Marks(std::string start, std::size_t days) {
    start.append(days - start.size(), '0');
    return start;
}

// Puts the dialog into a scene of its own, hidden, with its requests wired to the recording
// channel. The scene's root adds the dialog, and the pointer here is just a way to reach it. The
// channel is declared before the requests because they are built on it.
class DialogDailyRewardTest : public shell::test::ShellTest {
protected:
    void SetUp() override {
        DailyRewardUtil::ResetInstance();
        // The local day is 5 December 2026 whatever date the server's reply carries, so a test can
        // tell which of the two dates was used.
        UseFixedLocalTime({2026, 12, 5, 12, 0, 0});
        shell::GameUtil::GetInstance().me =
            std::make_shared<shell::Player>(0, "u1", "Mia", "avatar_red", 0, "F");
        app.Scenes().Register("Test", [this](platform::Node& root) {
            dialog = root.Add<DialogDailyReward>("DialogDailyReward");
            dialog->accountRequests = &requests;
            dialog->SetActive(false);
        });
        app.Scenes().LoadNow("Test");
        app.Step();
    }
    void TearDown() override { DailyRewardUtil::ResetInstance(); }

    // Opens the dialog and answers its fetch with this month.
    void OpenWith(const std::string& ds, const std::string& dt, int16_t gt) {
        dialog->ShowDialog(true);
        app.Advance(0.05);
        ASSERT_EQ(channel.sent.size(), 1u);
        ASSERT_EQ(channel.sent[0].cmd, "dr.gdr");
        channel.sent.clear();
        wire::Object reply;
        reply.PutUtfString("ds", ds).PutUtfString("dt", dt).PutShort("gt", gt);
        reply.PutUtfString("bs", "0,1000;0,2000;0,3000;0,10000");
        dialog->OnGetDailyAwardDataResponse(&reply);
        app.Advance(0.2);  // the today-reward step
    }

    RecordingChannel channel;
    AccountRequests requests{channel};
    DialogDailyReward* dialog = nullptr;
};

TEST_F(DialogDailyRewardTest, ASignSendsTheMonthAsItWillBeAndCreditsTheServersBalance) {
    OpenWith(Marks("1111", 31), "2026-11-5", -1);  // the 5th, four days signed
    EXPECT_EQ(dialog->todayConsecutiveSignDayID, 0) << "today earns the 5-day gift";
    EXPECT_EQ(dialog->lblRewardText->Text(), "1,000 coin\n+ 1,000 coin");  // as every coin text
    dialog->btnSign->Click();
    // A click does not send at once; the request is in the channel after this short wait.
    app.Advance(0.15);
    ASSERT_EQ(channel.sent.size(), 1u);
    const wire::Object& p = channel.sent[0].params;
    EXPECT_EQ(channel.sent[0].cmd, "dr.drs");
    // The month sent already has the 5th marked, although the dialog's own record changes only
    // when the server agrees. The level sent with it is 0, as five days in a row are complete.
    EXPECT_EQ(p.GetUtfStringOr("ds", ""), Marks("11111", 31));
    EXPECT_EQ(p.GetShort("cd"), 0);
    // A plain sign leaves this key out altogether instead of sending false.
    EXPECT_FALSE(p.GetBool("ir").has_value());
    EXPECT_EQ(SimpleDecrypt(p.GetUtfStringOr("kt", "")), "0") << "no video, no bonus";
    // The button state is 0 while a sign is possible, 1 while an answer is awaited and 2 once
    // today is signed.
    EXPECT_EQ(dialog->signButtonsState, 1);

    wire::Object reply;
    // The 7000 is not the 2,000 coins shown on the label: the saved coins have to take the balance
    // in the reply, not a sum worked out locally.
    reply.PutBool("is", true).PutShort("cd", 0).PutLong("bal", 7000);
    dialog->OnGetDailyAwardRewardResponse(&reply, false, 0);
    EXPECT_EQ(shell::GameUtil::GetCoinsFromSave(), 7000) << "the server's balance";
    EXPECT_EQ(dialog->signButtonsState, 2);
    EXPECT_TRUE(dialog->calendar->CellOf(5)->IsSignedOnScreen());
    EXPECT_TRUE(dialog->consecutiveSignItems[0].imgTick->ActiveSelf());
    EXPECT_FALSE(dialog->consecutiveSignItems[1].imgTick->ActiveSelf());
    EXPECT_EQ(DailyRewardUtil::GetInstance().drConsecutiveSignGiftTaken, 0);
    // With day 5 signed and level 0 taken, counting goes on from day 6: 6 + (10 - 5) - 1 = 10.
    EXPECT_EQ(dialog->giftMarker.day, 10) << "the next gift moves on";
    // The redeem date is the local date, in a form with leading zeros, not the server's text with
    // its month from zero.
    EXPECT_EQ(shell::PrefsUtil::GetString(shell::PrefsUtil::DailyAwardRedeemDate, "", false),
              "2026-12-05");
    EXPECT_FALSE(dialog->isWaitingSignResult);
}

// Three ways for an answer to count as no success: the server says no, there is no reply, or the
// reply is good but the dialog's target text no longer has the month's length.
struct RefusedCase {
    const char* what;
    bool hasReply, is;
    int cutTarget;  // characters taken off the target text
};

class RefusedSignTest : public DialogDailyRewardTest,
                        public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSignTest, ChangesNothingButTheWaitingFlag) {
    shell::GameUtil::SaveCoins(500);
    OpenWith(Marks("11", 31), "2026-11-5", -1);
    dialog->btnSign->Click();
    app.Advance(0.15);
    ASSERT_TRUE(dialog->isWaitingSignResult);
    // Cutting one character leaves 30 marks for a 31-day month; a cut of 0 leaves the text whole,
    // so those cases depend on the reply alone.
    dialog->targetAwardDataStr.resize(dialog->targetAwardDataStr.size() - GetParam().cutTarget);
    wire::Object reply;
    // The refusal still carries a large balance, so a dialog that took the balance before checking
    // the answer would change the 500 coins.
    reply.PutBool("is", GetParam().is).PutLong("bal", 99999);
    dialog->OnGetDailyAwardRewardResponse(GetParam().hasReply ? &reply : nullptr, false, 0);
    EXPECT_FALSE(dialog->isWaitingSignResult) << GetParam().what;
    EXPECT_EQ(shell::GameUtil::GetCoinsFromSave(), 500);
    EXPECT_EQ(dialog->rewardDataStr, Marks("11", 31));
    EXPECT_FALSE(dialog->calendar->CellOf(5)->IsSignedOnScreen());
    // The default "none" comes back just when the key has no value, which shows that nothing was
    // written.
    EXPECT_EQ(shell::PrefsUtil::GetString(shell::PrefsUtil::DailyAwardRedeemDate, "none", false),
              "none");
}

INSTANTIATE_TEST_SUITE_P(Replies, RefusedSignTest,
                         ::testing::Values(RefusedCase{"refused", true, false, 0},
                                           RefusedCase{"no reply object", false, true, 0},
                                           RefusedCase{"a text of another length", true, true, 1}));

// The server's month 1 is February, and 2024 is a leap year, so 29 marks make a valid month. The
// local clock stands in December 2026, so these cells can come only from the server's date.
TEST_F(DialogDailyRewardTest, ALeapFebruaryHasTwentyNineCells) {
    OpenWith(Marks("", 29), "2024-1-10", -1);
    EXPECT_EQ(dialog->totalDaysOfCurrentMonth, 29);
    EXPECT_TRUE(dialog->calendar->CellOf(29)->ActiveSelf());
    // The cells past the end of the month still exist and are hidden, so CellOf can be asked for
    // 30 and 31.
    EXPECT_FALSE(dialog->calendar->CellOf(30)->ActiveSelf());
    EXPECT_FALSE(dialog->calendar->CellOf(31)->ActiveSelf());
    EXPECT_EQ(dialog->calendar->lblMonth->Text(), "month_2");
    EXPECT_TRUE(dialog->calendar->CellOf(9)->imgReSign->ActiveSelf()) << "missed";
    EXPECT_FALSE(dialog->calendar->CellOf(10)->imgReSign->ActiveSelf()) << "today";
    EXPECT_FLOAT_EQ(dialog->calendar->CellOf(11)->lblDay->opacity, 0.5f) << "a day to come";
}

// The word "today" and today's number are both drawn inside today's cell, one above the
// other, whatever row or column today falls on; the other days keep their number centred.
TEST_F(DialogDailyRewardTest, TodaysWordAndNumberSitInsideTodaysCell) {
    struct Line {  // a text's vertical extent: its centre and its font size
        float top, bottom;
    };
    // Takes a height relative to the cell's centre, with y growing upwards. The word is placed
    // beside the cells, so the cell's own y is taken off; the number is the cell's child and
    // passes 0.
    auto lineOf = [](const platform::Label& l, float cellY) {
        const float y = l.position.y - cellY;
        return Line{y + l.fontSize / 2, y - l.fontSize / 2};
    };
    for (int today : {1, 5, 10, 25, 31}) {
        SCOPED_TRACE(today);
        CalendarController& calendar = *dialog->calendar;
        calendar.Layout(2026, 11, today, 31);
        const DailyRewardCalendarDayController& cell = *calendar.CellOf(today);
        const float half = cell.size.y / 2;
        ASSERT_TRUE(calendar.lblToday->ActiveSelf());
        EXPECT_FLOAT_EQ(calendar.lblToday->position.x, cell.position.x);
        const Line word = lineOf(*calendar.lblToday, cell.position.y);
        const Line number = lineOf(*cell.lblDay, 0);  // the number is the cell's child
        // This and the next two checks form one chain from top to bottom: border, word, number,
        // border. If one of the two texts grows or moves, the check that fails says which gap was
        // used up.
        EXPECT_LE(word.top, half) << "the word crosses the cell's top border";
        EXPECT_GE(number.bottom, -half) << "the number crosses the cell's bottom border";
        EXPECT_LE(number.top, word.bottom) << "the word and the number overlap";
        // The neighbour is the day before, or day 2 when today is the 1st and there is no day
        // before.
        for (int other : {today == 1 ? 2 : today - 1})
            EXPECT_FLOAT_EQ(calendar.CellOf(other)->lblDay->position.y, 0) << other;
    }
}

TEST_F(DialogDailyRewardTest, ABrokenMonthLeavesTheCalendarAsItWas) {
    OpenWith(Marks("1", 31), "2026-11-5", -1);
    wire::Object broken;
    // Four marks cannot fill the month. The day and the gift level differ from the good reply, so
    // taking over part of it would be seen in the checks below.
    broken.PutUtfString("ds", "1111").PutUtfString("dt", "2026-11-6").PutShort("gt", 3);
    dialog->OnGetDailyAwardDataResponse(&broken);
    EXPECT_EQ(dialog->currentDayOfMonth, 5);
    EXPECT_EQ(dialog->rewardDataStr, Marks("1", 31));
    // The loading flag is cleared on failure too, and the cache is marked so that the next showing
    // asks the server again.
    EXPECT_FALSE(dialog->isLoadingDailyRewardData);
    EXPECT_TRUE(DailyRewardUtil::GetInstance().drNeedToResetData);
}

TEST_F(DialogDailyRewardTest, WithoutAnAdvertServiceThereIsNoVideoButton) {
    OpenWith(Marks("", 31), "2026-11-5", -1);
    EXPECT_FALSE(dialog->btnSignWithRewardedVideo->ActiveSelf());
    EXPECT_FLOAT_EQ(dialog->btnSign->position.x, 0) << "the sign button alone, centred";
}

TEST_F(DialogDailyRewardTest, AVideoThatNeverComesIsUndoneAfterTenSeconds) {
    int asked = 0;
    // The callback is set before the dialog opens, since the video button is hidden when there is
    // none. It counts the request and reports nothing back, which leaves the reset to run out.
    dialog->showRewardedVideo = [&] { ++asked; };
    OpenWith(Marks("", 31), "2026-11-5", -1);
    ASSERT_TRUE(dialog->btnSignWithRewardedVideo->ActiveSelf());
    EXPECT_EQ(dialog->lblVideoBonus->Text(), "+100");
    dialog->btnSignWithRewardedVideo->Click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(dialog->signButtonsState, 1);
    dialog->btnSignWithRewardedVideo->Click();  // while waiting: nothing
    EXPECT_EQ(asked, 1);
    app.Advance(9.9);
    EXPECT_TRUE(dialog->isWaitingSignResult);
    // Together with the 9.9 s before, this makes 10.25 s, just past the 10 s reset and the 0.2 s
    // after it.
    app.Advance(0.35);  // the reset, then 0.2 s
    EXPECT_FALSE(dialog->isWaitingSignResult);
    EXPECT_EQ(dialog->signButtonsState, 0);
    EXPECT_TRUE(channel.sent.empty()) << "nothing was signed";

    // Watched to the end: the sign carries the bonus.
    dialog->btnSignWithRewardedVideo->Click();
    dialog->RewardedVideoLoaded();
    // Twelve seconds is longer than the reset would have needed, so a reset still pending would
    // have put the state back to 0 by now.
    app.Advance(12);  // the reset was cancelled by the load
    EXPECT_EQ(dialog->signButtonsState, 1);
    // Here the request is sent within the call, with no advance as after a click on the sign
    // button. Its scrambled bonus reads 100, the figure shown on the video button.
    dialog->AfterWatchedRewardedVideo();
    ASSERT_EQ(channel.sent.size(), 1u);
    EXPECT_EQ(SimpleDecrypt(channel.sent[0].params.GetUtfStringOr("kt", "")), "100");
}

}  // namespace
}  // namespace economy
