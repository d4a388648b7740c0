/*
 * Runs the app's start-up as a timed chain of steps and reacts to pause, resume and quit. Start
 * registers the callbacks, begins the analytics work and schedules the timed steps, which do not
 * wait for analytics. Analytics moves on through backend callbacks: dependency check, defaults,
 * fetch, then the hand-over of the fetched values. Services are looked up in StartupHooks when
 * they are needed, and a missing one only skips its own work. The steps use the gameUtil pointer
 * that Start sets, so they must not run before it.
 */
#include "shell/main_controller.h"

#include <spdlog/spdlog.h>

#include "platform/application.h"
#include "shell/ads_hooks.h"
#include "shell/android_common_plugins.h"
#include "shell/game_util.h"
#include "shell/local_time.h"
#include "shell/prefs_util.h"

namespace shell {

StartupHooks& StartupHooks::Get() {
    // Built on the first call and the same object afterwards, so hooks installed anywhere are seen
    // by the controller.
    static StartupHooks hooks;
    return hooks;
}

MainController::MainController(std::string name) : Node(std::move(name)) {}

void MainController::Note(std::string what) {
    spdlog::debug("start-up: {}", what);
    startupLog.push_back(std::move(what));
}

void MainController::Start() {
    platform::Application* app = App();
    // Without an application nothing is registered or scheduled, and gameUtil stays null.
    if (!app) return;
    app->targetFrameRate = 60;
    app->keepScreenOn = true;
    gameUtil = &GameUtil::GetInstance();
    app->OnPause(Life(), [this](bool paused) { OnApplicationPause(paused); });
    app->OnQuit(Life(), [this] { DoSomethingOnQuitApp(); });

    Note("tweening ready");
    InitAnalytics();
    // Each step runs after the wait of the one before; a step that stops the sequence
    // leaves the later ones undone.
    app->Tasks()
        .Sequence(Life())
        .Wait(kVersionCheckDelay)
        .Then([this] { StepVersionCheck(); })
        .Wait(kAfterVersionCheck + kBeforeExitAds)
        .Then([this, app] {
            // Scheduled from inside the step instead of chained, because it depends on the step's
            // result: after false nothing more is queued.
            if (StepExitAdsAndDeviceId())
                app->Tasks().After(Life(), kBeforeDeviceId, [this] { StepSendDeviceId(); });
        })
        .Start();
}

void MainController::InitAnalytics() {
    AnalyticsBackend* service = StartupHooks::Get().analytics;
    if (!service) {
        Note("analytics absent, skipped");
        return;
    }
    Note("analytics started");
    service->CheckAndFixDependencies([this, life = Life().Token()](DependencyStatus status) {
        // The answer may come after this controller is gone, so the token is tested before any
        // member is touched. The later callbacks do the same.
        if (!life.Alive()) return;
        analyticsDependencyStatus = status;
        if (status != DependencyStatus::Available) {
            spdlog::warn("Could not resolve all analytics dependencies: unavailable (other)");
            return;  // unready for the whole run
        }
        // Read again because the hook may have been changed or cleared while the check was
        // pending.
        AnalyticsBackend* backend = StartupHooks::Get().analytics;
        if (!backend) return;
        backend->SetCollectionEnabled(true);
        // Both functions capture the backend pointer and not this controller, so they do not
        // depend on its life, but the backend must exist for as long as they can be called.
        gameUtil->analyticsSink = [backend](const std::string& name, const EventParams& params) {
            backend->LogEvent(name, params);
        };
        gameUtil->remoteConfig = [backend](const std::string& key) {
            return backend->RemoteValue(key);
        };
        // If the backend runs its callbacks at once, the whole fetch completes inside this call,
        // before hasInitedAnalytics is set. The remoteConfig function must therefore be in place
        // by now, as FetchComplete reads through GameUtil.
        InitializeRemoteConfig();
        gameUtil->hasInitedAnalytics = true;
        Note("analytics ready");
    });
}

void MainController::InitializeRemoteConfig() {
    AnalyticsBackend* service = StartupHooks::Get().analytics;
    if (!service) return;
    service->SetDefaults({{"fb_control", "0"}}, [this, life = Life().Token()] {
        if (life.Alive()) FetchRemoteConfigAsync();
    });
}

void MainController::FetchRemoteConfigAsync() {
    AnalyticsBackend* service = StartupHooks::Get().analytics;
    if (!service) return;
    service->FetchRemoteConfig(0, [this, life = Life().Token()](const FetchReport& report) {
        if (life.Alive()) FetchComplete(report);
    });
}

void MainController::FetchComplete(const FetchReport& report) {
    AnalyticsBackend* service = StartupHooks::Get().analytics;
    // The status decides only what is logged and whether activation is requested. No case returns,
    // so the values below are read and handed over after a pending, throttled or failed fetch too.
    switch (report.status) {
        case FetchStatus::Pending:
            spdlog::info("-- Latest Fetch call still pending.");
            break;
        case FetchStatus::Throttled:
            spdlog::info("-- Fetch throttled until {}", report.throttledUntil);
            break;
        case FetchStatus::Failure:
            spdlog::info("-- Fetch failed for unknown reason");
            break;
        case FetchStatus::Success:
            if (service)
                service->ActivateFetched([](const std::string& fetchTime) {
                    spdlog::info("-- Remote data loaded and ready (last fetch time {}).",
                                 fetchTime);
                });
            break;
    }
    // Without waiting for the activation: these reads see the values active before.
    std::string coins = gameUtil->GetRemoteConfigValue("rewarded60coins", "30;10");
    int reliefs = gameUtil->GetRemoteConfigValue("bk_redeem_max_times", 1);
    if (auto& handOver = StartupHooks::Get().rewardedVideoConfig) handOver(coins, reliefs);
    bool fbControl = gameUtil->GetRemoteConfigValue("fb_control", "0") == "1";
    spdlog::info("--**-- R Config: {}", fbControl ? "True" : "False");
    Note("remote configuration fetched");
}

void MainController::StepVersionCheck() {
    auto& hooks = StartupHooks::Get();
    // Tested before the hook, since the hook is given this dialog; when both are absent only the
    // dialog is noted.
    platform::Node* dialog = dialogNewVersionFound.Get();
    if (!dialog) {
        Note("no new-version dialog, version check skipped");
        return;
    }
    if (!hooks.checkVersionAndNews) {
        Note("web API absent, version check skipped");
        return;
    }
    hooks.checkVersionAndNews(dialog);
    Note("version check started");
}

bool MainController::StepExitAdsAndDeviceId() {
    AdsHooks& ads = AdsHooks::Get();
    // The advert is independent of the device id: whichever branch is taken here, the tests below
    // still run.
    if (ActiveInHierarchy() && ads.DisplayAds() && gameUtil->isLoggedIn) {
        AdsHooks::Call(ads.initExitAds, "exit advert");
        Note("exit advert prepared");
    } else {
        Note("exit advert not prepared");
    }
    if (gameUtil->HasLoggedInFacebook() ||
        PrefsUtil::GetBool(PrefsUtil::HasUpdatedDeviceID, false, false)) {
        Note("device id already known");
        return false;
    }
    // Both ids are kept in members because StepSendDeviceId runs later, after kBeforeDeviceId, and
    // sends what was read here.
    userId = gameUtil->GetMySavedId();
    if (userId.empty()) {
        Note("no saved user id");
        return false;
    }
    deviceId = AndroidCommonPlugins::GetInstance().GetDeviceId();
    if (deviceId.empty()) {
        Note("no device id");
        return false;
    }
    Note("device id taken");
    return true;
}

void MainController::StepSendDeviceId() {
    auto& hooks = StartupHooks::Get();
    if (!hooks.updateDeviceId) {
        Note("web API absent, device id not sent");
        return;
    }
    hooks.updateDeviceId(userId, deviceId);
    Note("device id sent");
}

std::optional<double> MainController::SecondsSinceLeaveTime() {
    std::string saved = PrefsUtil::GetString(PrefsUtil::LeaveTime, "", false);
    if (saved.empty()) return std::nullopt;
    // A leave time that does not parse counts as the earliest time: a very long absence.
    LocalDateTime left = ParseLeaveTime(saved).value_or(LocalDateTime::Earliest());
    // Both times count from the same origin, so midnight needs no special care: leaving at
    // 23:59:50 and returning at 00:00:10 the next day gives 20. The result is negative if the
    // local clock was set back meanwhile.
    return static_cast<double>(LocalNow().Seconds() - left.Seconds());
}

void MainController::OnApplicationPause(bool paused) {
    if (paused) {
        // Saved whether or not the player is logged in; the login matters only on the way back.
        PrefsUtil::SaveValue(PrefsUtil::LeaveTime, FormatLeaveTime(LocalNow()), false);
        return;
    }
    // Fetched here instead of using gameUtil, so this method does not depend on Start having run.
    GameUtil& util = GameUtil::GetInstance();
    if (!util.isLoggedIn) return;
    std::optional<double> away = SecondsSinceLeaveTime();
    if (!away) return;
    auto seconds = static_cast<float>(*away);
    // The page is read at the moment of return, and just one of the two controllers is told.
    // Either may be null, which ends in the log line below.
    PausedEventReceiver* receiver = util.CurrentGamePage() == GamePage::InGame
                                        ? util.GetGameController()
                                        : util.GetConnectionController();
    if (receiver)
        receiver->OnPausedEvent(seconds);
    else
        spdlog::debug("back after {} s: nobody to tell", seconds);
}

void MainController::DoSomethingOnQuitApp() {
    GameUtil& util = GameUtil::GetInstance();
    if (util.serverConnection && util.serverConnection->IsConnected())
        util.serverConnection->Disconnect();
    if (platform::Application* app = App()) app->keepScreenOn = false;
}

}  // namespace shell
