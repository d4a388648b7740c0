#include "engine/evaluation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/search_board.h"
#include "rules/chase_limits.h"

namespace engine {

namespace {

using rules::Variant;

constexpr int kVariants = 2;
constexpr int kKinds = rules::kChessTypeCount;

// Packing: endgame in bits 0-12, middlegame in bits 13-25, phase in bits 26-30. Every side's
// sum keeps each field inside its bits (the kings carry a bias that keeps the sums positive;
// a test checks the largest sum), so the fields unpack exactly from any sum.
constexpr int kMiddleShift = 13;
constexpr int kPhaseShift = 26;
constexpr int kFieldMask = kFieldLimit - 1;
constexpr Score kKingBias = 1500;

constexpr Score Pack(Score middle, Score end, int phase) {
    return (phase << kPhaseShift) + (middle << kMiddleShift) + end;
}

int VariantIndex(Variant v) {
    return v == Variant::ChineseChess ? 0 : 1;
}

// The share of the phase a piece carries: the attacking pieces, the chariot most.
int PhaseOf(ChessType kind) {
    switch (kind) {
        case ChessType::Chariot:
            return 4;
        case ChessType::Horse:
        case ChessType::Cannon:
            return 2;
        default:
            return 0;
    }
}

// Standard game, middlegame and endgame material.
struct Material {
    Score middle, end;
};
Material StandardMaterial(ChessType kind) {
    switch (kind) {
        case ChessType::Soldier:
            return {90, 130};
        case ChessType::Advisor:
            return {200, 200};
        case ChessType::Elephant:
            return {200, 200};
        case ChessType::Horse:
            return {390, 460};  // the horse gains as the board empties
        case ChessType::Cannon:
            return {460, 410};  // the cannon loses its screens
        case ChessType::Chariot:
            return {920, 960};
        default:
            return {0, 0};
    }
}

// Standard game piece-square terms for red, written as red sees the board: the first row is
// black's back rank (y = 9), the last red's own (y = 0). Black uses the point mirrored
// through the board's centre.
using Table = int[10][9];

// clang-format off
constexpr Table kSoldierMiddle = {
    { 10,  20,  30,  40,  50,  40,  30,  20,  10},  // the last rank: sideways only
    { 50,  70,  95, 120, 130, 120,  95,  70,  50},  // before the palace
    { 50,  70,  90, 110, 120, 110,  90,  70,  50},
    { 50,  60,  75,  90, 100,  90,  75,  60,  50},
    { 40,  50,  60,  65,  70,  65,  60,  50,  40},  // just across the river
    {  0,   0,  10,   0,  20,   0,  10,   0,   0},  // at the river's edge
    {  0,   0,   0,   0,   5,   0,   0,   0,   0},  // start rank
    {  0,   0,   0,   0,   0,   0,   0,   0,   0},
    {  0,   0,   0,   0,   0,   0,   0,   0,   0},
    {  0,   0,   0,   0,   0,   0,   0,   0,   0},
};

constexpr Table kSoldierEnd = {
    { 10,  20,  30,  40,  50,  40,  30,  20,  10},
    { 60,  80, 100, 120, 120, 120, 100,  80,  60},
    { 60,  80, 100, 110, 110, 110, 100,  80,  60},
    { 60,  70,  85,  95, 100,  95,  85,  70,  60},
    { 50,  60,  65,  70,  75,  70,  65,  60,  50},
    {  5,   0,  15,   0,  20,   0,  15,   0,   5},
    {  0,   0,   0,   0,   5,   0,   0,   0,   0},
    {  0,   0,   0,   0,   0,   0,   0,   0,   0},
    {  0,   0,   0,   0,   0,   0,   0,   0,   0},
    {  0,   0,   0,   0,   0,   0,   0,   0,   0},
};

constexpr Table kHorseMiddle = {
    {  0,  -5,   5,   0, -10,   0,   5,  -5,   0},  // the enemy's back rank
    {  0,  15,  40,  30,  10,  30,  40,  15,   0},  // beside the palace: the best attack
    {  5,  20,  30,  35,  25,  35,  30,  20,   5},
    {  5,  15,  25,  30,  30,  30,  25,  15,   5},
    {  0,  10,  20,  25,  20,  25,  20,  10,   0},  // across the river
    {  0,  10,  15,  15,  15,  15,  15,  10,   0},
    { -5,   5,  10,  10,  15,  10,  10,   5,  -5},
    { -5,   5,  15,   5,   5,   5,  15,   5,  -5},  // the usual developed squares
    {-10,  -5,   0,  -5, -20,  -5,   0,  -5, -10},  // blocking its own palace
    {-20, -20, -10, -10, -15, -10, -10, -20, -20},  // not developed
};

constexpr Table kHorseEnd = {
    {-10,  -5,   0,   0,  -5,   0,   0,  -5, -10},
    {  0,  10,  25,  25,  20,  25,  25,  10,   0},
    {  0,  15,  25,  30,  30,  30,  25,  15,   0},
    {  0,  15,  25,  30,  30,  30,  25,  15,   0},
    {  0,  10,  20,  25,  25,  25,  20,  10,   0},
    { -5,   5,  15,  20,  20,  20,  15,   5,  -5},
    { -5,   5,  10,  15,  15,  15,  10,   5,  -5},
    {-10,   0,   5,   5,   5,   5,   5,   0, -10},
    {-15,  -5,   0,   0,  -5,   0,   0,  -5, -15},
    {-20, -10,  -5,  -5, -10,  -5,  -5, -10, -20},
};

constexpr Table kChariotMiddle = {
    { 10,  15,  10,  15,  10,  15,  10,  15,  10},
    { 15,  20,  20,  25,  25,  25,  20,  20,  15},  // the enemy's second rank
    { 10,  15,  15,  20,  20,  20,  15,  15,  10},
    { 10,  15,  15,  20,  20,  20,  15,  15,  10},
    { 10,  15,  15,  20,  20,  20,  15,  15,  10},  // the river
    { 10,  15,  15,  20,  20,  20,  15,  15,  10},
    {  5,  10,  10,  15,  15,  15,  10,  10,   5},
    {  0,  10,  10,  15,  10,  15,  10,  10,   0},
    { -5,   5,   5,  10,   5,  10,   5,   5,  -5},  // the rib files (d, f) are best
    {-30,  -5,  -5,   5,  -5,   5,  -5,  -5, -30},  // in its corner it does nothing
};

constexpr Table kChariotEnd = {
    {  5,  10,  10,  15,  15,  15,  10,  10,   5},
    { 10,  15,  15,  20,  20,  20,  15,  15,  10},
    { 10,  15,  15,  15,  15,  15,  15,  15,  10},
    {  5,  10,  10,  15,  15,  15,  10,  10,   5},
    {  5,  10,  10,  15,  15,  15,  10,  10,   5},
    {  5,  10,  10,  15,  15,  15,  10,  10,   5},
    {  0,   5,   5,  10,  10,  10,   5,   5,   0},
    {  0,   5,   5,  10,  10,  10,   5,   5,   0},
    {  0,   5,   5,  10,  10,  10,   5,   5,   0},
    { -5,   0,   0,   5,   5,   5,   0,   0,  -5},
};

constexpr Table kCannonMiddle = {
    { 10,  10,   0, -10, -15, -10,   0,  10,  10},  // at the bottom it pins the back rank
    {  5,   5,   0,  -5, -10,  -5,   0,   5,   5},
    {  5,   5,   0,  -5,   5,  -5,   0,   5,   5},
    {  0,   5,   5,   5,  10,   5,   5,   5,   0},
    {  0,   5,   5,   5,  10,   5,   5,   5,   0},
    {  0,   5,   5,   5,  10,   5,   5,   5,   0},
    {  0,   0,   5,   5,  10,   5,   5,   0,   0},
    {  0,   5,   5,   5,  20,   5,   5,   5,   0},  // the central cannon
    {  0,   0,   0,   5,  10,   5,   0,   0,   0},
    {  0,   0,   0,   5,   5,   5,   0,   0,   0},
};

constexpr Table kCannonEnd = {
    {  0,   0,   0,   0,   0,   0,   0,   0,   0},
    {  0,   0,   0,   0,   0,   0,   0,   0,   0},
    {  0,   0,   0,   0,   0,   0,   0,   0,   0},
    {  0,   0,   0,   5,   5,   5,   0,   0,   0},
    {  0,   0,   0,   5,   5,   5,   0,   0,   0},
    {  0,   0,   0,   5,   5,   5,   0,   0,   0},
    {  0,   0,   0,   5,   5,   5,   0,   0,   0},
    {  0,   0,   0,   5,   5,   5,   0,   0,   0},
    {  0,   0,   0,   0,   5,   0,   0,   0,   0},
    {  0,   0,   0,   0,   0,   0,   0,   0,   0},
};
// clang-format on

// Palace and elephant squares, red's side (x, y): a value for each, 0 elsewhere.
int StandardGuard(ChessType kind, int x, int y) {
    if (kind == ChessType::Advisor) {
        if (x == 4 && y == 1) return 10;  // the advisor in the palace centre guards both sides
        return y == 0 ? 0 : -5;
    }
    if (kind == ChessType::Elephant) {
        if (x == 4 && y == 2) return 10;
        if (y == 0) return 0;
        return (x == 0 || x == 8) ? -5 : -2;
    }
    return 0;
}

int StandardKing(int x, int y, bool end) {
    if (end) return (y == 2 ? -10 : 0) + (x == 4 ? 0 : 5);  // off the middle file it holds one
    return -25 * y - 8 * std::abs(x - 4);                   // at home, where the advisors cover it
}

Material StandardSquare(ChessType kind, int x, int y) {
    const int r = 9 - y;
    switch (kind) {
        case ChessType::Soldier:
            return {kSoldierMiddle[r][x], kSoldierEnd[r][x]};
        case ChessType::Horse:
            return {kHorseMiddle[r][x], kHorseEnd[r][x]};
        case ChessType::Chariot:
            return {kChariotMiddle[r][x], kChariotEnd[r][x]};
        case ChessType::Cannon:
            return {kCannonMiddle[r][x], kCannonEnd[r][x]};
        case ChessType::Advisor:
        case ChessType::Elephant: {
            const int v = StandardGuard(kind, x, y);
            return {v, v};
        }
        case ChessType::King:
            return {StandardKing(x, y, false), StandardKing(x, y, true)};
        default:
            return {0, 0};
    }
}

// Hidden-piece variant: one value for the whole game, for a red piece at (x, y).
int HiddenPositional(ChessType kind, int x, int y) {
    const int centre = 4 - std::abs(x - 4);  // 0 on the edge files, 4 on the middle file
    switch (kind) {
        case ChessType::Soldier: {
            if (y <= 4) return y == 4 ? 10 : 0;
            int v = 90 + 10 * (y - 5) + 6 * centre;  // a crossed soldier is worth about double
            if (y == 9) v -= 50;                     // on the last rank it only steps sideways
            return v;
        }
        case ChessType::Horse: {
            static constexpr int kRank[10] = {-20, -5, 5, 10, 15, 20, 25, 25, 15, 0};
            int v = kRank[y] + 4 * centre;
            if (x == 0 || x == 8) v -= 15;
            return v;
        }
        case ChessType::Chariot: {
            static constexpr int kRank[10] = {-10, 0, 0, 5, 10, 10, 10, 15, 10, 5};
            return kRank[y] + 2 * centre;
        }
        case ChessType::Cannon: {
            int v = y <= 3 ? 2 * centre : 5 + centre;
            if (x == 4 && y <= 4) v += 15;  // the central cannon
            if (y == 9) v -= 5;
            return v;
        }
        case ChessType::Elephant:
            return y <= 4 ? 5 : 10;
        case ChessType::Advisor:
            return 2 * centre + (y >= 5 ? 10 : 0);
        case ChessType::King:
            return -15 * y - 10 * std::abs(x - 4);
        case ChessType::None:
            return 0;
    }
    return 0;
}

Score PackedValue(Variant variant, ChessType kind, int x, int y) {
    Score middle = 0, end = 0;
    if (variant == Variant::ChineseChess) {
        const Material m = StandardMaterial(kind), p = StandardSquare(kind, x, y);
        middle = m.middle + p.middle;
        end = m.end + p.end;
    } else {
        middle = end = MaterialValue(variant, kind) + HiddenPositional(kind, x, y);
    }
    if (kind == ChessType::King) middle += kKingBias, end += kKingBias;
    return Pack(middle, end, PhaseOf(kind));
}

struct Tables {
    // [variant][side][kind][square]
    Score v[kVariants][rules::kSideCount][kKinds][rules::kMailboxSize] = {};

    Tables() {
        for (Variant variant : {Variant::ChineseChess, Variant::Hanvel}) {
            for (int side = 0; side < rules::kSideCount; ++side) {
                for (int k = 1; k < kKinds; ++k) {
                    const auto kind = static_cast<ChessType>(k);
                    for (int y = 0; y < rules::kBoardHeight; ++y) {
                        for (int x = 0; x < rules::kBoardWidth; ++x) {
                            // Black's table is red's seen through the board's centre.
                            const int rx = side == 0 ? x : 8 - x, ry = side == 0 ? y : 9 - y;
                            v[VariantIndex(variant)][side][k][rules::MakeSquare(x, y)] =
                                PackedValue(variant, kind, rx, ry);
                        }
                    }
                }
            }
        }
    }
};

const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

// The terms read at a leaf of the standard game, in one pass over the pieces' squares: king
// safety (the attackers across the river weighed against the guards, advisors and elephants,
// the king has left) and horses hemmed in by pieces on their legs.
struct LeafTerms {
    Score danger[2] = {0, 0};    // what each side's king suffers, in centipawns
    Score activity[2] = {0, 0};  // each side's horses' free legs
};

// By the number of a horse's legs that are free (a blocked leg closes two jumps).
constexpr Score kHorseLegs[5] = {-40, -18, -4, 4, 8};

int AttackWeight(ChessType kind, int x, int crossedRank) {
    switch (kind) {
        case ChessType::Chariot:
            return 4;
        case ChessType::Horse:
        case ChessType::Cannon:
            return 3;
        case ChessType::Soldier:  // only near the palace
            return crossedRank >= 7 && x >= 2 && x <= 6 ? 2 : 0;
        default:
            return 0;
    }
}

LeafTerms ReadLeafTerms(const SearchBoard& board) {
    LeafTerms out;
    int weight[2] = {0, 0}, attackers[2] = {0, 0};  // by the side attacked
    int advisors[2] = {0, 0}, elephants[2] = {0, 0};
    int cannonFiles[2] = {0, 0};  // by the side attacked: a bit per file of an attacking cannon
    for (int h = 0; h < rules::kChessCount; ++h) {
        const Square s = board.SquareOf(static_cast<Handle>(h));
        if (s == rules::kNoSquare) continue;
        const Cell c = board.At(s);
        const int side = rules::Index(rules::SideOf(c));
        const ChessType kind = rules::KindOf(c);
        if (kind == ChessType::Advisor) {
            ++advisors[side];
            continue;
        }
        if (kind == ChessType::Elephant) {
            ++elephants[side];
            continue;
        }
        if (kind == ChessType::Horse) {
            int free = 0;
            for (int d : rules::kOrthogonal) free += board.At(s + d) == rules::kEmpty;
            out.activity[side] += kHorseLegs[free];
        }
        const int x = rules::FileOf(s);
        const int rank = side == 0 ? rules::RankOf(s) : 9 - rules::RankOf(s);
        if (rank < 5) continue;  // still on its own side of the river
        const int w = AttackWeight(kind, x, rank);
        if (w == 0) continue;
        weight[1 - side] += w;
        ++attackers[1 - side];
        if (kind == ChessType::Cannon) cannonFiles[1 - side] |= 1 << x;
    }
    for (int side = 0; side < 2; ++side) {
        const Square king = board.KingSquare(static_cast<Side>(side));
        if (king == rules::kNoSquare) continue;
        Score danger = 0;
        if (attackers[side] >= 2) {
            const int missing = 3 * (2 - advisors[side]) + 2 * (2 - elephants[side]);
            danger = weight[side] * weight[side] * (4 + missing) / 8;
        }
        // A cannon on the king's file with nothing between: the king cannot leave the file's
        // squares freely and every piece that steps in front of it gives check.
        const int kx = rules::FileOf(king);
        if (cannonFiles[side] & (1 << kx)) {
            const int step = side == 0 ? rules::kUp : rules::kDown;
            Square t = king + step;
            while (board.At(t) == rules::kEmpty) t += step;
            if (rules::KindOf(board.At(t)) == ChessType::Cannon &&
                rules::SideOf(board.At(t)) != static_cast<Side>(side))
                danger += 40;
        }
        out.danger[side] = danger;
    }
    return out;
}

// The leaf terms of recent positions, one small table per thread: the search meets the same
// position again and again (transpositions, the quiescence search's stand-pat).
struct TermCacheEntry {
    std::uint64_t key = 0;
    Score redTerms = 0;
    bool valid = false;
};
constexpr std::size_t kTermCacheSize = 1 << 14;

Score RedLeafTerms(const SearchBoard& board) {
    thread_local std::array<TermCacheEntry, kTermCacheSize> cache{};
    const std::uint64_t key = board.Key();
    TermCacheEntry& e = cache[key & (kTermCacheSize - 1)];
    if (e.valid && e.key == key) return e.redTerms;
    const LeafTerms t = ReadLeafTerms(board);
    e = {key, t.activity[0] - t.danger[0] - (t.activity[1] - t.danger[1]), true};
    return e.redTerms;
}

}  // namespace

Score MaterialValue(Variant variant, ChessType kind) {
    const bool hidden = variant == Variant::Hanvel;
    switch (kind) {
        case ChessType::Soldier:
            return 100;
        case ChessType::Cannon:
            return 450;
        case ChessType::Horse:
            return 400;
        case ChessType::Chariot:
            return 900;
        case ChessType::Elephant:
            return hidden ? 230 : 200;
        case ChessType::Advisor:
            return hidden ? 230 : 200;
        case ChessType::King:
            return 0;  // never traded: its capture ends the match
        case ChessType::None:
            return 0;
    }
    return 0;
}

Score PieceSquareValue(Variant variant, Side owner, ChessType kind, Square s) {
    return GetTables().v[VariantIndex(variant)][rules::Index(owner)][static_cast<int>(kind)][s];
}

Score FaceDownValue(Variant variant, const std::array<int, rules::kChessTypeCount>& unseenKinds) {
    int count = 0, sum = 0, phase = 0;
    for (int k = 1; k < kKinds; ++k) {
        if (k == static_cast<int>(ChessType::King)) continue;
        count += unseenKinds[k];
        sum += unseenKinds[k] * MaterialValue(variant, static_cast<ChessType>(k));
        phase += unseenKinds[k] * PhaseOf(static_cast<ChessType>(k));
    }
    if (count == 0) return 0;
    return Pack(sum / count, sum / count, (phase + count / 2) / count);
}

Score StartKindValue(Variant variant, ChessType kind) {
    const Score v = MaterialValue(variant, kind);
    return Pack(v, v, PhaseOf(kind));
}

PackedFields Unpack(Score packed) {
    return {(packed >> kMiddleShift) & kFieldMask, packed & kFieldMask, packed >> kPhaseShift};
}

Score LargestSum(Variant variant) {
    Score largest = 0;
    for (int side = 0; side < rules::kSideCount; ++side) {
        Score middle = 0, end = 0;
        for (ChessType kind : rules::kSetTypes) {
            Score bestMiddle = 0, bestEnd = 0;
            for (Square s = 0; s < rules::kMailboxSize; ++s) {
                const Score v =
                    GetTables().v[VariantIndex(variant)][side][static_cast<int>(kind)][s];
                bestMiddle = std::max(bestMiddle, Unpack(v).middle);
                bestEnd = std::max(bestEnd, Unpack(v).end);
            }
            middle += bestMiddle;
            end += bestEnd;
        }
        largest = std::max({largest, middle, end});
    }
    return largest;
}

Score FinalScore(Score us, Score them, int noEatCount) {
    constexpr Score kTempo = 10;
    const PackedFields a = Unpack(us), b = Unpack(them);
    const int phase = std::min(a.phase + b.phase, kFullPhase);
    const Score middle = a.middle - b.middle, end = a.end - b.end;
    Score s = (middle * phase + end * (kFullPhase - phase)) / kFullPhase + kTempo;
    // The longer nobody captures, the nearer the draw: an advantage that cannot be turned
    // into a capture soon is worth less.
    constexpr int kFrom = 16;
    constexpr int kSpan = rules::ChaseLimits::kNoEatDrawCount;
    if (noEatCount > kFrom) s = s * (kSpan + kFrom - noEatCount) / kSpan;
    return s;
}

Score EvaluatePosition(const SearchBoard& board, Score redSum, Score blackSum) {
    const bool red = board.SideToMove() == Side::Red;
    Score s =
        FinalScore(red ? redSum : blackSum, red ? blackSum : redSum, board.Limits().noEatCount);
    if (board.GetVariant() == Variant::ChineseChess) {
        const Score redTerms = RedLeafTerms(board);
        s += red ? redTerms : -redTerms;
    }
    return s;
}

}  // namespace engine
