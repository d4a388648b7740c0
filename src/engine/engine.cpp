/*
 * Turns a view and options into a search and converts its result back to the rules' moves. The
 * caller's limits are first narrowed by the level's; then a position with face-down pieces goes to
 * SearchHidden under the Unseen model, and any other case to one plain search. Both paths use the
 * same searcher_, so its tables carry over between calls.
 */
#include "engine/engine.h"

#include <algorithm>

namespace engine {

ThinkResult Engine::Think(const PlayerView& view, const ThinkOptions& options,
                          const std::atomic<bool>* stop, const Searcher::InfoCallback& info) {
    const Level level = LevelSettings(options.level);
    SearchLimits limits = options.limits;
    // The level's time is used when the caller gives no limit at all; otherwise it only caps a
    // given time, and at the top level not even that.
    if (limits.movetimeMs == 0 && limits.depth == 0 && limits.nodes == 0)
        limits.movetimeMs = level.movetimeMs;
    else if (limits.movetimeMs && options.level < kMaxLevel)
        limits.movetimeMs = std::min(limits.movetimeMs, level.movetimeMs);
    if (limits.targetMs) limits.targetMs = std::min(limits.targetMs, limits.movetimeMs);
    if (level.depth)
        limits.depth = limits.depth ? std::min(limits.depth, level.depth) : level.depth;

    SearchOptions search;
    search.evalNoise = level.noise;
    search.seed = options.seed;

    SearchResult r;
    const bool hidden = view.GetVariant() == rules::Variant::Hanvel &&
                        view.FaceDownCount(Side::Red) + view.FaceDownCount(Side::Black) > 0;
    if (hidden && options.faceDownModel == FaceDownModel::Unseen) {
        int deals = options.deals;
        if (deals <= 0) {
            const std::int64_t budget = limits.targetMs ? limits.targetMs : limits.movetimeMs;
            // One deal per 40 ms, from 4 to 16: 100 ms gives 4, 400 ms gives 10 and 1000 ms gives
            // 16; without a time budget it is 8.
            deals = budget ? static_cast<int>(std::clamp<std::int64_t>(budget / 40, 4, 16)) : 8;
        }
        r = SearchHidden(searcher_, view, limits, search, deals, stop, info);
    } else {
        HiddenKinds kinds{};
        for (int h = 0; h < rules::kChessCount; ++h)
            kinds[h] = view.Piece(static_cast<Handle>(h)).beforeType;
        SearchBoard board(view, kinds, options.faceDownModel);
        r = searcher_.Search(board, limits, search, stop, info);
    }

    ThinkResult out;
    out.hasMove = !r.best.IsNone();
    if (out.hasMove) out.move = ToMove(r.best);
    out.score = r.score;
    out.depth = r.depth;
    out.nodes = r.nodes;
    out.seconds = r.seconds;
    for (EngineMove m : r.pv) out.pv.push_back(ToMove(m));
    return out;
}

}  // namespace engine
