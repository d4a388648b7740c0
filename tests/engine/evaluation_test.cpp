// The static evaluation: its packed sums, its symmetry between the colours, the values that
// change with the phase, and king safety.

#include "engine/evaluation.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/search_board.h"

namespace {

using engine::Score;
using rules::Variant;

Score Evaluate(const std::string& fen) {
    std::string error;
    const auto view = engine::PlayerView::FromFen(fen, Variant::ChineseChess, &error);
    EXPECT_TRUE(view) << fen << ": " << error;
    if (!view) return 0;
    return engine::SearchBoard(*view, engine::HiddenKinds{}).Evaluate();
}

// The same position with the colours exchanged: the board turned half a turn, every piece
// of the other side, the other side to move.
std::string SwapColours(const std::string& fen) {
    const std::string board = fen.substr(0, fen.find(' '));
    std::string rest = fen.substr(fen.find(' ') + 1);
    std::string expanded;
    for (char c : board) {
        if (std::isdigit(static_cast<unsigned char>(c)))
            expanded.append(static_cast<std::size_t>(c - '0'), '1');
        else
            expanded += c;
    }
    std::string turned;
    for (auto it = expanded.rbegin(); it != expanded.rend(); ++it) {
        const char c = *it;
        turned += std::isupper(static_cast<unsigned char>(c))
                      ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                      : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::string packed;
    int run = 0;
    for (char c : turned) {
        if (c == '1') {
            ++run;
            continue;
        }
        if (run > 0) packed += static_cast<char>('0' + run), run = 0;
        packed += c;
    }
    if (run > 0) packed += static_cast<char>('0' + run);
    rest[0] = rest[0] == 'w' ? 'b' : 'w';
    return packed + " " + rest;
}

TEST(Evaluation, PackedSumsStayInsideTheirFields) {
    for (Variant v : {Variant::ChineseChess, Variant::Hanvel})
        EXPECT_LT(engine::LargestSum(v), engine::kFieldLimit) << static_cast<int>(v);
    for (Variant v : {Variant::ChineseChess, Variant::Hanvel})
        EXPECT_GE(engine::SmallestField(v), 0) << static_cast<int>(v);
}

TEST(Evaluation, TheOpeningIsWorthTheMoveOnly) {
    const Score red =
        Evaluate("rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1");
    const Score black =
        Evaluate("rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b - - 0 1");
    EXPECT_EQ(red, black);
    EXPECT_GT(red, 0);
    EXPECT_LT(red, 30);
}

// Positions of every phase, with attacks on both kings and open cannon files.
const char* const kPositions[] = {
    "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1",
    "r1bakab1r/9/1cn3nc1/p1p1p1p1p/9/2P6/P3P1P1P/1C2C1N2/9/RNBAKAB1R b - - 0 1",
    "2bak4/4a4/4b1N2/p3R3p/2p6/6r2/P1P5P/4C4/4A4/2BAK1B2 w - - 0 1",
    "3k5/4a4/4c4/4P4/9/9/9/9/4n4/4K4 b - - 0 1",
    "4k4/9/9/9/9/2N6/9/9/3p5/3K5 w - - 0 1",
    "3ak4/4a4/9/9/2r6/9/4R4/9/9/3K5 w - - 12 1",
    "4ka3/4a4/4b4/2R6/9/9/9/9/4A4/3K1c3 b - - 30 1",
    "2bak4/9/4b4/p3p4/9/2P6/4P4/1C2C4/9/2BRK4 w - - 0 1",
    "3k5/9/9/9/4p4/9/2r6/4C4/9/3K1R3 b - - 0 1",
};

TEST(Evaluation, ExchangingTheColoursKeepsTheScore) {
    for (const char* fen : kPositions) {
        const std::string swapped = SwapColours(fen);
        EXPECT_EQ(Evaluate(fen), Evaluate(swapped)) << fen << " / " << swapped;
    }
}

// Pairs that differ in one thing; the first is better for red, red to move in both.
struct Pair {
    const char* why;
    const char* better;
    const char* worse;
};

const Pair kPairs[] = {
    {"with every piece on the board a cannon is worth more than a horse",
     "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/R1BAKABNR w - - 0 1",
     "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C7/9/RNBAKABNR w - - 0 1"},
    {"in an ending a horse is worth more than a cannon",
     "3k5/9/9/9/2p3p2/9/2P3P2/4N4/9/4K4 w - - 0 1", "3k5/9/9/9/2p3p2/9/2P3P2/4C4/9/4K4 w - - 0 1"},
    {"a soldier across the river is worth more than one at home",
     "4k4/9/9/4P4/9/9/9/9/9/4K4 w - - 0 1", "4k4/9/9/9/9/9/4P4/9/9/4K4 w - - 0 1"},
    {"a horse in the corner with its legs free, the same pieces one step aside",
     "3k5/9/9/9/9/9/9/9/1C7/N1R1K4 w - - 0 1", "3k5/9/9/9/9/9/9/9/C8/NR2K4 w - - 0 1"},
    {"a chariot out of its corner", "4k4/9/9/9/9/9/9/9/9/3RK4 w - - 0 1",
     "4k4/9/9/9/9/9/9/9/9/R3K4 w - - 0 1"},
};

TEST(Evaluation, BetterPositionsScoreHigher) {
    for (const Pair& p : kPairs) EXPECT_GT(Evaluate(p.better), Evaluate(p.worse)) << p.why;
}

// King safety: the same attack is worth more against a king that lost its guards. Each case
// gives the attacker's pieces across the river and at home, once with the defender's guards
// and once without; the gain of crossing must grow when the guards are gone.
struct Attack {
    const char* why;
    const char* acrossGuarded;
    const char* homeGuarded;
    const char* acrossBare;
    const char* homeBare;
};

const Attack kAttacks[] = {
    {"chariot, horse and cannon against the advisors",
     "3akab2/9/4c1N2/9/2R6/9/9/4C4/9/4K4 w - - 0 1", "3akab2/9/4c4/9/9/9/2R6/4C1N2/9/4K4 w - - 0 1",
     "4k1b2/9/4c1N2/9/2R6/9/9/4C4/9/4K4 w - - 0 1", "4k1b2/9/4c4/9/9/9/2R6/4C1N2/9/4K4 w - - 0 1"},
    {"two chariots against advisors and elephants", "2bakab2/9/9/R7R/9/9/9/9/9/3K5 w - - 0 1",
     "2bakab2/9/9/9/9/9/9/9/9/R2K4R w - - 0 1", "4k4/9/9/R7R/9/9/9/9/9/3K5 w - - 0 1",
     "4k4/9/9/9/9/9/9/9/9/R2K4R w - - 0 1"},
};

TEST(Evaluation, AttacksWeighMoreAgainstAKingWithoutGuards) {
    for (const Attack& a : kAttacks) {
        const Score guarded = Evaluate(a.acrossGuarded) - Evaluate(a.homeGuarded);
        const Score bare = Evaluate(a.acrossBare) - Evaluate(a.homeBare);
        EXPECT_GT(bare, guarded + 20) << a.why;
    }
}

TEST(Evaluation, ACannonFacingTheKingWithNothingBetweenIsAThreat) {
    // A cannon across the river on the king's file or beside it, the file open or closed by
    // one of the king's own pieces.
    const Score open = Evaluate("3k5/9/9/3C5/9/9/9/9/9/4K4 w - - 0 1") -
                       Evaluate("3k5/9/9/4C4/9/9/9/9/9/4K4 w - - 0 1");
    const Score closed = Evaluate("3k5/3n5/9/3C5/9/9/9/9/9/4K4 w - - 0 1") -
                         Evaluate("3k5/3n5/9/4C4/9/9/9/9/9/4K4 w - - 0 1");
    EXPECT_GT(open, closed + 20);
}

// The terms of the leaf pass read from the pieces alone: a table of small positions and what
// each side's pieces count in them.
struct FileCase {
    const char* why;
    const char* fen;
    int chariotPalaceFile[2];  // red's, black's
    int cannonAimed[2];
    bool emptyCannon[2];  // against red's king, black's
};

const FileCase kFileCases[] = {
    {"a chariot on a palace file, open to the palace",
     "4k4/9/9/9/9/9/9/9/9/3RK4 w - - 0 1",
     {1, 0},
     {0, 0},
     {false, false}},
    {"the same chariot stopped by a soldier at the river",
     "4k4/9/9/9/3p5/9/9/9/9/3RK4 w - - 0 1",
     {0, 0},
     {0, 0},
     {false, false}},
    {"stopped only at the palace's front rank",
     "4k4/9/3p5/9/9/9/9/9/9/3RK4 w - - 0 1",
     {1, 0},
     {0, 0},
     {false, false}},
    {"a chariot off the palace files",
     "4k4/9/9/9/9/9/9/9/9/2R1K4 w - - 0 1",
     {0, 0},
     {0, 0},
     {false, false}},
    {"black's chariot inside red's palace",
     "4k4/9/9/9/9/9/9/9/3r5/4K4 w - - 0 1",
     {0, 1},
     {0, 0},
     {false, false}},
    {"a cannon behind two screens on the king's file",
     "4k4/9/9/9/4p4/9/4P4/4C4/9/3K5 w - - 0 1",
     {0, 0},
     {1, 0},
     {false, false}},
    {"behind one screen (a check)",
     "4k4/9/9/9/4p4/9/9/4C4/9/3K5 b - - 0 1",
     {0, 0},
     {0, 0},
     {false, false}},
    {"behind three screens",
     "4k4/4a4/9/9/4p4/9/4P4/4C4/9/3K5 w - - 0 1",
     {0, 0},
     {0, 0},
     {false, false}},
    {"with nothing between, across the river",
     "4k4/9/9/9/4C4/9/9/9/9/3K5 w - - 0 1",
     {0, 0},
     {0, 0},
     {false, true}},
    {"black's cannon behind a soldier and red's own advisor",
     "3k5/9/4c4/9/9/9/4P4/9/4A4/4K4 b - - 0 1",
     {0, 0},
     {0, 1},
     {false, false}},
};

engine::LeafFeatures Features(const std::string& fen) {
    std::string error;
    const auto view = engine::PlayerView::FromFen(fen, Variant::ChineseChess, &error);
    EXPECT_TRUE(view) << fen << ": " << error;
    if (!view) return {};
    return engine::ReadLeafFeatures(engine::SearchBoard(*view, engine::HiddenKinds{}));
}

TEST(Evaluation, FileTermsCountTheirPieces) {
    for (const FileCase& c : kFileCases) {
        const engine::LeafFeatures f = Features(c.fen);
        for (int side = 0; side < 2; ++side) {
            EXPECT_EQ(f.chariotPalaceFile[side], c.chariotPalaceFile[side]) << c.why << " " << side;
            EXPECT_EQ(f.cannonAimed[side], c.cannonAimed[side]) << c.why << " " << side;
            EXPECT_EQ(f.emptyCannon[side], c.emptyCannon[side]) << c.why << " " << side;
        }
    }
}

// A chariot's reach: the empty points along its file and rank up to the first piece or the
// edge, whatever stands there.
struct ReachCase {
    const char* fen;
    int reach[2];  // red's chariots, black's
};

const ReachCase kReachCases[] = {
    {"4k4/9/9/9/9/9/9/9/9/R3K4 w - - 0 1", {12, 0}},      // a0: up 9, right 3
    {"4k4/9/9/9/9/9/9/9/P8/R3K4 w - - 0 1", {3, 0}},      // its own soldier above it
    {"3k5/9/9/9/4r4/9/9/9/9/3K5 w - - 0 1", {0, 17}},     // e5: 4 up, 5 down, 4 and 4
    {"3k5/9/9/9/2R1r4/9/9/9/9/3K5 w - - 0 1", {12, 14}},  // facing each other on a rank
    {"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1", {4, 4}},
};

TEST(Evaluation, AChariotsReachCountsTheEmptyPoints) {
    for (const ReachCase& c : kReachCases) {
        const engine::LeafFeatures f = Features(c.fen);
        EXPECT_EQ(f.chariotMobility[0], c.reach[0]) << c.fen;
        EXPECT_EQ(f.chariotMobility[1], c.reach[1]) << c.fen;
    }
}

// Every term of the leaf pass counts the same for the other colour in the turned position.
TEST(Evaluation, LeafTermsFollowTheColours) {
    std::vector<std::string> fens(std::begin(kPositions), std::end(kPositions));
    for (const FileCase& c : kFileCases) fens.emplace_back(c.fen);
    for (const ReachCase& c : kReachCases) fens.emplace_back(c.fen);
    for (const std::string& fen : fens) {
        const engine::LeafFeatures a = Features(fen), b = Features(SwapColours(fen));
        for (int side = 0; side < 2; ++side) {
            const int other = 1 - side;
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(a.horseLegs[side][i], b.horseLegs[other][i]) << fen;
            for (int i = 0; i < engine::kAttackerKinds; ++i)
                EXPECT_EQ(a.attackers[side][i], b.attackers[other][i]) << fen;
            EXPECT_EQ(a.advisors[side], b.advisors[other]) << fen;
            EXPECT_EQ(a.elephants[side], b.elephants[other]) << fen;
            EXPECT_EQ(a.emptyCannon[side], b.emptyCannon[other]) << fen;
            EXPECT_EQ(a.chariotPalaceFile[side], b.chariotPalaceFile[other]) << fen;
            EXPECT_EQ(a.cannonAimed[side], b.cannonAimed[other]) << fen;
            EXPECT_EQ(a.chariotMobility[side], b.chariotMobility[other]) << fen;
        }
    }
}

}  // namespace
