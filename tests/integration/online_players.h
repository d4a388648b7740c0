#pragma once
// Two real headless clients of a real hanvel-server, driven through the game's own pages
// to a match, and what the match tests need to read and play it: the dump's board as a
// rules position, the mirrored views of the two clients, taps on the mover's device.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "integration/headless_client.h"
#include "rules/match_state.h"
#include "rules/move_rules.h"
#include "support/test_server.h"

namespace testing_support {

// A headless client with its own installation folder.
struct OnlinePlayer {
    // language: the installation's interface language; extra: more options of the client
    // (its web API's address, for one); adsJson: the house adverts' settings (ads.json).
    explicit OnlinePlayer(const std::string& server, const std::string& settingsJson = "",
                          const std::string& language = "", std::vector<std::string> extra = {},
                          const std::string& adsJson = "")
        : dir(MakeTempDir("online")),
          client(Prepared(dir, settingsJson, language, adsJson), server, std::move(extra)) {}
    // The installation folder, with a settings file, a chosen language and advert settings
    // when given.
    static const std::string& Prepared(const std::string& d, const std::string& settingsJson,
                                       const std::string& language = "",
                                       const std::string& adsJson = "") {
        if (!settingsJson.empty()) std::ofstream(d + "/settings.json") << settingsJson;
        if (!language.empty()) std::ofstream(d + "/language") << language << "\n";
        if (!adsJson.empty()) std::ofstream(d + "/ads.json") << adsJson;
        return d;
    }
    ~OnlinePlayer() {
        client.Quit();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    nlohmann::json Dump() { return client.Dump().value_or(nlohmann::json::object()); }
    nlohmann::json WaitUntil(const std::string& key, const std::string& value, int seconds = 15) {
        return client.WaitUntil(key, value, seconds).value_or(nlohmann::json::object());
    }
    // Runs real-time frames in slices until the dump satisfies `ok`.
    nlohmann::json Poll(const std::function<bool(const nlohmann::json&)>& ok, double seconds,
                        double slice = 0.05) {
        nlohmann::json d;
        for (double t = 0; t <= seconds; t += slice) {
            d = Dump();
            if (ok(d)) return d;
            client.Send("wait-real " + std::to_string(slice));
        }
        return d;
    }
    void Send(const std::string& line) { client.Send(line); }

    std::string dir;
    HeadlessClient client;
};

// Two players whose clients run side by side: every step runs the same real time on both,
// so that each receives and answers the other's messages while the test waits.
struct Duo {
    OnlinePlayer& a;
    OnlinePlayer& b;
    nlohmann::json da, db;

    // Both run `seconds` of real-time frames, then both dumps are read.
    void Step(double seconds) {
        a.Send("wait-real " + std::to_string(seconds));
        b.Send("wait-real " + std::to_string(seconds));
        a.Send("dump");
        b.Send("dump");
        da = a.client.ReadJson(int(seconds * 1000) + 20000).value_or(nlohmann::json::object());
        db = b.client.ReadJson(int(seconds * 1000) + 20000).value_or(nlohmann::json::object());
    }
    // Steps until `ok` holds for both dumps (true) or the time is over (false).
    bool Until(const std::function<bool(const nlohmann::json&, const nlohmann::json&)>& ok,
               double seconds, double slice = 0.05) {
        for (double t = 0; t <= seconds; t += slice) {
            Step(slice);
            if (ok(da, db)) return true;
        }
        return false;
    }
    bool BothUntil(const std::function<bool(const nlohmann::json&)>& ok, double seconds,
                   double slice = 0.05) {
        return Until([&](const auto& x, const auto& y) { return ok(x) && ok(y); }, seconds, slice);
    }
};

inline bool HasLabel(const nlohmann::json& dump, const std::string& key) {
    return dump.contains("labels") && dump["labels"].contains(key);
}
inline std::string Label(const nlohmann::json& dump, const std::string& key) {
    return HasLabel(dump, key) ? dump["labels"][key].get<std::string>() : std::string();
}
inline bool HasDialog(const nlohmann::json& dump, const std::string& name) {
    if (!dump.contains("dialogs")) return false;
    for (const auto& d : dump["dialogs"])
        if (d == name) return true;
    return false;
}

// Logs in, opens the game selection, picks the variant and taps the zone item; the
// bet-ratio and casual-zone notes are confirmed when they show.
inline void EnterZone(OnlinePlayer& p, bool chineseChess, const std::string& item) {
    p.WaitUntil("loggedIn", "true", 15);
    p.Send("tap BtnOnlinePlay");
    p.Send("wait 0.3");
    p.Send(chineseChess ? "tap btnChineseChess" : "tap btnHanvel");
    p.Send("wait 0.3");
    p.Send("tap " + item);
    p.Send("wait 0.7");
    nlohmann::json d = p.Dump();
    if (HasDialog(d, "DialogTutorialRatio") || HasDialog(d, "DialogZoneNote")) {
        p.Send("tap BtnConfirm");
        p.Send("wait 0.3");
    }
}

// The first player waits in a room of the zone item, the second joins it: both reach the
// match scene.
inline ::testing::AssertionResult MeetInZone(Duo& duo, bool chineseChess, const std::string& item) {
    EnterZone(duo.a, chineseChess, item);
    nlohmann::json d = duo.a.Poll(
        [](const auto& x) { return x.contains("lobby") && x["lobby"]["room"] != ""; }, 10);
    if (!(d.contains("lobby") && d["lobby"]["room"] != ""))
        return ::testing::AssertionFailure() << "no room: " << d;
    EnterZone(duo.b, chineseChess, item);
    if (!duo.BothUntil([](const auto& x) { return x["scene"] == "Game"; }, 30))
        return ::testing::AssertionFailure() << "no match: " << duo.da << "\n" << duo.db;
    return ::testing::AssertionSuccess();
}

// The position on a client's board: pieces by original index at the points its user
// sees, the user's side at the bottom.
inline rules::MatchState PositionOf(const nlohmann::json& dump, bool chineseChess) {
    rules::MatchState s(chineseChess ? rules::Variant::ChineseChess : rules::Variant::Hanvel);
    const int me = dump["online"]["myIndex"].get<int>();
    s.board.SetBottomSide(me == 0 ? rules::Side::Red : rules::Side::Black);
    for (const auto& p : dump["pieces"]) {
        if (p["eaten"].get<bool>()) continue;
        s.board.PlaceChess(static_cast<rules::ChessId>(p["index"].get<int>()),
                           {p["x"].get<int>(), p["y"].get<int>()},
                           static_cast<rules::ChessType>(p["before"].get<int>()),
                           p["faceUp"].get<bool>());
    }
    return s;
}

// Every piece of one client stands on the mirror point of the other's (x to 8 - x,
// y to 9 - y), with the same face and the same eaten state.
inline ::testing::AssertionResult Mirrored(const nlohmann::json& a, const nlohmann::json& b) {
    if (a["pieces"].size() != 32 || b["pieces"].size() != 32)
        return ::testing::AssertionFailure() << "not 32 pieces each";
    for (int i = 0; i < 32; ++i) {
        const auto& p = a["pieces"][i];
        const auto& q = b["pieces"][i];
        if (p["eaten"] != q["eaten"] || p["faceUp"] != q["faceUp"] || p["type"] != q["type"] ||
            p["owner"] != q["owner"])
            return ::testing::AssertionFailure() << "piece " << i << ": " << p << " vs " << q;
        if (p["eaten"].get<bool>()) continue;
        if (p["x"].get<int>() != 8 - q["x"].get<int>() ||
            p["y"].get<int>() != 9 - q["y"].get<int>())
            return ::testing::AssertionFailure()
                   << "piece " << i << " not mirrored: " << p << " vs " << q;
    }
    return ::testing::AssertionSuccess();
}

// A move for the side to move in `state` (the first mover's view): the opposing king when
// it can be taken, else the most valuable capture, else a random move; never one that
// would end the match by a limit (draw or chase).
inline std::optional<rules::Move> ChooseMove(const rules::MatchState& state, std::mt19937& rng) {
    static constexpr int kValue[] = {0, 1, 5, 4, 9, 2, 2, 100};
    std::vector<std::pair<rules::Point, rules::Point>> quiet;
    int bestValue = 0;
    std::optional<std::pair<rules::Point, rules::Point>> best;
    for (rules::ChessId id = 0; id < rules::kChessCount; ++id) {
        const rules::Chess& c = state.board.GetChess(id);
        if (c.isEaten || c.owner != state.currentPlayer || !c.grid.OnBoard()) continue;
        for (rules::Point to :
             rules::MoveTargetsOf(state.board, state.currentPlayer, id).destinations) {
            rules::MatchState trial = state;
            const rules::MoveResult r = trial.MoveChess(c.grid, to).result;
            if (r != rules::MoveResult::Continue && r != rules::MoveResult::KingCaptured) continue;
            const rules::ChessId victim = state.board.ChessIdAt(to);
            const int value = victim == rules::kNoChess
                                  ? 0
                                  : kValue[static_cast<int>(state.board.GetChess(victim).type)];
            if (value > bestValue) {
                bestValue = value;
                best = std::make_pair(c.grid, to);
            } else if (value == 0) {
                quiet.emplace_back(c.grid, to);
            }
        }
    }
    if (best) return rules::Move{best->first, best->second};
    if (quiet.empty()) return std::nullopt;
    const auto& m = quiet[std::uniform_int_distribution<std::size_t>(0, quiet.size() - 1)(rng)];
    return rules::Move{m.first, m.second};
}

// Opens the player's option bar and taps one of its menu buttons (draw, resign).
inline void TapMenuButton(OnlinePlayer& p, const std::string& name) {
    p.Send("tap btnArrow");
    p.Send("wait 0.5");
    p.Send("tap " + name);
    p.Send("wait 0.2");
}

// Random play (ChooseMove) of a running match, each move tapped on the mover's own device
// and checked to reach both clients mirrored. `state` is the first mover's view.
struct RandomPlay {
    RandomPlay(Duo& d, bool chineseChess, unsigned seed) : duo(d), rng(seed) {
        duo.Step(0);
        const bool aFirst = duo.da["online"]["isFirstPlayer"] == true;
        first = aFirst ? &duo.a : &duo.b;
        second = aFirst ? &duo.b : &duo.a;
        state = PositionOf(aFirst ? duo.da : duo.db, chineseChess);
    }
    OnlinePlayer& Mover() const {
        return state.currentPlayer == rules::Side::Red ? *first : *second;
    }
    nlohmann::json& DumpOf(const OnlinePlayer& p) { return &p == &duo.a ? duo.da : duo.db; }

    // One move; *result is its outcome by the rules (a king taken ends the match).
    ::testing::AssertionResult Move(rules::MoveResult* result = nullptr) {
        const bool firstMoves = state.currentPlayer == rules::Side::Red;
        std::optional<rules::Move> m = ChooseMove(state, rng);
        if (!m) return ::testing::AssertionFailure() << "no move at " << played + 1;
        const rules::Point from = firstMoves ? m->from : m->from.Mirrored();
        const rules::Point to = firstMoves ? m->to : m->to.Mirrored();
        OnlinePlayer& mover = Mover();
        mover.Send("tap-grid " + std::to_string(from.x) + " " + std::to_string(from.y));
        mover.Send("wait 0.05");
        mover.Send("tap-grid " + std::to_string(to.x) + " " + std::to_string(to.y));
        const int n = ++played;
        if (!duo.BothUntil([n](const auto& d) { return d["online"]["lastMessageId"] == n; }, 10))
            return ::testing::AssertionFailure() << "move " << n << "\n"
                                                 << duo.da << "\n"
                                                 << duo.db;
        if (::testing::AssertionResult mirrored = Mirrored(duo.da, duo.db); !mirrored)
            return mirrored;
        const rules::MoveOutcome out = state.MoveChess(m->from, m->to);
        if (result) *result = out.result;
        if (out.result == rules::MoveResult::KingCaptured) return ::testing::AssertionSuccess();
        state.SwitchPlayer();
        duo.Step(0.35);  // the pieces settle before the next tap
        return ::testing::AssertionSuccess();
    }

    // Plays until `resigner` may resign on its own turn (after eight own moves), then it
    // resigns on the board; a king taken on the way ends the match first. Succeeds once
    // both clients show the match ended.
    ::testing::AssertionResult PlayThenResign(OnlinePlayer& resigner) {
        for (int n = 0; n < 60; ++n) {
            if (&Mover() == &resigner && played >= 16) break;
            rules::MoveResult r = rules::MoveResult::Continue;
            if (::testing::AssertionResult ok = Move(&r); !ok) return ok;
            if (r == rules::MoveResult::KingCaptured) break;
        }
        auto ended = [](const nlohmann::json& d) { return d["online"]["ended"] == true; };
        if (!ended(DumpOf(resigner))) {
            duo.Until(
                [&](const auto&, const auto&) {
                    return DumpOf(resigner)["online"]["controls"]["resignEnabled"] == true;
                },
                5);
            TapMenuButton(resigner, "BtnResign");
            duo.Step(0.7);
            resigner.Send("tap btnYes");
        }
        if (!duo.BothUntil(ended, 10))
            return ::testing::AssertionFailure() << "the match did not end\n"
                                                 << duo.da << "\n"
                                                 << duo.db;
        return ::testing::AssertionSuccess();
    }

    Duo& duo;
    std::mt19937 rng;
    OnlinePlayer* first = nullptr;
    OnlinePlayer* second = nullptr;
    rules::MatchState state{rules::Variant::Hanvel};
    int played = 0;
};

}  // namespace testing_support
