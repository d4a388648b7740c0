// Screenshots written by the real binary in --headless mode (the off-screen renderer, no X
// server): the main menu, the opening of each variant, a selected piece with its markers
// and the local result dialog. Each is checked for the canvas size and for showing
// something; the openings are read back piece by piece by template matching against the
// sprites themselves.
//
// HANVEL_KEEP_SHOTS=DIR keeps the PNGs there, to look at.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "art/art.h"
#include "platform/font.h"
#include "platform/png.h"
#include "run_hanvel.h"
#include "support/temp_dir.h"

namespace {

using app_test::RunHanvel;
using app_test::RunResult;
using nlohmann::json;
using platform::Image;

// Board point (x, y) as the local player sees it, in canvas pixels: the board is centred on
// the canvas with a pitch of 70 (docs/match.md).
struct Pixel {
    int x, y;
};
Pixel BoardPoint(int x, int y) {
    return {360 + 70 * x - 280, 640 - (70 * y - 310)};
}

Image Rotate180(const Image& src) {
    Image out(src.width, src.height);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            std::copy_n(src.At(src.width - 1 - x, src.height - 1 - y), 4, out.At(x, y));
    return out;
}

// Mean channel difference between the template's opaque pixels and the frame under them,
// the template centred on `at`.
double TemplateDistance(const Image& frame, const Image& tpl, Pixel at) {
    double sum = 0;
    int n = 0;
    int x0 = at.x - tpl.width / 2, y0 = at.y - tpl.height / 2;
    for (int y = 0; y < tpl.height; ++y)
        for (int x = 0; x < tpl.width; ++x) {
            const std::uint8_t* t = tpl.At(x, y);
            int fx = x0 + x, fy = y0 + y;
            if (t[3] < 240 || fx < 0 || fy < 0 || fx >= frame.width || fy >= frame.height) continue;
            const std::uint8_t* f = frame.At(fx, fy);
            for (int c = 0; c < 3; ++c) sum += std::abs(int(t[c]) - int(f[c]));
            n += 3;
        }
    return n ? sum / n : 1e9;
}

class Sprites {
public:
    Sprites() {
        std::string error;
        fonts = platform::FontSet::Open(&error);
        if (!fonts) return;
        for (const char* name :
             {"chess_back_r", "chess_back_b", "chess_7_r", "chess_7_b", "chess_4_r", "chess_1_b"}) {
            Image img = art::DrawSprite(name, *fonts);
            upright[name] = img;
            turned[name] = Rotate180(img);
        }
    }
    bool Ok() const { return fonts != nullptr; }
    // The sprite, upright or turned (the top side's pieces face the top player), that best
    // matches the frame at a point, if any is close.
    std::string At(const Image& frame, Pixel p, double* best = nullptr) const {
        std::string name;
        double closest = kMatch;
        for (const auto* set : {&upright, &turned})
            for (const auto& [n, tpl] : *set) {
                double d = TemplateDistance(frame, tpl, p);
                if (d < closest) closest = d, name = n;
            }
        if (best) *best = closest;
        return name;
    }
    static constexpr double kMatch = 12;  // mean channel difference of a match

private:
    std::unique_ptr<platform::FontSet> fonts;
    std::map<std::string, Image> upright, turned;
};

class ScreenshotTest : public ::testing::Test {
protected:
    // Runs the script, which may write screenshots named NAME.png into the folder; returns
    // the dump lines.
    std::vector<json> Run(const std::string& script, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{
            "--headless", "--offline", "--data-dir", (dir / "data").string(),
            "--seed",     "11",        "--script",   "-"};
        args.insert(args.end(), extra.begin(), extra.end());
        RunResult r = RunHanvel(args, script);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.Dumps();
    }
    std::string Shot(const std::string& name) const { return (dir / (name + ".png")).string(); }
    Image Load(const std::string& name) {
        Image img;
        std::string error;
        EXPECT_TRUE(platform::ReadPngFile(Shot(name), &img, &error)) << error;
        if (const char* keep = getenv("HANVEL_KEEP_SHOTS")) {
            std::filesystem::create_directories(keep);
            std::filesystem::copy_file(Shot(name), std::string(keep) + "/" + name + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
        }
        return img;
    }
    // Canvas-sized, and more than a flat fill: many colours, none covering most of it.
    static void ExpectShowsSomething(const Image& img, const std::string& what) {
        ASSERT_EQ(img.width, 720) << what;
        ASSERT_EQ(img.height, 1280) << what;
        std::map<std::uint32_t, int> colours;
        for (int y = 0; y < img.height; y += 2)
            for (int x = 0; x < img.width; x += 2) {
                const std::uint8_t* p = img.At(x, y);
                ++colours[(p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3)];
            }
        int most = 0;
        for (auto& [c, n] : colours) most = std::max(most, n);
        EXPECT_GT(colours.size(), 200u) << what << ": too few colours";
        EXPECT_LT(most, 360 * 640 * 6 / 10) << what << ": one colour covers most of it";
    }
    static double RegionDifference(const Image& a, const Image& b, Pixel centre, int half) {
        double sum = 0;
        int n = 0;
        for (int y = centre.y - half; y < centre.y + half; ++y)
            for (int x = centre.x - half; x < centre.x + half; ++x)
                for (int c = 0; c < 3; ++c, ++n) sum += std::abs(a.At(x, y)[c] - b.At(x, y)[c]);
        return sum / n;
    }

    testing_support::TempDir dir;
    Sprites sprites;
};

TEST_F(ScreenshotTest, MainMenu) {
    auto dumps = Run("wait 1\nscreenshot " + Shot("main_menu") + "\ndump\n");
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(dumps[0]["scene"], "MainMenu");
    ExpectShowsSomething(Load("main_menu"), "main menu");
}

TEST_F(ScreenshotTest, HiddenPieceOpeningShowsThirtyBackFaces) {
    ASSERT_TRUE(sprites.Ok());
    Run("tap BtnLocalPlay\nwait 2\nscreenshot " + Shot("opening_hidden") + "\n");
    Image img = Load("opening_hidden");
    ExpectShowsSomething(img, "hidden-piece opening");
    int backs = 0;
    std::string faces;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 9; ++x) {
            std::string found = sprites.At(img, BoardPoint(x, y));
            if (found == "chess_back_r" || found == "chess_back_b") {
                ++backs;
                // Red's on the bottom half, black's on the top.
                EXPECT_EQ(found, y < 5 ? "chess_back_r" : "chess_back_b") << x << "," << y;
            }
            if (!found.empty() && found.rfind("chess_back", 0) != 0)
                faces += found + "@" + std::to_string(x) + std::to_string(y) + " ";
        }
    EXPECT_EQ(backs, 30);
    EXPECT_EQ(faces, "chess_7_r@40 chess_7_b@49 ") << "only the kings face up";
}

TEST_F(ScreenshotTest, StandardOpeningShowsEveryPieceFaceUp) {
    ASSERT_TRUE(sprites.Ok());
    Run("tap BtnLocalPlay\nwait 2\nscreenshot " + Shot("opening_standard") + "\n",
        {"--variant", "standard"});
    Image img = Load("opening_standard");
    ExpectShowsSomething(img, "standard opening");
    int backs = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 9; ++x)
            backs += sprites.At(img, BoardPoint(x, y)).rfind("chess_back", 0) == 0 ? 1 : 0;
    EXPECT_EQ(backs, 0);
    EXPECT_EQ(sprites.At(img, BoardPoint(4, 0)), "chess_7_r");
    EXPECT_EQ(sprites.At(img, BoardPoint(4, 9)), "chess_7_b");
    EXPECT_EQ(sprites.At(img, BoardPoint(0, 0)), "chess_4_r");
    EXPECT_EQ(sprites.At(img, BoardPoint(2, 6)), "chess_1_b");
    EXPECT_EQ(sprites.At(img, BoardPoint(4, 4)), "") << "an empty point";
}

TEST_F(ScreenshotTest, ASelectedPieceShowsItsMarkers) {
    auto dumps = Run("tap BtnLocalPlay\nwait 2\nscreenshot " + Shot("before_select") +
                         "\ntap-grid 4 3\nwait 0.5\nscreenshot " + Shot("markers") + "\ndump\n",
                     {"--variant", "standard"});
    ASSERT_EQ(dumps.size(), 1u);
    ASSERT_EQ(dumps[0]["markers"], json::parse("[[4,4]]")) << "a soldier steps forward";
    Image before = Load("before_select"), after = Load("markers");
    ExpectShowsSomething(after, "markers");
    EXPECT_GT(RegionDifference(before, after, BoardPoint(4, 4), 16), 10) << "the marker";
    EXPECT_GT(RegionDifference(before, after, BoardPoint(4, 3), 40), 3) << "the highlight";
    EXPECT_LT(RegionDifference(before, after, BoardPoint(2, 4), 16), 1) << "no marker here";
    EXPECT_LT(RegionDifference(before, after, BoardPoint(6, 7), 30), 1) << "nor here";
}

TEST_F(ScreenshotTest, LocalResultDialog) {
    // Red's cannon takes the centre soldier, black steps its advisor in front of its king,
    // and the cannon jumps it onto the king.
    const char* moves =
        "tap-grid 7 2\ntap-grid 4 2\nwait 0.6\n"
        "tap-grid 0 6\ntap-grid 0 5\nwait 0.6\n"
        "tap-grid 4 2\ntap-grid 4 6\nwait 0.6\n"
        "tap-grid 3 9\ntap-grid 4 8\nwait 0.6\n";
    auto dumps = Run(std::string("tap BtnLocalPlay\nwait 1.5\n") + moves + "screenshot " +
                         Shot("before_result") + "\ntap-grid 4 6\ntap-grid 4 9\nwait 3\ndump\n" +
                         "screenshot " + Shot("result_dialog") + "\n",
                     {"--variant", "standard"});
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_TRUE(dumps[0]["isEnd"].get<bool>());
    EXPECT_EQ(dumps[0]["dialogs"], json::parse("[\"DialogEndedLocal\"]"));
    Image before = Load("before_result"), after = Load("result_dialog");
    ExpectShowsSomething(after, "result dialog");
    EXPECT_GT(RegionDifference(before, after, {360, 640}, 120), 30) << "the result image";
    EXPECT_GT(RegionDifference(before, after, {100, 1000}, 40), 5) << "the board dimmed";
}

TEST_F(ScreenshotTest, AScreenshotThatCannotBeWrittenStopsTheScriptAndLeavesNoFile) {
    RunResult r = RunHanvel(
        {"--headless", "--offline", "--data-dir", (dir / "data").string(), "--script", "-"},
        "screenshot " + (dir / "no-such-folder" / "x.png").string() + "\nscreenshot " +
            Shot("never") + "\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("script line 1: screenshot failed"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "no-such-folder"));
    EXPECT_FALSE(std::filesystem::exists(Shot("never"))) << "the run stopped at line 1";
}

}  // namespace
