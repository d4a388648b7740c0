#include "app/client.h"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>

#include "app/scenes.h"
#include "app/script_driver.h"
#include "platform/application.h"
#include "platform/data_dir.h"
#include "platform/device_desktop.h"
#include "platform/localization.h"
#include "platform/save_file.h"
#include "shell/android_common_plugins.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/main_controller.h"
#include "shell/prefs_util.h"
#include "shell/script_hooks.h"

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

}  // namespace

std::filesystem::path FindAssetsDir(const ClientOptions& options, const char* argv0) {
    if (options.assetsDir) return *options.assetsDir;
    return ExecutableDir(argv0) / ".." / "assets";
}

int RunHeadless(const ClientOptions& options, const std::filesystem::path& assetsDir) {
    std::string error;
    std::filesystem::path dataDir = platform::ResolveDataDir(options.dataDir, &error);
    if (dataDir.empty() || !platform::EnsureDataDir(dataDir, &error)) {
        std::cerr << "hanvel: data folder: " << error << "\n";
        return 1;
    }

    // Script first, so that a missing file is reported before anything is set up.
    std::ifstream file;
    std::istream* script = &std::cin;
    if (options.script != "-") {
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

    platform::SaveStore store(dataDir);
    shell::PrefsUtil::Bind(&store);

    platform::VirtualClock clock;
    platform::Application application(clock);

    platform::DesktopDeviceConfig deviceConfig;
    deviceConfig.dataDir = dataDir;
    deviceConfig.probeAtStart = false;  // a scripted run asks nothing of the network
    auto device = std::make_shared<platform::DesktopDevice>(deviceConfig);
    shell::AndroidCommonPlugins::SetPlatformBackend(device);

    shell::GameUtil& gameUtil = shell::GameUtil::GetInstance();
    gameUtil.BindApplication(&application);
    std::uint64_t seed = options.seed ? *options.seed : std::random_device{}();
    gameUtil.SeedRandom(seed);
    gameUtil.isChineseChess = options.variant == "standard";

    shell::AudioUtil::BindDevice(&application.Audio());
    shell::AudioUtil::GetInstance();
    application.SetClickSound([] { shell::AudioUtil::GetInstance().PlayButtonClickSound(); });

    RegisterScenes(application, seed);
    application.Scenes().LoadNow(shell::GameUtil::SCENE_MAIN_MENU);
    application.Step();  // the first frame: every object of the scene starts

    ScriptDriver driver(application, std::cout);
    int code = driver.Run(*script, std::cerr);

    // Leaving by script, by the exit dialog or at the end of the input: the quit handling.
    if (shell::MainController* controller = gameUtil.GetMainController())
        controller->DoSomethingOnQuitApp();
    shell::ScriptHooks::Get() = {};
    shell::AudioUtil::BindDevice(nullptr);
    gameUtil.BindApplication(nullptr);
    shell::PrefsUtil::Bind(nullptr);
    return code;
}

}  // namespace app
