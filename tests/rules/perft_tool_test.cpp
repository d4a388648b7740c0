// Runs the built hanvel-perft and checks its output and its exit codes.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

struct ToolRun {
    // Stays -1 if the tool could not be started, and is also -1 if it ended other than by a normal
    // exit.
    int status = -1;
    std::string out;  // stdout and stderr, stderr after "--stderr--"
};

// Runs the tool through the shell and collects both of its output streams. The args string is
// pasted into the command unquoted, so a FEN, which contains spaces, needs its own single quotes.
ToolRun RunPerft(const std::string& args) {
    // ctest runs these tests in parallel processes: one stderr file per process and call.
    static int calls = 0;
    // The process id separates parallel test processes, and the counter separates calls within one
    // process.
    const std::string err = testing::TempDir() + "/perft_stderr_" + std::to_string(getpid()) + "_" +
                            std::to_string(calls++) + ".txt";
    // popen hands back stdout alone, so stderr goes to a file that is read afterwards.
    const std::string cmd = std::string(HANVEL_BIN_DIR) + "/hanvel-perft " + args + " 2>" + err;
    ToolRun run;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) run.out.append(buf.data(), n);
    // pclose waits for the tool to end, so the stderr file is complete when it is opened below.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    FILE* e = fopen(err.c_str(), "r");
    if (e) {
        // The marker goes in after all of stdout, which lets Stdout cut the text at this point.
        run.out += "--stderr--\n";
        while ((n = fread(buf.data(), 1, buf.size(), e)) > 0) run.out.append(buf.data(), n);
        fclose(e);
    }
    std::remove(err.c_str());
    return run;
}

// "h3e3: 1234": two squares (file a-i, rank 1-10), a colon, a space and a count.
bool IsDivideLine(const std::string& line) {
    size_t i = 0;
    // Reads one square at i and moves i past it, so two calls in a row read the origin and the
    // destination.
    auto square = [&] {
        if (i >= line.size() || line[i] < 'a' || line[i] > 'i') return false;
        ++i;
        // Rank 10 has to be tried first: the single-digit test would accept its 1 and leave the 0
        // to be read as the next file letter.
        if (line.compare(i, 2, "10") == 0) {
            i += 2;
            return true;
        }
        if (i >= line.size() || line[i] < '1' || line[i] > '9') return false;
        ++i;
        return true;
    };
    if (!square() || !square() || line.compare(i, 2, ": ") != 0) return false;
    i += 2;
    // Rejects a line that ends after the colon and space, which the digit loop below would let
    // through.
    if (i >= line.size()) return false;
    for (; i < line.size(); ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
    }
    return true;
}

std::string Stdout(const ToolRun& r) {
    // If the marker is missing, find returns npos and substr gives back the whole text.
    return r.out.substr(0, r.out.find("--stderr--"));
}

TEST(PerftTool, DivideFormat) {
    const ToolRun r = RunPerft("--depth 2 --divide");
    ASSERT_EQ(r.status, 0) << r.out;
    std::istringstream lines(Stdout(r));
    std::string line;
    std::set<std::string> moves;
    long sum = 0;
    // Stops at the blank line between the moves and the total, so the next getline reads the
    // total.
    while (std::getline(lines, line) && !line.empty()) {
        EXPECT_TRUE(IsDivideLine(line)) << line;
        // A set drops repeats, so a size of 44 means 44 different root moves.
        moves.insert(line.substr(0, line.find(':')));
        sum += std::stol(line.substr(line.find(':') + 2));
    }
    EXPECT_EQ(moves.size(), 44u);
    EXPECT_TRUE(moves.count("h3e3"));
    EXPECT_TRUE(moves.count("b1c3"));
    std::getline(lines, line);
    EXPECT_EQ(line, "Nodes searched: 1920");
    // The counts of the separate moves must add up to the total that the tool prints.
    EXPECT_EQ(sum, 1920);
    EXPECT_FALSE(std::getline(lines, line));
    EXPECT_NE(r.out.find("nodes/s"), std::string::npos) << "speed goes to stderr";
}

TEST(PerftTool, DivideLineShape) {
    for (const char* good : {"h3e3: 1234", "a10a9: 0", "i1i10: 7"})
        EXPECT_TRUE(IsDivideLine(good)) << good;
    for (const char* bad : {"h3e3:1234", "j3e3: 1", "h0e3: 1", "h3e3: ", "h3e3: 12x", "h3: 1"})
        EXPECT_FALSE(IsDivideLine(bad)) << bad;
}

TEST(PerftTool, ThreadsGiveTheSameCounts) {
    const ToolRun one = RunPerft("--depth 3 --divide --threads 1");
    const ToolRun four = RunPerft("--depth 3 --divide --threads 4");
    ASSERT_EQ(one.status, 0);
    ASSERT_EQ(four.status, 0);
    // Compares the full text, so the order of the moves must not depend on which thread finishes
    // first.
    EXPECT_EQ(Stdout(one), Stdout(four));
    EXPECT_NE(Stdout(one).find("Nodes searched: 79666"), std::string::npos);
    // Game rules with a king capture at the root: that move's subtree is empty.
    const std::string kings = "--rules game --fen '4k4/9/9/9/9/9/9/9/9/4K4 w' --divide --depth 4";
    const ToolRun gameOne = RunPerft(kings + " --threads 1");
    const ToolRun gameThree = RunPerft(kings + " --threads 3");
    ASSERT_EQ(gameOne.status, 0);
    EXPECT_EQ(Stdout(gameOne), Stdout(gameThree));
    // After e1e10 black has no king, so nothing is counted below that move although depth remains.
    EXPECT_NE(Stdout(gameOne).find("e1e10: 0\n"), std::string::npos) << gameOne.out;
}

TEST(PerftTool, RulesAndFen) {
    struct Case {
        const char* args;
        const char* total;
    };
    // With the kings facing on an open file, the game rules count d1, f1, e2 and the capture,
    // which makes 4. Legal rules keep d1 and f1, which makes 2. The last row names no rules and
    // must give the same total as the legal one.
    const Case cases[] = {
        {"--depth 1 --rules game --fen '4k4/9/9/9/9/9/9/9/9/4K4 w'", "Nodes searched: 4\n"},
        {"--depth 1 --rules legal --fen '4k4/9/9/9/9/9/9/9/9/4K4 w'", "Nodes searched: 2\n"},
        {"--depth 1 --rules game --fen '3k5/9/4r4/9/9/9/9/9/4R4/4K4 w'", "Nodes searched: 16\n"},
        // One king left: a finished match under the game's rules, with no moves below it.
        {"--depth 3 --rules game --fen '4k4/9/9/9/9/9/9/9/9/4R4 w'", "Nodes searched: 0\n"},
        {"--depth 3 --rules game --fen '4k4/9/9/9/9/9/9/9/9/4R4 b'", "Nodes searched: 0\n"},
        {"--depth 3 --rules legal", "Nodes searched: 79666\n"},
        {"--depth 3", "Nodes searched: 79666\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = RunPerft(c.args);
        EXPECT_EQ(r.status, 0) << r.out;
        // Without --divide, stdout is exactly the total line.
        EXPECT_EQ(Stdout(r), c.total);
    }
}

TEST(PerftTool, BadArgumentsFailWithAMessage) {
    struct Case {
        const char* args;
        const char* message;
    };
    // Under game rules a single missing king gives a count of 0, as tested above, whereas legal
    // rules refuse the position and say which side lacks its king. A board with no king at all is
    // refused under both.
    const Case cases[] = {
        {"", "--depth is required"},
        {"--depth 0", "--depth"},
        {"--depth x", "--depth"},
        {"--depth 2 --rules fast", "--rules"},
        {"--depth 2 --threads 0", "--threads"},
        {"--depth 2 --fen 'rnbakabnr/9 w'", "bad FEN: FEN has 2 rows"},
        {"--depth 2 --fen 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR'",
         "bad FEN: FEN has no side to move"},
        {"--depth 2 --rules legal --fen '4k4/9/9/9/9/9/9/9/9/9 w'", "side to move has no king"},
        {"--depth 2 --rules legal --fen '4k4/9/9/9/9/9/9/9/9/9 b'", "side not to move has no king"},
        {"--depth 2 --rules legal --fen '9/9/9/9/9/9/9/9/9/4R4 w'", "the position has no king"},
        {"--depth 2 --rules game --fen '9/9/9/9/9/9/9/9/9/4R4 w'", "the position has no king"},
        {"--depth 2 --rules game --fen '9/9/9/9/9/9/9/9/9/9 b'", "the position has no king"},
        {"--depth 2 --frobnicate", "frobnicate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun r = RunPerft(c.args);
        EXPECT_NE(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        // A failed run must not print a total that a script could take for a result.
        EXPECT_EQ(Stdout(r).find("Nodes searched"), std::string::npos);
    }
}

}  // namespace
