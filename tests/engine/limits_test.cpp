// The game's limits in the search: it takes the capture that keeps a won game from the
// forty-move draw, takes that draw when it is behind, and never makes the eighth chasing move
// or the eighth check in a row, each of which would lose.

#include <gtest/gtest.h>

#include <sstream>

#include "engine/engine.h"
#include "engine/notation.h"

namespace {

using engine::PlayerView;
using rules::MoveResult;

PlayerView FromFenAndMoves(const char* fen, const char* moves) {
    std::string error;
    auto view = PlayerView::FromFen(fen, rules::Variant::ChineseChess, &error);
    EXPECT_TRUE(view) << error;
    std::istringstream in(moves);
    std::string token;
    while (in >> token) {
        const auto m = engine::ParseUciMove(token);
        EXPECT_TRUE(m) << token;
        EXPECT_EQ(view->Play(m->move), MoveResult::Continue) << token;
    }
    return *view;
}

engine::ThinkResult Think(const PlayerView& view, int depth) {
    engine::Engine e(8);
    engine::ThinkOptions options;
    options.limits.depth = depth;
    return e.Think(view, options);
}

MoveResult PlayOnCopy(PlayerView view, const char* move) {
    return view.Play(engine::ParseUciMove(move)->move);
}

bool IsCapture(const PlayerView& view, rules::Move m) {
    return view.HandleAt(m.to) != engine::kNoHandle;
}

TEST(Limits, AheadItCapturesBeforeTheFortyMoveDraw) {
    // 38 moves without a capture: a quiet move lets black draw with any quiet reply.
    const PlayerView view = FromFenAndMoves("4k4/9/9/9/9/p8/9/9/9/R2K5 w - - 38 1", "");
    ASSERT_EQ(PlayOnCopy(view, "d0d1"), MoveResult::Continue);
    const engine::ThinkResult r = Think(view, 4);
    EXPECT_EQ(engine::MoveToUci(r.move), "a0a4");
    EXPECT_GT(r.score, 500);
}

TEST(Limits, BehindItTakesTheFortyMoveDraw) {
    // Red is lost on material; the 40th move without a capture draws at once.
    const PlayerView view = FromFenAndMoves("r3k3r/9/9/9/9/4p4/9/9/4R4/3K5 w - - 39 1", "");
    const engine::ThinkResult r = Think(view, 4);
    EXPECT_FALSE(IsCapture(view, r.move)) << engine::MoveToUci(r.move);
    EXPECT_EQ(r.score, engine::kDrawScore);
    EXPECT_EQ(PlayOnCopy(view, engine::MoveToUci(r.move).c_str()), MoveResult::Draw);
}

TEST(Limits, NeverTheEighthChasingMove) {
    // Red's chariot has chased the black horse seven times (it attacked it, then moved each
    // time the horse moved); one more chariot move loses.
    const PlayerView view =
        FromFenAndMoves("4k2n1/9/9/9/9/9/P8/9/9/3K4R w - - 0 1",
                        "i0h0 h9g7 h0h1 g7h9 h1h0 h9g7 h0h1 g7h9 h1h0 h9g7 h0h1 g7h9 h1h0 h9g7");
    ASSERT_EQ(view.Limits().chaseCount[0], 7);
    ASSERT_EQ(PlayOnCopy(view, "h0h5"), MoveResult::LostByChase);
    const engine::ThinkResult r = Think(view, 5);
    ASSERT_TRUE(r.hasMove);
    EXPECT_NE(PlayOnCopy(view, engine::MoveToUci(r.move).c_str()), MoveResult::LostByChase)
        << engine::MoveToUci(r.move);
    EXPECT_FALSE(engine::IsMateScore(r.score));
}

TEST(Limits, NeverTheEighthCheckInARow) {
    // Seven chariot checks in a row, each block taken with check (so no chase builds up);
    // an eighth check loses.
    const PlayerView view =
        FromFenAndMoves("2b1k4/9/6n2/2n6/9/3p5/5p3/3p5/R8/5K3 w - - 0 1",
                        "a1e1 d2e2 e1e2 f3e3 e2e3 d4e4 e3e4 c6e5 e4e5 g7e6 e5e6 c9e7 e6e7 e9d9");
    ASSERT_EQ(view.Limits().checkCount[0], 7);
    ASSERT_EQ(PlayOnCopy(view, "e7d7"), MoveResult::LostByKingChase);
    const engine::ThinkResult r = Think(view, 5);
    ASSERT_TRUE(r.hasMove);
    EXPECT_EQ(PlayOnCopy(view, engine::MoveToUci(r.move).c_str()), MoveResult::Continue)
        << engine::MoveToUci(r.move);
    EXPECT_GT(r.score, 500);
}

}  // namespace
