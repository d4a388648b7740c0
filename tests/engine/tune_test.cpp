// The weight tuner: its model of the evaluation is the engine's own, the fit lowers the error
// on a sample of self-play positions, the weights it writes are the ones the engine is built
// with, and a bad line stops it with the line named and nothing written.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/fitted_weights.h"
#include "engine/search_board.h"
#include "tools/tune/tuner.h"
#include "tools/tune/weights_source.h"

namespace {

const std::string kSample = std::string(HANVEL_TEST_DATA) + "/tune/self_play.txt";

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Uses EXPECT because ASSERT works only in functions returning void. On a read error the samples
// gathered so far are still returned.
tune::Samples LoadSample() {
    tune::Samples data;
    std::ifstream in(kSample);
    std::string error;
    EXPECT_TRUE(tune::ReadSamples(in, kSample, data, &error)) << error;
    return data;
}

// Scores each position twice, with the tuner's linear model and with the engine's Evaluate. If the
// two drifted apart, the fit would be improving weights for an evaluation the engine does not use.
TEST(Tune, TheModelScoresAsTheEngine) {
    std::ifstream in(kSample);
    const std::vector<double> w = tune::Flatten(engine::kFittedWeights);
    int compared = 0;
    for (std::string line; std::getline(in, line);) {
        // Cuts off the result after the last semicolon and keeps the FEN.
        const std::string fen = line.substr(0, line.rfind(';'));
        const auto view = engine::PlayerView::FromFen(fen, rules::Variant::ChineseChess, nullptr);
        ASSERT_TRUE(view) << fen;
        tune::Samples one;
        // With a leaf ply other than 0 the sample describes a position further down a line, not
        // the one just read, so evaluating this view would compare two different positions.
        if (!tune::MakeSample(*view, 0.5f, one) || one.samples[0].leafPly != 0) continue;
        const engine::SearchBoard board(*view, engine::HiddenKinds{});
        // Evaluate speaks for the side to move and the model for red. With black to move, an
        // engine score of 40 becomes -40 here.
        const int engineRed =
            board.SideToMove() == rules::Side::Red ? board.Evaluate() : -board.Evaluate();
        // The engine rounds each part to whole centipawns.
        EXPECT_NEAR(tune::ModelScore(one, one.samples[0], w), engineRed, 3) << fen;
        ++compared;
    }
    EXPECT_GT(compared, 500);
}

// Starts from the weights already in use, so even these must have something to gain on the sample.
// Fit changes w in place and reports the error before and after.
TEST(Tune, TheFitLowersTheError) {
    const tune::Samples data = LoadSample();
    ASSERT_GT(data.samples.size(), 1000u);
    std::vector<double> w = tune::Flatten(engine::kFittedWeights);
    tune::FitOptions options;
    options.iterations = 60;
    const tune::FitReport r = tune::Fit(data, w, options);
    EXPECT_GT(r.k, 0.05);
    // A gain of at least 1 percent is asked here and half a percent after rounding: from an error
    // of 0.1000, below 0.0990 and then below 0.0995.
    EXPECT_LT(r.errorAfter, r.errorBefore * 0.99) << r.errorBefore << " -> " << r.errorAfter;
    // The rounded weights keep most of the gain.
    const std::vector<double> rounded = tune::Flatten(tune::Unflatten(w));
    // Uses the scale k found by the fit; with another k the error could not be set against
    // errorBefore.
    EXPECT_LT(tune::MeanError(data, rounded, r.k), r.errorBefore * 0.995);
}

TEST(Tune, FixedGuardsKeepTheirMaterial) {
    const tune::Samples data = LoadSample();
    std::vector<double> w = tune::Flatten(engine::kFittedWeights);
    tune::FitOptions options;
    options.iterations = 20;
    options.fixedGuards = true;
    tune::Fit(data, w, options);
    // Both sides of the comparison are in the engine's own weight type, so exact equality is a
    // fair test here.
    const engine::EvalWeights fitted = tune::Unflatten(w), &before = engine::kFittedWeights;
    for (rules::ChessType kind : {rules::ChessType::Advisor, rules::ChessType::Elephant}) {
        const int k = static_cast<int>(kind);
        EXPECT_EQ(fitted.material[k][0], before.material[k][0]);
        EXPECT_EQ(fitted.material[k][1], before.material[k][1]);
    }
    // The other kinds' material moves.
    int moved = 0;
    // Shows that the option holds back only the guards and does not freeze material altogether. An
    // advisor inside this range adds nothing to the count, as its material is fixed.
    for (int k = 1; k < static_cast<int>(rules::ChessType::Elephant); ++k)
        moved += fitted.material[k][0] != before.material[k][0];
    EXPECT_GT(moved, 0);
}

// First the round trip through the tuner's flat vector must lose nothing, byte for byte. Then the
// text the tuner would write must equal the header in the source tree, so editing that header by
// hand, or changing the writer without writing the header again, fails here.
TEST(Tune, TheWrittenWeightsAreTheBuiltInOnes) {
    const engine::EvalWeights back = tune::Unflatten(tune::Flatten(engine::kFittedWeights));
    EXPECT_EQ(std::memcmp(&back, &engine::kFittedWeights, sizeof back), 0);
    EXPECT_EQ(tune::WeightsSource(engine::kFittedWeights),
              ReadAll(std::string(HANVEL_SOURCE_DIR) + "/src/engine/fitted_weights.h"));
}

struct BadLine {
    const char* text;
    const char* error;
};

// The first three rows share one good FEN, so only the result part can be at fault: absent, out of
// range, empty. The last has a good result but a board of nine rows.
const BadLine kBadLines[] = {
    {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1",
     "expected \"FEN;RESULT\""},
    {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1;2",
     "the result must be"},
    {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1;",
     "the result must be"},
    {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/RNBAKABNR w - - 0 1;1", "bad FEN"},
};

TEST(Tune, ABadLineIsNamed) {
    const std::string good = ReadAll(kSample).substr(0, 200);
    for (const BadLine& b : kBadLines) {
        std::istringstream in(good.substr(0, good.find('\n') + 1) + "\n" + b.text + "\n");
        tune::Samples data;
        std::string error;
        EXPECT_FALSE(tune::ReadSamples(in, "games.txt", data, &error)) << b.text;
        // rfind with position 0 looks only at the start, which makes this a prefix test.
        EXPECT_EQ(error.rfind("games.txt:3: ", 0), 0u) << error;
        EXPECT_NE(error.find(b.error), std::string::npos) << error;
    }
}

// Runs the real tool, because what matters is its exit status and the file it leaves on disk.
TEST(Tune, ABadFileLeavesTheWeightsFileAlone) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("hanvel-tune-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string data = (dir / "games.txt").string(), out = (dir / "weights.h").string();
    // The temporary stream is closed at the end of the statement, so the data is on disk before
    // the tool starts. The cut at 300 characters may itself leave a broken line, which is why only
    // the file name, and no line number, is looked for in the error.
    std::ofstream(data) << ReadAll(kSample).substr(0, 300) << "\nnot a position;1\n";
    std::ofstream(out) << "// the weights before\n";
    const std::string command = std::string(HANVEL_BIN_DIR) + "/hanvel-tune fit --data " + data +
                                " --out " + out + " --iterations 5 2>" + (dir / "err").string();
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, so it has to be taken apart: the tool
    // must have exited by itself, with code 2.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_NE(ReadAll((dir / "err").string()).find("games.txt:"), std::string::npos);
    EXPECT_EQ(ReadAll(out), "// the weights before\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
