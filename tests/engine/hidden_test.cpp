// The hidden-piece search sees only what the mover sees: two matches that differ only in
// which piece lies under which face-down back give the same view and, for the same seed and
// budget, the same move.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine/hidden_search.h"
#include "engine_test_util.h"

namespace {

using engine::PlayerView;
using rules::ChessId;
using rules::MoveResult;

// Plays `plies` random moves without captures.
void PlayQuietly(rules::MatchState& match, int plies, std::uint64_t seed) {
    // A fixed seed makes the walk repeatable. The ASSERTs below leave only this function, so a
    // caller carries on with the match as far as it got.
    std::mt19937_64 random(seed);
    for (int i = 0; i < plies; ++i) {
        auto moves = engine_test::RulesMoves(match);
        // With no captures every piece stays on the board, which SwapHidden relies on: it places
        // all of them again and passes on no eaten mark.
        std::erase_if(
            moves, [&](rules::Move m) { return match.board.ChessIdAt(m.to) != rules::kNoChess; });
        ASSERT_FALSE(moves.empty());
        const rules::Move m = moves[random() % moves.size()];
        ASSERT_EQ(match.MoveChess(m.from, m.to).result, MoveResult::Continue);
        // MoveChess leaves the turn as it is, and RulesMoves lists moves for currentPlayer, so the
        // turn must pass before the next ply.
        match.SwitchPlayer();
    }
}

// The same match with the pieces under two face-down backs of each side exchanged.
rules::MatchState SwapHidden(const rules::MatchState& a) {
    // The copy keeps the side to move and the limits; only the board is emptied and filled again
    // from the two arrays, once both sides have been swapped.
    rules::MatchState b = a;
    b.board = rules::Board(rules::Variant::Hanvel);
    std::array<rules::Point, rules::kChessCount> where{};
    std::array<rules::ChessType, rules::kChessCount> before{};
    for (int id = 0; id < rules::kChessCount; ++id) {
        where[id] = a.board.GetChess(static_cast<ChessId>(id)).grid;
        before[id] = a.board.GetChess(static_cast<ChessId>(id)).beforeType;
    }
    for (rules::Side s : {rules::Side::Red, rules::Side::Black}) {
        std::vector<ChessId> down;
        for (int id = 0; id < rules::kChessCount; ++id) {
            const rules::Chess& c = a.board.GetChess(static_cast<ChessId>(id));
            // Only face-down pieces qualify, so the exchange changes nothing a player can see.
            if (c.owner == s && !c.faceUp) down.push_back(static_cast<ChessId>(id));
        }
        // Two of different kinds.
        auto other = std::find_if(down.begin(), down.end(), [&](ChessId id) {
            return a.board.GetChess(id).type != a.board.GetChess(down[0]).type;
        });
        EXPECT_NE(other, down.end());
        // The two ids trade points and also beforeType, so each point keeps the beforeType it had
        // and only the true kind on it changes. The chase lists hold ids, so the two are renamed
        // there as well and still mean the piece on the same point.
        std::swap(where[down[0]], where[*other]);
        std::swap(before[down[0]], before[*other]);
        for (auto* list : {&b.limits.redChaseTargets, &b.limits.blackChaseTargets})
            for (ChessId& id : *list) id = id == down[0] ? *other : (id == *other ? down[0] : id);
    }
    // Face-up state is read by the old id, which is right for the swapped pair too, since both are
    // face down.
    for (int id = 0; id < rules::kChessCount; ++id) {
        const rules::Chess& c = a.board.GetChess(static_cast<ChessId>(id));
        b.board.PlaceChess(static_cast<ChessId>(id), where[id], before[id], c.faceUp);
    }
    return b;
}

TEST(HiddenSearch, SameViewSameMoveWhateverLiesFaceDown) {
    for (std::uint64_t seed : {3, 4, 5}) {
        rules::MatchState a = engine_test::NewMatch(rules::Variant::Hanvel, seed);
        PlayQuietly(a, 6, seed);
        const rules::MatchState b = SwapHidden(a);
        // The matches really differ under the backs.
        ASSERT_NE(engine_test::TrueKinds(a, PlayerView::Of(a, a.currentPlayer)),
                  engine_test::TrueKinds(b, PlayerView::Of(b, b.currentPlayer)));

        const PlayerView va = PlayerView::Of(a, a.currentPlayer);
        const PlayerView vb = PlayerView::Of(b, b.currentPlayer);
        // Equal views are the precondition: without them, equal moves below would prove nothing
        // about hidden knowledge.
        ASSERT_TRUE(va == vb) << "seed " << seed;

        engine::ThinkOptions options;
        // A depth limit, unlike a clock, ends both searches at the same place on a slow or busy
        // machine.
        options.limits.depth = 3;
        options.deals = 6;
        options.seed = 42;
        // Two separate engines, so nothing the first search stored can influence the second.
        engine::Engine ea(4), eb(4);
        const engine::ThinkResult ra = ea.Think(va, options);
        const engine::ThinkResult rb = eb.Think(vb, options);
        ASSERT_TRUE(ra.hasMove);
        EXPECT_EQ(ra.move, rb.move) << "seed " << seed;
        EXPECT_EQ(ra.score, rb.score);
        // The move is chosen from the view alone, so it has to be legal in both true matches.
        EXPECT_TRUE(a.IsLegalMove(ra.move.from, ra.move.to));
        EXPECT_TRUE(b.IsLegalMove(rb.move.from, rb.move.to));
    }
}

TEST(HiddenSearch, TheViewHoldsNoHiddenKind) {
    const rules::MatchState match = engine_test::NewMatch(rules::Variant::Hanvel, 8);
    const PlayerView view = PlayerView::Of(match, rules::Side::Red);
    int faceDown = 0;
    for (const engine::ViewPiece& p : view.Pieces()) {
        if (p.faceUp) {
            // At the opening only the two kings lie face up.
            EXPECT_EQ(p.kind, rules::ChessType::King);
        } else {
            EXPECT_EQ(p.kind, rules::ChessType::None);
            ++faceDown;
        }
    }
    // 32 pieces less the two kings.
    EXPECT_EQ(faceDown, 30);
    const auto unseen = view.UnseenKinds(rules::Side::Black);
    // Nothing has been turned up yet, so all five soldiers and both chariots of black still count
    // as unseen.
    EXPECT_EQ(unseen[static_cast<int>(rules::ChessType::Soldier)], 5);
    EXPECT_EQ(unseen[static_cast<int>(rules::ChessType::Chariot)], 2);
}

TEST(HiddenSearch, DealsDrawFromTheUnseenKindsOnly) {
    rules::MatchState match = engine_test::NewMatch(rules::Variant::Hanvel, 12);
    PlayQuietly(match, 10, 12);
    const PlayerView view = PlayerView::Of(match, match.currentPlayer);
    // One generator serves all 50 deals, so they differ from each other but repeat from run to
    // run.
    std::mt19937_64 random(1);
    for (int deal = 0; deal < 50; ++deal) {
        const engine::HiddenKinds kinds = engine::DealHiddenKinds(view, random);
        for (rules::Side s : {rules::Side::Red, rules::Side::Black}) {
            // A fresh copy for each side and deal, because the loop below uses it up.
            auto unseen = view.UnseenKinds(s);
            for (int h = 0; h < rules::kChessCount; ++h) {
                const engine::ViewPiece& p = view.Piece(static_cast<engine::Handle>(h));
                if (p.owner != s || !p.OnBoard() || p.faceUp) continue;
                ASSERT_NE(kinds[h], rules::ChessType::King);
                // The count is compared before it is lowered: with two chariots unseen, the first
                // two dealt read 2 and 1 and pass, while a third would read 0 and fail.
                ASSERT_GT(unseen[static_cast<int>(kinds[h])]--, 0);
            }
        }
    }
}

TEST(HiddenSearch, StartKindModelSearchesOneDealOfStartKinds) {
    // With its knowledge removed the engine still plays moves the rules allow.
    rules::MatchState match = engine_test::NewMatch(rules::Variant::Hanvel, 21);
    // One engine plays both sides for the whole game, so whatever it keeps between searches is
    // carried from ply to ply.
    engine::Engine e(4);
    engine::ThinkOptions options;
    options.limits.depth = 3;
    options.faceDownModel = engine::FaceDownModel::StartKind;
    for (int ply = 0; ply < 20; ++ply) {
        const engine::ThinkResult r = e.Think(PlayerView::Of(match, match.currentPlayer), options);
        ASSERT_TRUE(r.hasMove);
        const MoveResult result = match.MoveChess(r.move.from, r.move.to).result;
        ASSERT_NE(result, MoveResult::Illegal);
        // A finished game is a valid end of the test; only an illegal move fails it.
        if (result != MoveResult::Continue) break;
        match.SwitchPlayer();
    }
}

}  // namespace
