// The search board against the rules: in random matches of both variants it lists exactly
// the rules' moves, and every move has the rules' outcome, position and limit counters.

#include "engine/search_board.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/notation.h"
#include "engine_test_util.h"

namespace {

using engine::EngineMove;
using engine::PlayerView;
using engine::SearchBoard;
using rules::MoveResult;

// Compares the whole mailbox and not only the squares that hold pieces, so a piece left behind on
// its old square is found as well.
bool SameCells(const SearchBoard& b, const rules::Board& board) {
    for (int s = 0; s < rules::kMailboxSize; ++s)
        if (b.At(s) != board.Cells()[s]) return false;
    return true;
}

class SearchBoardAgainstRules : public ::testing::TestWithParam<rules::Variant> {};

// Plays random matches and, at every position, tries each of the rules' moves on both sides: on a
// copy of the match and on the search board, which has to take the move back before the next one
// is tried.
TEST_P(SearchBoardAgainstRules, MovesOutcomesAndCountersMatchTheRules) {
    // The fixed seed makes a failing game and ply come up again on the next run.
    std::mt19937_64 random(11);
    int positions = 0, ended = 0, checks = 0, exposing = 0;
    for (int game = 0; game < 24; ++game) {
        rules::MatchState match = engine_test::NewMatch(GetParam(), 100 + game);
        for (int ply = 0; ply < 160; ++ply) {
            const PlayerView view = PlayerView::Of(match, match.currentPlayer);
            // The board is given the kinds from the match itself. With guessed kinds a reveal
            // could differ from the match, and the comparison after each move would mean nothing.
            SearchBoard board(view, engine_test::TrueKinds(match, view));
            ASSERT_TRUE(board.IsConsistent());
            ASSERT_TRUE(SameCells(board, match.board));

            auto want = engine_test::RulesMoves(match);
            EngineMove got[engine::kMaxMoves];
            const int n = board.Generate(got);
            // Equal counts, together with every rules move being found in the list, leave no room
            // for an extra or repeated move in the generated list.
            ASSERT_EQ(static_cast<std::size_t>(n), want.size())
                << "game " << game << " ply " << ply;
            for (rules::Move m : want)
                ASSERT_NE(std::find(got, got + n, engine::ToEngineMove(m)), got + n);
            ++positions;

            for (rules::Move m : want) {
                // MoveChess changes the state it is called on, so each candidate is played on its
                // own copy and the match stays at the position under test.
                rules::MatchState after = match;
                const MoveResult rulesResult = after.MoveChess(m.from, m.to).result;
                // Saved before the move, to be compared once the move has been undone.
                const std::uint64_t key = board.Key();
                SearchBoard::Undo undo;
                // (Random play may already leave the other king attacked; the search
                // never meets that.)
                const bool mayCheck = board.MayGiveCheck(engine::ToEngineMove(m)) ||
                                      board.KingAttacked(rules::Opponent(board.SideToMove()));
                const MoveResult result = board.DoMove(engine::ToEngineMove(m), undo);
                ASSERT_EQ(result, rulesResult) << rules::MoveName(m.from, m.to);
                // The quick test that lets the search skip a move unmade never misses a check.
                EXPECT_TRUE(mayCheck || !board.InCheck()) << rules::MoveName(m.from, m.to);
                checks += board.InCheck();
                // For a move that ends the match only the result is compared. The flags, cells and
                // counters are held to the rules only while play goes on.
                if (result == MoveResult::Continue) {
                    // Both kings' attack flags, kept by the move's geometry, are exact.
                    EXPECT_EQ(board.InCheck(), board.KingAttacked(board.SideToMove()))
                        << rules::MoveName(m.from, m.to);
                    EXPECT_EQ(board.OpponentKingAttacked(),
                              board.KingAttacked(rules::Opponent(board.SideToMove())))
                        << rules::MoveName(m.from, m.to);
                    // After the move the opponent is the side that has just moved, so this counts
                    // moves that leave the mover's own king open to capture. The rules' list
                    // includes such moves.
                    exposing += board.OpponentKingAttacked();
                    EXPECT_TRUE(SameCells(board, after.board));
                    EXPECT_TRUE(board.IsConsistent());
                    const auto& l = board.Limits();
                    for (int s = 0; s < 2; ++s) {
                        EXPECT_EQ(l.chaseCount[s], after.limits.pieceChaseCount[s]);
                        EXPECT_EQ(l.checkCount[s], after.limits.kingChaseCount[s]);
                    }
                    EXPECT_EQ(l.noEatCount, after.limits.noEatCount);
                }
                // Runs after match-ending moves too, so undo must also restore the position from
                // those.
                board.UndoMove(engine::ToEngineMove(m), undo);
                // Asserted rather than expected: the same board serves the remaining moves, and
                // one bad undo would make all later comparisons misleading.
                ASSERT_EQ(board.Key(), key);
                ASSERT_TRUE(SameCells(board, match.board));
            }

            const rules::Move pick = want[random() % want.size()];
            const MoveResult r = match.MoveChess(pick.from, pick.to).result;
            if (r != MoveResult::Continue) {
                ++ended;
                break;
            }
            // MoveChess leaves the turn where it was. Without this the next view would be taken
            // for the side that has just moved.
            match.SwitchPlayer();
        }
    }
    // These floors keep the test from passing emptily. If the matches became too short or too
    // quiet to reach endings, checks and exposed kings, the comparisons above would prove little.
    EXPECT_GT(positions, 1000);
    EXPECT_GT(ended, 5);  // random play meets the match's endings, limits included
    EXPECT_GT(checks, 100);
    EXPECT_GT(exposing, 100);
}

// GoogleTest applies this to every TEST_P of the suite, including the one defined further down, so
// both tests run in both variants. The name function may return only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(BothVariants, SearchBoardAgainstRules,
                         ::testing::Values(rules::Variant::ChineseChess, rules::Variant::Hanvel),
                         [](const auto& info) {
                             return std::string(info.param == rules::Variant::Hanvel ? "Hidden"
                                                                                     : "Standard");
                         });

// The search tries the table's move before it generates, then the generated moves without
// it: the table's move must be accepted exactly when the generator would list it.
TEST_P(SearchBoardAgainstRules, ATableMoveIsAcceptedExactlyWhenGenerated) {
    // Tries every piece of either side against every mailbox cell as destination, so wrong-side
    // pieces, blocked paths, the piece's own square and cells off the board are all put to
    // IsPseudoLegal.
    std::mt19937_64 random(19);
    int accepted = 0, refused = 0;
    for (int game = 0; game < 8; ++game) {
        rules::MatchState match = engine_test::NewMatch(GetParam(), 700 + game);
        for (int ply = 0; ply < 100; ++ply) {
            const PlayerView view = PlayerView::Of(match, match.currentPlayer);
            const SearchBoard board(view, engine_test::TrueKinds(match, view));
            EngineMove got[engine::kMaxMoves];
            const int n = board.Generate(got);
            for (int from = 0; from < rules::kMailboxSize; ++from) {
                // Only cells that hold a piece are used as origins; moves from an empty cell are
                // not part of this test.
                if (!rules::IsPiece(board.At(from))) continue;  // either side's pieces
                for (int to = 0; to < rules::kMailboxSize; ++to) {
                    // The casts are required, as braces do not allow an int variable to narrow to
                    // a byte.
                    const EngineMove m{static_cast<std::uint8_t>(from),
                                       static_cast<std::uint8_t>(to)};
                    const bool listed = std::find(got, got + n, m) != got + n;
                    ASSERT_EQ(board.IsPseudoLegal(m), listed)
                        << rules::MoveName(rules::PointOf(from), rules::PointOf(to));
                    (listed ? accepted : refused) += 1;
                }
            }
            const auto all = engine_test::RulesMoves(match);
            const rules::Move pick = all[random() % all.size()];
            if (match.MoveChess(pick.from, pick.to).result != MoveResult::Continue) break;
            match.SwitchPlayer();
        }
    }
    // Both answers must occur often. A check that refused everything would fail on the first
    // listed move, but only if the positions offer enough of them. Refusals outnumber acceptances
    // because a piece reaches few of the cells.
    EXPECT_GT(accepted, 10000);
    EXPECT_GT(refused, accepted);
}

// One move and whether the other side could take the moved piece on the square where it lands.
struct LandingCase {
    const char* name;
    const char* fen;
    const char* move;
    bool attacked;
};

// The answer depends on the position after the move. In the cannon row the chariot goes from e5 to
// e6 while a black cannon stands on e2: before the move e3 and e5 both lie between, afterwards
// only e3 does, and one screen is what a cannon needs to capture. In the crossed-soldier row the
// black soldier on e4 is over the river and so can step sideways to d4.
const LandingCase kLandings[] = {
    {"capture_of_a_loose_piece", "3k5/9/9/9/r3p4/9/9/9/9/R3K4 w - - 0 1", "a0a5", false},
    {"guarded_along_the_rank", "3k5/9/9/9/r3p4/9/9/9/9/4RK3 w - - 0 1", "e0e5", true},
    {"guarded_by_a_horse", "3k5/9/3n5/9/4p4/9/9/9/9/4RK3 w - - 0 1", "e0e5", true},
    // The capturing piece leaves its square, so the cannon behind it finds a single screen.
    {"cannon_behind_the_capturer", "3k5/9/9/4n4/4R4/9/4P4/4c4/9/5K3 w - - 0 1", "e5e6", true},
    {"beside_a_crossed_soldier", "3k5/9/9/9/9/4p4/9/9/9/3R1K3 w - - 0 1", "d0d4", true},
    {"in_front_of_a_soldier", "3k5/9/9/4p4/R8/9/9/9/9/5K3 w - - 0 1", "a5e5", true},
    {"out_of_reach", "3k5/9/9/4p4/R8/9/9/9/9/5K3 w - - 0 1", "a5a4", false},
};

class LandsAttacked : public ::testing::TestWithParam<LandingCase> {};

TEST_P(LandsAttacked, TellsWhetherTheMovedPieceCanBeTaken) {
    const LandingCase& c = GetParam();
    std::string error;
    const auto view = PlayerView::FromFen(c.fen, rules::Variant::ChineseChess, &error);
    ASSERT_TRUE(view) << error;
    // The standard game has no face-down pieces, so an empty set of hidden kinds is enough.
    SearchBoard board(*view, engine::HiddenKinds{});
    const auto move = engine::ParseUciMove(c.move);
    ASSERT_TRUE(move) << c.move;
    // The move is handed over without being played; the method works out the landing square's
    // attackers from the position before it.
    EXPECT_EQ(board.LandsAttacked(engine::ToEngineMove(move->move)), c.attacked) << c.name;
    EXPECT_TRUE(board.IsConsistent());  // the board is left as it was
}

INSTANTIATE_TEST_SUITE_P(Table, LandsAttacked, ::testing::ValuesIn(kLandings),
                         [](const auto& info) { return std::string(info.param.name); });

// The tracked view never looks into the match. It is given the move, the kind turned up and the
// kind of a face-down victim, and must still match a view taken afresh from the match after each
// ply.
TEST(SearchBoard, ViewPlayedMovesFollowTheMatch) {
    // A view kept up to date by the moves alone, with the kinds shown as they turn face up,
    // sees what the match shows.
    for (rules::Variant variant : {rules::Variant::ChineseChess, rules::Variant::Hanvel}) {
        std::mt19937_64 random(5);
        rules::MatchState match = engine_test::NewMatch(variant, 9);
        PlayerView tracked = PlayerView::Start(variant);
        ASSERT_EQ(tracked.ToFen(), PlayerView::Of(match, rules::Side::Red).ToFen());
        for (int ply = 0; ply < 120; ++ply) {
            auto moves = engine_test::RulesMoves(match);
            const rules::Move m = moves[random() % moves.size()];
            // Read before the move is played, because afterwards this point holds the capturing
            // piece.
            const rules::Chess* victim = match.board.GetChessInGrid(m.to);
            // Stays None for an empty point and for a face-up victim, whose kind the view already
            // shows.
            const rules::ChessType victimKind =
                victim && !victim->faceUp ? victim->type : rules::ChessType::None;
            const rules::MoveOutcome out = match.MoveChess(m.from, m.to);
            // The reverse order applies here: whether the piece was face down comes from the
            // outcome, so its kind is looked up after the move.
            const rules::ChessType revealed =
                out.wasFaceDown ? match.board.GetChess(out.moved).type : rules::ChessType::None;
            ASSERT_EQ(tracked.Play(m, revealed, victimKind), out.result);
            if (out.result != MoveResult::Continue) break;
            match.SwitchPlayer();
            // The fresh view belongs to whichever side moves next, so the single tracked view is
            // compared with red's and black's in turn.
            const PlayerView seen = PlayerView::Of(match, match.currentPlayer);
            ASSERT_EQ(tracked.ToFen(), seen.ToFen()) << "ply " << ply;
            EXPECT_EQ(tracked.Limits().noEatCount, seen.Limits().noEatCount);
            // The FEN writes every face-down piece alike, so the kinds still to come have to be
            // compared separately, for both sides.
            EXPECT_EQ(tracked.UnseenKinds(rules::Side::Red), seen.UnseenKinds(rules::Side::Red));
            EXPECT_EQ(tracked.UnseenKinds(rules::Side::Black),
                      seen.UnseenKinds(rules::Side::Black));
        }
    }
}

}  // namespace
