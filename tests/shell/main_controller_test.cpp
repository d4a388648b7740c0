/*
 * Drives MainController through a run of the app under a controlled clock: start-up, analytics
 * set-up, pause and return, and quitting. The fixture registers two scenes and fills StartupHooks
 * and AdsHooks with recorders; Start() then loads the first scene and runs one frame, and
 * AdvanceTo moves time forward so that delayed steps fire. Login state, saved entries, hooks and
 * the device must be set before the step that reads them, which is why tests prepare them ahead of
 * Start(). Analytics answers arrive only when a test calls the stored callback, so every stage
 * between two answers can be inspected.
 */
#include "shell/main_controller.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/device.h"
#include "shell/android_common_plugins.h"
#include "shell/dont_destroy.h"
#include "shell_fixture.h"
#include "support/fake_device.h"

namespace shell {
namespace {

// Keeps every notification in a list, so a test can tell silence, one call and a repeated call
// apart as well as check the seconds.
class Receiver : public platform::Node, public PausedEventReceiver {
public:
    void OnPausedEvent(float seconds) override { received.push_back(seconds); }
    std::vector<float> received;
};

class Connection : public ServerConnection {
public:
    bool IsConnected() const override { return connected; }
    void Disconnect() override {
        connected = false;
        ++disconnects;
    }
    bool connected = true;
    // Counted, not flagged, so that a second Disconnect on a closed connection would show.
    int disconnects = 0;
};

// The analytics service as the controller sees it: every completion waits until the test
// gives it.
class ScriptedAnalytics : public AnalyticsBackend {
public:
    // Storing the callback without calling it freezes the set-up at this stage. A non-empty
    // callback also proves that the controller got this far, which is how the tests check the
    // order: dependencies, defaults, fetch, activation.
    void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) override {
        checked = std::move(done);
        ++checks;
    }
    void SetCollectionEnabled(bool enabled) override { collecting = enabled; }
    void SetDefaults(const std::map<std::string, std::string>& values,
                     std::function<void()> done) override {
        defaults = values;
        defaultsSet = std::move(done);
    }
    void FetchRemoteConfig(double expiry, std::function<void(const FetchReport&)> done) override {
        fetchExpiry = expiry;
        fetchDone = std::move(done);
    }
    void ActivateFetched(std::function<void(const std::string&)> done) override {
        activated = std::move(done);
    }
    std::optional<std::string> RemoteValue(const std::string& key) const override {
        // Active values win over the defaults, and a key in neither gives nullopt, which leaves
        // the choice to the caller's own default.
        auto it = values.find(key);
        if (it != values.end()) return it->second;
        it = defaults.find(key);
        return it != defaults.end() ? std::optional(it->second) : std::nullopt;
    }
    void LogEvent(const std::string& name, const EventParams&) override { events.push_back(name); }

    int checks = 0;
    bool collecting = false;
    // Starts at -1 so that the expected 0 can only come from a real fetch.
    double fetchExpiry = -1;
    std::function<void(DependencyStatus)> checked;
    std::function<void()> defaultsSet;
    std::function<void(const FetchReport&)> fetchDone;
    std::function<void(const std::string&)> activated;
    std::map<std::string, std::string> defaults, values;
    std::vector<std::string> events;
};

class MainControllerTest : public test::ShellTest {
protected:
    MainControllerTest() {
        // The controller of the whole run and a receiver of each kind.
        app.Scenes().Register("MainMenu", [this](platform::Node& root) {
            // Runs on every load of the scene, so controller then points to the newest copy, even
            // if that copy is about to be removed as a duplicate.
            controller = root.Add<MainController>("MainController");
            DontDestroy::Apply(*controller);
            // Read when the scene loads, not when the builder is registered, so a test can still
            // clear withDialog before Start().
            if (withDialog)
                controller->dialogNewVersionFound = platform::NodeRef(root.Add("dialog"));
            connection = root.Add<Receiver>("ConnectionController");
        });
        app.Scenes().Register(
            "Game", [this](platform::Node& root) { game = root.Add<Receiver>("GameController"); });
        auto& hooks = StartupHooks::Get();
        hooks.analytics = &analytics;
        // Stores the time of the latest call, so a step that wrongly ran twice would show up as a
        // later time.
        hooks.checkVersionAndNews = [this](platform::Node*) { times["version"] = app.Time(); };
        hooks.updateDeviceId = [this](const std::string& user, const std::string& device) {
            times["device id"] = app.Time();
            sent = user + "/" + device;
        };
        AdsHooks::Get().displayAds = [] { return true; };
        AdsHooks::Get().initExitAds = [this] { times["exit ads"] = app.Time(); };
    }
    // The plugin object is shared by the whole process, and a device left bound would reach the
    // next test.
    ~MainControllerTest() override { AndroidCommonPlugins::GetInstance().Unbind(); }

    void Start() {
        app.Scenes().LoadNow("MainMenu");
        app.Step();  // first frame: the controller starts
    }
    void UseDevice(std::string id) {
        AndroidCommonPlugins::GetInstance().Bind(
            std::make_shared<testing_support::FakeDevice>(std::move(id)));
    }

    bool withDialog = true;
    MainController* controller = nullptr;
    Receiver* connection = nullptr;
    Receiver* game = nullptr;
    std::map<std::string, double> times;
    std::string sent;
    ScriptedAnalytics analytics;
};

TEST_F(MainControllerTest, StartUpStepsRunAtTheirTimes) {
    GameUtil::GetInstance().isLoggedIn = true;
    PrefsUtil::SaveValue(PrefsUtil::UserId, "u5", false);
    UseDevice("dev9");
    Start();
    EXPECT_EQ(app.targetFrameRate, 60);
    EXPECT_TRUE(app.keepScreenOn);
    EXPECT_EQ(analytics.checks, 1) << "the first frame starts the analytics service";

    AdvanceTo(0.49);
    // Asks with count because times["version"] would insert a 0 for a missing key, and later
    // counts would then find it.
    EXPECT_EQ(times.count("version"), 0u);
    AdvanceTo(0.52);
    EXPECT_NEAR(times["version"], 0.5, 1.0 / 60);

    AdvanceTo(11.45);
    EXPECT_EQ(times.count("exit ads"), 0u);
    AdvanceTo(11.6);
    // Each wait ends in the first frame at or after its time: at most a frame late.
    EXPECT_NEAR(times["exit ads"], 11.5, 1.5 / 60);

    AdvanceTo(21.45);
    EXPECT_EQ(times.count("device id"), 0u);
    AdvanceTo(21.6);
    // The steps form a chain of waits: 0.5 s, then 11 s, then 10 s, which makes 21.5 s. The
    // tolerance widens along the chain from 1 to 1.5 to 2 frames, since the lateness of successive
    // waits can add up.
    EXPECT_NEAR(times["device id"], 21.5, 2.0 / 60);
    EXPECT_EQ(sent, "u5/dev9");
}

// What stops the sequence before the device id is sent.
struct StopCase {
    const char* what;
    bool loggedIn;
    // True saves HasUpdatedDeviceID, which keeps the id from being sent again.
    bool hud;
    bool facebook;
    const char* userId;
    const char* deviceId;  // nullptr: no device services
    bool exitAds;
    bool sent;
};

class StartUpStopTest : public MainControllerTest,
                        public ::testing::WithParamInterface<StopCase> {};

TEST_P(StartUpStopTest, StopsWhereTheDataIsMissing) {
    const StopCase& c = GetParam();
    GameUtil::GetInstance().isLoggedIn = c.loggedIn;
    if (c.hud) PrefsUtil::SaveValue(PrefsUtil::HasUpdatedDeviceID, true, false);
    if (c.facebook) PrefsUtil::SaveValue(PrefsUtil::FacebookID, "fb1", true);
    PrefsUtil::SaveValue(PrefsUtil::UserId, c.userId, false);
    if (c.deviceId) UseDevice(c.deviceId);
    Start();
    // Well past 21.5 s, the time of the last step, so a missing entry means the step was skipped
    // and not merely late.
    AdvanceTo(30);
    EXPECT_EQ(times.count("exit ads"), c.exitAds ? 1u : 0u) << c.what;
    EXPECT_EQ(times.count("device id"), c.sent ? 1u : 0u) << c.what;
}

// The first row is the full run, and each other row changes one thing. Being logged out only drops
// the exit advert: the device id is still sent. The remaining rows keep the advert, which comes
// earlier, and lose the device id.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpStopTest,
    ::testing::Values(
        StopCase{"everything there", true, false, false, "u1", "d1", true, true},
        StopCase{"not logged in", false, false, false, "u1", "d1", false, true},
        StopCase{"device id already sent", true, true, false, "u1", "d1", true, false},
        StopCase{"facebook linked", true, false, true, "u1", "d1", true, false},
        StopCase{"no saved user id", true, false, false, "", "d1", true, false},
        StopCase{"no device id", true, false, false, "u1", "", true, false},
        StopCase{"no device services", true, false, false, "u1", nullptr, true, false}));

TEST_F(MainControllerTest, WithoutDialogOrServicesTheStepsAreSkipped) {
    withDialog = false;
    // Clears the recorders the fixture's constructor installed; this has to happen before Start(),
    // because the analytics service is looked for in the first frame.
    StartupHooks::Get() = {};
    AdsHooks::Get() = {};
    PrefsUtil::SaveValue(PrefsUtil::UserId, "u1", false);
    UseDevice("d1");
    Start();
    AdvanceTo(25);
    // The whole log is compared, so order counts too. A missing service costs only its own step:
    // the sequence goes on and still takes the device id before finding no web API to send it to.
    EXPECT_EQ(controller->StartupLog(),
              (std::vector<std::string>{"tweening ready", "analytics absent, skipped",
                                        "no new-version dialog, version check skipped",
                                        "exit advert not prepared", "device id taken",
                                        "web API absent, device id not sent"}));
}

TEST_F(MainControllerTest, AnalyticsStayUnreadyUntilTheServiceSaysItsDependenciesAreThere) {
    GameUtil& util = GameUtil::GetInstance();
    Start();
    ASSERT_TRUE(analytics.checked);
    util.TrackEvent("early");
    EXPECT_EQ(util.GetRemoteConfigValue("daily_reward_video", 100), 100);
    EXPECT_TRUE(analytics.events.empty()) << "nothing is sent before the check answers";

    analytics.checked(DependencyStatus::UnavailableOther);
    util.TrackEvent("after_a_failed_check");
    EXPECT_FALSE(util.hasInitedAnalytics);
    EXPECT_FALSE(analytics.collecting);
    EXPECT_TRUE(analytics.events.empty());
    EXPECT_FALSE(analytics.defaultsSet) << "a failed check ends the set-up";
}

TEST_F(MainControllerTest, ARemoteFetchHandsTheValuesActiveBeforeItToTheRewardBookkeeping) {
    GameUtil& util = GameUtil::GetInstance();
    std::vector<std::pair<std::string, int>> handed;
    StartupHooks::Get().rewardedVideoConfig = [&](const std::string& coins, int reliefs) {
        handed.emplace_back(coins, reliefs);
    };
    // Only the redeem limit has an active value. The coin text is in neither the values nor the
    // defaults, so the "30;10" expected below is the controller's own fallback, while the limit
    // arrives as the number 3.
    analytics.values = {{"bk_redeem_max_times", "3"}};  // active from the last run
    Start();
    analytics.checked(DependencyStatus::Available);
    EXPECT_TRUE(util.hasInitedAnalytics);
    EXPECT_TRUE(analytics.collecting);
    util.TrackEvent("ready");
    EXPECT_EQ(analytics.events, std::vector<std::string>{"ready"});
    EXPECT_EQ(analytics.defaults, (std::map<std::string, std::string>{{"fb_control", "0"}}));

    ASSERT_TRUE(analytics.defaultsSet);
    analytics.defaultsSet();
    ASSERT_TRUE(analytics.fetchDone);
    EXPECT_EQ(analytics.fetchExpiry, 0) << "always a fresh fetch";
    analytics.fetchDone({FetchStatus::Success, ""});
    ASSERT_TRUE(analytics.activated) << "a successful fetch is activated";
    EXPECT_EQ(handed, (std::vector<std::pair<std::string, int>>{{"30;10", 3}}))
        << "handed over at once, before the activation completes";
    EXPECT_EQ(controller->StartupLog().back(), "remote configuration fetched");

    for (FetchStatus failed :
         {FetchStatus::Pending, FetchStatus::Throttled, FetchStatus::Failure}) {
        // Emptied on each pass, or the callback left by the successful fetch would look like a new
        // activation.
        analytics.activated = nullptr;
        controller->FetchComplete({failed, "2026-12-25 10:00:00"});
        EXPECT_FALSE(analytics.activated) << "only a successful fetch is activated";
    }
    // One successful fetch and three unsuccessful ones.
    EXPECT_EQ(handed.size(), 4u) << "every fetch's end hands the values over";
}

TEST_F(MainControllerTest, LoadingTheSceneAgainKeepsTheFirstController) {
    Start();
    MainController* first = controller;
    // Past the version check at 0.5 s but well before the next step at 11.5 s, so exactly one time
    // is recorded.
    AdvanceTo(1);
    app.Scenes().LoadNow("Game");
    app.Scenes().LoadNow("MainMenu");
    ASSERT_NE(controller, first);
    EXPECT_TRUE(controller->IsDestroyed()) << "the second copy goes at once";
    EXPECT_FALSE(first->IsDestroyed());
    EXPECT_TRUE(first->dontDestroy);
    app.Step();  // the second copy is deleted at the end of the frame
    // The copy's memory is gone after that frame, so the fixture must not keep pointing to it.
    controller = nullptr;
    EXPECT_EQ(GameUtil::GetInstance().GetMainController(), first);
    // A second start-up at about 1 s would have run its version check near 1.5 s and overwritten
    // the recorded 0.5.
    AdvanceTo(1.6);
    EXPECT_NEAR(times["version"], 0.5, 1.0 / 60) << "the start-up ran once";
    EXPECT_EQ(times.size(), 1u);
    EXPECT_EQ(analytics.checks, 1);
}

TEST_F(MainControllerTest, GoingAwaySavesTheLeaveTime) {
    UseFixedLocalTime({2026, 7, 4, 9, 5, 3});
    Start();
    app.NotifyPause(true);
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::LeaveTime, "", false), "07/04/2026 09:05:03");
}

TEST_F(MainControllerTest, ReturnBeforeLoginTellsNobody) {
    UseFixedLocalTime({2026, 7, 4, 9, 5, 3});
    Start();
    app.NotifyPause(true);
    // Moves the fixed clock, making an absence of 120 seconds. The silence below is thus due to
    // the missing login, not to a zero duration.
    now.minute += 2;
    app.NotifyPause(false);
    EXPECT_TRUE(connection->received.empty());
}

TEST_F(MainControllerTest, SecondsAwayGoToTheConnectionOrTheMatch) {
    GameUtil::GetInstance().isLoggedIn = true;
    UseFixedLocalTime({2026, 12, 31, 23, 59, 0});
    Start();
    app.NotifyPause(true);
    now = {2027, 1, 1, 0, 1, 5};  // across the year's end
    app.NotifyPause(false);
    ASSERT_EQ(connection->received.size(), 1u);
    // 60 seconds to midnight plus 65 after it. Subtracting the clock fields without the date would
    // give a negative number.
    EXPECT_FLOAT_EQ(connection->received[0], 125);

    app.Scenes().LoadNow("Game");
    // The page decides who is told: with InGame current, the seconds go to the match. The scene
    // must be loaded first, since its builder sets game.
    GameUtil::GetInstance().SetCurrentGamePage(GamePage::InGame, game);
    app.NotifyPause(true);
    now.second += 30;
    app.NotifyPause(false);
    ASSERT_EQ(game->received.size(), 1u);
    EXPECT_FLOAT_EQ(game->received[0], 30);
}

TEST_F(MainControllerTest, UnreadableLeaveTimeCountsAsAVeryLongAbsence) {
    GameUtil::GetInstance().isLoggedIn = true;
    UseFixedLocalTime({2026, 1, 2, 3, 4, 5});
    Start();
    for (const char* bad : {"2026-01-02 03:04:05", "13/01/2026 00:00:00", "02/30/2026 00:00:00",
                            "1/2/2026 3:04:05", "garbage"}) {
        // Written straight to the store with no pause event before the return, because pausing
        // would replace it with a valid time.
        PrefsUtil::SaveValue(PrefsUtil::LeaveTime, bad, false);
        connection->received.clear();
        app.NotifyPause(false);
        ASSERT_EQ(connection->received.size(), 1u) << bad;
        EXPECT_GT(connection->received[0], 3.0e10f) << bad;  // more than 900 years
    }
    PrefsUtil::SaveValue(PrefsUtil::LeaveTime, "", false);
    connection->received.clear();
    app.NotifyPause(false);
    EXPECT_TRUE(connection->received.empty()) << "an empty leave time is not measured";
}

TEST_F(MainControllerTest, QuitDisconnectsAndGivesTheScreenBack) {
    auto link = std::make_shared<Connection>();
    GameUtil::GetInstance().serverConnection = link;
    Start();
    // The test holds its own reference to link, so the count can still be read afterwards.
    controller->DoSomethingOnQuitApp();
    EXPECT_EQ(link->disconnects, 1);
    EXPECT_FALSE(app.keepScreenOn);
    controller->DoSomethingOnQuitApp();
    EXPECT_EQ(link->disconnects, 1) << "a closed connection is left alone";
}

TEST(LeaveTimeFormat, RoundTripsAndRejectsOtherForms) {
    LocalDateTime t{2026, 2, 28, 23, 7, 9};
    EXPECT_EQ(FormatLeaveTime(t), "02/28/2026 23:07:09");
    EXPECT_EQ(ParseLeaveTime("02/28/2026 23:07:09"), t);
    EXPECT_FALSE(ParseLeaveTime("02/29/2026 23:07:09")) << "2026 is not a leap year";
    EXPECT_TRUE(ParseLeaveTime("02/29/2028 00:00:00"));
    EXPECT_FALSE(ParseLeaveTime("02/28/2026 24:00:00"));
    // The text must end right after the seconds, so even one trailing space is refused.
    EXPECT_FALSE(ParseLeaveTime("02/28/2026 23:07:09 "));
    // Has the right length, but a sign stands where a digit belongs. A lenient number reader would
    // take "+2" as month 2.
    EXPECT_FALSE(ParseLeaveTime("+2/28/2026 23:07:09"));
}

}  // namespace
}  // namespace shell
