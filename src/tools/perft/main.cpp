// hanvel-perft: counts the positions reachable in N plies from a FEN position, under this
// game's own rules for standard Chinese chess or under tournament legality.

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <string>

#include "rules/fen.h"
#include "rules/position.h"
#include "tools/perft/perft_runner.h"

// Standard output carries only the counts, while timing and errors go to standard error, so the
// counts of two runs can be compared as text. CLI11_PARSE leaves main by itself on bad arguments
// or a help request. The range checks keep depth and threads at 1 or more.
int main(int argc, char** argv) {
    CLI::App app{"Counts move-generation leaves (perft) of a Xiangqi position", "hanvel-perft"};
    int depth = 0;
    std::string fen{rules::kStartFen};
    std::string rulesName = "legal";
    bool divide = false;
    int threads = 1;
    app.add_option("--depth", depth, "plies to search")->required()->check(CLI::Range(1, 30));
    app.add_option("--fen", fen, "position as standard Xiangqi FEN (default: the start)");
    app.add_option("--rules", rulesName,
                   "game: this game's own rules for standard Chinese chess, for a position "
                   "with both kings or with one (a finished match: no moves); "
                   "legal: tournament legality, for a position with both kings")
        ->check(CLI::IsMember({"game", "legal"}));
    app.add_flag("--divide", divide, "print the count below each root move");
    app.add_option("--threads", threads, "threads sharing the root moves")
        ->check(CLI::Range(1, 1024));
    CLI11_PARSE(app, argc, argv);

    std::string error;
    const auto parsed = rules::ParseFen(fen, &error);
    if (!parsed) {
        std::fprintf(stderr, "hanvel-perft: bad FEN: %s\n", error.c_str());
        return 1;
    }
    // IsMember has already limited the text to the two names, so whatever is not "game" must be
    // "legal".
    const rules::MoveRules moveRules =
        rulesName == "game" ? rules::MoveRules::Game : rules::MoveRules::Legal;
    const rules::Position pos(*parsed);
    // A FEN can parse and still be unsearchable, for example with one king under legal rules, so
    // this second check has to pass before the search starts.
    if (const char* why = perft::RefusalReason(pos, moveRules)) {
        std::fprintf(stderr, "hanvel-perft: bad FEN: %s\n", why);
        return 1;
    }

    // The steady clock cannot jump when the system time is changed. The measured span covers
    // splitting the work and starting the threads as well as the search.
    const auto start = std::chrono::steady_clock::now();
    const perft::PerftResult result = perft::RunPerft(pos, depth, moveRules, threads);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    if (divide) {
        for (const auto& r : result.divide) {
            std::printf(
                "%s: %llu\n",
                rules::MoveName(rules::PointOf(r.move.from), rules::PointOf(r.move.to)).c_str(),
                static_cast<unsigned long long>(r.nodes));
        }
        std::printf("\n");
    }
    std::printf("Nodes searched: %llu\n", static_cast<unsigned long long>(result.nodes));
    // Redirected output is usually buffered, so without this flush the timing line could appear
    // ahead of the counts when both streams go to the same place.
    std::fflush(stdout);
    // A very short search can measure as zero seconds, and the rate is then reported as 0 instead
    // of dividing by it.
    const double nps = seconds > 0 ? static_cast<double>(result.nodes) / seconds : 0.0;
    std::fprintf(stderr, "time %.3f s, %.0f nodes/s, %d thread%s\n", seconds, nps, threads,
                 threads == 1 ? "" : "s");
    return 0;
}
