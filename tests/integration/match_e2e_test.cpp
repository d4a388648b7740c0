// Scripted end-to-end tests of the local match: each runs the real client headless with a
// script and reads its dumps.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "match_dump_check.h"
#include "match_process.h"
#include "support/temp_dir.h"

namespace match_e2e {

namespace {

using nlohmann::json;

// What one client run left behind. The tests check the number of dumps before they index into the
// vector, because a run that stops early yields fewer than the script asked for.
struct ScriptRun {
    // Stays -1 when the process never starts, so a check for exit code 0 fails in that case too.
    int exitCode = -1;
    std::vector<json> dumps;
    std::string stderrText;
};

// Runs `hanvel --headless` with the script; the script's dumps in order.
ScriptRun RunScript(const std::string& variant, const std::string& script, int seed = 5) {
    // Declared before the process so that it is destroyed after it: the client's script and data
    // directory live in here.
    testing_support::TempDir dir;
    const std::filesystem::path file = dir / "script.txt";
    testing_support::WriteFile(file, script);
    // In English, whose turn and result words are the game's fixed texts.
    std::filesystem::create_directories(dir / "data");
    testing_support::WriteFile(dir / "data" / "language", "English");
    // The seed is always passed, so two calls with the same variant and script also play the same
    // deal; tests that compare separate runs rely on this.
    HanvelProcess proc(std::string(HANVEL_BIN_DIR) + "/hanvel",
                       {"--headless", "--offline", "--data-dir", (dir / "data").string(), "--seed",
                        std::to_string(seed), "--variant", variant, "--script", file.string()});
    ScriptRun run;
    if (!proc.Started()) return run;
    proc.CloseInput();
    // The 60 seconds limit each read, not the whole run. The longest script here, the forty-move
    // draw, asks for 22.5 seconds of waits before its first dump, so longer scripts need this
    // limit in mind.
    while (auto line = proc.ReadLine(std::chrono::seconds(60))) {
        // Standard output may carry other lines between the dumps; only a line starting with a
        // brace is taken as one.
        if (line->empty() || (*line)[0] != '{') continue;
        // Parsing without exceptions turns a broken line into a discarded value. It is dropped,
        // and the test then notices it as a wrong dump count.
        json d = json::parse(*line, nullptr, false);
        if (!d.is_discarded()) run.dumps.push_back(d);
    }
    run.exitCode = proc.Wait(std::chrono::seconds(30));
    run.stderrText = proc.Stderr();
    return run;
}

const std::string kEnterMatch = "wait 2\ntap BtnLocalPlay\nwait 1\n";

// Turns each "x y x y" move into a tap on the piece, a tap on its target and a pause. The pause
// has to outlast the turn switch, since taps made during it are ignored and the other side's next
// move would be lost.
std::string Moves(const std::vector<std::string>& moves, const std::string& wait = "0.5") {
    std::string s;
    for (const std::string& m : moves) {
        // Finds the second space, which parts source from target: in "1 2 1 9" it is at index 3,
        // giving "1 2" and "1 9".
        const auto space = m.find(' ', m.find(' ', 0) + 1);
        s += "tap-grid " + m.substr(0, space) + "\ntap-grid " + m.substr(space + 1) + "\nwait " +
             wait + "\n";
    }
    return s;
}

// Returns a pointer into the dump, so the dump must outlive it; null when no living piece stands
// there. Eaten pieces are skipped because they stay in the list with coordinates of their own.
const json* PieceAt(const json& d, int x, int y) {
    for (const auto& p : d["pieces"])
        if (p["x"] == x && p["y"] == y && !p["eaten"].get<bool>()) return &p;
    return nullptr;
}

std::string Label(const json& d, const std::string& name) {
    return d["labels"].value(name, std::string("<none>"));
}

bool HasDialog(const json& d, const std::string& name) {
    for (const auto& n : d["dialogs"])
        if (n == name) return true;
    return false;
}

}  // namespace

TEST(MatchEndToEnd, RedTakesTheBlackKing) {
    // The cannon takes the horse on (1, 9) over the black cannon on (1, 7). Black's elephant then
    // leaves (2, 9), so only the piece on (3, 9) stands between cannon and king, the single screen
    // the capture needs.
    const ScriptRun run = RunScript("standard", kEnterMatch + Moves({"1 2 1 9", "2 9 4 7"}) +
                                                    "tap-grid 1 9\ntap-grid 4 9\nwait 0.2\ndump\n"
                                                    "wait 0.3\ndump\nwait 2\ndump\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    ASSERT_EQ(run.dumps.size(), 3u) << run.stderrText;
    const json& during = run.dumps[0];
    // Only 0.2 seconds after the capturing tap the move is still under way, so the result must not
    // show yet.
    EXPECT_FALSE(during["isEnd"].get<bool>());
    EXPECT_EQ(Label(during, "lblMessage"), "Player Red");
    // Taken 0.5 and 2.5 seconds after the tap: the result has to appear and then stay.
    for (const json* d : {&run.dumps[1], &run.dumps[2]}) {
        EXPECT_EQ(Label(*d, "lblMessage"), "Player Red Win");
        EXPECT_TRUE(HasDialog(*d, "DialogEndedLocal"));
        EXPECT_TRUE((*d)["isEnd"].get<bool>());
        EXPECT_FALSE((*d)["isPlaying"].get<bool>());
        EXPECT_EQ((*d)["turn"], 0);  // the turn did not pass
    }
    // Index 31 is the black king, the last of the second sixteen start points.
    EXPECT_TRUE(run.dumps[2]["pieces"][31]["eaten"].get<bool>());
}

TEST(MatchEndToEnd, HiddenOpeningKingsUpOthersDownOnStartPoints) {
    const ScriptRun run = RunScript("hidden", kEnterMatch + "dump\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    ASSERT_EQ(run.dumps.size(), 1u);
    const json& d = run.dumps[0];
    EXPECT_EQ(d["scene"], "Game");
    EXPECT_EQ(Label(d, "lblMessage"), "Player Red");
    int faceDown = 0;
    for (int k = 0; k < 32; ++k) {
        const auto [x, y] = StartPoints()[k];
        const json* p = PieceAt(d, x, y);
        ASSERT_NE(p, nullptr) << "start index " << k;
        EXPECT_EQ((*p)["before"], StartKind(k)) << k;
        EXPECT_EQ((*p)["owner"], k < 16 ? 0 : 1) << k;
        // Indexes 15 and 31 are the two kings, which leaves 30 pieces face down.
        if (k % 16 == 15) {
            EXPECT_EQ((*p)["type"], 7);
            EXPECT_TRUE((*p)["faceUp"].get<bool>());
        } else {
            EXPECT_FALSE((*p)["faceUp"].get<bool>()) << k;
            ++faceDown;
        }
    }
    EXPECT_EQ(faceDown, 30);
}

TEST(MatchEndToEnd, FaceDownPieceMovesAsItsBeforeTypeAndTurnsUp) {
    // The piece on the horse point (1, 0) moves as a horse whatever it is.
    const ScriptRun run =
        RunScript("hidden", kEnterMatch +
                                "tap-grid 1 0\ndump\ntap-grid 2 2\nwait 0.5\ndump\n"
                                "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    ASSERT_EQ(run.dumps.size(), 2u);
    // A horse on (1, 0) could also reach (3, 1), but the piece on (2, 0) blocks its leg. The
    // comparison is exact, so the order of the markers counts as well.
    EXPECT_EQ(run.dumps[0]["markers"], json::parse("[[0,2],[2,2]]"));
    const json* before = PieceAt(run.dumps[0], 1, 0);
    const json* after = PieceAt(run.dumps[1], 2, 2);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ((*after)["index"], (*before)["index"]);
    EXPECT_FALSE((*before)["faceUp"].get<bool>());
    EXPECT_TRUE((*after)["faceUp"].get<bool>());
    EXPECT_EQ((*after)["before"], 3);
    EXPECT_EQ(Label(run.dumps[1], "lblMessage"), "Player Black");
    EXPECT_EQ(run.dumps[1]["turn"], 1);
}

TEST(MatchEndToEnd, FortyMovesWithoutCaptureDraw) {
    std::vector<std::string> moves;
    const char* cycle[] = {"1 0 2 2", "1 9 2 7", "2 2 1 0", "2 7 1 9"};
    // Both horses step out and back, so four moves restore the position and nothing is captured.
    // Moves of both sides count: 39 are played before the first dump, and the fortieth, black's "2
    // 7 1 9", brings the draw.
    for (int i = 0; i < 39; ++i) moves.push_back(cycle[i % 4]);
    const ScriptRun run = RunScript("standard", kEnterMatch + Moves(moves) + "dump\n" +
                                                    Moves({cycle[39 % 4]}) + "dump\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    ASSERT_EQ(run.dumps.size(), 2u);
    EXPECT_FALSE(run.dumps[0]["isEnd"].get<bool>());
    EXPECT_EQ(Label(run.dumps[1], "lblMessage"), "Draw");
    EXPECT_TRUE(HasDialog(run.dumps[1], "DialogEndedLocal"));
    EXPECT_TRUE(run.dumps[1]["isEnd"].get<bool>());
}

TEST(MatchEndToEnd, KeptChasingLoses) {
    // Red's cannon keeps the black horse under attack while black moves that horse.
    std::vector<std::string> moves;
    // Seven moves each. The last round, i = 6, leaves the cannon on (7, 1), so red's eighth move
    // in the script below starts there and is the one that loses.
    for (int i = 0; i < 7; ++i) {
        moves.push_back(i % 2 == 0 ? "7 2 7 1" : "7 1 7 2");
        moves.push_back(i % 2 == 0 ? "7 9 6 7" : "6 7 7 9");
    }
    const ScriptRun run = RunScript(
        "standard", kEnterMatch + Moves(moves) + "dump\n" + Moves({"7 1 7 2"}) + "dump\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    ASSERT_EQ(run.dumps.size(), 2u);
    EXPECT_FALSE(run.dumps[0]["isEnd"].get<bool>());
    EXPECT_EQ(Label(run.dumps[1], "lblMessage"), "Player Black Win");
    EXPECT_TRUE(HasDialog(run.dumps[1], "DialogEndedLocal"));
}

TEST(MatchEndToEnd, TapsThatMustChangeNothing) {
    struct Case {
        const char* what;
        std::string taps;
    } cases[] = {
        {"the opponent's pieces", "tap-grid 0 6\ntap-grid 1 9\ntap-grid 4 9\nwait 0.5\n"},
        {"during the turn switch",
         "tap-grid 0 3\ntap-grid 0 4\nwait 0.1\ndump\n"
         "tap-grid 0 6\ntap-grid 0 5\ntap-grid 2 3\ntap-grid 2 4\n"
         "wait 0.1\n"},
        {"after the end", Moves({"1 2 1 9", "2 9 4 7", "1 9 4 9"}, "1") + "dump\n" +
                              "tap-grid 0 3\ntap-grid 0 4\ntap-grid 0 6\ntap-grid 0 5\nwait 1\n"},
    };
    // The number of dumps picks the check. A case that dumps within its own taps is compared with
    // that earlier dump; one that does not is compared with a fresh opening.
    for (const Case& c : cases) {
        const ScriptRun run = RunScript("standard", kEnterMatch + c.taps + "dump\nquit\n");
        ASSERT_EQ(run.exitCode, 0) << c.what << run.stderrText;
        ASSERT_GE(run.dumps.size(), 1u) << c.what;
        const json& last = run.dumps.back();
        if (run.dumps.size() == 2) {
            json first = run.dumps[0];
            EXPECT_EQ(first["pieces"], last["pieces"]) << c.what;
            EXPECT_EQ(first["turn"], last["turn"]) << c.what;
            EXPECT_EQ(Label(first, "lblMessage"), Label(last, "lblMessage")) << c.what;
        } else {
            // Nothing moved from the opening, red still to move.
            const ScriptRun opening = RunScript("standard", kEnterMatch + "dump\nquit\n");
            ASSERT_EQ(opening.dumps.size(), 1u);
            EXPECT_EQ(opening.dumps[0]["pieces"], last["pieces"]) << c.what;
            EXPECT_EQ(last["turn"], 0) << c.what;
            EXPECT_TRUE(last["markers"].empty()) << c.what;
        }
    }
}

TEST(MatchEndToEnd, SameSeedSameGame) {
    // These moves start from horse and soldier points and capture nothing, so they are legal
    // whatever the face-down pieces are, and seed 43 can play them as well as 42.
    const std::string script =
        kEnterMatch + Moves({"1 0 2 2", "7 9 6 7", "0 3 0 4"}) + "dump\nquit\n";
    const ScriptRun a = RunScript("hidden", script, 42), b = RunScript("hidden", script, 42),
                    c = RunScript("hidden", script, 43);
    ASSERT_EQ(a.dumps.size(), 1u);
    ASSERT_EQ(b.dumps.size(), 1u);
    ASSERT_EQ(c.dumps.size(), 1u);
    EXPECT_EQ(a.dumps[0]["pieces"], b.dumps[0]["pieces"]);
    EXPECT_NE(a.dumps[0]["pieces"], c.dumps[0]["pieces"]);
}

TEST(MatchEndToEnd, BadScriptLinesStopWithTheLineNumber) {
    struct Case {
        const char* what;
        std::string script;
        std::string line;
    } cases[] = {
        {"unknown command", kEnterMatch + "jump 3\n", "script line 4"},
        {"tap on a missing node", kEnterMatch + "tap NoSuchNode\n", "script line 4"},
        {"malformed number", kEnterMatch + "tap-grid 1 x\n", "script line 4"},
        {"malformed wait", "wait soon\n", "script line 1"},
    };
    for (const Case& c : cases) {
        // The dump added after the bad line must never run; an empty dump list shows that the
        // script stopped there instead of skipping the line.
        const ScriptRun run = RunScript("standard", c.script + "dump\n");
        EXPECT_NE(run.exitCode, 0) << c.what;
        EXPECT_TRUE(run.dumps.empty()) << c.what;
        EXPECT_NE(run.stderrText.find(c.line), std::string::npos)
            << c.what << ": " << run.stderrText;
    }
}

}  // namespace match_e2e
