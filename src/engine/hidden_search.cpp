/*
 * Averages the ordinary search over several guesses at the face-down pieces, so a move is chosen
 * for how it does on the whole. One generator, seeded from the options and the visible key, runs
 * on through the deals, so changing the draws of one deal changes those after it. Each deal
 * becomes its own board and gets a share of the limits; its root scores are added up by packed
 * move, and the means rank the moves at the end.
 */
#include "engine/hidden_search.h"

#include <algorithm>
#include <map>

namespace engine {

namespace {

constexpr Score kMeanCap = 3000;  // a won or lost game counts as this much when averaging
constexpr Score kDealMargin = 150;

// Reads the start-point kind of every handle, face up or not, so the result tells nothing that is
// still hidden.
HiddenKinds StartKinds(const PlayerView& view) {
    HiddenKinds kinds{};
    for (int h = 0; h < rules::kChessCount; ++h)
        kinds[h] = view.Piece(static_cast<Handle>(h)).beforeType;
    return kinds;
}

}  // namespace

std::uint64_t VisibleKey(const PlayerView& view) {
    return SearchBoard(view, StartKinds(view)).Key();
}

HiddenKinds DealHiddenKinds(const PlayerView& view, std::mt19937_64& random) {
    HiddenKinds kinds = StartKinds(view);
    for (Side s : {Side::Red, Side::Black}) {
        const auto unseen = view.UnseenKinds(s);
        std::vector<ChessType> pool;
        for (int k = 1; k < rules::kChessTypeCount; ++k)
            for (int i = 0; i < unseen[k]; ++i) pool.push_back(static_cast<ChessType>(k));
        // Fisher-Yates with our own draws, so every platform deals the same.
        for (std::size_t i = pool.size(); i > 1; --i) std::swap(pool[i - 1], pool[random() % i]);
        // Captured face-down pieces are skipped but their unseen kinds stay in the pool, so it can
        // outlast the pieces; the shuffle makes the leftovers random. If it runs out first, a
        // piece keeps its start kind.
        std::size_t next = 0;
        const int base = s == Side::Red ? 0 : rules::kSetSize;
        for (int h = base; h < base + rules::kSetSize; ++h) {
            const ViewPiece& p = view.Piece(static_cast<Handle>(h));
            if (!p.OnBoard() || p.faceUp) continue;
            if (next < pool.size()) kinds[h] = pool[next++];
        }
    }
    return kinds;
}

SearchResult SearchHidden(Searcher& searcher, const PlayerView& view, const SearchLimits& limits,
                          const SearchOptions& options, int deals, const std::atomic<bool>* stop,
                          const Searcher::InfoCallback& info) {
    deals = std::max(deals, 1);
    std::mt19937_64 random(options.seed ^ VisibleKey(view));
    SearchLimits share = limits;
    // Each deal gets an equal share of the move's time (its target, with a clock).
    const std::int64_t budget = limits.targetMs ? limits.targetMs : limits.movetimeMs;
    // 1000 ms over 8 deals gives 125 each; 5 ms would divide to 0, which reads as no budget, hence
    // the floor of 1.
    if (budget) share.movetimeMs = std::max<std::int64_t>(budget / deals, 1);
    share.targetMs = 0;
    if (limits.nodes) share.nodes = std::max<std::uint64_t>(limits.nodes / deals, 1);

    struct Sum {
        long long total = 0;
        int count = 0;
        int order = 0;  // first seen, to break ties the same way every time
    };
    std::map<std::uint16_t, Sum> sums;
    SearchResult out;
    const auto start = std::chrono::steady_clock::now();
    int done = 0;
    for (int d = 0; d < deals; ++d) {
        if (stop && stop->load()) break;
        SearchBoard board(view, DealHiddenKinds(view, random));
        SearchOptions o = options;
        o.rootMargin = kDealMargin;
        // The added 1 keeps the first deal's salt from being zero, and the odd factor keeps the
        // salts distinct.
        o.keySalt = (static_cast<std::uint64_t>(d) + 1) * 0xA24BAED4963EE407ull;
        const SearchResult r = searcher.Search(board, share, o, stop);
        out.nodes += r.nodes;
        out.depth = d == 0 ? r.depth : std::min(out.depth, r.depth);
        // A first deal without root scores still supplies a move and score, which stand unless a
        // later deal has some.
        if (r.rootScores.empty()) {
            if (d == 0) out.best = r.best, out.score = r.score;
            continue;
        }
        ++done;
        for (const RootScore& rs : r.rootScores) {
            Sum& s = sums[rs.move.Packed()];
            // The lookup above has already inserted the move, so the first one gets order 1.
            if (s.count == 0) s.order = static_cast<int>(sums.size());
            // Scores of 20000 and 100 count as 3000 and 100, a mean of 1550 instead of 10050.
            s.total += std::clamp(rs.score, -kMeanCap, kMeanCap);
            ++s.count;
        }
    }
    // Cross-multiplying compares the means exactly: 301 over 2 deals beats 451 over 3, as 903 >
    // 902, though both divide to 150.
    const Sum* bestSum = nullptr;
    for (const auto& [packed, s] : sums) {
        // Means over the deals that searched the move; ties go to the move seen first.
        const bool better =
            !bestSum || s.total * bestSum->count > bestSum->total * s.count ||
            (s.total * bestSum->count == bestSum->total * s.count && s.order < bestSum->order);
        if (better) {
            bestSum = &s;
            out.best = EngineMove::Unpack(packed);
        }
    }
    if (bestSum) out.score = static_cast<Score>(bestSum->total / std::max(bestSum->count, 1));
    for (const auto& [packed, s] : sums)
        out.rootScores.push_back(
            {EngineMove::Unpack(packed), static_cast<Score>(s.total / std::max(s.count, 1))});
    std::stable_sort(out.rootScores.begin(), out.rootScores.end(),
                     [](const RootScore& a, const RootScore& b) { return a.score > b.score; });
    // Replies differ from deal to deal, so the line holds just the chosen move.
    out.pv.assign(1, out.best);
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (info && done > 0) info({out.depth, out.score, out.nodes, out.seconds, out.pv});
    return out;
}

}  // namespace engine
