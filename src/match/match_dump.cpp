/*
 * Describes a match as one JSON object, only reading from the controller. The overload that takes
 * a node finds the controller first and hands the result on, null included, so both give the same
 * set of keys. Defaults go in first, and a controller then replaces or extends them.
 */
#include "match/match_dump.h"

#include "match/game_controller.h"
#include "match/game_scene.h"

namespace match {

nlohmann::json DumpMatch(const GameController* gc) {
    nlohmann::json out;
    out["pieces"] = nlohmann::json::array();
    out["markers"] = nlohmann::json::array();
    out["turn"] = 0;
    out["isPlaying"] = false;
    out["isEnd"] = false;
    out["engine"] = nullptr;
    if (!gc) return out;
    for (rules::ChessId id = 0; id < rules::kChessCount; ++id) {
        const rules::Chess& c = gc->Board().GetChess(id);
        out["pieces"].push_back({
            {"index", id},
            {"type", static_cast<int>(c.type)},
            {"before", static_cast<int>(c.beforeType)},
            {"owner", rules::Index(c.owner)},
            {"x", c.grid.x},
            {"y", c.grid.y},
            {"faceUp", c.faceUp},
            {"eaten", c.isEaten},
        });
    }
    // With x in the outer loop, [0, 5] comes before [1, 0]. Points whose marker is missing or
    // inactive are left out.
    for (int x = 0; x < rules::kBoardWidth; ++x)
        for (int y = 0; y < rules::kBoardHeight; ++y)
            if (const PointController* m = gc->PointMarker(x, y); m && m->ActiveInHierarchy())
                out["markers"].push_back({x, y});
    out["turn"] = rules::Index(gc->match.currentPlayer);
    out["isPlaying"] = gc->isPlaying;
    out["isEnd"] = gc->isEnd;
    // The computer's last search: depth, nodes, score (for its side, centipawns) and time.
    // With both sides played by the computer, the one that searched last.
    const ComputerOpponent* latest = nullptr;
    // Computers that have not searched are skipped, so latest, once set, has a result to
    // dereference below. On equal counts the earlier one stays; with no search at all, engine
    // remains null.
    for (const auto& c : gc->computers)
        if (c->LastSearch() && (!latest || c->SearchCount() > latest->SearchCount()))
            latest = c.get();
    if (latest) {
        const engine::ThinkResult& r = *latest->LastSearch();
        out["engine"] = {{"depth", r.depth},
                         {"nodes", r.nodes},
                         {"score", r.score},
                         {"time", r.seconds},
                         {"side", rules::Index(latest->Side())},
                         {"level", latest->Level()}};
    }
    return out;
}

nlohmann::json DumpMatch(platform::Node& root) {
    return DumpMatch(FindGameController(root));
}

}  // namespace match
