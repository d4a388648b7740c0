/*
 * Checks the FEN reader and writer against each other and against fixed texts. Accepted input is
 * parsed, written back and compared in its normalized form; refused input must leave a message
 * that tells what is wrong and where. Positions also go through a Board and back, and randomly
 * damaged texts look for input that passes the reader but cannot be used afterwards.
 */
#include "rules/fen.h"

#include <gtest/gtest.h>

#include <random>

#include "rules/move_rules.h"

namespace rules_test {
namespace {

using namespace rules;

TEST(Fen, StartPositionRoundTrips) {
    std::string error;
    const auto pos = ParseFen(kStartFen, &error);
    ASSERT_TRUE(pos) << error;
    EXPECT_EQ(ToFen(*pos), kStartFen);
    EXPECT_EQ(pos->sideToMove, Side::Red);
    // Red at the bottom, files a to i from the left.
    EXPECT_EQ(pos->At({0, 0}), (FenPiece{ChessType::Chariot, Side::Red}));
    EXPECT_EQ(pos->At({4, 0}), (FenPiece{ChessType::King, Side::Red}));
    EXPECT_EQ(pos->At({1, 2}), (FenPiece{ChessType::Cannon, Side::Red}));
    EXPECT_EQ(pos->At({7, 9}), (FenPiece{ChessType::Horse, Side::Black}));
    EXPECT_EQ(pos->At({4, 9}), (FenPiece{ChessType::King, Side::Black}));
}

// The first row uses h and e for horse and elephant, which are written back as n and b. Missing
// fields are filled in as "- - 0 1", and blanks around and between the fields are dropped. The
// fourth row shows that a position without a red king is accepted. A null `normalized` marks a
// refusal: "3K1" covers only 3 + 1 + 1 = 5 points.
TEST(Fen, ReadsTheCommonVariantsOfTheNotation) {
    struct Case {
        const char* fen;
        const char* normalized;
    };
    const Case cases[] = {
        {"rheakaehr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RHEAKAEHR w",
         "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1"},
        {"4k4/9/9/9/9/9/9/9/9/4K4 b - - 12 30", "4k4/9/9/9/9/9/9/9/9/4K4 b - - 12 30"},
        {"  4k4/9/9/9/9/9/9/9/9/4K4   w  ", "4k4/9/9/9/9/9/9/9/9/4K4 w - - 0 1"},
        {"3k5/9/9/9/9/9/9/9/9/9 w - -", "3k5/9/9/9/9/9/9/9/9/9 w - - 0 1"},
        {"4k4/9/9/9/9/9/9/9/9/3K1 w", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        std::string error;
        const auto pos = ParseFen(c.fen, &error);
        if (!c.normalized) {
            EXPECT_FALSE(pos);
            continue;
        }
        ASSERT_TRUE(pos) << error;
        EXPECT_EQ(ToFen(*pos), c.normalized);
    }
}

// Rows are counted from the top and ranks from the bottom, so rank = 11 - row: row 4 is rank 7.
// Columns count points, so in "p1x" the x stands at column 3.
TEST(Fen, MalformedFenIsRejectedWithWhatAndWhere) {
    struct Case {
        const char* fen;
        const char* message;
    };
    const Case cases[] = {
        {"", "FEN is empty"},
        {"   ", "FEN is empty"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/RNBAKABNR w", "9 rows"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR/9 w", "11 rows"},
        {"rnbakabn/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w",
         "row 1 (rank 10) is 8 points wide"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNRR w",
         "row 10 (rank 1) is wider than 9"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/55/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w",
         "row 5 (rank 6) is wider than 9"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9//P1P1P1P1P/1C5C1/9/RNBAKABNR w",
         "row 6 (rank 5) is 0 points wide"},
        {"rnbakabnr/9/1c5c1/p1x1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w",
         "unknown piece letter 'x' in row 4 (rank 7) at column 3"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/0/RNBAKABNR w",
         "unknown piece letter '0' in row 9 (rank 2)"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR", "no side to move"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR x", "side to move is 'x'"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C2C1/9/RNBAKABNR w",
         "red has 3 cannon pieces; a set has 2"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/pp7/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w",
         "black has 7 soldier pieces"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/4K4/RNBAKABNR w", "red has 2 king"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/4K4/P1P1P1P1P/1C5C1/9/RNBA1ABNR w",
         "red king on e5 is outside its palace"},
        {"rnba1abnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNk w",
         "black king on i1 is outside its palace"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w KQ - 0 1",
         "castling field is 'KQ'"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - e3 0 1",
         "en-passant field is 'e3'"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - x 1",
         "halfmove clock 'x'"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 -1",
         "fullmove number '-1'"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1 9", "at most 6"},
        {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR\tw", "control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        std::string error;
        EXPECT_FALSE(ParseFen(c.fen, &error));
        // Only a part of the message has to match, so the wording around it may change, but the
        // fragments in the table may not.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(Fen, RandomDamageNeverBreaksTheReader) {
    // The fixed seed makes each run damage the text in the same way, so a failure can be repeated.
    std::mt19937 rng(9);
    const std::string alphabet = "rnbakcpRNBAKCPehEH0123456789/ -wbx\x01\xff";
    const std::string start(kStartFen);
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string s = start;
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // The position may be one past the end. That is a valid place to insert, while
            // replacing and erasing have to leave it alone, which is why both test `at` first.
            const size_t at = rng() % (s.size() + 1);
            const char c = alphabet[rng() % alphabet.size()];
            switch (rng() % 3) {
                case 0:
                    if (at < s.size()) s[at] = c;
                    break;
                case 1:
                    s.insert(s.begin() + static_cast<long>(at), c);
                    break;
                default:
                    if (at < s.size()) s.erase(at, 1);
                    break;
            }
        }
        std::string error;
        const auto pos = ParseFen(s, &error);
        if (!pos) {
            EXPECT_FALSE(error.empty()) << s;
            continue;
        }
        ++accepted;
        // What is accepted reads back the same and gives a usable board.
        const auto again = ParseFen(ToFen(*pos), &error);
        ASSERT_TRUE(again) << s << ": " << error;
        // Compares the points and not the texts, because the damaged input may use another
        // spelling than the one ToFen writes.
        EXPECT_EQ(again->points, pos->points);
        const Board board = BoardFromFen(*pos);
        // The targets are not looked at; the calls only have to survive any accepted position.
        // Pieces the FEN does not place are off the board and are skipped.
        for (const Chess& c : board.Chesses()) {
            if (c.grid.OnBoard())
                MoveTargetsOf(board, c.owner, static_cast<ChessId>(c.originalIndex));
        }
    }
    // Guards the loop itself: if nearly all texts were refused, the checks on accepted ones would
    // pass without having tested much.
    EXPECT_GT(accepted, 100);
}

TEST(Fen, BoardRoundTripFromBothOrientations) {
    const auto pos = ParseFen("2bak4/9/3a5/p3N3p/2b6/6B2/P3r3P/4B4/4A4/3AK1C2 b - - 0 1", nullptr);
    ASSERT_TRUE(pos);
    const Board board = BoardFromFen(*pos);
    // The side to move is handed to FenFromBoard separately, and it has to be black here to give
    // the " b " of the text above.
    EXPECT_EQ(ToFen(FenFromBoard(board, Side::Black)), ToFen(*pos));
    // The fourth row from the top, "p3N3p", is rank 7, so y = 6, and the N comes after one piece
    // and three empty points, so x = 4.
    EXPECT_EQ(board.GetChessInGrid(4, 6)->type, ChessType::Horse);  // N on e7
    EXPECT_EQ(board.GetChessInGrid(4, 3)->owner, Side::Black);      // r on e4
}

TEST(Fen, SquareAndMoveNames) {
    // A name is the file letter, a for x = 0, followed by y + 1, so {7, 2} is h3. The top rank
    // takes two digits, as in a10, so square names are not all of one length.
    EXPECT_EQ(MoveName({7, 2}, {4, 2}), "h3e3");
    EXPECT_EQ(SquareName({0, 9}), "a10");
    EXPECT_EQ(SquareName({8, 0}), "i1");
}

}  // namespace
}  // namespace rules_test
