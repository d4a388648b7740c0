/*
 * Turns one text line at a time into a change of position or options, or into a search, and sends
 * the replies through the output function. Handle splits the line and, for commands that touch
 * what a search uses, calls StopSearch before passing the rest to SetOption, SetPosition or Go. Go
 * gives the worker thread its own copies of the position and options, so the two threads share
 * just the engine, the stop flag and the locked output. A search must be joined before the engine
 * is used again or the next thread is started.
 */
#include "tools/engine/uci_session.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <vector>

#include "engine/notation.h"

namespace uci {

namespace {

// Splits at white space without copying: the views point into s and hold only while its buffer
// lives. Handle relies on this to find where the first word ends.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        std::size_t j = i;
        while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
        // Trailing spaces bring i and j together at the end, and no empty word is stored for them.
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Accepts s only if the whole of it is a number: "12a", "+5" and an empty text give false. out may
// change even then, as "12a" leaves 12 in it, so callers must look at the result first.
bool ToInt(std::string_view s, long long& out) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Mate scores lie below kMate by the number of plies to the mate, which is rounded up to full
// moves with the sign kept. A score of kMate - 3 is 3 plies, (3 + 1) / 2 = 2, so "mate 2"; -(kMate
// - 4) gives "mate -2".
std::string ScoreText(engine::Score s) {
    if (engine::IsMateScore(s)) {
        const int plies = engine::kMate - std::abs(s);
        const int moves = (plies + 1) / 2;
        return "mate " + std::to_string(s > 0 ? moves : -moves);
    }
    return "cp " + std::to_string(s);
}

}  // namespace

UciSession::UciSession(Output output) : output_(std::move(output)) {}

// Destroying a std::thread that is still joinable ends the program, and the worker uses members of
// this object, so it has to be joined first.
UciSession::~UciSession() {
    StopSearch();
}

// Called from the command thread and from the search thread; the lock keeps their lines from
// mixing.
void UciSession::Send(const std::string& line) {
    std::lock_guard lock(outputMutex_);
    output_(line);
}

// The flag may be cleared only after the join, or the search could miss it; it must be clear again
// before the next Go. The stopped search still sends its bestmove before the join returns. With no
// search running this has no lasting effect.
void UciSession::StopSearch() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
    stop_ = false;
}

// Leaves stop_ alone, so it blocks until the search reaches its own limits.
void UciSession::WaitForSearch() {
    if (worker_.joinable()) worker_.join();
}

bool UciSession::Handle(std::string_view line) {
    const auto words = Words(line);
    if (words.empty()) return true;
    const std::string command = Lower(words[0]);
    // words[0] points into line, so the pointer difference is its offset. For "  go depth 5" that
    // is 2, plus 2 for the length, and rest is " depth 5".
    const std::string_view rest = line.substr(std::min(
        line.size(), static_cast<std::size_t>(words[0].data() - line.data()) + words[0].size()));
    if (command == "uci") {
        Send("id name Hanvel engine");
        Send("id author Hanvel");
        Send("option name Variant type combo default standard var standard var hidden");
        Send("option name UCI_Variant type combo default xiangqi var xiangqi");
        Send("option name Level type spin default 8 min 1 max 8");
        Send("option name FaceDownModel type combo default unseen var unseen var startkind");
        Send("option name Deals type spin default 0 min 0 max 64");
        Send("option name Seed type spin default 0 min 0 max 2147483647");
        Send("uciok");
    } else if (command == "isready") {
        Send("readyok");
    } else if (command == "ucinewgame") {
        // The worker may be using engine_, so it has to end before NewGame. The options stay as
        // they were set.
        StopSearch();
        engine_.NewGame();
        position_ = engine::PlayerView::Start(variant_);
    } else if (command == "setoption") {
        StopSearch();
        SetOption(rest);
    } else if (command == "position") {
        StopSearch();
        SetPosition(rest);
    } else if (command == "go") {
        StopSearch();
        Go(rest);
    } else if (command == "stop") {
        StopSearch();
    } else if (command == "quit") {
        StopSearch();
        return false;
    } else if (command == "d") {
        // Needs no stop: the command thread alone changes position_, and the search works on a
        // copy.
        Send("info string fen " + position_.ToFen());
    } else {
        Send("info string unknown command: " + std::string(words[0]));
    }
    return true;
}

void UciSession::SetOption(std::string_view args) {
    // setoption name <name...> [value <value...>]
    const auto words = Words(args);
    std::string name, value;
    bool inValue = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string w = Lower(words[i]);
        // Just the leading "name" is a keyword; the same word further on belongs to the option's
        // name.
        if (i == 0 && w == "name") continue;
        if (w == "value" && !inValue) {
            inValue = true;
            continue;
        }
        // Names are matched in lower case, while the value keeps its spelling for the error
        // replies. "name FaceDownModel value StartKind" gives "facedownmodel" and "StartKind".
        std::string& target = inValue ? value : name;
        if (!target.empty()) target += ' ';
        target += inValue ? std::string(words[i]) : w;
    }
    const std::string lowerValue = Lower(value);
    long long n = 0;
    if (name == "variant") {
        if (lowerValue == "standard" || lowerValue == "hidden") {
            variant_ =
                lowerValue == "hidden" ? rules::Variant::Hanvel : rules::Variant::ChineseChess;
            // A change of variant discards the current position. FENs are read under variant_, so
            // this option has to be set before the position command.
            position_ = engine::PlayerView::Start(variant_);
        } else {
            Send("info string Variant is standard or hidden, not " + value);
        }
    } else if (name == "uci_variant") {
        if (lowerValue != "xiangqi") Send("info string only UCI_Variant xiangqi is played");
    } else if (name == "level") {
        if (ToInt(value, n) && n >= engine::kMinLevel && n <= engine::kMaxLevel)
            options_.level = static_cast<int>(n);
        else
            Send("info string Level is a number from 1 to 8, not " + value);
    } else if (name == "facedownmodel") {
        if (lowerValue == "unseen" || lowerValue == "startkind")
            options_.faceDownModel = lowerValue == "unseen" ? engine::FaceDownModel::Unseen
                                                            : engine::FaceDownModel::StartKind;
        else
            Send("info string FaceDownModel is unseen or startkind, not " + value);
    } else if (name == "deals") {
        // A value out of range is passed over without a reply and the earlier setting stays; the
        // same goes for seed.
        if (ToInt(value, n) && n >= 0 && n <= 64) options_.deals = static_cast<int>(n);
    } else if (name == "seed") {
        if (ToInt(value, n) && n >= 0) options_.seed = static_cast<std::uint64_t>(n);
    } else {
        Send("info string unknown option: " + name);
    }
}

void UciSession::SetPosition(std::string_view args) {
    // position startpos|fen <fen> [moves <move>...]
    const auto words = Words(args);
    if (words.empty()) {
        Send("info string position needs startpos or fen");
        return;
    }
    std::size_t i = 1;
    engine::PlayerView view = engine::PlayerView::Start(variant_);
    const std::string kind = Lower(words[0]);
    if (kind == "fen") {
        std::string fen;
        // A FEN has spaces of its own, so words are joined again until "moves" or the end of the
        // line.
        for (; i < words.size() && Lower(words[i]) != "moves"; ++i) {
            if (!fen.empty()) fen += ' ';
            fen += words[i];
        }
        std::string error;
        const auto parsed = engine::PlayerView::FromFen(fen, variant_, &error);
        if (!parsed) {
            Send("info string bad FEN: " + error);
            // position_ has not been touched yet, so a bad FEN leaves the earlier position in
            // force.
            return;
        }
        view = *parsed;
    } else if (kind != "startpos") {
        Send("info string position needs startpos or fen, not " + std::string(words[0]));
        return;
    }
    if (i < words.size() && Lower(words[i]) == "moves") {
        for (++i; i < words.size(); ++i) {
            const auto m = engine::ParseUciMove(words[i]);
            if (!m ||
                view.Play(m->move, m->revealed, m->victimKind) != rules::MoveResult::Continue) {
                // The position stays at the last move that could be played.
                Send("info string move " + std::string(words[i]) +
                     " cannot be played here; position kept before it");
                break;
            }
        }
    }
    position_ = view;
}

void UciSession::Go(std::string_view args) {
    const auto words = Words(args);
    // Works on a copy, so the limits of one go command do not carry over to the next.
    engine::ThinkOptions options = options_;
    long long wtime = -1, btime = -1, winc = 0, binc = 0, movestogo = 0, n = 0;
    bool infinite = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string w = Lower(words[i]);
        // n receives the number after the current word. A keyword without one is skipped, and the
        // branches that use n also step over it with ++i.
        const bool hasValue = i + 1 < words.size() && ToInt(words[i + 1], n);
        if (w == "infinite") {
            infinite = true;
        } else if (!hasValue) {
            continue;
        } else if (w == "movetime") {
            options.limits.movetimeMs = std::max<long long>(n, 1), ++i;
        } else if (w == "depth") {
            options.limits.depth = static_cast<int>(std::clamp<long long>(n, 1, engine::kMaxPly)),
            ++i;
        } else if (w == "nodes") {
            options.limits.nodes = static_cast<std::uint64_t>(std::max<long long>(n, 1)), ++i;
        } else if (w == "wtime") {
            wtime = n, ++i;
        } else if (w == "btime") {
            btime = n, ++i;
        } else if (w == "winc") {
            winc = n, ++i;
        } else if (w == "binc") {
            binc = n, ++i;
        } else if (w == "movestogo") {
            movestogo = n, ++i;
        }
    }
    const bool red = position_.SideToMove() == rules::Side::Red;
    const long long left = red ? wtime : btime, inc = red ? winc : binc;
    // A left of -1 means that no clock was given for the side to move. An explicit movetime takes
    // precedence over the clock.
    if (left >= 0 && options.limits.movetimeMs == 0) {
        // A share of the clock: the remaining time over the moves still to come, most of the
        // increment, never more than a third of what is left, less a margin for the reply.
        // The search aims at it and may take up to three times as long on an unsettled move,
        // never more than a third of what is left.
        const long long moves = movestogo > 0 ? movestogo + 1 : 30;
        // With 60000 ms left, 1000 ms increment and no movestogo: 60000 / 30 + 750 = 2750, under
        // the cap of 20000. The target becomes 2730 and the upper limit 8250 - 20 = 8230.
        long long budget = left / moves + inc * 3 / 4;
        budget = std::min(budget, left / 3);
        // The floor of 1 matters on a nearly empty clock: 30 ms left gives a budget of 1, and 1 -
        // 20 would be negative.
        options.limits.targetMs = std::max<long long>(budget - 20, 1);
        options.limits.movetimeMs =
            std::max<long long>(std::min(budget * 3, left / 3) - 20, options.limits.targetMs);
    }
    // Comes after the clock calculation so that it overrides it: the limit is a day, and in
    // practice "stop" ends the search.
    if (infinite) options.limits.movetimeMs = 24LL * 3600 * 1000, options.limits.targetMs = 0;
    if (options.limits.movetimeMs && options.level == engine::kMaxLevel)
        options.level = engine::kMaxLevel;  // the caller's budget stands as given

    const engine::PlayerView view = position_;
    // Handle has joined the previous worker by now; assigning to a joinable thread would end the
    // program. view and options are captured by value because they go out of scope here.
    worker_ = std::thread([this, view, options] {
        const auto result =
            engine_.Think(view, options, &stop_, [this](const engine::SearchInfo& i) {
                std::ostringstream line;
                // At least 1 ms, so that the nps division never has a zero below it. 5000 nodes in
                // 0.5 s give 10000 nps.
                const double ms = std::max(i.seconds * 1000, 1.0);
                line << "info depth " << i.depth << " score " << ScoreText(i.score) << " nodes "
                     << i.nodes << " nps " << static_cast<long long>(i.nodes * 1000.0 / ms)
                     << " time " << static_cast<long long>(ms) << " pv";
                for (engine::EngineMove m : i.pv)
                    line << ' ' << engine::MoveToUci(engine::ToMove(m));
                Send(line.str());
            });
        Send(result.hasMove ? "bestmove " + engine::MoveToUci(result.move) : "bestmove (none)");
    });
}

}  // namespace uci
