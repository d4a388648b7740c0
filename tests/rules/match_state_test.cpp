/*
 * Plays short matches through MatchState::MoveChess and checks both the returned MoveOutcome and
 * the counters left in the match. A successful move does not pass the turn, so a test has to call
 * SwitchPlayer before the other side can move, either itself or through Play. The boards are
 * either a seeded opening from InitBoard or a few pieces placed by hand, which keeps the count
 * toward a limit exact. The later tests walk up to a limit (40 moves without capture, 8 chases, 8
 * checks) and look at the move that reaches it.
 */
#include "rules/match_state.h"

#include <gtest/gtest.h>

#include <cstring>

#include "rules/setup.h"
#include "test_boards.h"

namespace rules_test {
namespace {

using namespace rules;

constexpr Side R = Side::Red;
constexpr Side B = Side::Black;

MatchState MakeMatch(Variant variant, std::initializer_list<Piece> pieces) {
    MatchState m(variant);
    for (const Piece& p : pieces) Put(m.board, p);
    return m;
}

// Passes the turn after Continue and leaves currentPlayer alone after an illegal or match-ending
// move. Tests that read the counters or the outcome before the turn passes call MoveChess
// directly.
MoveOutcome Play(MatchState& m, Point from, Point to) {
    MoveOutcome out = m.MoveChess(from, to);
    if (out.result == MoveResult::Continue) m.SwitchPlayer();
    return out;
}

TEST(MatchState, IllegalMovesChangeNothing) {
    MatchState m(Variant::Hanvel);
    SeededIntSource random(5);
    InitBoard(m.board, random);
    const Board before = m.board;
    struct Case {
        const char* what;
        Point from, to;
    };
    // Red is to move, so the piece on (0, 6) is the opponent's. The point (0, 3) is a soldier
    // point whose one opening move is to (0, 4), which makes (0, 5) a step too far.
    const Case cases[] = {
        {"empty origin", {4, 4}, {4, 5}},      {"opponent's piece", {0, 6}, {0, 5}},
        {"not a destination", {0, 3}, {0, 5}}, {"onto own piece", {0, 0}, {1, 0}},
        {"off the board", {0, 3}, {0, -1}},    {"origin off the board", {9, 3}, {0, 4}},
    };
    // The same match is reused for every case, so a refused move that altered something would also
    // show up in the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m.MoveChess(c.from, c.to).result, MoveResult::Illegal);
        EXPECT_EQ(std::memcmp(m.board.Cells(), before.Cells(), kMailboxSize), 0);
        EXPECT_EQ(m.limits.noEatCount, 0);
    }
}

TEST(MatchState, FirstMoveTurnsThePieceFaceUpWithAnEmptyTargetList) {
    MatchState m(Variant::Hanvel);
    SeededIntSource random(11);
    const StartOrder order = InitBoard(m.board, random);
    const ChessId cannonPoint = order[5];             // on (1, 2), moves as a cannon
    // The piece on (1, 7) is the screen: the cannon move jumps it and takes the piece behind it on
    // (1, 9), which is start point 24.
    const MoveOutcome out = Play(m, {1, 2}, {1, 9});  // captures the piece on (1, 9)
    ASSERT_EQ(out.result, MoveResult::Continue);
    EXPECT_EQ(out.moved, cannonPoint);
    EXPECT_EQ(out.victim, order[24]);
    EXPECT_TRUE(out.wasFaceDown);
    EXPECT_TRUE(out.flipped);
    // The move that turns a piece up reports no targets, although the piece is face up by the time
    // MoveChess returns.
    EXPECT_TRUE(out.attacked.empty());
    EXPECT_TRUE(m.board.GetChess(cannonPoint).faceUp);
    EXPECT_TRUE(m.board.GetChess(order[24]).isEaten);
    EXPECT_EQ(m.lastMovedChess, cannonPoint);
    EXPECT_EQ(m.currentPlayer, B);
}

TEST(MatchState, FortiethMoveWithoutCaptureDrawsBeforeTurningFaceUp) {
    MatchState m(Variant::Hanvel);
    SeededIntSource random(2);
    InitBoard(m.board, random);
    // Kings shuffle in their palaces: 38 moves.
    for (int i = 0; i < 38; ++i) {
        const bool red = i % 2 == 0;
        // Each king steps out in even rounds and back in odd ones. Round 0 is (4, 0) to (4, 1) for
        // red and (4, 9) to (4, 8) for black, and round 1 reverses both.
        const int round = i / 2;
        const Point from = red ? Point{4, round % 2} : Point{4, 9 - round % 2};
        const Point to = red ? Point{4, 1 - round % 2} : Point{4, 8 + round % 2};
        ASSERT_EQ(Play(m, from, to).result, MoveResult::Continue) << i;
    }
    EXPECT_EQ(m.limits.noEatCount, 38);
    ASSERT_EQ(Play(m, {0, 3}, {0, 4}).result, MoveResult::Continue);  // 39th: a soldier point
    // The id is read before the move because (8, 6) is empty afterwards.
    const ChessId faceDown = m.board.ChessIdAt({8, 6});
    const MoveOutcome out = m.MoveChess({8, 6}, {8, 5});  // the 40th
    EXPECT_EQ(out.result, MoveResult::Draw);
    EXPECT_FALSE(out.flipped);
    EXPECT_FALSE(m.board.GetChess(faceDown).faceUp);
    // The drawing move is still carried out on the board; what it skips is turning the piece up.
    EXPECT_EQ(m.board.ChessIdAt({8, 5}), faceDown);
}

TEST(MatchState, EighthChasingMoveLosesBeforeTurningFaceUp) {
    // A red chariot keeps attacking a black horse that keeps running.
    MatchState m = MakeMatch(Variant::ChineseChess, {{R, ChessType::King, {3, 0}},
                                                     {B, ChessType::King, {5, 9}},
                                                     {R, ChessType::Chariot, {0, 0}},
                                                     {B, ChessType::Horse, {8, 4}}});
    // The opening move to (0, 4) attacks the horse along rank 4 and is chase 1. For chase 2 the
    // horse runs from (8, 4) to (7, 6) and the chariot follows from (0, 4) to (0, 6); odd chases
    // go back the other way.
    const Point carAt[2] = {{0, 4}, {0, 6}};
    const Point horseAt[2] = {{8, 4}, {7, 6}};
    ASSERT_EQ(Play(m, {0, 0}, carAt[0]).result, MoveResult::Continue);
    for (int chase = 2; chase <= 8; ++chase) {
        SCOPED_TRACE(chase);
        ASSERT_EQ(Play(m, horseAt[chase % 2], horseAt[(chase + 1) % 2]).result,
                  MoveResult::Continue);
        const MoveOutcome out = m.MoveChess(carAt[chase % 2], carAt[(chase + 1) % 2]);
        if (chase < 8) {
            ASSERT_EQ(out.result, MoveResult::Continue);
            EXPECT_EQ(m.limits.pieceChaseCount[0], chase);
            m.SwitchPlayer();
        } else {
            EXPECT_EQ(out.result, MoveResult::LostByChase);
            EXPECT_FALSE(out.flipped);
        }
    }
}

TEST(MatchState, EighthCheckInARowByAChariotLoses) {
    // The chariot checks along file 5 on every move; black answers with a far horse.
    MatchState m = MakeMatch(Variant::ChineseChess, {{R, ChessType::King, {3, 0}},
                                                     {B, ChessType::King, {5, 9}},
                                                     {R, ChessType::Chariot, {5, 5}},
                                                     {B, ChessType::Horse, {0, 0}}});
    const Point carAt[2] = {{5, 5}, {5, 4}};
    // Both horse points lie off the chariot's file and ranks, so the chariot does not attack the
    // piece that has just moved and the checks are what count.
    const Point horseAt[2] = {{0, 0}, {1, 2}};
    for (int check = 1; check <= 8; ++check) {
        SCOPED_TRACE(check);
        const MoveOutcome out = m.MoveChess(carAt[(check + 1) % 2], carAt[check % 2]);
        EXPECT_TRUE(out.givesCheck);
        if (check < 8) {
            ASSERT_EQ(out.result, MoveResult::Continue);
            EXPECT_EQ(m.limits.kingChaseCount[0], check);
            m.SwitchPlayer();
            // Black leaves its king in check here and the move is still accepted, as these rules
            // do not forbid it.
            ASSERT_EQ(Play(m, horseAt[(check + 1) % 2], horseAt[check % 2]).result,
                      MoveResult::Continue);
        } else {
            EXPECT_EQ(out.result, MoveResult::LostByKingChase);
            EXPECT_FALSE(out.flipped);  // it was face up already
        }
    }
}

TEST(MatchState, CapturingTheKingWinsEvenOnAChasingMove) {
    MatchState m = MakeMatch(Variant::ChineseChess, {{R, ChessType::King, {3, 0}},
                                                     {B, ChessType::King, {5, 9}},
                                                     {R, ChessType::Chariot, {5, 5}}});
    const ChessId blackKing = m.board.ChessIdAt({5, 9});
    // Red has chased the king seven times and checked seven times in a row.
    m.limits.pieceChaseCount[0] = 7;
    // The counters stand one short of their limits and the king is both the chased piece and the
    // last one moved. Another attack would be the eighth of both kinds, so the test shows that
    // capturing the king is decided ahead of either loss.
    m.limits.redChaseTargets = {blackKing};
    m.limits.kingChaseCount[0] = 7;
    m.lastMovedChess = blackKing;
    const MoveOutcome out = m.MoveChess({5, 5}, {5, 9});
    EXPECT_EQ(out.result, MoveResult::KingCaptured);
    EXPECT_EQ(out.victim, blackKing);
    EXPECT_TRUE(m.board.GetKing(B).isEaten);
}

}  // namespace
}  // namespace rules_test
