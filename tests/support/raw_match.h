#pragma once
// Test support: two raw protocol clients at one table of a real hanvel-server, and an
// honest player's side of the match kept with src/rules, so a test can make the honest
// moves and send anything else on purpose.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rules/match_state.h"
#include "rules/move_rules.h"
#include "rules/setup.h"
#include "support/test_server.h"
#include "wire/server_constants.h"

namespace testing_support {

// Settings of the match tests: the clients' real times, and no rate limit in the way.
inline nlohmann::json MatchSettings(const std::string& extra = "{}") {
    nlohmann::json j = nlohmann::json::parse(
        R"({"match": {"maxCommandsPerSecond": 100000, "commandBurst": 100000}})");
    j.merge_patch(nlohmann::json::parse(extra));
    return j;
}

struct Seat {
    Seat(uint16_t port, const std::string& secret) : c(port) {
        auto r = c.Login("guest", secret);
        if (r && r->kind == wire::MessageKind::LoginOk) {
            id = r->body.GetIntOr(wire::key::UserId, -1);
            name = r->body.GetUtfStringOr(wire::key::UserName, "");
        }
    }
    RawClient c;
    int32_t id = -1;
    std::string name;
    int32_t room = -1;

    void Ext(const std::string& cmd, const wire::Object& params, int32_t toRoom = -2) {
        wire::Object o;
        o.PutUtfString(wire::key::Command, cmd).PutObject(wire::key::Params, params);
        int32_t r = toRoom == -2 ? room : toRoom;
        if (r >= 0) o.PutInt(wire::key::RoomId, r);
        c.Send(wire::MessageKind::ExtensionRequest, o);
    }

    // The next extension response with this command; the others met on the way are kept
    // in `seen`.
    std::optional<wire::Object> Response(const std::string& cmd, int timeoutMs = 3000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now())
                                            .count());
            if (left <= 0) return std::nullopt;
            auto m = c.WaitFor(wire::MessageKind::ExtensionResponse, left);
            if (!m) return std::nullopt;
            const std::string* got = m->body.GetUtfString(wire::key::Command);
            const wire::Object* p = m->body.GetObject(wire::key::Params);
            if (!got || !p) continue;
            if (*got == cmd) return *p;
            seen.push_back({*got, *p});
        }
    }

    // Everything the server sent this seat before it answered a "ctz" sent now to the
    // room: what a request sent before it caused has arrived by then.
    std::vector<std::string> Drain() {
        seen.clear();
        Ext("ctz", wire::Object());
        Response("ctz");
        std::vector<std::string> cmds;
        for (auto& [cmd, p] : seen) cmds.push_back(cmd);
        seen.clear();
        return cmds;
    }

    std::vector<std::pair<std::string, wire::Object>> seen;
};

// Waits until the server's log holds `text` (the log is written as things happen).
inline bool LogShows(const TestServer& server, const std::string& text, int timeoutMs = 3000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (server.Log().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

inline int Count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size()))
        ++n;
    return n;
}

// The honest side of a match: the position in the first mover's view, as the server
// keeps it, and the moves each player may make.
struct HonestMatch {
    explicit HonestMatch(rules::Variant v) : state(v) {}
    rules::MatchState state;
    int moves = 0;
    int32_t lastMi = 0;

    // The first mover's layout, shuffled with the seed (fixed in standard chess).
    std::vector<int32_t> Layout(uint64_t seed) {
        rules::SeededIntSource random(seed);
        rules::StartOrder order = rules::InitBoard(state.board, random);
        if (state.board.IsChineseChess()) return {0};
        return std::vector<int32_t>(order.begin(), order.end());
    }

    std::vector<rules::Move> LegalMoves() const {
        std::vector<rules::Move> out;
        for (const rules::Chess& c : state.board.Chesses()) {
            if (c.owner != state.currentPlayer || c.isEaten || !c.grid.OnBoard()) continue;
            rules::ChessId id = state.board.ChessIdAt(c.grid);
            for (rules::Point to :
                 rules::MoveTargetsOf(state.board, state.currentPlayer, id).destinations)
                out.push_back({c.grid, to});
        }
        return out;
    }

    // A king capture when there is one, else a capture, else any move (a seeded choice).
    rules::Move Pick(std::mt19937& rng) const {
        auto moves = LegalMoves();
        std::vector<rules::Move> captures;
        for (const auto& m : moves) {
            const rules::Chess* v = state.board.GetChessInGrid(m.to);
            if (!v) continue;
            if (v->type == rules::ChessType::King) return m;
            captures.push_back(m);
        }
        const auto& from = captures.empty() ? moves : captures;
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
    }

    // The "game.mc" an honest client sends for the move (board view), from `mover`.
    wire::Object Request(const rules::Move& m, const std::string& ratios = "1,2,2,2,1,1,1") const {
        const int mover = rules::Index(state.currentPlayer);
        rules::Point from = mover == 1 ? m.from.Mirrored() : m.from;
        rules::Point to = mover == 1 ? m.to.Mirrored() : m.to;
        wire::Object o;
        o.PutInt("gx", from.x).PutInt("gy", from.y).PutInt("tgx", to.x).PutInt("tgy", to.y);
        if (moves < 2) {
            int kind = static_cast<int>(state.board.GetChessInGrid(m.from)->type);
            std::vector<int> r;
            std::stringstream ss(ratios);
            for (std::string piece; std::getline(ss, piece, ',');) r.push_back(std::stoi(piece));
            o.PutInt("br", r[static_cast<size_t>(kind - 1)]);
        }
        const rules::Chess* victim = state.board.GetChessInGrid(m.to);
        if (victim && victim->type == rules::ChessType::King) o.PutInt("wi", mover);
        o.PutInt("si", mover).PutInt("mi", lastMi + 1);
        return o;
    }

    rules::MoveOutcome Apply(const rules::Move& m) {
        rules::MoveOutcome out = state.MoveChess(m.from, m.to);
        ++moves;
        ++lastMi;
        if (out.result == rules::MoveResult::Continue) state.SwitchPlayer();
        return out;
    }
};

// Two players at one table in `group`: A creates the room, B joins, both announce.
struct Table {
    Table(uint16_t port, const std::string& group, const std::string& tag)
        : a(port, "secret-a-of-" + tag), b(port, "secret-b-of-" + tag) {
        wire::Object room;
        room.PutUtfString(wire::key::Name, group + "_" + tag)
            .PutUtfString(wire::key::Group, group)
            .PutShort(wire::key::MaxUsers, 2)
            .PutUtfString(wire::key::ExtensionId, std::string(wire::kRoomExtensionId));
        a.c.Send(wire::MessageKind::CreateRoom, room);
        auto joined = a.c.WaitFor(wire::MessageKind::RoomJoin);
        if (!joined) return;
        a.room = b.room = *joined->body.GetInt(wire::key::RoomId);
        b.c.Send(wire::MessageKind::JoinRoom, wire::Object().PutInt(wire::key::RoomId, a.room));
        if (!b.c.WaitFor(wire::MessageKind::RoomJoin)) a.room = -1;
    }

    // Both send "init.i"; true once both got "ig". position[i] is the seat at "ig" position i.
    bool Pair() {
        for (Seat* s : {&a, &b})
            s->Ext("init.i", wire::Object().PutUtfString("pnn", "x").PutInt("gt", 0));
        auto igA = a.Response("ig");
        auto igB = b.Response("ig");
        if (!igA || !igB || !(*igA == *igB)) return false;
        ig = *igA;
        const auto* ids = ig.GetUtfStringArray("id");
        if (!ids || ids->size() != 2) return false;
        position[0] = (*ids)[0] == a.name ? &a : &b;
        position[1] = position[0] == &a ? &b : &a;
        return true;
    }

    // Without bidding: the first mover's board, the second mover's start.
    bool Start(rules::Variant variant, uint64_t seed, int firstPosition = 0) {
        first = position[firstPosition];
        second = position[1 - firstPosition];
        match = std::make_unique<HonestMatch>(variant);
        auto chl = match->Layout(seed);
        first->Ext("init.bi",
                   wire::Object().PutIntArray("chl", chl).PutBool("sp", firstPosition == 1));
        auto biA = first->Response("bi");
        auto biB = second->Response("bi");
        if (!biA || !biB || *biA->GetIntArray("chl") != chl) return false;
        second->Ext("init.sg",
                    wire::Object().PutUtfString("zn", "x").PutUtfString("zt", "N").PutInt("zb", 0));
        return first->Response("sg") && second->Response("sg");
    }

    Seat& ToMove() { return rules::Index(match->state.currentPlayer) == 0 ? *first : *second; }
    Seat& Waiting() { return rules::Index(match->state.currentPlayer) == 0 ? *second : *first; }

    // The honest move: sent, relayed to both as the same "mc", acknowledged.
    std::optional<wire::Object> Play(const rules::Move& m, rules::MoveOutcome* outcome = nullptr) {
        Seat& mover = ToMove();
        Seat& other = Waiting();
        mover.Ext("game.mc", match->Request(m));
        auto mine = mover.Response("mc");
        auto theirs = other.Response("mc");
        if (!mine || !theirs || !(*mine == *theirs)) return std::nullopt;
        rules::MoveOutcome out = match->Apply(m);
        if (outcome) *outcome = out;
        other.Ext("game.ak", wire::Object().PutInt("mi", *mine->GetInt("mi")));
        if (!mover.Response("ak") || !other.Response("ak")) return std::nullopt;
        return mine;
    }

    Seat a, b;
    Seat* position[2] = {nullptr, nullptr};
    Seat* first = nullptr;
    Seat* second = nullptr;
    wire::Object ig;
    std::unique_ptr<HonestMatch> match;
};

}  // namespace testing_support
