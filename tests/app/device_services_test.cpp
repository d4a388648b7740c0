// The real client binary and the desktop device services: the `photo PATH` command of the
// photo picker, and a save file that cannot be read, told to the player at start-up.

#include <gtest/gtest.h>
#include <sys/stat.h>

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

// Starts the client headless and offline with short scripts, then checks its standard error, its
// dumps and the files left in the data folder. The fixture's Run uses one data folder for the
// whole test, so a second Run meets what the first one left; that is how "told once" is checked.
// The two save-file suites build on this fixture: each plants a bad savedata1.txt through its
// parameter, starts the client, and looks for the toast and for copies set aside. Those copies are
// found by the start of their names.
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
        // "--script -" makes the client read the script from standard input.
        return RunHanvel({"--headless", "--offline", "--data-dir", data.string(), "--seed", "7",
                          "--script", "-"},
                         script);
    }
    testing_support::TempDir dir;
    // Built from dir, so it must be declared after it: members are initialised in the order of
    // declaration. The fixture only forms the path and does not create the folder.
    std::filesystem::path data = dir / "data";
};

// ---- Photo picker -----------------------------------------------------------------------

TEST_F(DeviceServicesTest, PhotoCommandRefusesWhatIsNoImageAndIgnoresAPickNobodyAskedFor) {
    std::string error;
    std::string good = (dir / "my photo.png").string();  // the path is the rest of the line
    ASSERT_TRUE(platform::WritePngFile(good, platform::Image(8, 8), &error)) << error;
    // The name ends in .png but the content is text, so the refusal has to come from reading the
    // file.
    testing_support::WriteFile(dir / "notes.png", "just some text");
    // Four picks in one run: a missing path, a text file, a folder and a real image. The last is a
    // valid image and is refused only because the main menu has not asked for one.
    RunResult r =
        Run("photo " + (dir / "missing.png").string() + "\nphoto " + (dir / "notes.png").string() +
            "\nphoto " + dir.Path().string() + "\nphoto " + good + "\ndump\nquit\n");
    // A refused file is only reported and the script goes on, unlike a photo command without a
    // path, which stops it with code 2.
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
    // Also becomes the suffix of the test's name, so it may hold only letters, digits and
    // underscores and must differ between cases.
    const char* name;
    // Takes the bytes of a good save file and returns the whole damaged content. As a plain
    // function pointer it accepts only lambdas without captures.
    std::string (*bytes)(const std::string& good);
    const char* textKey;  // what the player is told
    bool coinsKept;       // the entry "cns" verified and was kept
    // Only the start of the name; whatever follows the dash is left open and matched by prefix.
    const char* aside;    // the name of the copy kept for support
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const BadSave& c, std::ostream* os) {
    *os << c.name;
}

class UnreadableSaveTest : public DeviceServicesTest,
                           public ::testing::WithParamInterface<BadSave> {};

TEST_P(UnreadableSaveTest, CostsOnlyWhatIsDamagedAndIsToldOnce) {
    const BadSave& c = GetParam();
    // A readable file first, with a balance the defaults do not have.
    RunResult fresh = Run("dump\nquit\n");
    ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
    // Taken before the balance is written, so a lost balance is compared with what a fresh start
    // really shows, not with a fixed number.
    const json defaults = fresh.Dumps().at(0);
    std::string save = (data / "savedata1.txt").string();
    for (const char* entry : {"cns long 987654", "nn text Mia"}) {
        // The shell splits the unquoted entry into separate arguments, so "cns long 987654"
        // reaches the tool as three words. A value with a space in it would need quoting.
        int set = std::system((std::string(HANVEL_BIN_DIR) + "/hanvel-save --data-dir '" +
                               data.string() + "' set " + entry + " >/dev/null")
                                  .c_str());
        ASSERT_EQ(set, 0);
    }
    // Kept in memory to compare with the copy the client sets aside.
    const std::string bad = c.bytes(testing_support::ReadFile(save));
    testing_support::WriteFile(save, bad);

    // The first dump is taken while the toast shows, the second 7 s later when it must be gone.
    RunResult r = Run("wait 1\ndump\nwait 7\ndump\nquit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 2u) << r.out;
    EXPECT_EQ(dumps[0]["labels"]["lblMessage"], EnglishText(c.textKey)) << dumps[0].dump();
    EXPECT_EQ(dumps[0]["coins"], c.coinsKept ? json(987654) : defaults["coins"]);
    EXPECT_FALSE(dumps[1]["labels"].contains("lblMessage")) << "the toast goes";
    EXPECT_NE(r.err.find("save store: "), std::string::npos) << r.err;

    auto aside = FilesStartingWith(data, c.aside);
    ASSERT_EQ(aside.size(), 1u);
    // Compared byte for byte, so a copy written after the repair would fail.
    EXPECT_EQ(testing_support::ReadFile(aside[0]), bad) << "kept as it was, for support";

    // Told once: the next start finds nothing to tell.
    RunResult again = Run("wait 1\ndump\nquit\n");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_FALSE(again.Dumps().at(0)["labels"].contains("lblMessage")) << again.out;
    EXPECT_EQ(again.Dumps().at(0)["coins"], dumps[0]["coins"]);
    // Still one copy: the later start found nothing more to set aside.
    EXPECT_EQ(FilesStartingWith(data, c.aside).size(), 1u);
}

// Garbage leaves nothing to keep, so the balance falls back to the default. Truncated loses its
// last 7 bytes and must still keep the balance. In the third case the damage hits the balance
// itself, so that entry is dropped.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableSaveTest,
    ::testing::Values(
        BadSave{"Garbage", [](const std::string&) { return std::string("\x01\x02garbage\n", 10); },
                "save_file_unreadable", false, "savedata1.txt.unreadable-"},
        BadSave{"Truncated",
                [](const std::string& good) { return good.substr(0, good.size() - 7); },
                "save_file_repaired", true, "savedata1.txt.damaged-"},
        BadSave{"DamagedInTheMiddle",
                [](const std::string& good) {
                    std::string b = good;
                    // Turns 987654 into 187654, still a well-formed number, so parsing alone would
                    // accept it. The test expects the default balance, not 187654.
                    b[b.find("987654")] = '1';
                    return b;
                },
                "save_file_repaired", false, "savedata1.txt.damaged-"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceServicesTest, AReadableSaveFileIsNotReported) {
    ASSERT_EQ(Run("quit\n").exitCode, 0);
    // The second start opens the folder the first one left, the ordinary case that must stay
    // silent.
    RunResult r = Run("wait 1\ndump\nquit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(r.Dumps().at(0)["labels"].contains("lblMessage")) << r.out;
    EXPECT_TRUE(FilesStartingWith(data, "savedata1.txt.unreadable-").empty());
}

// A save file that cannot be opened at all: kept as it is, never waited on (a FIFO
// would hold open() for ever) or read without end (a link to /dev/zero), and told once
// to the player and once to the log however often the game asks for it.
struct UnopenableSave {
    const char* name;
    // Puts something other than a regular file at the given path; the parent folder must already
    // exist.
    void (*make)(const std::filesystem::path& file);
};

void PrintTo(const UnopenableSave& c, std::ostream* os) {
    *os << c.name;
}

class UnopenableSaveTest : public DeviceServicesTest,
                           public ::testing::WithParamInterface<UnopenableSave> {};

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // Moves on by one character after each match, so overlapping matches count too: "aa" is found
    // twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_P(UnopenableSaveTest, IsKeptToldOnceAndTheGameRunsOn) {
    // No client has run yet, so the folder has to be made here before the case can put anything in
    // it.
    std::filesystem::create_directories(data);
    std::filesystem::path save = data / "savedata1.txt";
    GetParam().make(save);
    RunResult r = Run("wait 1\ndump\nwait 10\ndump\nquit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 2u) << r.out;
    EXPECT_EQ(dumps[0]["labels"]["lblMessage"], EnglishText("save_file_cannot_open"))
        << dumps[0].dump();
    // Counted over the whole run of about 11 s, so a log line repeated at each access would show
    // up here.
    EXPECT_EQ(Count(r.err, "savedata1.txt"), 1u) << r.err;
    // symlink_status looks at the link itself. Following it would examine /dev/zero and miss a
    // link that had been replaced.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(save)));
    EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(save)))
        << "left as it was";
    // Unlike a damaged file, this one is not set aside under either name.
    EXPECT_TRUE(FilesStartingWith(data, "savedata1.txt.unreadable-").empty());
    EXPECT_TRUE(FilesStartingWith(data, "savedata1.txt.damaged-").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnopenableSaveTest,
    ::testing::Values(
        UnopenableSave{
            "Folder", [](const std::filesystem::path& f) { std::filesystem::create_directory(f); }},
        UnopenableSave{"Fifo", [](const std::filesystem::path& f) { ::mkfifo(f.c_str(), 0600); }},
        UnopenableSave{"LinkToDevZero",
                       [](const std::filesystem::path& f) {
                           std::filesystem::create_symlink("/dev/zero", f);
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
