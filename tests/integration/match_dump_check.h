#pragma once
// Consistency of the match part of successive dumps of one match: 32 pieces with fixed
// identities, one piece per point, eaten pieces off the board, face-down pieces on start
// points of their before type, face up never turning back, the flags agreeing.
//
// A match that ends by the move-count draw or a chasing loss stops the last move before
// the piece turns face up, so after the end one face-down piece may stand elsewhere.

#include <array>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "localized_text.h"

namespace match_e2e {

inline const std::array<std::pair<int, int>, 32>& StartPoints() {
    static const std::array<std::pair<int, int>, 32> points = [] {
        const std::pair<int, int> bottom[16] = {{0, 3}, {2, 3}, {4, 3}, {6, 3}, {8, 3}, {1, 2},
                                                {7, 2}, {1, 0}, {7, 0}, {0, 0}, {8, 0}, {2, 0},
                                                {6, 0}, {3, 0}, {5, 0}, {4, 0}};
        std::array<std::pair<int, int>, 32> all{};
        for (int k = 0; k < 16; ++k) {
            all[k] = bottom[k];
            all[16 + k] = {8 - bottom[k].first, 9 - bottom[k].second};
        }
        return all;
    }();
    return points;
}
inline int StartKind(int k) {
    static const int kinds[16] = {1, 1, 1, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7};
    return kinds[k % 16];
}

// A result word of the local match in any of the game's languages ("Player Red Win",
// "Player Black Win", "Draw" in English).
inline bool IsEndText(const std::string& s) {
    static const std::set<std::string> words = [] {
        std::set<std::string> all;
        for (const char* language : {"TraditionalChinese", "SimplifiedChinese", "vi", "English"})
            for (const char* key : {"local_red_win", "local_black_win", "local_draw"})
                all.insert(testing_support::TextIn(key, language));
        return all;
    }();
    return words.count(s) != 0;
}

class DumpChecker {
public:
    explicit DumpChecker(bool standard) : standard(standard) {}

    // Problems found in this dump, compared with the earlier ones of the same match.
    std::vector<std::string> Check(const nlohmann::json& d) {
        std::vector<std::string> bad;
        auto fail = [&](const std::string& what) { bad.push_back(what); };
        if (!d.contains("pieces") || !d["pieces"].is_array() || d["pieces"].size() != 32) {
            fail("not 32 pieces");
            return bad;
        }
        const bool ended = d.value("isEnd", false);
        int faceDownAway = 0;
        std::set<std::pair<int, int>> occupied;
        for (const auto& p : d["pieces"]) {
            const int i = p.value("index", -1);
            if (i < 0 || i > 31) {
                fail("bad index");
                continue;
            }
            const int type = p["type"], before = p["before"], owner = p["owner"];
            const int x = p["x"], y = p["y"];
            const bool faceUp = p["faceUp"], eaten = p["eaten"];
            const std::string tag = "piece " + std::to_string(i) + ": ";
            if (owner != (i < 16 ? 0 : 1)) fail(tag + "owner");
            if (type != StartKind(i)) fail(tag + "type");
            if (x < 0 || x > 8 || y < 0 || y > 9) fail(tag + "off the board");
            if (seen[i]) {
                if (before != firstBefore[i]) fail(tag + "before type changed");
                if (wasUp[i] && !faceUp) fail(tag + "turned face down again");
                if (wasEaten[i] && !eaten) fail(tag + "came back from being eaten");
            }
            seen[i] = true;
            firstBefore[i] = before;
            wasUp[i] = wasUp[i] || faceUp;
            wasEaten[i] = wasEaten[i] || eaten;
            if ((type == 7 || standard) && !faceUp) fail(tag + "should be face up");
            if (!faceUp) {
                bool onStart = false;
                for (int k = 0; k < 32; ++k)
                    if (StartPoints()[k] == std::make_pair(x, y) && StartKind(k) == before &&
                        (k < 16) == (owner == 0))
                        onStart = true;
                if (!onStart && (!ended || ++faceDownAway > 1))
                    fail(tag + "face down away from a start point of its before type");
            }
            if (!eaten && !occupied.insert({x, y}).second) fail(tag + "shares its point");
        }
        const bool playing = d.value("isPlaying", false);
        if (playing && ended) fail("playing and ended at once");
        const int turn = d.value("turn", -1);
        if (turn != 0 && turn != 1) fail("turn is not 0 or 1");
        if (ended && !d["markers"].empty()) fail("markers shown after the end");
        return bad;
    }

private:
    bool standard;
    std::array<bool, 32> seen{}, wasUp{}, wasEaten{};
    std::array<int, 32> firstBefore{};
};

}  // namespace match_e2e
