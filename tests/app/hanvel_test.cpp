// The real client binary, driven by scripts.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/localization.h"
#include "run_hanvel.h"
#include "support/temp_dir.h"

namespace {

using app_test::EnglishText;
using app_test::HanvelProcess;
using app_test::RunHanvel;
using app_test::RunResult;
using nlohmann::json;

// Plays scripts against the real client and compares the JSON dumps, the exit code and standard
// error with what a player or caller should get. Args and Run supply the common options and a data
// folder for each test; the parameterised suites derive from the same fixture and vary a button, a
// bad line or an opening. Tests that need another folder, a script file or faulty options call
// RunHanvel directly, and one holds the process open and talks to it line by line. A script that
// cannot go on gives exit code 2, while a failed start is checked for code 1 or just for not being
// 0.
class HanvelTest : public ::testing::Test {
protected:
    // Puts the extra options after the common ones. The script itself is not among them: "--script
    // -" means it comes on standard input.
    std::vector<std::string> Args(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{
            "--headless", "--offline", "--data-dir", (dir / "data").string(),
            "--seed",     "7",         "--script",   "-"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    RunResult Run(const std::string& script, std::vector<std::string> extra = {}) {
        return RunHanvel(Args(std::move(extra)), script);
    }
    testing_support::TempDir dir;
};

TEST_F(HanvelTest, StartsOnTheMainMenu) {
    RunResult r = Run("dump\nquit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 1u) << r.out;
    const json& d = dumps[0];
    EXPECT_EQ(d["scene"], "MainMenu");
    EXPECT_EQ(d["page"], "MainMenu");
    // An empty list, not null or a missing key: with no dialog open the dump still carries
    // "dialogs".
    EXPECT_EQ(d["dialogs"], json::array());
    EXPECT_EQ(d["coins"], 0);
    EXPECT_EQ(d["labels"]["BtnLocalPlay/Label"], EnglishText("local_play"));
    EXPECT_EQ(d["labels"]["BtnOnlinePlay/Label"], EnglishText("online_play"));
    EXPECT_EQ(d["labels"]["lblPlayerCoins"], EnglishText("coin_e") + "0");
    for (const char* key : {"scene", "page", "dialogs", "labels", "coins"})
        EXPECT_TRUE(d.contains(key)) << key;
}

TEST_F(HanvelTest, LocalPlayLoadsTheGameScene) {
    // The dumps fall 0.05 s and 0.15 s after the tap, on either side of the button's 0.1 s delay.
    RunResult r = Run("tap BtnLocalPlay\nwait 0.05\ndump\nwait 0.1\ndump\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(dumps[0]["scene"], "MainMenu") << "the button acts 0.1 s after the tap";
    EXPECT_EQ(dumps[1]["scene"], "Game");
    ASSERT_TRUE(dumps[1].contains("pieces")) << "the match layer gives its keys";
    EXPECT_EQ(dumps[1]["pieces"].size(), 32u);
    EXPECT_EQ(dumps[1]["isPlaying"], true);
    // Turn 0 is red, which moves first, as the message label checked next also says.
    EXPECT_EQ(dumps[1]["turn"], 0);
    EXPECT_EQ(dumps[1]["labels"]["lblMessage"], "Player Red");
}

TEST_F(HanvelTest, TheOptionBarSpeaksThePlayersLanguage) {
    struct Case {
        const char* language;
        const char* fx;
        const char* on;
        const char* off;
    };
    for (const Case& c :
         {Case{"vi", "Hiệu ứng", "Bật", "Tắt"}, Case{"TraditionalChinese", "音效", "開", "關"},
          Case{"SimplifiedChinese", "音效", "开", "关"}, Case{"English", "FX", "ON", "OFF"}}) {
        // Adds the language to any failure inside the loop, since the cases share the same
        // assertions.
        SCOPED_TRACE(c.language);
        // A new folder for each language, so nothing saved under one can reach the next.
        testing_support::TempDir own;
        // The language file is written before the client first runs, so its folder must be made
        // here.
        std::filesystem::create_directories(own / "data");
        testing_support::WriteFile(own / "data" / "language", c.language);
        // Args() is not used because it points at the fixture's own data folder, not at this one.
        std::vector<std::string> args{
            "--headless", "--offline", "--data-dir", (own / "data").string(), "--script", "-"};
        RunResult r = RunHanvel(args, "tap BtnLocalPlay\nwait 1\ntap btnArrow\nwait 1.5\ndump\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto dumps = r.Dumps();
        ASSERT_EQ(dumps.size(), 1u);
        const json& labels = dumps[0]["labels"];
        // The expected texts are spelled out in the table, because EnglishText would only serve
        // the last case.
        EXPECT_EQ(labels["lblFX"], c.fx);
        EXPECT_EQ(labels["btnVibrationOn/Label"], c.on);
        EXPECT_EQ(labels["btnVibrationOff/Label"], c.off);
    }
}

TEST_F(HanvelTest, ExitDialogEndsTheProcessCleanly) {
    RunResult r = Run("key back\nwait 0.6\ndump\ntap btnYes\nwait 1\ndump\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto dumps = r.Dumps();
    // The wait and dump after btnYes would give a second dump if the client were still running, so
    // the count of one proves the exit stopped the script.
    ASSERT_EQ(dumps.size(), 1u) << "nothing runs after the exit:\n" << r.out;
    EXPECT_EQ(dumps[0]["dialogs"], json::array({"DialogExit"}));
    EXPECT_EQ(app_test::Unwrapped(dumps[0]["labels"]["lblMessage"]), EnglishText("exit_game"));
}

TEST_F(HanvelTest, ExitDialogNoKeepsTheGameRunning) {
    // The second back key checks that answering No leaves the dialog able to open again.
    RunResult r = Run("key back\nwait 0.6\ntap btnNo\nwait 0.7\ndump\nkey back\nwait 0.6\ndump\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(dumps[0]["dialogs"], json::array());
    EXPECT_EQ(dumps[1]["dialogs"], json::array({"DialogExit"})) << "opens again after No";
}

// The back key closes the opponent choice as its OK does; the next back key reaches the
// main menu again (its exit question).
TEST_F(HanvelTest, BackKeyClosesTheComputerChoice) {
    RunResult r =
        Run("tap BtnComputer\nwait 1\ndump\nkey back\nwait 1\ndump\nkey back\nwait 0.6\ndump\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 3u);
    EXPECT_EQ(dumps[0]["dialogs"], json::array({"DialogComputer"}));
    // Empty rather than holding DialogExit: the dialog used up this back key, and the main menu
    // did not see it too.
    EXPECT_EQ(dumps[1]["dialogs"], json::array());
    EXPECT_EQ(dumps[2]["dialogs"], json::array({"DialogExit"}));
}

// The back key closes the news panel (its button shows again), not the game.
TEST_F(HanvelTest, BackKeyClosesTheNewsPanel) {
    RunResult r = Run("tap BtnNews\nwait 1\ndump\nkey back\nwait 1\ndump\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 2u);
    // The title shows only while the panel is open and the BtnNews label only while it is closed,
    // so the two together tell the panel's state.
    EXPECT_EQ(dumps[0]["labels"]["lblTitle"], EnglishText("no_news"));
    EXPECT_FALSE(dumps[0]["labels"].contains("BtnNews/Label"));
    EXPECT_FALSE(dumps[1]["labels"].contains("lblTitle"));
    EXPECT_TRUE(dumps[1]["labels"].contains("BtnNews/Label"));
    // The back key that closed the panel must not open the exit question as well.
    EXPECT_EQ(dumps[1]["dialogs"], json::array());
}

class ComingSoonTest : public HanvelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ComingSoonTest, ToastAppearsAndGoes) {
    // The 0.7 s covers the button's 0.1 s delay and gives the toast time to appear; the second
    // dump comes 7 s later.
    RunResult r = Run(std::string("tap ") + GetParam() + "\nwait 0.7\ndump\nwait 7\ndump\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(dumps[0]["scene"], "MainMenu");
    EXPECT_EQ(dumps[0]["labels"]["lblMessage"], EnglishText("coming_soon")) << dumps[0].dump();
    EXPECT_FALSE(dumps[1]["labels"].contains("lblMessage")) << "gone 7 s later";
}

INSTANTIATE_TEST_SUITE_P(Buttons, ComingSoonTest,
                         ::testing::Values("BtnSettings", "BtnRanking", "BtnFreeCoins",
                                           "BtnRewardedVideo"));

// Online play leads through the game selection to the zone list of the chosen variant;
// the back buttons and the back key lead back the same way.
// wait-until reads a dotted path into the dump; wait-real runs frames on the real clock
// (the coming-soon toast of a button shows after its 0.1 s), and both check their numbers.
TEST_F(HanvelTest, WaitUntilTakesADottedPathAndWaitRealRunsFrames) {
    // The path is split at dots, so "labels.BtnNews/Label" is the key "BtnNews/Label" inside
    // "labels". The last number limits the wait in seconds; the second command can never be met
    // and gives up after 0.2 s.
    RunResult r =
        Run("wait-until labels.BtnNews/Label News 2\nwait-until labels.nothing x 0.2\n"
            "tap BtnSettings\nwait-real 0.3\ndump\n");
    // A wait that runs out is reported on standard error but does not stop the script, so the exit
    // code stays 0.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The condition that was met leaves no message.
    EXPECT_EQ(r.err.find("wait-until labels.BtnNews/Label"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("wait-until labels.nothing x: not reached"), std::string::npos) << r.err;
    auto dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0]["labels"]["lblMessage"], EnglishText("coming_soon"));
    // A number over the limit, a word that is no number and a missing number each stop the script
    // with code 2.
    for (const char* bad : {"wait-real 121\n", "wait-real x\n", "wait-real\n"}) {
        RunResult b = Run(bad);
        EXPECT_EQ(b.exitCode, 2) << bad;
    }
}

TEST_F(HanvelTest, OnlinePlayOpensTheGameSelectionThenTheZoneList) {
    // The five dumps show the game selection, the zone list of the first variant, the main menu
    // after btnBack, the zone list of the second variant, and the main menu after the back key.
    RunResult r =
        Run("tap BtnOnlinePlay\nwait 0.2\ndump\ntap btnChineseChess\nwait 0.2\ndump\n"
            "tap btnBack\nwait 0.2\ndump\ntap BtnOnlinePlay\nwait 0.2\ntap btnHanvel\nwait 0.2\n"
            "dump\nkey back\nwait 0.2\ndump\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 5u);
    EXPECT_EQ(dumps[0]["page"], "GameSelection");
    EXPECT_EQ(dumps[0]["labels"]["btnChineseChess/Label"], EnglishText("chinese_chess"));
    EXPECT_EQ(dumps[0]["labels"]["btnHanvel/Label"], EnglishText("hanvel_chess"));
    EXPECT_EQ(dumps[1]["page"], "Rooms");
    EXPECT_EQ(dumps[1]["labels"]["lblTitle"], EnglishText("chinese_chess"));
    // Back from the zone list goes straight to the main menu, not to the game selection in
    // between, and the back key does the same in the last dump.
    EXPECT_EQ(dumps[2]["page"], "MainMenu");
    EXPECT_EQ(dumps[3]["page"], "Rooms");
    EXPECT_EQ(dumps[3]["labels"]["lblTitle"], EnglishText("hanvel_chess"));
    // Offline there are no zones: the list is empty and says it is loading them.
    EXPECT_EQ(dumps[3]["zones"], json::array());
    EXPECT_EQ(dumps[4]["page"], "MainMenu");
}

TEST_F(HanvelTest, NewsPanelOpensAndCloses) {
    // The same panel as in the back key test, here closed by its own button.
    RunResult r = Run("tap BtnNews\nwait 0.6\ndump\ntap btnClose\nwait 0.1\ndump\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(dumps[0]["labels"]["lblTitle"], EnglishText("no_news"));
    EXPECT_FALSE(dumps[0]["labels"].contains("BtnNews/Label")) << "hidden while open";
    EXPECT_FALSE(dumps[1]["labels"].contains("lblTitle"));
    EXPECT_EQ(dumps[1]["labels"]["BtnNews/Label"], EnglishText("news"));
}

TEST_F(HanvelTest, SubmitAdviceShowsTheNativeMessageBox) {
    RunResult r = Run("tap BtnSubmitAdvice\nwait 0.2\ndump\ntap Button2\nwait 0.1\ndump\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto dumps = r.Dumps();
    ASSERT_EQ(dumps.size(), 2u);
    // The message box is listed among the dialogs and its buttons can be tapped by name, so a
    // script can answer it without a window.
    EXPECT_EQ(dumps[0]["dialogs"], json::array({"NativeMessageBox"}));
    EXPECT_EQ(dumps[0]["labels"]["Message"], EnglishText("email_alert"));
    // Button2 only dismisses the box; Button1, tapped in the log test further down, goes on to the
    // mail.
    EXPECT_EQ(dumps[1]["dialogs"], json::array());
}

// ---- Bad input --------------------------------------------------------------------------

struct BadLine {
    const char* line;
    const char* why;  // part of the message
};

class BadScriptTest : public HanvelTest, public ::testing::WithParamInterface<BadLine> {};

TEST_P(BadScriptTest, StopsWithTheLineNumber) {
    // Lines 1-3 are fine (a comment, a blank line, a dump); line 4 is bad; 5 never runs.
    std::string script = std::string("# start\n\ndump\n") + GetParam().line + "\ndump\n";
    RunResult r = Run(script);
    // Code 2 stands for a script error, apart from the code 1 that a failed start gives.
    EXPECT_EQ(r.exitCode, 2) << r.err;
    // The comment and the blank line count too, so the number matches what an editor shows for the
    // script.
    EXPECT_NE(r.err.find("script line 4: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(GetParam().why), std::string::npos) << r.err;
    EXPECT_EQ(r.Dumps().size(), 1u) << "the lines before ran, the ones after did not";
}

// Numbers must fill the whole word, so "1.5s" and "2x" are refused rather than read as 1.5 and 2.
// The board's range is checked before the scene: on the main menu "tap-grid 9 0" is off the board,
// while the valid "tap-grid 4 0" reports that there is no board. "tap 800 100" fails because 800
// lies beyond the canvas width of 720.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadScriptTest,
    ::testing::Values(BadLine{"jump 3", "unknown command \"jump\""},
                      BadLine{"tap NoSuchButton", "no active node named \"NoSuchButton\""},
                      BadLine{"tap btnYes", "no active node named \"btnYes\""},  // dialog closed
                      BadLine{"wait abc", "malformed number \"abc\""},
                      BadLine{"wait 1.5s", "malformed number \"1.5s\""},
                      BadLine{"wait", "wait takes one number"}, BadLine{"wait -1", "out of range"},
                      BadLine{"wait nan", "malformed number"},
                      BadLine{"tap 100 2x", "malformed number \"2x\""},
                      BadLine{"tap 800 100", "outside the 720 x 1280 canvas"},
                      BadLine{"tap-grid 1 y", "malformed number \"y\""},
                      BadLine{"tap-grid 1.5 2", "malformed number \"1.5\""},
                      BadLine{"tap-grid 9 0", "off the board"},
                      BadLine{"tap-grid 4 0", "no board in this scene"},
                      BadLine{"key home", "unknown key \"home\""},
                      BadLine{"type hello", "no input has the focus"},
                      BadLine{"screenshot /nonexistent-folder/shot.png", "screenshot failed"},
                      BadLine{"dump now", "dump takes no arguments"},
                      BadLine{"background", "background takes the seconds away"},
                      BadLine{"background 5m", "malformed number \"5m\""},
                      BadLine{"background -3", "out of 0 to 86400"}));

TEST_F(HanvelTest, CommandLineMistakesAreReported) {
    // The window without a display to show it on.
    std::string display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    // The client inherits this process's environment, so the variables are removed here. The value
    // was copied into a string first, because the pointer from getenv need not stay valid after
    // unsetenv.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    RunResult windowed = RunHanvel({"--data-dir", (dir / "d").string(), "--script", "-"}, "");
    // Put back because later tests in this process would see the change; setting an empty value
    // would not be the same as leaving it unset.
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(windowed.exitCode, 1);
    EXPECT_NE(windowed.err.find("no display"), std::string::npos) << windowed.err;
    // The message also has to name the option that works without a display.
    EXPECT_NE(windowed.err.find("--headless"), std::string::npos) << windowed.err;

    // Without a window or a script nothing could drive the client, so it refuses to start.
    RunResult noScript = RunHanvel({"--headless", "--data-dir", (dir / "d").string()}, "");
    EXPECT_EQ(noScript.exitCode, 1);
    EXPECT_NE(noScript.err.find("--script"), std::string::npos) << noScript.err;

    // The path lies in the test's own folder, where no such file was made, so it is missing on any
    // machine.
    RunResult missing = RunHanvel(
        {"--headless", "--data-dir", (dir / "d").string(), "--script", (dir / "nope.txt").string()},
        "");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot read the script"), std::string::npos) << missing.err;

    RunResult variant = RunHanvel({"--headless", "--variant", "blitz", "--script", "-"}, "");
    EXPECT_NE(variant.exitCode, 0);

    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    };
    // 18446744073709551616 is 2 to the power 64, one more than the largest unsigned 64-bit number,
    // so it must be refused and not cut down to 0. Likewise -1 must not wrap round to the largest
    // value.
    const Case cases[] = {
        {"seed not a number", {"--seed", "x1"}, "whole number"},
        {"seed negative", {"--seed", "-1"}, "whole number"},
        {"seed past 64 bits", {"--seed", "18446744073709551616"}, "whole number"},
        {"server and offline", {"--server", "127.0.0.1:9933", "--offline"}, "excludes"},
    };
    for (const Case& c : cases) {
        // Without "--offline", unlike Args(), so that the case with a server brings both
        // conflicting options itself.
        std::vector<std::string> args = {"--headless", "--data-dir", (dir / "d").string(),
                                         "--script", "-"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = RunHanvel(args, "");
        EXPECT_NE(r.exitCode, 0) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_TRUE(r.Dumps().empty()) << c.name << ": nothing runs";
    }
}

TEST_F(HanvelTest, LogLinesStayOffTheDumpStream) {
    // Without a mail program the support mail is logged; standard output stays JSON lines.
    RunResult r =
        Run("tap BtnSubmitAdvice\nwait 0.2\ntap Button1\nwait 0.1\ndump\nwait 0.1\ndump\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("mailto:"), std::string::npos) << "the log went to standard error";
    EXPECT_EQ(r.Dumps().size(), 2u);
    // One stray log line on standard output would break any program reading the dumps, so each
    // line must be valid JSON. json::accept only checks and does not throw, which lets the failure
    // show the line.
    for (auto& line : r.OutLines()) EXPECT_TRUE(json::accept(line)) << "not a dump line: " << line;
}

TEST_F(HanvelTest, ScriptFileRunsToItsEnd) {
    std::string file = (dir / "script.txt").string();
    // Mixes a Windows line end, spaces around a command and a comment as the last line. There is
    // no quit, so the end of the file must end the run with code 0.
    testing_support::WriteFile(file, "wait 0.5\r\n  dump  \n# the end\n");
    RunResult r = RunHanvel({"--headless", "--offline", "--data-dir", (dir / "d").string(),
                             "--seed", "1", "--script", file},
                            "");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.Dumps().size(), 1u);
}

// ---- Standard input, played interactively -----------------------------------------------

TEST_F(HanvelTest, StandardInputIsAnsweredLineByLine) {
    // Standard input stays open between writes, which RunHanvel with its whole script given at
    // once would not show.
    HanvelProcess p(Args());
    ASSERT_TRUE(p.Started());
    using std::chrono::seconds;
    p.Write("dump\n");
    // Waits at most 10 s. A client that read all its input first, or held its output in a buffer,
    // would send nothing here because the input has not ended.
    auto first = p.ReadLine(seconds(10));
    ASSERT_TRUE(first) << "the dump arrives before any more input is sent";
    EXPECT_EQ(json::parse(*first)["scene"], "MainMenu");

    // The same process goes on from the main menu, so state carries over from one write to the
    // next.
    p.Write("tap BtnLocalPlay\nwait 0.2\ndump\n");
    auto second = p.ReadLine(seconds(10));
    ASSERT_TRUE(second);
    EXPECT_EQ(json::parse(*second)["scene"], "Game");

    p.Write("quit\n");
    RunResult r = p.Finish(seconds(10));
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// ---- Seeds ------------------------------------------------------------------------------

TEST_F(HanvelTest, ARecordedMatchReplaysTheSameWayEveryTime) {
    // A recorded script kept with the test data; it fits only the opening dealt by seed 6, so the
    // seed and the file must change together.
    const std::string script = std::string(HANVEL_TEST_DATA) + "/client/match_seed6.txt";
    auto run = [&] {
        // A new folder for each run, so the second cannot differ because of something the first
        // one saved.
        testing_support::TempDir data;
        return RunHanvel({"--headless", "--offline", "--data-dir", data.Path().string(), "--seed",
                          "6", "--script", script},
                         "");
    };
    RunResult a = run(), b = run();
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(a.OutLines().size(), 1u);
    // The whole output is compared as text, so any difference in the dump counts, not only the
    // result.
    EXPECT_EQ(a.out, b.out);
    json end = json::parse(a.OutLines()[0]);
    // Equal output alone would also hold if both runs stopped halfway, so the end of the match is
    // checked too.
    EXPECT_EQ(end["isEnd"], true) << "the recorded match ends";
    EXPECT_EQ(end["isPlaying"], false);
}

TEST_F(HanvelTest, TheSameSeedGivesTheSameGame) {
    const std::string script = "tap BtnLocalPlay\nwait 0.2\ndump\n";
    auto run = [&](const char* seed) {
        testing_support::TempDir data;
        return RunHanvel({"--headless", "--offline", "--data-dir", data.Path().string(), "--seed",
                          seed, "--script", "-"},
                         script);
    };
    // Two runs with one seed and a third with another: the pair shows that a seed repeats, the
    // third that it has an effect.
    RunResult a = run("11"), b = run("11"), c = run("12");
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    // Only the pieces are compared, so a difference elsewhere in the dump cannot pass for another
    // opening.
    EXPECT_NE(json::parse(a.OutLines()[0])["pieces"], json::parse(c.OutLines()[0])["pieces"])
        << "another seed shuffles another opening";
}

}  // namespace

namespace {

struct VariantCase {
    const char* variant;  // nullptr: the default
    // How many of the 32 pieces show their face at the start.
    int faceUp;
    bool ownPoints;  // every piece stands on a start point of its own kind
};

class VariantTest : public HanvelTest, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(VariantTest, TheOptionChoosesTheOpening) {
    std::vector<std::string> extra;
    // For nullptr the option is left out altogether, which tests the client's own default.
    if (GetParam().variant) extra = {"--variant", GetParam().variant};
    RunResult r = Run("tap BtnLocalPlay\nwait 0.2\ndump\n", extra);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    json d = json::parse(r.OutLines().at(0));
    int faceUp = 0;
    bool ownPoints = true;
    for (auto& p : d["pieces"]) {
        faceUp += p["faceUp"].get<bool>() ? 1 : 0;
        // "type" is the piece's own kind and "before" the kind its start point belongs to; a
        // single mismatch makes the result false for good.
        ownPoints = ownPoints && p["type"] == p["before"];
        // Type 7 is the king. With the count of 2 checked below, this means that in the hidden
        // variant the two kings are the only pieces face up.
        if (p["type"] == 7) {
            EXPECT_TRUE(p["faceUp"].get<bool>()) << "kings always face up";
        }
    }
    EXPECT_EQ(faceUp, GetParam().faceUp);
    // The hidden cases expect at least one piece away from its own kind of point. The fixture's
    // fixed seed 7 decides the shuffle, so this does not depend on chance.
    EXPECT_EQ(ownPoints, GetParam().ownPoints);
}

// The default and "hidden" share the same expected values, so a changed default would fail the
// first case. In "standard" all 32 pieces are face up and on their own points.
INSTANTIATE_TEST_SUITE_P(Variants, VariantTest,
                         ::testing::Values(VariantCase{nullptr, 2, false},
                                           VariantCase{"hidden", 2, false},
                                           VariantCase{"standard", 32, true}));

}  // namespace
