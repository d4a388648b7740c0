// The real client binary and the desktop device services: the `photo PATH` command of the
// photo picker, and a save file that cannot be read, told to the player at start-up.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/localization.h"
#include "platform/png.h"
#include "run_hanvel.h"
#include "support/temp_dir.h"

namespace {

using app_test::EnglishText;
using app_test::RunHanvel;
using app_test::RunResult;
using nlohmann::json;

std::vector<std::filesystem::path> FilesStartingWith(const std::filesystem::path& dir,
                                                     const std::string& prefix) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
    return found;
}

class DeviceServicesTest : public ::testing::Test {
protected:
    RunResult Run(const std::string& script) {
        return RunHanvel({"--headless", "--offline", "--data-dir", data.string(), "--seed", "7",
                          "--script", "-"},
                         script);
    }
    testing_support::TempDir dir;
    std::filesystem::path data = dir / "data";
};

// ---- Photo picker -----------------------------------------------------------------------

TEST_F(DeviceServicesTest, PhotoCommandRefusesWhatIsNoImageAndIgnoresAPickNobodyAskedFor) {
    std::string error;
    std::string good = (dir / "my photo.png").string();  // the path is the rest of the line
    ASSERT_TRUE(platform::WritePngFile(good, platform::Image(8, 8), &error)) << error;
    testing_support::WriteFile(dir / "notes.png", "just some text");
    RunResult r =
        Run("photo " + (dir / "missing.png").string() + "\nphoto " + (dir / "notes.png").string() +
            "\nphoto " + dir.Path().string() + "\nphoto " + good + "\ndump\nquit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("missing.png\" does not exist"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("notes.png\" is not a readable image"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\" is not a file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("my photo.png\" ignored: no page asked for a photo"), std::string::npos)
        << r.err;
    auto dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 1u) << "the game runs on after every refusal";
    EXPECT_EQ(dumps[0]["scene"], "MainMenu");
}

TEST_F(DeviceServicesTest, PhotoCommandNeedsAPath) {
    RunResult r = Run("dump\nphoto\ndump\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("script line 2: photo needs a file path"), std::string::npos) << r.err;
    EXPECT_EQ(r.Dumps().size(), 1u);
}

// ---- A save file that cannot be read ----------------------------------------------------

struct BadSave {
    const char* name;
    std::string (*bytes)(const std::string& good);
};

class UnreadableSaveTest : public DeviceServicesTest,
                           public ::testing::WithParamInterface<BadSave> {};

TEST_P(UnreadableSaveTest, IsMovedAsideToldOnceAndTheGameRunsOnDefaults) {
    // A readable file first, with a balance the defaults do not have.
    RunResult fresh = Run("dump\nquit\n");
    ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
    const json defaults = fresh.Dumps().at(0);
    std::string save = (data / "savedata1.txt").string();
    int set = std::system((std::string(HANVEL_BIN_DIR) + "/hanvel-save --data-dir '" +
                           data.string() + "' set cns long 987654 >/dev/null")
                              .c_str());
    ASSERT_EQ(set, 0);
    const std::string bad = GetParam().bytes(testing_support::ReadFile(save));
    testing_support::WriteFile(save, bad);

    RunResult r = Run("wait 1\ndump\nwait 7\ndump\nquit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 2u) << r.out;
    EXPECT_EQ(dumps[0]["labels"]["lblMessage"], EnglishText("save_file_unreadable"))
        << dumps[0].dump();
    EXPECT_EQ(dumps[0]["coins"], defaults["coins"]) << "the game starts from the defaults";
    EXPECT_FALSE(dumps[1]["labels"].contains("lblMessage")) << "the toast goes";
    EXPECT_NE(r.err.find("start-up: save-file problem (file unreadable)"), std::string::npos)
        << r.err;

    auto aside = FilesStartingWith(data, "savedata1.txt.unreadable-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(testing_support::ReadFile(aside[0]), bad) << "kept as it was, for support";

    // Told once: the next start finds nothing to tell.
    RunResult again = Run("wait 1\ndump\nquit\n");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_FALSE(again.Dumps().at(0)["labels"].contains("lblMessage")) << again.out;
    EXPECT_EQ(FilesStartingWith(data, "savedata1.txt.unreadable-").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableSaveTest,
                         ::testing::Values(BadSave{"Garbage",
                                                   [](const std::string&) {
                                                       return std::string("\x01\x02garbage\n", 10);
                                                   }},
                                           BadSave{"Truncated",
                                                   [](const std::string& good) {
                                                       return good.substr(0, good.size() - 7);
                                                   }},
                                           BadSave{"DamagedInTheMiddle",
                                                   [](const std::string& good) {
                                                       std::string b = good;
                                                       b[b.find("987654")] = '1';
                                                       return b;
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceServicesTest, AReadableSaveFileIsNotReported) {
    ASSERT_EQ(Run("quit\n").exitCode, 0);
    RunResult r = Run("wait 1\ndump\nquit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(r.Dumps().at(0)["labels"].contains("lblMessage")) << r.out;
    EXPECT_TRUE(FilesStartingWith(data, "savedata1.txt.unreadable-").empty());
}

}  // namespace
