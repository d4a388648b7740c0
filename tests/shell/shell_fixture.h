#pragma once
// A headless application on a virtual clock with a fresh save store and fresh shared
// services, for the shell's tests.

#include <gtest/gtest.h>

#include <memory>

#include "platform/application.h"
#include "platform/save_file.h"
#include "shell/ads_hooks.h"
#include "shell/audio_util.h"
#include "shell/dialog_base.h"
#include "shell/dont_destroy.h"
#include "shell/game_util.h"
#include "shell/local_time.h"
#include "shell/main_controller.h"
#include "shell/prefs_util.h"
#include "shell/script_hooks.h"
#include "support/temp_dir.h"

namespace shell::test {

class ShellTest : public ::testing::Test {
protected:
    ShellTest() {
        ResetShared();
        PrefsUtil::Bind(store.get());
        GameUtil::GetInstance().BindApplication(&app);
        AudioUtil::BindDevice(&app.Audio());
    }
    ~ShellTest() override {
        AudioUtil::BindDevice(nullptr);
        PrefsUtil::Bind(nullptr);
        ResetShared();
    }
    static void ResetShared() {
        GameUtil::ResetInstance();
        AudioUtil::ResetInstance();
        DialogUtil::ResetInstance();
        DontDestroy::ResetForTest();
        SetLocalTimeSource(nullptr);
        AdsHooks::Get() = {};
        StartupHooks::Get() = {};
        ScriptHooks::Get() = {};
    }

    platform::NullAudioDevice& Audio() {
        return static_cast<platform::NullAudioDevice&>(app.Audio());
    }
    // Runs frames up to `seconds` after the start of the test's clock.
    void AdvanceTo(double seconds) { app.Advance(seconds - clock.Now()); }
    // A fixed local time that tests move by hand.
    void UseFixedLocalTime(LocalDateTime t) {
        now = t;
        SetLocalTimeSource([this] { return now; });
    }

    testing_support::TempDir dir;
    std::unique_ptr<platform::SaveStore> store = std::make_unique<platform::SaveStore>(dir.Path());
    platform::VirtualClock clock;
    platform::Application app{clock};
    LocalDateTime now;
};

}  // namespace shell::test
