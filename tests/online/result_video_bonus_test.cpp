// The result page's rewarded-video bonus on a real match scene (no server): when it is
// offered, and what the server's answer does to the balance and the day's count.

#include "online/result_video_bonus.h"

#include <gtest/gtest.h>

#include "match/game_scene.h"
#include "online/dialog_ended_online.h"
#include "online/online_match_controller.h"
#include "online/online_match_scene.h"
#include "platform/application.h"
#include "platform/save_file.h"
#include "shell/audio_util.h"
#include "shell/dialog_base.h"
#include "shell/game_util.h"
#include "shell/local_time.h"
#include "shell/prefs_util.h"
#include "support/temp_dir.h"

namespace online::test {

namespace {

using shell::PrefsUtil;

// Runs the rewarded-video bonus on the result page of a real game scene, with no server behind it.
// The fixture binds a temporary save store, loads the scene and keeps its result page. The offer
// tests save a day and a count, call Prepare and look at the panel, the label and the count. The
// answer tests show the page, prepare the bonus and hand it an answer directly. Preferences,
// utilities and the clock source are shared by the whole process, so TearDown has to put them back
// after each test.
class ResultVideoBonusTest : public ::testing::Test {
protected:
    void SetUp() override {
        PrefsUtil::Bind(&store);
        shell::GameUtil::ResetInstance();
        shell::AudioUtil::ResetInstance();
        shell::DialogUtil::ResetInstance();
        shell::AudioUtil::BindDevice(&app.Audio());
        // Fixes today as 12/25/2026. The offer rows depend on it: a saved "12/25/2026" is the same
        // day, "12/24/2026" the day before.
        shell::SetLocalTimeSource([] { return shell::LocalDateTime{2026, 12, 25, 12, 0, 0}; });
        shell::GameUtil& util = shell::GameUtil::GetInstance();
        util.BindApplication(&app);
        util.isOnline = true;
        app.Scenes().Register("Game", [](platform::Node& root) {
            match::BuildGameScene(root);
            AddOnlineMatchNodes(root);
        });
        app.Scenes().LoadNow("Game");
        app.Advance(0.05);
        OnlineMatchController* omc = FindOnlineMatchController(app.World());
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so
        // the bodies can use page without checking it.
        ASSERT_NE(omc, nullptr);
        page = omc->dialogEndedOnline;
        ASSERT_NE(page, nullptr);
    }
    // Runs before the members are destroyed, so the singletons let go of app and store while both
    // still exist.
    void TearDown() override {
        shell::SetLocalTimeSource({});
        shell::GameUtil::GetInstance().BindApplication(nullptr);
        shell::AudioUtil::BindDevice(nullptr);
        shell::GameUtil::ResetInstance();
        shell::AudioUtil::ResetInstance();
        shell::DialogUtil::ResetInstance();
        PrefsUtil::Bind(nullptr);
    }
    void Zone(const char* zoneString) {
        shell::GameUtil::GetInstance().currentRoomGroup = shell::RoomGroup(zoneString, false);
    }
    // Members are destroyed in reverse order: app goes before the clock it was built with, and
    // store before the folder it writes to.
    testing_support::TempDir dataDir;
    platform::SaveStore store{dataDir.Path()};
    platform::VirtualClock clock;
    platform::Application app{clock};
    DialogEndedOnline* page = nullptr;
};

struct Offer {
    const char* name;
    const char* zone;
    const char* lastDay;  // "lrr"
    int takenThatDay;     // "vcr"
    bool offered;
    int countAfter;  // "vcr" after preparing
};

// GoogleTest finds this by overload and prints the row's name in failures instead of its raw
// bytes.
void PrintTo(const Offer& o, std::ostream* os) { *os << o.name; }

// The base fixture already derives from Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ResultVideoOfferTest : public ResultVideoBonusTest,
                             public testing::WithParamInterface<Offer> {};

TEST_P(ResultVideoOfferTest, OnlyInTheBeginnersZoneAndBelowTheDaysCount) {
    const Offer& o = GetParam();
    Zone(o.zone);
    // Both entries must be saved before Prepare, which compares the day and reads the count.
    PrefsUtil::SaveValue(PrefsUtil::LastViewRewardedForResultPageDate, o.lastDay, false);
    PrefsUtil::SaveValue(PrefsUtil::ViewRewardedCountForResultPage, std::int32_t{o.takenThatDay},
                         false);
    ResultVideoBonus::Prepare(*page);
    // Of returns null when nothing was offered, so the bonus object and the visible panel must
    // agree.
    EXPECT_EQ(ResultVideoBonus::Of(*page) != nullptr, o.offered);
    EXPECT_EQ(page->panRewardedVideo->ActiveSelf(), o.offered);
    EXPECT_FLOAT_EQ(page->lblTotalCoins->position.x,
                    o.offered ? ResultVideoBonus::kTotalCoinsShiftedX : 0.f);
    // The -1 default tells a missing entry from a saved 0.
    EXPECT_EQ(PrefsUtil::GetInt(PrefsUtil::ViewRewardedCountForResultPage, -1, false),
              o.countAfter);
}

// Five a day is the limit: a count of 4 still gets the offer, 5 does not. In NewDay the 5 belongs
// to yesterday, so Prepare sets the count to 0 and offers again.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultVideoOfferTest,
    testing::Values(Offer{"Beginners", "1#NR1#初級場#初级场#100#50#N#T#N", "12/25/2026", 0, true, 0},
                    Offer{"FourTaken", "1#NR1#初級場#初级场#100#50#N#T#N", "12/25/2026", 4, true, 4},
                    Offer{"FiveTaken", "1#NR1#初級場#初级场#100#50#N#T#N", "12/25/2026", 5, false, 5},
                    Offer{"NewDay", "1#NR1#初級場#初级场#100#50#N#T#N", "12/24/2026", 5, true, 0},
                    Offer{"OtherZone", "2#WR1#中級場#中级场#1000#200#R#T#Y", "12/25/2026", 0,
                          false, 0}),
    [](const testing::TestParamInfo<Offer>& info) { return std::string(info.param.name); });

struct Answer {
    const char* name;
    bool success;
    std::int64_t balanceAfter;  // the saved balance after the answer
    int countAfter;
};

void PrintTo(const Answer& a, std::ostream* os) { *os << a.name; }

class ResultVideoAnswerTest : public ResultVideoBonusTest,
                              public testing::WithParamInterface<Answer> {};

// The credited balance comes from the answer and is not added up here: 500 becomes 590 because the
// server says 590. A refusal carries no balance, so 500 stays and the count remains 0.
TEST_P(ResultVideoAnswerTest, TheServersAnswerDecidesTheCoinsAndTheCount) {
    const Answer& a = GetParam();
    Zone("1#NR1#初級場#初级场#100#50#N#T#N");
    shell::CoinBook::SaveCoins(500);
    page->ShowDialog(true, true);
    // Lets the page finish opening on the virtual clock; the next check needs it active.
    app.Advance(1.5);
    ASSERT_TRUE(page->IsActive());
    ResultVideoBonus::Prepare(*page);
    ResultVideoBonus* bonus = ResultVideoBonus::Of(*page);
    ASSERT_NE(bonus, nullptr);
    // Set by hand because no video plays in this test; the answer must clear it whether it pays or
    // refuses.
    page->isWaitingRewardedVideo = true;  // a video was watched; its answer comes
    // The server's balance after its credit, whatever the request asked.
    bonus->AfterAddedRewardedVideoCoins(a.success, a.success ? 90 : 0,
                                        a.success ? std::optional<std::int64_t>(590) : std::nullopt);
    app.Advance(0.3);
    EXPECT_EQ(shell::CoinBook::GetCoinsFromSave(), a.balanceAfter);
    EXPECT_EQ(PrefsUtil::GetInt(PrefsUtil::ViewRewardedCountForResultPage, -1, false),
              a.countAfter);
    // The panel goes away after a refusal too, so one offer gets one answer.
    EXPECT_FALSE(page->panRewardedVideo->ActiveSelf());
    EXPECT_FALSE(page->isWaitingRewardedVideo);
}

INSTANTIATE_TEST_SUITE_P(Answers, ResultVideoAnswerTest,
                         testing::Values(Answer{"Paid", true, 590, 1},
                                         Answer{"Refused", false, 500, 0}),
                         [](const testing::TestParamInfo<Answer>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

}  // namespace online::test
