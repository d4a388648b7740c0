// The rewarded-video bookkeeping, the house adverts and the routing of their events to the
// dialog that asked, on a virtual clock with a real save store.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "economy/ads_util.h"
#include "economy/dialog_bankrupt.h"
#include "economy/rewarded_video_util.h"
#include "platform/application.h"
#include "platform/button.h"
#include "platform/house_ads.h"
#include "platform/localization.h"
#include "platform/save_file.h"
#include "shell/game_util.h"
#include "shell/local_time.h"
#include "shell/prefs_util.h"
#include "support/temp_dir.h"

namespace economy::test {

namespace {

using shell::PrefsUtil;

// Exercises the video coins, bankruptcy relief, event routing, house adverts, their settings file
// and the bankrupt notice. The code under test lives in process-wide instances, so SetUp points
// them at this fixture's store, date, app and provider, and TearDown unhooks them before those
// members are destroyed. Tests move time with app.Advance and then read saved values, what a
// Receiver heard, or the advert found by Overlay. The parameterized fixtures derive from this one,
// so their rows start from the same state.
class AdsTest : public ::testing::Test {
protected:
    // The date is fixed at noon on 25 December 2026, so the day limits do not depend on when the
    // tests run. The store and the date are in place before the instances are reset, so one
    // created afterwards finds them.
    void SetUp() override {
        PrefsUtil::Bind(&store);
        shell::SetLocalTimeSource([] { return shell::LocalDateTime{2026, 12, 25, 12, 0, 0}; });
        RewardedVideoUtil::ResetInstance();
        AdsUtil::ResetInstance();
        AdsUtil::Install(&app, &provider);
    }
    // GoogleTest calls this before the fixture's members are destroyed, so the globals let go of
    // app, provider and store while these still exist.
    void TearDown() override {
        AdsUtil::ResetInstance();
        AdsUtil::Install(nullptr, nullptr);
        RewardedVideoUtil::ResetInstance();
        shell::SetLocalTimeSource({});
        PrefsUtil::Bind(nullptr);
    }
    // The order of these members matters: the store needs the folder's path, the app needs the
    // clock and the provider needs the app. They are destroyed in reverse order.
    testing_support::TempDir dataDir;
    platform::SaveStore store{dataDir.Path()};
    platform::VirtualClock clock;
    platform::Application app{clock};
    // The tests' waits are built on these times: Advance(1) covers the load of 0.5 s, 3.1 s
    // outlasts a video of 3 s, and an interstitial can be closed after 2 s.
    platform::HouseAdsProvider provider{
        app, {.fill = true, .failToShow = false, .loadSeconds = 0.5, .videoSeconds = 3,
              .closeAfterSeconds = 2}};

    // Looks through the direct children of the world for an advert on screen. One already marked
    // destroyed may still be in the list, so it is passed over. The result belongs to the world;
    // ask again after time has moved on.
    platform::HouseAdOverlay* Overlay() {
        for (auto& child : app.World().Children())
            if (auto* o = dynamic_cast<platform::HouseAdOverlay*>(child.get()); o && !o->IsDestroyed())
                return o;
        return nullptr;
    }
};

// ---- The day's video coins -------------------------------------------------------------

struct VideoConfig {
    const char* config;
    std::vector<int> amounts;  // what each video of the day is worth until the limit
};

class VideoAmountTest : public AdsTest, public testing::WithParamInterface<VideoConfig> {};

TEST_P(VideoAmountTest, EachVideoOfTheDayIsWorthOneLessDownToTenThenTheLimit) {
    RewardedVideoUtil& rv = RewardedVideoUtil::GetInstance();
    rv.SetRewarded60Configs(GetParam().config);
    std::vector<int> amounts;
    // The cap of 40 is well above the longest expected list of 10, so a limit that is not reached
    // shows as a wrong list and not as a hang.
    while (!rv.ExceedRewarded60CoinsViewCount() && amounts.size() < 40) {
        // The amount is read before the count goes up, because it depends on the videos already
        // watched: 30 after none, 29 after one.
        amounts.push_back(rv.GetCoinRewardAmountForRewardVideo());
        rv.AddFree60CoinsWatchedCount();
    }
    EXPECT_EQ(amounts, GetParam().amounts);
    EXPECT_EQ(rv.GetWatchRewardedToGet60CoinsTimesRemain(), 0);
}

// In "12;5" the fourth and fifth videos would be worth 9 and 8 but are held at 10. "5;" has no
// second number and leaves the standard 30 and 10 in force. In "30;y" the limit counts as 0, so
// the loop does not run and the list is empty.
INSTANTIATE_TEST_SUITE_P(
    Configs, VideoAmountTest,
    testing::Values(VideoConfig{"30;10", {30, 29, 28, 27, 26, 25, 24, 23, 22, 21}},
                    VideoConfig{"50;3", {50, 49, 48}},
                    VideoConfig{"12;5", {12, 11, 10, 10, 10}},
                    VideoConfig{"5;", {30, 29, 28, 27, 26, 25, 24, 23, 22, 21}},  // ignored
                    VideoConfig{"x;2", {10, 10}},  // not a number counts 0: at least 10
                    VideoConfig{"30;y", {}}));

TEST_F(AdsTest, TheVideoCountStartsAgainOnANewDay) {
    RewardedVideoUtil& rv = RewardedVideoUtil::GetInstance();
    // The value is not used. Reading the amount is also what notices a change of day, as the saved
    // date further down shows.
    rv.GetCoinRewardAmountForRewardVideo();
    rv.AddFree60CoinsWatchedCount();
    rv.AddFree60CoinsWatchedCount();
    // Two videos watched: 30 - 2 = 28.
    EXPECT_EQ(rv.GetCoinRewardAmountForRewardVideo(), 28);
    // One second past midnight is enough, since it is the calendar date that counts and not 24
    // hours gone by.
    shell::SetLocalTimeSource([] { return shell::LocalDateTime{2026, 12, 26, 0, 0, 1}; });
    EXPECT_EQ(rv.GetCoinRewardAmountForRewardVideo(), 30);
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::LastViewRewardVideoDate, "", false), "12/26/2026");
    // The fallback of -1 tells a saved 0 from a value that was not written.
    EXPECT_EQ(PrefsUtil::GetInt(PrefsUtil::ViewedRewardVideoCount, -1, false), 0);
}

// ---- Bankruptcy relief -----------------------------------------------------------------

struct ReliefCase {
    std::int64_t balance;
    const char* reliefDay;  // "bd2"
    int reliefsToday;       // "bt2"
    int status;
};

class ReliefStatusTest : public AdsTest, public testing::WithParamInterface<ReliefCase> {};

TEST_P(ReliefStatusTest, OnlyBelowThreeHundredAndWithinTheDaysCount) {
    const ReliefCase& c = GetParam();
    shell::CoinBook::SaveCoins(c.balance);
    PrefsUtil::SaveValue(PrefsUtil::BankruptRedeemDate, c.reliefDay, false);
    PrefsUtil::SaveValue(PrefsUtil::BankruptRedeemTimes, std::int32_t{c.reliefsToday}, false);
    RewardedVideoUtil& rv = RewardedVideoUtil::GetInstance();
    // Two reliefs a day, so in the rows a count of 1 on the current date still passes and a count
    // of 2 does not.
    rv.SetBankruptRedemptionConfigs(2);
    EXPECT_EQ(rv.GetBankruptRedemptionStatus(), c.status);
}

// 300 and 299 sit on either side of the balance limit. A count of 2 blocks relief only when its
// date is today's; with yesterday's date, or one that cannot be read, it is disregarded.
INSTANTIATE_TEST_SUITE_P(Cases, ReliefStatusTest,
                         testing::Values(ReliefCase{300, "2022-01-01", 0, -1},
                                         ReliefCase{299, "2022-01-01", 0, 1},
                                         ReliefCase{0, "2026-12-25", 1, 1},
                                         ReliefCase{0, "2026-12-25", 2, -2},
                                         ReliefCase{0, "2026-12-24", 2, 1},  // a new day
                                         ReliefCase{0, "garbage", 2, 1}));   // read as never

TEST_F(AdsTest, TheSecondReliefOfADayNeedsTwoVideos) {
    RewardedVideoUtil& rv = RewardedVideoUtil::GetInstance();
    rv.SetBankruptRedemptionConfigs(2);
    // The saved state says that one relief was taken today and that no video has been watched
    // towards the next one.
    PrefsUtil::SaveValue(PrefsUtil::BankruptRedeemDate, "2026-12-25", false);
    PrefsUtil::SaveValue(PrefsUtil::BankruptRedeemTimes, std::int32_t{1}, false);
    PrefsUtil::SaveValue(PrefsUtil::BankruptRedeemWatchedAdsTimes, std::int32_t{0}, false);
    ASSERT_TRUE(rv.RefreshBankruptRedemptionStatus(true));
    EXPECT_EQ(rv.GetBankruptWatchAdsTimesStr(true), "0/2");
    EXPECT_EQ(rv.GetWatchAdsTimesToGetBankruptRedemption(), 2);
    // The argument is the number of videos watched: 1 of the 2 needed falls short, 2 is enough.
    EXPECT_FALSE(rv.HasReachedCurrentBKRedemptionRequiredWatchTimes(1));
    EXPECT_TRUE(rv.HasReachedCurrentBKRedemptionRequiredWatchTimes(2));
    // The second of two allowed: none is left after it.
    PrefsUtil::SaveValue(PrefsUtil::BankruptRedeemTimes, std::int32_t{2}, false);
    EXPECT_FALSE(rv.RefreshBankruptRedemptionStatus(true));
    // Without adverts the day's first relief needs no video.
    shell::SetLocalTimeSource([] { return shell::LocalDateTime{2026, 12, 26, 9, 0, 0}; });
    // On the new day the saved count of 2 no longer blocks. The argument false stands for no
    // adverts, and the progress text then reads as already met, "1/1".
    ASSERT_TRUE(rv.RefreshBankruptRedemptionStatus(false));
    EXPECT_EQ(rv.GetBankruptWatchAdsTimesStr(false), "1/1");
}

// ---- Routing: only the dialog that asked hears of its video --------------------------------

class Receiver : public platform::Node, public RewardedVideoReceiver {
public:
    // One word for each callback, in order of arrival, so a single comparison shows a missing,
    // extra or misplaced event.
    std::vector<std::string> heard;
    void WaitToShowRewardedVideo() override { heard.push_back("wait"); }
    void RewardedVideoLoaded() override { heard.push_back("loaded"); }
    void RewardedVideoFailedToLoad(const std::string&) override { heard.push_back("no fill"); }
    void MuteBGMusic() override { heard.push_back("mute"); }
    void AddCoinsAfterPlayedVideo() override { heard.push_back("coins"); }
    void AfterWatchedRewardedVideo() override { heard.push_back("watched"); }
    void VideoClosedWithoutReward() override { heard.push_back("undone"); }
};

// One video from request to close: who asks, whether there is an advert to show, how long it is
// watched, and what the asker must then have heard.
struct Route {
    const char* name;
    RewardVideoType type;
    int asker;  // 0 free coins, 1 offer, 2 daily reward, 3 result page
    bool fill;
    // Counted from after the first second of the test, in which the video has already run for
    // about half a second. Closing after 2 is therefore at about 2.5 of 3 seconds, still too early
    // for the reward.
    double closeAfter;  // seconds the player watches before closing
    std::vector<std::string> heard;
    int videosCounted;  // the day's free-coin videos after it
};

// Makes GoogleTest print the route's name in place of the struct's bytes.
void PrintTo(const Route& r, std::ostream* os) { *os << r.name; }

class RoutingTest : public AdsTest, public testing::WithParamInterface<Route> {};

TEST_P(RoutingTest, EveryEventGoesToTheRegisteredReceiverOnly) {
    const Route& r = GetParam();
    // Has to be set before the video is asked for, since it decides whether that load succeeds.
    provider.Settings().fill = r.fill;
    Receiver* receivers[4];
    const char* names[4] = {"FreeCoins", "Offer", "DailyReward", "ResultPage"};
    // The world owns the receivers; the array just points at them.
    for (int i = 0; i < 4; ++i) receivers[i] = app.World().Add<Receiver>(names[i]);
    AdsUtil& ads = AdsUtil::GetInstance();
    platform::Node* slot[4] = {nullptr, nullptr, nullptr, nullptr};
    // All four receivers are in the world but one alone is registered, so an event that reached
    // the others by any other way would show up in their lists.
    slot[r.asker] = receivers[r.asker];
    ads.SetRefrencesForRewardVideo(slot[0], slot[1], slot[2], slot[3]);
    // With this set, the video starts once it has loaded, without a second call from the dialog.
    ads.autoPlayRewardBasedVideo = true;
    ads.ShowRewardBasedVideo(r.type);
    app.Advance(1);  // loaded and shown
    app.Advance(r.closeAfter);
    // With no fill there is no advert on screen and nothing to click.
    if (platform::HouseAdOverlay* overlay = Overlay()) overlay->CloseButton()->Click();
    app.Advance(0.2);
    EXPECT_EQ(receivers[r.asker]->heard, r.heard);
    for (int i = 0; i < 4; ++i) {
        if (i == r.asker) continue;
        EXPECT_TRUE(receivers[i]->heard.empty()) << "receiver " << i;
    }
    // The day's count rises with the coin videos of the free-coins, bankrupt and offer routes. A
    // video closed early, or one watched for the daily reward, leaves it at 0.
    EXPECT_EQ(RewardedVideoUtil::GetInstance().rewarded60CoinsViewedTimes, r.videosCounted);
    EXPECT_EQ(Overlay(), nullptr);
}

// The routes differ in what they announce: Bankrupt shares the free-coins receiver but is not told
// "loaded", DailyReward gets "watched" in place of "coins", and ResultPage hears nothing before
// "mute". A video closed early ends in "undone" and not in a reward.
INSTANTIATE_TEST_SUITE_P(
    Routes, RoutingTest,
    testing::Values(
        Route{"FreeCoinsWatched", RewardVideoType::FreeCoinsDialog, 0, true, 3.1,
              {"wait", "loaded", "mute", "coins"}, 1},
        Route{"FreeCoinsClosedEarly", RewardVideoType::FreeCoinsDialog, 0, true, 1,
              {"wait", "loaded", "mute", "undone"}, 0},
        Route{"FreeCoinsNoFill", RewardVideoType::FreeCoinsDialog, 0, false, 0,
              {"wait", "no fill"}, 0},
        Route{"BankruptWatched", RewardVideoType::Bankrupt, 0, true, 3.1,
              {"wait", "mute", "coins"}, 1},
        Route{"OfferWatched", RewardVideoType::Cover, 1, true, 3.1,
              {"wait", "loaded", "mute", "coins"}, 1},
        Route{"DailyRewardWatched", RewardVideoType::DailyReward, 2, true, 3.1,
              {"loaded", "mute", "watched"}, 0},
        Route{"ResultPageClosedEarly", RewardVideoType::ResultPage, 3, true, 2,
              {"mute", "undone"}, 0}),
    [](const testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

TEST_F(AdsTest, AVideoPaysOnceAndADialogRegisteredLaterHearsNothingOfIt) {
    Receiver* freeCoins = app.World().Add<Receiver>("FreeCoins");
    Receiver* offer = app.World().Add<Receiver>("Offer");
    AdsUtil& ads = AdsUtil::GetInstance();
    // The offer's receiver is in the world but its slot stays null, so its list must stay empty to
    // the end.
    ads.SetRefrencesForRewardVideo(freeCoins, nullptr, nullptr, nullptr);
    ads.autoPlayRewardBasedVideo = true;
    ads.ShowRewardBasedVideo(RewardVideoType::FreeCoinsDialog);
    app.Advance(1);
    ASSERT_NE(Overlay(), nullptr);
    // Past the end of the 3 second video, so closing it now pays.
    app.Advance(3.1);
    Overlay()->CloseButton()->Click();
    app.Advance(0.2);
    ads.TakeRewarodedCoinsAfterWatchingRewardVideo();  // a late second call undoes nothing paid
    // The reward from closing the video is the one payment; the extra call above must not add a
    // second "coins".
    EXPECT_EQ(std::count(freeCoins->heard.begin(), freeCoins->heard.end(), "coins"), 1);
    EXPECT_TRUE(offer->heard.empty());
}

// ---- The house adverts ------------------------------------------------------------------------

TEST_F(AdsTest, AnInterstitialClosesOnlyAfterItsCountdown) {
    std::vector<std::string> events;
    platform::AdId id = provider.Load(platform::AdFormat::Interstitial, "unit",
                                      {.loaded = [&] { events.push_back("loaded"); },
                                       .shown = [&] { events.push_back("shown"); },
                                       .rewarded = [&] { events.push_back("rewarded"); },
                                       .closed = [&] { events.push_back("closed"); }});
    // Loading takes 0.5 s of the app's clock, and no time has passed yet.
    EXPECT_FALSE(provider.Show(id));  // not loaded yet
    app.Advance(0.6);
    ASSERT_TRUE(provider.Show(id));
    app.Advance(1);
    ASSERT_NE(Overlay(), nullptr);
    EXPECT_FALSE(Overlay()->CloseButton()->ActiveSelf());
    app.Input().BackKey();  // not yet: the back key is kept from the page below
    app.Advance(0.1);
    ASSERT_NE(Overlay(), nullptr);
    app.Advance(1);
    EXPECT_TRUE(Overlay()->CloseButton()->ActiveSelf());
    // The same key that did nothing at 1 s now closes the advert, as its button would.
    app.Input().BackKey();
    app.Advance(0.1);
    EXPECT_EQ(Overlay(), nullptr);
    // The listener for "rewarded" was given too, but an interstitial must not call it.
    EXPECT_EQ(events, (std::vector<std::string>{"loaded", "shown", "closed"}));
    EXPECT_FALSE(provider.Show(id));  // one show per load
}

// As the free match's advert does: its closing destroys it (the sanitizer build would see
// a listener that ran on after its advert was gone).
TEST_F(AdsTest, AnAdvertMayDestroyItselfFromItsOwnEvent) {
    // Declared first because both closures capture it by reference. The loaded event comes after
    // 0.5 s on the app's clock, when Load has long returned and id holds the real number.
    platform::AdId id = 0;
    std::string heard;
    id = provider.Load(platform::AdFormat::RewardedInterstitial, "unit",
                       {.loaded = [&] { provider.Show(id); },
                        .closed =
                            [&, self = std::string("closed")] {
                                // This destroys the advert whose listener is running. The provider
                                // has to keep the closure alive until it returns, or reading self
                                // on the next line would touch freed memory.
                                provider.Destroy(id);
                                heard = self;  // the closure's own state, after the destroy
                            }});
    app.Advance(1);
    ASSERT_NE(Overlay(), nullptr);
    Overlay()->CloseButton()->Click();
    app.Advance(0.1);
    EXPECT_EQ(heard, "closed");
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_FALSE(provider.IsLoaded(id));
}

TEST_F(AdsTest, ADestroyedAdvertReportsNothingMore) {
    int events = 0;
    platform::AdId id = provider.Load(platform::AdFormat::RewardedVideo, "unit",
                                      {.loaded = [&] { ++events; }, .closed = [&] { ++events; }});
    // Comes before the 0.5 s load is over, so the Advance below passes the moment at which
    // "loaded" would have been reported.
    provider.Destroy(id);
    app.Advance(1);
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(provider.IsLoaded(id));
}

// A settings file that must be refused, with the words its error must contain: the key at fault,
// or that the text is not a JSON object.
struct BadSettings {
    const char* text;
    const char* error;  // a part of the message
};

class AdsSettingsTest : public AdsTest, public testing::WithParamInterface<BadSettings> {};

TEST_P(AdsSettingsTest, ABadFileIsAClearErrorAndChangesNothing) {
    std::string path = (dataDir.Path() / "ads.json").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is loaded.
    std::ofstream(path) << GetParam().text;
    platform::HouseAdsSettings settings;
    // 7 is neither the default nor a number from any row, so a write by the loader would show.
    settings.loadSeconds = 7;
    std::string error;
    EXPECT_FALSE(platform::LoadHouseAdsSettings(path, settings, &error));
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    // The message must name the file as well as the fault.
    EXPECT_NE(error.find("ads.json"), std::string::npos) << error;
    // The row with a good loadSeconds of 2 and a bad fill is the telling one: values may be taken
    // over only after the whole file has been checked, or this would be 2.
    EXPECT_EQ(settings.loadSeconds, 7);
    EXPECT_TRUE(settings.fill);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AdsSettingsTest,
    testing::Values(BadSettings{"{\"fill\": fals", "not a JSON object"},
                    BadSettings{"[1]", "not a JSON object"},
                    BadSettings{"{\"loadSeconds\": 2, \"fill\": \"no\"}", "\"fill\""},
                    BadSettings{"{\"loadSeconds\": -1}", "\"loadSeconds\""},
                    BadSettings{"{\"videoSeconds\": 99999}", "\"videoSeconds\""},
                    BadSettings{"{\"colour\": 1}", "unknown key \"colour\""}));

TEST_F(AdsTest, AGoodFileSetsWhatItNamesAndAMissingOneIsNoError) {
    std::string path = (dataDir.Path() / "ads.json").string();
    platform::HouseAdsSettings settings;
    std::string error;
    // The file does not exist yet. That counts as success and leaves the defaults in place.
    EXPECT_TRUE(platform::LoadHouseAdsSettings(path, settings, &error)) << error;
    std::ofstream(path) << R"({"fill": false, "videoSeconds": 4.5})";
    EXPECT_TRUE(platform::LoadHouseAdsSettings(path, settings, &error)) << error;
    EXPECT_FALSE(settings.fill);
    EXPECT_EQ(settings.videoSeconds, 4.5);
    // The file does not name this key, so the default of 1 stays.
    EXPECT_EQ(settings.loadSeconds, 1);
}

// ---- The bankrupt notice after a match --------------------------------------------------------

struct NoticeCase {
    std::int64_t balance;
    bool loggedIn;
    bool shown;
};

class BankruptNoticeTest : public AdsTest, public testing::WithParamInterface<NoticeCase> {};

TEST_P(BankruptNoticeTest, OnceAfterAMatchBelowThreeHundredOnceLoggedIn) {
    const NoticeCase& c = GetParam();
    shell::GameUtil& util = shell::GameUtil::GetInstance();
    // GameUtil is shared by the whole process and the fixture does not reset it, so the test puts
    // the login flag back at the end.
    util.isLoggedIn = c.loggedIn;
    // Raised rather than set, so every row has a match that no earlier row has already used up.
    ++util.playedOnlineGameTimes;  // back from a match
    shell::CoinBook::SaveCoins(c.balance);
    auto& loc = platform::Localization::Shared();
    ASSERT_TRUE(
        loc.LoadTableText("key\tTraditionalChinese\tSimplifiedChinese\tvi\tEnglish\n"
                          "bankrupt_msg\t剩 # 金幣\t剩 # 金币\tCòn # xu\tOnly # coins left\n"));
    ASSERT_TRUE(loc.SetCurrentLanguage("English"));
    platform::Node* scene = app.World().Add("Scene");
    scene->Add<BankruptNotice>("BankruptNotice");
    // Gives the notice time to appear, or to show that it stays away.
    app.Advance(1.5);
    auto* dialog = dynamic_cast<DialogBankrupt*>(scene->Find("DialogBankrupt"));
    // A dialog that was not created counts as not shown; the && keeps a null pointer from being
    // used.
    EXPECT_EQ(dialog && dialog->IsDisplaying(), c.shown);
    if (dialog) {
        // The # in the table's text gives way to the balance: 250 reads "Only 250 coins left".
        EXPECT_EQ(dialog->lblMessage->Text(), "Only " + std::to_string(c.balance) + " coins left");
        // Not twice for the same match, whichever scene asks.
        platform::Node* next = app.World().Add("NextScene");
        // Asked from another scene, so what remembers the match cannot be the scene that showed
        // the dialog.
        EXPECT_EQ(ShowBankruptAfterMatch(*next), nullptr);
    }
    util.isLoggedIn = false;
    loc.LoadTableText("key\tTraditionalChinese\tSimplifiedChinese\tvi\tEnglish\n");
}

// 299 and 300 mark the limit from both sides; the last row has no coins at all but is not logged
// in.
INSTANTIATE_TEST_SUITE_P(Cases, BankruptNoticeTest,
                         testing::Values(NoticeCase{250, true, true}, NoticeCase{299, true, true},
                                         NoticeCase{300, true, false},
                                         NoticeCase{0, false, false}));

}  // namespace

}  // namespace economy::test
