#include "app/client.h"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <random>

#include "app/presentation.h"
#include "app/scenes.h"
#include "app/script_driver.h"
#include "app/window_mode.h"
#include "economy/ads_util.h"
#include "online/connection_settings.h"
#include "platform/application.h"
#include "platform/data_dir.h"
#include "platform/deferred_audio.h"
#include "platform/device_desktop.h"
#include "platform/house_ads.h"
#include "platform/localization.h"
#include "platform/mixer_audio.h"
#include "platform/save_file.h"
#include "platform/sdl_window.h"
#include "profile/analytics_service.h"
#include "profile/api_util.h"
#include "profile/name_generator.h"
#include "shell/android_common_plugins.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/image_path_receiver.h"
#include "shell/main_controller.h"
#include "shell/prefs_util.h"
#include "shell/script_hooks.h"
#include "shell/toast_message_controller.h"

namespace app {

namespace {

std::filesystem::path ExecutableDir(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.parent_path();
    return std::filesystem::absolute(argv0).parent_path();
}

std::string SystemLocale() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return "";
}

// Problems of the save file met when the store first read it (the store has logged each
// once): the player is told once what happened to the saved data. A damaged key file is told
// by the login, which cannot go on without it (online/saved_identity.h).
const char* SaveProblemTextKey(platform::SaveProblemKind kind) {
    switch (kind) {
        case platform::SaveProblemKind::MovedAside:
            return "save_file_unreadable";
        case platform::SaveProblemKind::EntriesDropped:
            return "save_file_repaired";
        case platform::SaveProblemKind::CannotOpen:
            return "save_file_cannot_open";
        case platform::SaveProblemKind::KeyDamaged:
            return nullptr;
    }
    return nullptr;
}

void TellSaveFileProblems(platform::Application& app, platform::SaveStore& store) {
    store.CheckFile(shell::PrefsUtil::SaveFileName);
    std::vector<platform::SaveFileProblem> problems = store.TakeFileProblems();
    const char* textKey = nullptr;
    for (const platform::SaveFileProblem& problem : problems)
        if (!textKey) textKey = SaveProblemTextKey(problem.kind);
    if (!textKey) return;
    auto* toast =
        dynamic_cast<shell::ToastMessageController*>(app.World().Find("ToastMessageController"));
    if (toast) toast->Display(platform::Localization::Shared().Text(textKey));
}

}  // namespace

std::filesystem::path FindAssetsDir(const ClientOptions& options, const char* argv0) {
    if (options.assetsDir) return *options.assetsDir;
    return ExecutableDir(argv0) / ".." / "assets";
}

int RunClient(const ClientOptions& options, const std::filesystem::path& assetsDir) {
    std::string error;
    std::filesystem::path dataDir = platform::ResolveDataDir(options.dataDir, &error);
    if (dataDir.empty() || !platform::EnsureDataDir(dataDir, &error)) {
        std::cerr << "hanvel: data folder: " << error << "\n";
        return 1;
    }

    // Script first, so that a missing file is reported before anything is set up.
    std::ifstream file;
    std::istream* script = options.script.empty() ? nullptr : &std::cin;
    if (!options.script.empty() && options.script != "-") {
        file.open(options.script);
        if (!file) {
            std::cerr << "hanvel: cannot read the script " << options.script << "\n";
            return 1;
        }
        script = &file;
    }

    auto& loc = platform::Localization::Shared();
    std::filesystem::path table = assetsDir / "localization.tsv";
    if (!loc.LoadTable(table, &error)) {
        std::cerr << "hanvel: " << error << "\n";
        return 1;
    }
    std::filesystem::path languageFile = dataDir / "language";
    if (!std::filesystem::exists(languageFile))
        loc.SetCurrentLanguage(platform::LanguageForLocale(SystemLocale()));
    loc.KeepLanguageIn(languageFile);

    // The game server: the settings file of the data folder, then --server.
    online::ConnectionSettings& connection = online::ConnectionSettings::Current();
    if (!online::LoadConnectionSettings(dataDir / online::ConnectionSettings::kFileName, connection,
                                        &error)) {
        std::cerr << "hanvel: " << error << "\n";
        return 1;
    }
    if (options.server) {
        auto address = online::ParseServerAddress(*options.server, &error);
        if (!address) {
            std::cerr << "hanvel: --server: " << error << "\n";
            return 1;
        }
        connection.host = address->host;
        connection.port = address->port;
    }

    // The web API: the game server's host on the web port, unless --web names one.
    profile::WebSettings web;
    {
        online::ServerAddress address{connection.host, profile::WebSettings::kDefaultPort};
        if (options.web) {
            auto given = online::ParseServerAddress(*options.web, &error);
            if (!given) {
                std::cerr << "hanvel: --web: " << error << "\n";
                return 1;
            }
            address = *given;
        }
        web.apiServerUrl =
            profile::WebSettings::BaseUrl(address.host, address.port, connection.useTls);
        web.versionCheckUrl = web.apiServerUrl;
        web.caFile = connection.caFile;
        web.dataDir = dataDir;
    }

    platform::SaveStore store(dataDir);
    shell::PrefsUtil::Bind(&store);

    // Headless time moves only when the script says; the window's is the wall clock.
    platform::VirtualClock virtualClock;
    platform::RealClock realClock;
    std::unique_ptr<platform::Application> owned =
        options.headless ? std::make_unique<platform::Application>(virtualClock)
                         : std::make_unique<platform::Application>(realClock);
    platform::Application& application = *owned;
    Presentation presentation(application, assetsDir);
    if (options.headless) {
        presentation.InstallOffscreenScreenshots();
    } else {
        platform::WindowOptions windowOptions;
        windowOptions.width = options.windowWidth;
        windowOptions.height = options.windowHeight;
        if (!presentation.OpenWindow(windowOptions, &error)) {
            std::cerr << "hanvel: " << error << " (--headless runs without a window)\n";
            shell::PrefsUtil::Bind(nullptr);
            return 1;
        }
        // The sound output opens on a worker while the first frame is drawn (the window's
        // video is up already, so the two never start SDL systems at once).
        std::string audioDir = assetsDir.string();
        application.SetAudioDevice(std::make_unique<platform::DeferredAudioDevice>(std::async(
            std::launch::async, [audioDir] { return platform::OpenAudioOutput(audioDir); })));
        auto started = options.started;
        presentation.Window()->OnFirstFrame([started, &presentation] {
            auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                started)
                          .count();
            spdlog::info("First frame shown {:.0f} ms after start", ms);
            presentation.DrawAheadInBackground();
        });
    }

    platform::DesktopDeviceConfig deviceConfig;
    deviceConfig.dataDir = dataDir;
    auto device = std::make_shared<platform::DesktopDevice>(deviceConfig);
    shell::AndroidCommonPlugins::SetPlatformBackend(device);
    device->SetPhotoReceiver([&application](const std::string& receiver, const std::string& path) {
        shell::DeliverImagePath(application.World(), receiver, path);
    });
    // The photo picker's path: `photo PATH` in a script, a file dropped on the window.
    shell::ScriptHooks::Get().pickPhoto = [device](const std::string& path, std::string& why) {
        return device->PickPhoto(path, &why);
    };
    if (presentation.Window())
        presentation.Window()->OnFileDropped(
            [device](const std::string& path) { device->PickPhoto(path); });

    shell::GameUtil& gameUtil = shell::GameUtil::GetInstance();
    gameUtil.BindApplication(&application);
    gameUtil.serverHost = connection.host;
    std::uint64_t seed = options.seed ? *options.seed : std::random_device{}();
    gameUtil.SeedRandom(seed);
    gameUtil.isChineseChess = options.variant == "standard";
    gameUtil.vsComputer = options.opponent == "computer";
    gameUtil.computerFromCommandLine = !options.opponent.empty();
    gameUtil.computerLevel = options.level;
    gameUtil.computerSide =
        options.computerSide == "red" ? 0 : (options.computerSide == "both" ? 2 : 1);
    gameUtil.computerOnMainThread = options.headless;
    gameUtil.dailyRewardReminderOff = options.noDailyReminder;
    // Links and the support mail go through the application, which keeps each one (the
    // dump's "openedUrls") and hands it to the window's opener when there is a window.
    gameUtil.openUrl = [&application](const std::string& url) { application.OpenUrl(url); };

    profile::NameGenerator::GetInstance().assetsDir = assetsDir;
    shell::AudioUtil::BindDevice(&application.Audio());
    shell::AudioUtil::GetInstance();
    application.SetClickSound([] { shell::AudioUtil::GetInstance().PlayButtonClickSound(); });

    // Local play only (--offline) asks no server anything, the web API included.
    profile::APIUtil& api = profile::APIUtil::GetInstance();
    std::unique_ptr<profile::AnalyticsService> analytics;
    if (!options.offline) {
        profile::AnalyticsSettings analyticsSettings;
        analyticsSettings.apiServerUrl = web.apiServerUrl;
        analyticsSettings.dataDir = dataDir;
        analyticsSettings.timeouts = web.timeouts;
        analyticsSettings.caFile = web.caFile;
        analytics = std::make_unique<profile::AnalyticsService>(application, analyticsSettings);
        shell::StartupHooks::Get().analytics = analytics.get();
        api.Bind(&application, web);
        shell::StartupHooks& hooks = shell::StartupHooks::Get();
        hooks.checkVersionAndNews = [&api](platform::Node* dialog) { api.CheckUpdate(dialog); };
        hooks.updateDeviceId = [&api](const std::string& userId, const std::string& deviceId) {
            api.UpdateDBDeviceID(userId, deviceId);
        };
    }

    // Adverts: the game's own house adverts, as "ads.json" of the data folder sets them.
    platform::HouseAdsSettings adsSettings;
    if (!platform::LoadHouseAdsSettings(dataDir / platform::HouseAdsSettings::kFileName,
                                        adsSettings, &error)) {
        std::cerr << "hanvel: " << error << "\n";
        return 1;
    }
    platform::HouseAdsProvider adsProvider(application, adsSettings);
    economy::AdsUtil::Install(&application, &adsProvider);
    economy::InstallAdsHooks();
    shell::ScriptHooks::Get().adsSetting = [&adsProvider](const std::string& key, bool on) {
        platform::HouseAdsSettings& settings = adsProvider.Settings();
        if (key == "fill")
            settings.fill = on;
        else if (key == "fail-to-show")
            settings.failToShow = on;
        else
            return false;
        return true;
    };
    shell::ScriptHooks::Get().adsProvider = &adsProvider;

    RegisterScenes(application, !options.offline);
    application.Scenes().LoadNow(shell::GameUtil::SCENE_MAIN_MENU);
    application.Step();  // the first frame: every object of the scene starts
    TellSaveFileProblems(application, store);

    int code = 0;
    if (options.headless) {
        ScriptDriver driver(application, std::cout);
        code = driver.Run(*script, std::cerr);
    } else {
        code = RunInWindow(application, *presentation.Window(), script);
    }

    // Leaving by script, by the exit dialog or at the end of the input: the quit handling.
    if (shell::MainController* controller = gameUtil.GetMainController())
        controller->DoSomethingOnQuitApp();
    shell::ScriptHooks::Get() = {};
    shell::StartupHooks::Get() = {};
    economy::AdsUtil::ResetInstance();  // its adverts go before the provider does
    economy::AdsExitUtil::ResetInstance();
    economy::AdsUtil::Install(nullptr, nullptr);
    gameUtil.hasInitedAnalytics = false;
    gameUtil.analyticsSink = {};
    gameUtil.remoteConfig = {};
    analytics.reset();
    api.Bind(nullptr, web);
    device->SetPhotoReceiver({});
    shell::AudioUtil::BindDevice(nullptr);
    gameUtil.BindApplication(nullptr);
    shell::PrefsUtil::Bind(nullptr);
    return code;
}

}  // namespace app
