// hanvel-tune: fits the standard game's evaluation weights to game results.
//   selfplay   plays the engine against itself and appends labelled positions ("FEN;R")
//   fit        fits the weights to labelled positions and writes them as C++ source
//   export     writes the weights the engine is built with, in the same form

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/fitted_weights.h"
#include "tools/tune/self_play.h"
#include "tools/tune/tuner.h"
#include "tools/tune/weights_source.h"

namespace {

// Writes next to the target and renames, so a failed write leaves the old file whole.
bool WriteSource(const std::string& path, const std::string& text) {
    // The temporary file sits in the target's own directory, so the rename does not have to cross
    // file systems.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << text;
        // A failed open or write leaves the stream in a failed state, so this one test after the
        // flush catches both before the target is touched.
        if (!out.flush()) return false;
    }
    // The stream's block has ended, so the rename acts on a closed file. The error_code overload
    // reports a failure through ec instead of throwing.
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    return !ec;
}

}  // namespace

// Returns 0 on success, 1 when an output cannot be written and 2 when the data is unreadable,
// malformed or leaves nothing to fit. Command line errors return the parser's own code.
int main(int argc, char** argv) {
    CLI::App app{"Fits the evaluation's weights to game results", "hanvel-tune"};
    app.require_subcommand(1);

    // The parser keeps references to these variables and fills them during the parse; an option
    // that is not given leaves the struct's default.
    tune::SelfPlayOptions play;
    std::string playOut;
    CLI::App* selfplay = app.add_subcommand("selfplay", "play the engine against itself");
    selfplay->add_option("--games", play.games, "games to play")->check(CLI::Range(1, 1000000));
    selfplay->add_option("--nodes", play.nodes, "nodes a move")->check(CLI::Range(100, 100000000));
    // Runs whose seed ranges overlap pick the same openings again: 100 games from seed 1 use seeds
    // 1 to 100, so the next batch should start at 101.
    selfplay->add_option("--seed", play.seed, "game g starts from seed + g");
    // The lower bound of 0 matters: self-play takes a remainder by this value plus one, which must
    // not be zero.
    selfplay
        ->add_option("--random-plies", play.randomPlies, "random plies after the opening, up to")
        ->check(CLI::Range(0, 40));
    // The ply cap has no option and stays at its default of 300, so skipping 300 plies or more
    // writes no positions.
    selfplay->add_option("--skip-plies", play.skipPlies, "positions before this ply are left out")
        ->check(CLI::Range(0, 400));
    selfplay->add_option("--out", playOut, "file to append the positions to")->required();

    tune::FitOptions fitOptions;
    std::vector<std::string> dataFiles;
    std::string fitOut;
    CLI::App* fit = app.add_subcommand("fit", "fit the weights to labelled positions");
    fit->add_option("--data", dataFiles, "files of \"FEN;R\" lines (R 1, 0.5, 0 for red)")
        ->required()
        ->check(CLI::ExistingFile);
    fit->add_option("--out", fitOut, "C++ header to write (src/engine/fitted_weights.h)")
        ->required();
    fit->add_option("--iterations", fitOptions.iterations, "steps")->check(CLI::Range(0, 100000));
    fit->add_option("--rate", fitOptions.rate, "step size in centipawns");
    fit->add_option("--pull", fitOptions.pull, "pull toward the starting weights");
    fit->add_flag("--leaf-terms-only", fitOptions.newTermsOnly,
                  "fit king safety, horse legs and the file terms only");
    fit->add_flag("--fixed-guards", fitOptions.fixedGuards,
                  "keep the advisors' and elephants' material as it is");

    std::string exportOut;
    CLI::App* exportCmd = app.add_subcommand("export", "write the built-in weights");
    exportCmd->add_option("--out", exportOut, "C++ header to write")->required();

    // On a bad command line or a help request this macro returns from main, so the code below sees
    // only options that passed their checks.
    CLI11_PARSE(app, argc, argv);

    if (*selfplay) {
        std::ofstream out(playOut, std::ios::app);
        if (!out) {
            std::fprintf(stderr, "hanvel-tune: cannot write %s\n", playOut.c_str());
            return 1;
        }
        const tune::SelfPlayReport r = tune::PlaySelfGames(play, out);
        std::printf("games %d red %d draw %d black %d positions %llu\n", r.games, r.redWins,
                    r.draws, r.blackWins, static_cast<unsigned long long>(r.positions));
        // Stream errors stick, so a write that failed in any game still shows here, after the
        // summary has been printed.
        return out ? 0 : 1;
    }
    if (*fit) {
        // All files are gathered into one set, and the first bad file ends the run before any
        // fitting.
        tune::Samples data;
        for (const std::string& file : dataFiles) {
            std::ifstream in(file);
            std::string error;
            if (!in || !tune::ReadSamples(in, file, data, &error)) {
                // The error text is empty only when the file did not open; ReadSamples fills it in
                // on each of its own failures.
                std::fprintf(stderr, "hanvel-tune: %s\n",
                             error.empty() ? file.c_str() : error.c_str());
                return 2;
            }
        }
        // Files that hold valid lines can still end up here, when every position in them was
        // skipped.
        if (data.samples.empty()) {
            std::fprintf(stderr, "hanvel-tune: no positions to fit\n");
            return 2;
        }
        // The fit starts from the built-in weights and changes w in place, so w holds the result
        // afterwards.
        std::vector<double> w = tune::Flatten(engine::kFittedWeights);
        const tune::FitReport r = tune::Fit(data, w, fitOptions);
        std::printf("positions %zu skipped %llu k %.4f error %.6f -> %.6f\n", data.samples.size(),
                    static_cast<unsigned long long>(data.skipped), r.k, r.errorBefore,
                    r.errorAfter);
        if (!WriteSource(fitOut, tune::WeightsSource(tune::Unflatten(w)))) {
            std::fprintf(stderr, "hanvel-tune: cannot write %s\n", fitOut.c_str());
            return 1;
        }
        return 0;
    }
    if (*exportCmd) {
        if (!WriteSource(exportOut, tune::WeightsSource(engine::kFittedWeights))) {
            std::fprintf(stderr, "hanvel-tune: cannot write %s\n", exportOut.c_str());
            return 1;
        }
    }
    return 0;
}
