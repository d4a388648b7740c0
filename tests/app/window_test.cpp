// The real window under a private Xvfb: `hanvel` without --headless opens it, a script's
// taps reach the game as mouse clicks through SDL's event queue and play a few moves, and
// the window's screenshot of the final state matches the off-screen one that the headless
// run of the same script writes.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/png.h"
#include "run_hanvel.h"
#include "support/image_compare.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace {

using app_test::RunHanvel;
using app_test::RunResult;
using nlohmann::json;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A few moves of the hidden-piece variant: face-down pieces move as their start point's
// kind, so these are legal whatever the shuffle put there.
const char* kMoves =
    "tap BtnLocalPlay\n"
    "wait 1\n"
    "tap-grid 7 2\ntap-grid 4 2\nwait 0.8\n"  // red's right cannon to the centre
    "tap-grid 7 7\ntap-grid 4 7\nwait 0.8\n"  // black answers in kind
    "tap-grid 0 3\ntap-grid 0 4\nwait 0.8\n"  // red's edge soldier steps forward
    "tap-grid 1 9\n"                          // black picks a horse: its markers show
    "wait 0.5\n";

class WindowRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb.Installed()) GTEST_SKIP() << xvfb.Why();
        ASSERT_TRUE(xvfb.Available()) << xvfb.Why();
        display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
        setenv("DISPLAY", xvfb.Display().c_str(), 1);
        // The GL driver's caches outlive the process's last check in a sanitizer build and
        // would be reported as leaks of the child; the other checks stay on.
        if (kSanitized) setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    }
    void TearDown() override {
        if (display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", display.c_str(), 1);
        if (kSanitized) unsetenv("ASAN_OPTIONS");
    }
    RunResult Run(const std::string& script, std::vector<std::string> extra) {
        std::vector<std::string> args{
            "--offline", "--data-dir", (dir / "data").string(), "--seed", "21", "--script", "-"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunHanvel(args, script);
    }
    static json LastDump(const RunResult& r) {
        json last;
        for (const std::string& line : r.OutLines())
            if (!line.empty()) last = json::parse(line);
        return last;
    }
    platform::Image Load(const std::string& path) {
        platform::Image img;
        std::string error;
        EXPECT_TRUE(platform::ReadPngFile(path, &img, &error)) << error;
        if (const char* keep = getenv("HANVEL_KEEP_SHOTS")) {
            std::string name = std::filesystem::path(path).filename().string();
            platform::WritePngFile(std::string(keep) + "/" + name, img, &error);
        }
        return img;
    }

    testing_support::Xvfb xvfb;
    testing_support::TempDir dir;
    std::string display;
};

TEST_F(WindowRunTest, ClicksThroughTheWindowPlayTheMovesAndItsFrameMatchesTheOffscreenOne) {
    std::string shown = (dir / "window.png").string(), drawn = (dir / "offscreen.png").string();
    RunResult window = Run(std::string(kMoves) + "dump\nscreenshot " + shown + "\nquit\n",
                           {"--window-size", "720x1280"});
    ASSERT_EQ(window.exitCode, 0) << window.err;
    EXPECT_NE(window.err.find("First frame shown"), std::string::npos) << window.err;
    RunResult headless =
        Run(std::string(kMoves) + "dump\nscreenshot " + drawn + "\nquit\n", {"--headless"});
    ASSERT_EQ(headless.exitCode, 0) << headless.err;

    json a = LastDump(window), b = LastDump(headless);
    ASSERT_EQ(a["scene"], "Game");
    EXPECT_EQ(a["pieces"], b["pieces"]) << "the clicks played the same moves";
    EXPECT_EQ(a["markers"], b["markers"]);
    EXPECT_FALSE(a["markers"].empty()) << "black's horse is selected";
    int moved = 0;
    for (const json& piece : a["pieces"]) moved += piece["faceUp"].get<bool>() ? 1 : 0;
    EXPECT_EQ(moved, 2 + 3) << "the kings and the three moved pieces face up";

    platform::Image w = Load(shown), o = Load(drawn);
    testing_support::FrameDifference d = testing_support::CompareFrames(w, o, 40);
    ASSERT_TRUE(d.sameSize) << w.width << "x" << w.height;
    // The turn marker pulses in real time in the window: a small area may differ.
    EXPECT_LT(d.meanAbs, 3.0) << d.Describe();
    EXPECT_LT(d.overTolerance, 0.01) << d.Describe();
}

TEST_F(WindowRunTest, ASmallWindowIsCapturedAtTheCanvasSize) {
    std::string shot = (dir / "small.png").string();
    RunResult r = Run("wait 0.2\nscreenshot " + shot + "\nquit\n", {});  // 540 x 960
    ASSERT_EQ(r.exitCode, 0) << r.err;
    platform::Image img = Load(shot);
    EXPECT_EQ(img.width, 720);
    EXPECT_EQ(img.height, 1280);
}

TEST_F(WindowRunTest, TheBackKeyThroughTheWindowOpensTheExitDialog) {
    RunResult r = Run("wait 0.2\nkey back\nwait 0.7\ndump\nquit\n", {});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(LastDump(r)["dialogs"], json::parse("[\"DialogExit\"]")) << r.out;
}

}  // namespace
