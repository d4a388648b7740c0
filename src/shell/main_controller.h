#pragma once
// MainController: the application controller. One object for the whole run (kept across
// scene loads with DontDestroy), so it receives pause and resume during a match too.
//
// Start-up, on the virtual or real clock, from the controller's first frame:
//   t = 0     60 frames per second, screen kept on; tweening and analytics set up
//             (InitAnalytics: the service's dependency check; when it reports them
//             available, collection on, the remote configuration's default, one fresh
//             fetch, and GameUtil.hasInitedAnalytics)
//   t = 0.5   the version and news check (with the new-version dialog, when the scene has one)
//   t = 11.5  the exit advert is prepared (object active, adverts on, logged in); unless the
//             device id was already sent or Facebook is linked, the saved user id and the
//             device id are taken (stop when either is empty)
//   t = 21.5  the user id and device id go to the web API
// Services of later features are reached through StartupHooks; an absent one is logged
// and its step skipped.
//
// Background: going away saves the local time under "lvt" ("MM/dd/yyyy HH:mm:ss"); coming
// back while logged in hands the seconds away to the match (page InGame) or to the
// connection controller (any other page). Quit disconnects and gives the screen back.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/node.h"
#include "shell/analytics_backend.h"
#include "shell/paused_event_receiver.h"

namespace shell {

class GameUtil;

struct StartupHooks {
    AnalyticsBackend* analytics = nullptr;  // analytics and remote configuration
    // The rewarded-video bookkeeping's two remote values, handed over after each fetch.
    std::function<void(const std::string& rewarded60coins, int bkRedeemMaxTimes)>
        rewardedVideoConfig;
    std::function<void(platform::Node* dialogNewVersionFound)> checkVersionAndNews;
    std::function<void(const std::string& userId, const std::string& deviceId)> updateDeviceId;

    static StartupHooks& Get();
};

class MainController : public platform::Node {
public:
    static constexpr double kVersionCheckDelay = 0.5;
    static constexpr double kAfterVersionCheck = 1;
    static constexpr double kBeforeExitAds = 10;
    static constexpr double kBeforeDeviceId = 10;

    explicit MainController(std::string name = "MainController");

    GameUtil* gameUtil = nullptr;
    platform::NodeRef dialogNewVersionFound;  // may be absent

    void Start() override;
    void OnApplicationPause(bool paused);

    // Analytics and remote configuration (one fetch a run, at start).
    void InitAnalytics();
    void InitializeRemoteConfig();
    void FetchRemoteConfigAsync();
    void FetchComplete(const FetchReport& report);
    std::optional<DependencyStatus> analyticsDependencyStatus;  // none: not answered yet
    void DoSomethingOnQuitApp();

    // The seconds away measured from "lvt" at this moment, or nothing when "lvt" is empty.
    static std::optional<double> SecondsSinceLeaveTime();

    // What the start-up sequence has done, step by step (for logs and tests).
    const std::vector<std::string>& StartupLog() const { return startupLog; }

private:
    void StepVersionCheck();
    bool StepExitAdsAndDeviceId();  // false: the sequence ends here
    void StepSendDeviceId();
    void Note(std::string what);

    std::string deviceId;
    std::string userId;
    std::vector<std::string> startupLog;
};

}  // namespace shell
