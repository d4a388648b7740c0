// Local matches against the computer through the real client: it plays its side after a
// pause, whole matches end in both variants, the player's taps on the computer's turn do
// nothing, and the dump tells the last search.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "run_hanvel.h"
#include "support/temp_dir.h"

namespace {

using app_test::RunHanvel;
using app_test::RunResult;
using nlohmann::json;

class ComputerOpponentTest : public ::testing::TestWithParam<const char*> {
protected:
    RunResult Run(const std::string& script, std::vector<std::string> extra) {
        std::vector<std::string> args{
            "--headless", "--offline", "--data-dir", (dir / "data").string(),
            "--seed",     "5",         "--variant",  GetParam(),
            "--opponent", "computer",  "--script",   "-"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunHanvel(args, script);
    }
    testing_support::TempDir dir;
};

TEST_P(ComputerOpponentTest, BothSidesPlayAWholeMatchToItsEnd) {
    const RunResult r = Run("tap BtnLocalPlay\nwait 1\ndump\nwait 900\ndump\nquit\n",
                            {"--computer-side", "both", "--level", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_FALSE(dumps[0]["isEnd"].get<bool>());
    EXPECT_TRUE(dumps[1]["isEnd"].get<bool>());
    const json& e = dumps[1]["engine"];
    ASSERT_TRUE(e.is_object());
    EXPECT_EQ(e["level"], 3);
    EXPECT_GE(e["depth"].get<int>(), 1);
    EXPECT_GE(e["time"].get<double>(), 0.0);
    // The pieces moved: some are captured.
    int eaten = 0;
    for (const json& p : dumps[1]["pieces"]) eaten += p["eaten"].get<bool>();
    EXPECT_GT(eaten, 0);
}

TEST_P(ComputerOpponentTest, ItWaitsForThePlayerAndAnswersAfterAPause) {
    // The computer plays black: nothing happens on red's turn, and taps on black's pieces
    // during its turn are ignored; it answers a red move within its pause.
    const RunResult r =
        Run("tap BtnLocalPlay\nwait 3\ndump\n"
            "tap-grid 0 3\ntap-grid 0 4\nwait 0.45\ndump\n"
            "tap-grid 0 6\ntap-grid 0 5\nwait 0.1\ndump\nwait 2\ndump\nquit\n",
            {"--level", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 4u);
    EXPECT_EQ(dumps[0]["turn"], 0);
    EXPECT_TRUE(dumps[0]["engine"].is_null());
    EXPECT_EQ(dumps[1]["turn"], 1);             // red moved; black (the computer) to move
    EXPECT_EQ(dumps[2]["markers"].size(), 0u);  // the tap on a black piece selected nothing
    EXPECT_EQ(dumps[3]["turn"], 0);             // the computer has answered
    EXPECT_TRUE(dumps[3]["engine"].is_object());
    EXPECT_EQ(dumps[3]["engine"]["side"], 1);
}

TEST_P(ComputerOpponentTest, TheHintButtonAsksTheEngineForAMove) {
    // Two players: the hint selects a piece of the side to move and marks one destination,
    // which is a move the rules allow (tapping it plays it).
    RunResult r = RunHanvel({"--headless", "--offline", "--data-dir", (dir / "data").string(),
                             "--seed", "5", "--variant", GetParam(), "--script", "-"},
                            "tap BtnLocalPlay\nwait 0.5\ntap BtnTips\nwait 0.5\ndump\nquit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 1u);
    ASSERT_EQ(dumps[0]["markers"].size(), 1u);
    const int x = dumps[0]["markers"][0][0], y = dumps[0]["markers"][0][1];
    r = RunHanvel({"--headless", "--offline", "--data-dir", (dir / "data2").string(), "--seed", "5",
                   "--variant", GetParam(), "--script", "-"},
                  "tap BtnLocalPlay\nwait 0.5\ntap BtnTips\nwait 0.5\ntap-grid " +
                      std::to_string(x) + " " + std::to_string(y) + "\nwait 1\ndump\nquit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0]["turn"], 1);  // red played the hinted move
}

TEST(ComputerChoice, TheSmallPageChoosesSavesAndLocalPlayFollowsIt) {
    testing_support::TempDir dir;
    const std::vector<std::string> args{
        "--headless", "--offline", "--data-dir", (dir / "data").string(),
        "--seed",     "5",         "--script",   "-"};
    // Two players by default; the page turns the computer on, level 4 -> 6, the player black.
    RunResult r = RunHanvel(args,
                            "tap BtnComputer\nwait 1\ndump\ntap btnOpponent\nwait 0.3\n"
                            "tap btnSide\nwait 0.3\ntap btnLevelUp\nwait 0.3\ntap btnLevelUp\n"
                            "wait 0.3\ndump\ntap btnOk\nwait 1\ndump\nquit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 3u);
    EXPECT_EQ(dumps[0]["labels"]["btnOpponent/Label"], app_test::EnglishText("two_players"));
    EXPECT_EQ(dumps[1]["labels"]["btnOpponent/Label"], app_test::EnglishText("play_computer"));
    EXPECT_EQ(dumps[1]["labels"]["btnSide/Label"], app_test::EnglishText("play_black"));
    EXPECT_EQ(dumps[1]["labels"]["lblLevel"], "Computer level 6");
    EXPECT_TRUE(dumps[2]["dialogs"].empty());

    // A new run reads the saved choice: local play is against the computer, which plays red
    // and so moves first.
    r = RunHanvel(args, "tap BtnLocalPlay\nwait 3\ndump\nquit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 1u);
    ASSERT_TRUE(dumps[0]["engine"].is_object());
    EXPECT_EQ(dumps[0]["engine"]["side"], 0);
    EXPECT_EQ(dumps[0]["engine"]["level"], 6);
}

INSTANTIATE_TEST_SUITE_P(Variants, ComputerOpponentTest, ::testing::Values("standard", "hidden"));

}  // namespace
