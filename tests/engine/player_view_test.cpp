// Views from FEN and the move notation: what is accepted, and clear errors for the rest.

#include "engine/player_view.h"

#include <gtest/gtest.h>

#include "engine/notation.h"

namespace {

using engine::PlayerView;
using rules::Variant;

// Each start position is compared as exact text, counters included. The hidden variant is also
// read back from its own FEN, so writer and reader have to agree with each other and not just with
// this table.
TEST(PlayerViewFen, StartPositionsRoundTrip) {
    EXPECT_EQ(PlayerView::Start(Variant::ChineseChess).ToFen(),
              "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1");
    // Only the two kings start face up. Each other piece is written x or X, where the case still
    // tells the side and the letter gives no kind away.
    EXPECT_EQ(PlayerView::Start(Variant::Hanvel).ToFen(),
              "xxxxkxxxx/9/1x5x1/x1x1x1x1x/9/9/X1X1X1X1X/1X5X1/9/XXXXKXXXX w - - 0 1");
    std::string error;
    const auto hidden =
        PlayerView::FromFen(PlayerView::Start(Variant::Hanvel).ToFen(), Variant::Hanvel, &error);
    ASSERT_TRUE(hidden) << error;
    EXPECT_TRUE(*hidden == PlayerView::Start(Variant::Hanvel));
}

// One refused input. The message is a fragment, so the wording around it may change without
// breaking the table.
struct BadFen {
    const char* fen;
    Variant variant;
    const char* message;  // part of the error
};

class PlayerViewBadFen : public ::testing::TestWithParam<BadFen> {};

TEST_P(PlayerViewBadFen, RefusedWithAReason) {
    std::string error;
    EXPECT_FALSE(PlayerView::FromFen(GetParam().fen, GetParam().variant, &error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// The first row stops after nine ranks and so lacks a red king too, yet the row count is what must
// be reported. The fourth puts a face-down piece on e0, the king's own point: since kings start
// face up, that is no start point for a hidden piece.
INSTANTIATE_TEST_SUITE_P(
    Table, PlayerViewBadFen,
    ::testing::Values(BadFen{"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9 w",
                             Variant::ChineseChess, "rows"},
                      BadFen{"xxxxkxxxx/9/1x5x1/x1x1x1x1x/9/9/X1X1X1X1X/1X5X1/9/XXXXKXXXX w",
                             Variant::ChineseChess, "hidden-piece variant"},
                      BadFen{"4k4/9/9/9/4x4/9/9/9/9/4K4 w", Variant::Hanvel,
                             "not on a start point"},
                      BadFen{"4k4/9/9/9/9/9/9/9/9/4X4 w", Variant::Hanvel, "not on a start point"},
                      BadFen{"9/9/9/9/9/9/9/9/9/4K4 w", Variant::ChineseChess, "no king"},
                      BadFen{"4k4/9/9/9/9/9/9/9/9/4K4 z", Variant::ChineseChess, "side"}));

struct Notation {
    const char* text;
    bool valid;
    const char* written;  // as written back
};

class MoveNotation : public ::testing::TestWithParam<Notation> {};

// The valid flag is asserted before the move is read, so a row that wrongly parses or fails to
// parse stops there and is named by its text.
TEST_P(MoveNotation, ReadAndWritten) {
    const auto m = engine::ParseUciMove(GetParam().text);
    ASSERT_EQ(m.has_value(), GetParam().valid) << GetParam().text;
    if (m) {
        EXPECT_EQ(engine::MoveToUci(*m), GetParam().written);
    }
}

// Files run a to i and ranks 0 to 9. A letter after the squares is the kind turned up, and x with
// a letter is the kind captured: b0b7cxr carries both. The letter e is read but written back as b.
// The refused rows have a file too far, a missing or extra digit, an unknown kind, and an x with
// no kind after it.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveNotation,
    ::testing::Values(Notation{"h2e2", true, "h2e2"}, Notation{"a0i9", true, "a0i9"},
                      Notation{"b0c2r", true, "b0c2r"}, Notation{"h2h9xn", true, "h2h9xn"},
                      Notation{"b0b7cxr", true, "b0b7cxr"}, Notation{"b0c2e", true, "b0c2b"},
                      Notation{"j0a1", false, ""}, Notation{"a0a", false, ""},
                      Notation{"a0a10", false, ""}, Notation{"a0a1q", false, ""},
                      Notation{"a0a1rx", false, ""}));

TEST(PlayerViewPlay, RefusesWhatTheRulesRefuse) {
    PlayerView view = PlayerView::Start(Variant::Hanvel);
    const PlayerView before = view;
    // Not red's piece, not a destination, and a face-down piece without its revealed kind.
    EXPECT_EQ(view.Play({{0, 6}, {0, 5}}, rules::ChessType::Soldier), rules::MoveResult::Illegal);
    // Points are file then rank, both from 0, so this is the soldier on a3 trying to step sideways
    // before it has crossed the river.
    EXPECT_EQ(view.Play({{0, 3}, {1, 3}}, rules::ChessType::Soldier), rules::MoveResult::Illegal);
    EXPECT_EQ(view.Play({{1, 2}, {4, 2}}), rules::MoveResult::Illegal);
    // A kind the side has no more of.
    EXPECT_EQ(view.Play({{1, 2}, {4, 2}}, rules::ChessType::King), rules::MoveResult::Illegal);
    // A refused move must leave no trace, since the next call plays on the same view.
    EXPECT_TRUE(view == before);
    // The face-down piece on b2 moves as the cannon whose start point it stands on, and only then
    // shows that it is a chariot.
    EXPECT_EQ(view.Play({{1, 2}, {4, 2}}, rules::ChessType::Chariot), rules::MoveResult::Continue);
    EXPECT_EQ(view.Piece(view.HandleAt({4, 2})).kind, rules::ChessType::Chariot);
    // Each side has two chariots. One is now face up, so one is left unseen.
    EXPECT_EQ(view.UnseenKinds(rules::Side::Red)[static_cast<int>(rules::ChessType::Chariot)], 1);
}

}  // namespace
