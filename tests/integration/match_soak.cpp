// Random-play soak of the local match through the real client: plays seeded random legal
// taps through `hanvel --headless --script -`, one match after another, and checks every
// dump for consistency. Exits 0 when every match ended with one of the three result texts
// and no dump was inconsistent.
//
//   hanvel-match-soak [--bin DIR] [--matches N] [--variant standard|hidden|both] [--seed S]
//                     [--max-moves M] [--timeout-ms T]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "match_dump_check.h"
#include "match_process.h"

namespace {

using match_e2e::HanvelProcess;
using nlohmann::json;

// Settings for one invocation, filled by ParseArgs and kept unchanged while the variants run,
// since each Soak holds only a reference to them.
struct Options {
    std::string binDir = HANVEL_BIN_DIR;
    int matches = 20;
    std::vector<std::string> variants = {"standard", "hidden"};
    std::uint64_t seed = 1;
    int maxMoves = 3000;
    int timeoutMs = 20000;  // for one answer of the client
};

// Totals for one variant. They are filled in as play goes on, so a run that fails part-way still
// reports what it completed.
struct Stats {
    int matches = 0;
    int moves = 0;
    std::map<std::string, int> endings;
};

// Drives one client process through a series of matches. Commands go out through Send, and Dump is
// the only place an answer is read. A step that fails leaves its reason in `error` and returns
// false, which each caller passes straight up to Run.
class Soak {
public:
    // The variant is mixed into the seed so that the two variants play different sequences: seed 1
    // gives 7920 for standard and 7919 for hidden. `standard` must stay declared before `random`,
    // because members are initialised in declaration order.
    Soak(const Options& o, const std::string& variant, HanvelProcess& p)
        : opt(o), standard(variant == "standard"), proc(p), random(o.seed * 7919 + standard) {}

    bool Run(Stats& stats) {
        if (!Send("wait 2")) return false;
        for (int m = 0; m < opt.matches; ++m) {
            if (!EnterMatch()) return false;
            if (!PlayMatch(stats)) return false;
            // Counted before leaving, so a match that ended properly still counts when the way
            // back to the menu fails.
            ++stats.matches;
            if (!LeaveMatch()) return false;
        }
        Send("quit");
        return true;
    }

    std::string error;

private:
    bool Send(const std::string& line) {
        if (proc.Send(line)) return true;
        error = "the client stopped reading at \"" + line + "\"";
        return false;
    }

    // Reads until a line starts with '{', skipping blank lines and other output. The time limit
    // applies to each line read, not to the whole wait. Parsing runs without exceptions, so
    // malformed JSON becomes an ordinary failure with the line quoted.
    bool Dump(json& out) {
        if (!Send("dump")) return false;
        for (;;) {
            auto line = proc.ReadLine(std::chrono::milliseconds(opt.timeoutMs));
            if (!line) {
                error = "no dump within the time limit (hang or exit)";
                return false;
            }
            if (line->empty() || (*line)[0] != '{') continue;
            out = json::parse(*line, nullptr, false);
            if (out.is_discarded()) {
                error = "a dump that is not JSON: " + *line;
                return false;
            }
            return true;
        }
    }

    // Always returns false, so a caller can record the problem and give up in one statement.
    bool Fail(const std::string& what, const json& d) {
        error = what + "\n  dump: " + d.dump();
        return false;
    }

    bool EnterMatch() {
        json d;
        if (!Send("tap BtnLocalPlay") || !Send("wait 1") || !Dump(d)) return false;
        if (d.value("scene", "") != "Game") return Fail("the local match did not open", d);
        // A fresh checker for each match, set before the first check, so nothing remembered from
        // the previous match is held against the new board.
        checker = match_e2e::DumpChecker(standard);
        return CheckOne(d);
    }

    bool LeaveMatch() {
        json d;
        if (!Send("wait 1.5") || !Send("tap btnClose") || !Send("wait 1") || !Dump(d)) return false;
        if (d.value("scene", "") != "MainMenu") return Fail("the result dialog did not go back", d);
        return true;
    }

    bool CheckOne(const json& d) {
        // Returns on the first problem found; the loop body is never entered when the list is
        // empty.
        for (const std::string& problem : checker.Check(d)) return Fail(problem, d);
        return true;
    }

    static std::string Message(const json& d) {
        if (!d.contains("labels") || !d["labels"].contains("lblMessage")) return {};
        return d["labels"]["lblMessage"].get<std::string>();
    }

    static bool DialogOpen(const json& d, const std::string& name) {
        if (!d.contains("dialogs")) return false;
        for (const auto& n : d["dialogs"])
            if (n == name) return true;
        return false;
    }

    // Plays one match. `d` holds the latest dump throughout, and the ending is looked for at the
    // top of each round, in the dump that the previous move left there.
    bool PlayMatch(Stats& stats) {
        json d;
        if (!Dump(d)) return false;
        for (int move = 0; move < opt.maxMoves; ++move) {
            if (d.value("isEnd", false)) return Ended(d, stats);
            const int turn = d["turn"];
            // Copied out of the dump because the taps below overwrite `d` while this list is still
            // being walked.
            std::vector<std::pair<int, int>> own;
            for (const auto& p : d["pieces"])
                if (p["owner"] == turn && !p["eaten"].get<bool>()) own.push_back({p["x"], p["y"]});
            std::shuffle(own.begin(), own.end(), random);
            bool moved = false;
            for (auto [x, y] : own) {
                if (!Send("tap-grid " + std::to_string(x) + " " + std::to_string(y)) || !Dump(d))
                    return false;
                if (!CheckOne(d)) return false;
                // No markers means this piece has nowhere to go, so the next one in the shuffled
                // order is tried.
                if (d["markers"].empty()) continue;
                const auto& markers = d["markers"];
                std::uniform_int_distribution<std::size_t> pick(0, markers.size() - 1);
                // `markers` and `target` point into `d`, so `d` must not be dumped into again
                // until the target has been tapped for the last time.
                const auto& target = markers[pick(random)];
                // Sometimes a tap on an opponent's piece first, which must change nothing.
                if (random() % 8 == 0) {
                    for (const auto& p : d["pieces"]) {
                        const json at = json::array({p["x"], p["y"]});
                        if (p["owner"] == turn || p["eaten"].get<bool>()) continue;
                        // An opponent's piece standing on a marker is a legal capture, and tapping
                        // it would make a move, so only unmarked ones serve for this probe.
                        if (std::find(markers.begin(), markers.end(), at) != markers.end())
                            continue;
                        if (!Send("tap-grid " + std::to_string(at[0].get<int>()) + " " +
                                  std::to_string(at[1].get<int>())))
                            return false;
                        break;
                    }
                }
                if (!Send("tap-grid " + std::to_string(target[0].get<int>()) + " " +
                          std::to_string(target[1].get<int>())))
                    return false;
                // Sometimes a tap on an own piece during the wait, which must change nothing.
                if (random() % 6 == 0) {
                    // A separate object, because `target` still refers into `d` here. The probe's
                    // 0.1 s and the 0.4 s after it add up to the 0.5 s of the plain branch.
                    json mid;
                    if (!Send("wait 0.1") ||
                        !Send("tap-grid " + std::to_string(target[0].get<int>()) + " " +
                              std::to_string(target[1].get<int>())) ||
                        !Dump(mid))
                        return false;
                    if (!mid["markers"].empty() || mid["turn"] != turn)
                        return Fail("a tap during the turn switch changed the match", mid);
                    if (!Send("wait 0.4")) return false;
                } else if (!Send("wait 0.5")) {
                    return false;
                }
                if (!Dump(d)) return false;
                if (!CheckOne(d)) return false;
                // The move that ends the match is exempt, since the turn need not pass after it.
                if (!d.value("isEnd", false) && d["turn"] == turn)
                    return Fail("the turn did not pass after a move", d);
                ++stats.moves;
                moved = true;
                break;
            }
            // The match had not ended at the top of this round, so a side without any destination
            // is reported as a failure.
            if (!moved) return Fail("the side to move has no piece with a destination", d);
        }
        return Fail("no ending within the move limit", d);
    }

    bool Ended(const json& d, Stats& stats) {
        const std::string text = Message(d);
        if (!match_e2e::IsEndText(text)) return Fail("ended without a result text", d);
        if (!DialogOpen(d, "DialogEndedLocal")) return Fail("no result dialog", d);
        // The default is true so that a dump lacking the field fails instead of passing unnoticed.
        if (d.value("isPlaying", true)) return Fail("still playing after the end", d);
        ++stats.endings[text];
        return true;
    }

    const Options& opt;
    bool standard;
    HanvelProcess& proc;
    std::mt19937_64 random;
    // Only a placeholder value; EnterMatch replaces it before the first check.
    match_e2e::DumpChecker checker{false};
};

bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument and advances `i` past it. A missing value becomes an empty
        // string, which atoi turns into 0, so a trailing "--matches" is refused by the range check
        // at the end.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--bin")
            o.binDir = next();
        else if (a == "--matches")
            o.matches = std::atoi(next().c_str());
        else if (a == "--seed")
            o.seed = std::strtoull(next().c_str(), nullptr, 10);
        else if (a == "--max-moves")
            o.maxMoves = std::atoi(next().c_str());
        else if (a == "--timeout-ms")
            o.timeoutMs = std::atoi(next().c_str());
        else if (a == "--variant") {
            std::string v = next();
            if (v == "both")
                o.variants = {"standard", "hidden"};
            else if (v == "standard" || v == "hidden")
                o.variants = {v};
            else
                return false;
        } else
            return false;
    }
    return o.matches > 0 && o.maxMoves > 0 && o.timeoutMs > 0;
}

}  // namespace

// Exits with 2 for bad arguments or a failed set-up and 1 when a variant failed. A failed variant
// does not stop the next one from running.
int main(int argc, char** argv) {
    Options opt;
    if (!ParseArgs(argc, argv, opt)) {
        std::fprintf(stderr,
                     "usage: hanvel-match-soak [--bin DIR] [--matches N] "
                     "[--variant standard|hidden|both] [--seed S] [--max-moves M] "
                     "[--timeout-ms T]\n");
        return 2;
    }
    const std::string binary = opt.binDir + "/hanvel";
    int failures = 0;
    for (const std::string& variant : opt.variants) {
        // mkdtemp replaces the X's in place, so this must be a writable array, made anew for each
        // variant. `dir` points into it.
        char pattern[] = "/tmp/hanvel-soak-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        if (!dir) return 2;
        const auto start = std::chrono::steady_clock::now();
        Stats stats;
        std::string error;
        int code = 0;
        {
            // The inner block ends the process object's life before its data directory is deleted
            // below.
            HanvelProcess proc(binary,
                               {"--headless", "--offline", "--data-dir", dir, "--seed",
                                std::to_string(opt.seed), "--variant", variant, "--script", "-"});
            if (!proc.Started()) {
                std::fprintf(stderr, "cannot start %s\n", binary.c_str());
                return 2;
            }
            Soak soak(opt, variant, proc);
            const bool ok = soak.Run(stats);
            error = soak.error;
            // The client takes its script from standard input, and a failed run never sent "quit",
            // so the input is closed before waiting for the exit.
            proc.CloseInput();
            code = proc.Wait(std::chrono::milliseconds(opt.timeoutMs));
            // A non-zero exit fails the variant even when every match went well; the error text is
            // then usually empty.
            if (!ok || code != 0) {
                ++failures;
                std::fprintf(stderr, "%s: FAILED after %d matches: %s (exit %d)\n%s\n",
                             variant.c_str(), stats.matches, error.c_str(), code,
                             proc.Stderr().substr(0, 4000).c_str());
            }
        }
        std::filesystem::remove_all(dir);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: %d matches, %d moves, %.1f s;", variant.c_str(), stats.matches,
                    stats.moves, seconds);
        for (const auto& [text, n] : stats.endings) std::printf(" \"%s\" %d", text.c_str(), n);
        std::printf("\n");
    }
    return failures == 0 ? 0 : 1;
}
