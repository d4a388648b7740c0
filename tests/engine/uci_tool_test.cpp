// The hanvel-engine and hanvel-referee binaries through their command lines.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

// Runs a shell pipeline feeding `script` (lines, with "sleep N" for pauses) to a binary.
std::string RunTool(const std::string& binary, const std::string& script) {
    // Turns the script into (echo 'uci'; sleep 0.3; echo 'stop'; ) | binary. Lines are put in
    // single quotes, so a script must not contain one. Input ends after the last command, which is
    // how a tool is brought to its end when the script has no quit.
    std::string command = "(";
    std::size_t start = 0;
    while (start < script.size()) {
        std::size_t end = script.find('\n', start);
        // The last line may come without a newline; it then runs to the end of the script.
        if (end == std::string::npos) end = script.size();
        const std::string line = script.substr(start, end - start);
        command += line.rfind("sleep ", 0) == 0 ? line + "; " : "echo '" + line + "'; ";
        start = end + 1;
    }
    // The redirection merges the tool's error output into the text returned, so failure messages
    // show it too.
    command += ") | " + std::string(HANVEL_BIN_DIR) + "/" + binary + " 2>&1";
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
    // Waits for the pipeline to end. The exit status is not passed on, so the tests judge a tool
    // by its output alone.
    pclose(p);
    return out;
}

// Input ends straight after go, so this also shows that a search already started still reaches its
// depth and gives its move.
TEST(UciTool, HandshakeAndASearch) {
    const std::string out =
        RunTool("hanvel-engine", "uci\nisready\nposition startpos moves h2e2 h9g7\ngo depth 4\n");
    EXPECT_NE(out.find("id name Hanvel engine"), std::string::npos);
    EXPECT_NE(out.find("option name Variant type combo"), std::string::npos);
    EXPECT_NE(out.find("uciok"), std::string::npos);
    EXPECT_NE(out.find("readyok"), std::string::npos);
    EXPECT_NE(out.find("info depth 4 score cp"), std::string::npos) << out;
    EXPECT_NE(out.find("bestmove "), std::string::npos);
}

// The pause lets the search get under way before stop arrives. The move must come ahead of
// readyok, which shows that stop is answered before the next command.
TEST(UciTool, StopEndsAnInfiniteSearchWithAMove) {
    const std::string out = RunTool(
        "hanvel-engine", "position startpos\ngo infinite\nsleep 0.3\nstop\nisready\nquit\n");
    const auto best = out.find("bestmove ");
    ASSERT_NE(best, std::string::npos) << out;
    EXPECT_LT(best, out.find("readyok"));
}

TEST(UciTool, MateFoundFromFen) {
    const std::string out = RunTool(
        "hanvel-engine",
        "position fen 2b2R3/2R1N4/3kb4/4n3p/p8/2P6/P7P/6r2/4A4/4KA3 w - - 3 1\ngo depth 3\n");
    // A forced mate is reported as a number of moves in place of a centipawn score.
    EXPECT_NE(out.find("score mate 1"), std::string::npos) << out;
    EXPECT_NE(out.find("bestmove f9d9"), std::string::npos) << out;
}

// The variant is set before the position, because startpos depends on it. The r in b2e2r puts a
// face-up red chariot on e2, and the p in h9g7p a black soldier on g7; all other pieces but the
// kings stay x or X in the FEN that d prints.
TEST(UciTool, HiddenVariantMovesCarryTheRevealedKinds) {
    const std::string out =
        RunTool("hanvel-engine",
                "setoption name Variant value hidden\nsetoption name Level value 3\n"
                "position startpos moves b2e2r h9g7p\nd\ngo movetime 200\n");
    EXPECT_NE(
        out.find("info string fen xxxxkxx1x/9/1x4px1/x1x1x1x1x/9/9/X1X1X1X1X/4R2X1/9/XXXXKXXXX w"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("bestmove "), std::string::npos);
}

// The bad FEN is refused as a whole, while in the move list h2e2 stands and only a0a5 is turned
// down: it is black's turn by then. The FEN printed by d therefore has the cannon on e2 and black
// to move.
TEST(UciTool, BadInputIsToldAndThePositionKept) {
    const std::string out =
        RunTool("hanvel-engine",
                "position fen rnbakabnr/9 w\nposition startpos moves h2e2 a0a5\nd\n"
                "setoption name Level value 99\nfrobnicate\n");
    EXPECT_NE(out.find("info string bad FEN:"), std::string::npos) << out;
    EXPECT_NE(out.find("info string move a0a5 cannot be played here"), std::string::npos);
    EXPECT_NE(
        out.find("info string fen rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR b"),
        std::string::npos);
    EXPECT_NE(out.find("info string Level is a number from 1 to 8"), std::string::npos);
    EXPECT_NE(out.find("info string unknown command: frobnicate"), std::string::npos);
}

// Plays three matches in one session, each new command replacing the one before, and ends with a
// FEN that must be answered with an error.
TEST(RefereeTool, KeepsTheMatchByTheRules) {
    const std::string out =
        RunTool("hanvel-referee",
                "new standard\nmove h2e2\nmove e2e6\nmove h9g7\nstatus\n"
                "new standard 4k4/9/9/9/9/9/9/9/4R4/3K5 b - - 0 1\nstatus\nmoves\n"
                "new hidden 7\nfen\nnew standard bad\n");
    // The newline belongs to the expected text, so nothing may follow the move on its line.
    EXPECT_NE(out.find("result continue token h2e2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("result illegal token e2e6\n"), std::string::npos);  // not red's turn
    EXPECT_NE(out.find("status tomove w legal"), std::string::npos);
    // Black in check from the chariot: e8 stays on its file, d9 faces the red king.
    EXPECT_NE(out.find("status tomove b legal 1 quietdraw 0 noeat 0"), std::string::npos);
    EXPECT_NE(out.find("moves e9f9:-\n"), std::string::npos);
    EXPECT_NE(out.find("fen xxxxkxxxx/9/1x5x1/x1x1x1x1x/9/9/X1X1X1X1X/1X5X1/9/XXXXKXXXX w"),
              std::string::npos);
    EXPECT_NE(out.find("error bad FEN:"), std::string::npos);
}

}  // namespace
