// What the server's match authority adds to each relayed move: reading the request,
// checking it against the position (turn, rules, "wi", "br"), playing it on the kept
// position and building the relayed "mc". The moves are those of random games of both
// variants, made beforehand; the benchmark replays them through the server's check.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "rules/move_rules.h"
#include "rules/setup.h"
#include "server/board_setup.h"
#include "server/move_check.h"

namespace {

// Times the server's check of moves by replaying whole games from their openings. MakeGames plays
// random games ahead of the timed loop and keeps, for each, the opening state and the requests its
// moves produce. BM_CheckAndPlayMove copies an opening, then takes the requests one by one: it
// reads and checks each, plays the verdict's move and builds the answer. Requests make sense only
// in order and from their own opening, since each is checked against the position left by those
// before it.
struct Game {
    rules::MatchState opening;
    std::vector<wire::Object> requests;  // as the movers send them
};

std::vector<Game> MakeGames(rules::Variant variant, int count) {
    const server::KindRatios ratios = server::ParseKindRatios("1,2,2,2,1,1,1");
    std::vector<Game> games;
    // The fixed seed drives both the openings and the choice of moves, so repeated runs of one
    // build time the same games.
    std::mt19937 rng(42);
    while (static_cast<int>(games.size()) < count) {
        Game g{rules::MatchState(variant), {}};
        rules::SeededIntSource random(rng());
        rules::InitBoard(g.opening.board, random);
        rules::MatchState s = g.opening;
        for (int n = 0; n < 300; ++n) {
            std::vector<rules::Move> moves;
            for (const rules::Chess& c : s.board.Chesses()) {
                if (c.owner != s.currentPlayer || c.isEaten || !c.grid.OnBoard()) continue;
                for (rules::Point to :
                     rules::MoveTargetsOf(s.board, s.currentPlayer, s.board.ChessIdAt(c.grid))
                         .destinations)
                    moves.push_back({c.grid, to});
            }
            if (moves.empty()) break;
            rules::Move m = moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(rng)];
            const int mover = rules::Index(s.currentPlayer);
            // Player 1's coordinates are mirrored in the request only; the move itself is played
            // below with the board's own coordinates.
            rules::Point from = mover ? m.from.Mirrored() : m.from;
            rules::Point to = mover ? m.to.Mirrored() : m.to;
            wire::Object o;
            o.PutInt("gx", from.x).PutInt("gy", from.y).PutInt("tgx", to.x).PutInt("tgy", to.y);
            // Only the first two moves, one from each side, carry br. The type is read here
            // because MoveChess below changes the board.
            if (n < 2)
                o.PutInt("br", server::RatioOf(ratios, s.board.GetChessInGrid(m.from)->type));
            const rules::Chess* v = s.board.GetChessInGrid(m.to);
            if (v && v->type == rules::ChessType::King) o.PutInt("wi", mover);
            o.PutInt("si", mover).PutInt("mi", n + 1);
            g.requests.push_back(std::move(o));
            if (s.MoveChess(m.from, m.to).result != rules::MoveResult::Continue) break;
            s.SwitchPlayer();
        }
        games.push_back(std::move(g));
    }
    return games;
}

void BM_CheckAndPlayMove(benchmark::State& state) {
    const auto variant = state.range(0) ? rules::Variant::ChineseChess : rules::Variant::Hanvel;
    const std::vector<Game> games = MakeGames(variant, 64);
    // Must be the string MakeGames uses, as br in the requests was computed from it.
    const server::KindRatios ratios = server::ParseKindRatios("1,2,2,2,1,1,1");
    int64_t moves = 0;
    size_t g = 0;
    for (auto _ : state) {
        const Game& game = games[g++ % games.size()];
        // A copy, so the next replay of this game finds its opening untouched; the copying is
        // timed as well.
        rules::MatchState s = game.opening;
        for (size_t i = 0; i < game.requests.size(); ++i) {
            std::string error;
            auto req = server::ReadMoveRequest(game.requests[i], error);
            const int mover = rules::Index(s.currentPlayer);
            // Here i counts the moves already played: the first request carries mi 1 and is
            // checked with 0.
            server::MoveVerdict v = server::CheckMove(s, mover, *req, static_cast<int>(i), ratios);
            if (!v.ok) state.SkipWithError(v.reason.c_str());
            rules::MoveOutcome out = s.MoveChess(v.from, v.to);
            wire::Object mc;
            mc.PutInt("mi", req->mi)
                .PutInt("si", mover)
                .PutInt("gx", req->gx)
                .PutInt("gy", req->gy);
            mc.PutInt("tgx", req->tgx)
                .PutInt("tgy", req->tgy)
                .PutInt("pi", 1 - mover)
                .PutInt("tm", 1);
            benchmark::DoNotOptimize(mc);
            if (out.result == rules::MoveResult::Continue) s.SwitchPlayer();
            ++moves;
        }
    }
    // One iteration is a whole game of varying length, so the rate is given per move.
    state.SetItemsProcessed(moves);
    state.counters["moves_per_game"] =
        static_cast<double>(moves) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CheckAndPlayMove)->Arg(0)->Arg(1)->ArgName("standard");

}  // namespace

BENCHMARK_MAIN();
