#include "engine/evaluation.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/fitted_weights.h"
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

const EvalWeights& W() {
    return kFittedWeights;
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
        const int k = static_cast<int>(kind);
        middle = W().material[k][0] + W().square[k][0][y][x];
        end = W().material[k][1] + W().square[k][1][y][x];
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

bool NearPalace(int x, int crossedRank) {
    return crossedRank >= 7 && x >= 2 && x <= 6;
}

int AttackerIndex(ChessType kind) {
    switch (kind) {
        case ChessType::Chariot:
            return static_cast<int>(engine::Attacker::Chariot);
        case ChessType::Horse:
            return static_cast<int>(engine::Attacker::Horse);
        case ChessType::Cannon:
            return static_cast<int>(engine::Attacker::Cannon);
        case ChessType::Soldier:
            return static_cast<int>(engine::Attacker::Soldier);
        default:
            return -1;
    }
}

// How far the ray from s by step runs over empty points (0: the next point is taken).
int OpenRun(const SearchBoard& board, Square s, int step) {
    int run = 0;
    for (Square t = s + step; board.At(t) == rules::kEmpty; t += step) ++run;
    return run;
}

// Tapered by the phase, times kFullPhase (divided once, when all are summed).
Score Tapered(const int (&v)[kPhases], int phase) {
    return v[0] * phase + v[1] * (kFullPhase - phase);
}

// The leaf terms of recent positions, one small table per thread: the search meets the same
// position again and again (transpositions, the quiescence search's stand-pat).
struct TermCacheEntry {
    std::uint64_t key = 0;
    Score redTerms = 0;
    bool valid = false;
};
constexpr std::size_t kTermCacheSize = 1 << 14;

// The phase is the board's own (its pieces), so the key covers it.
Score RedLeafTerms(const SearchBoard& board, int phase) {
    thread_local std::array<TermCacheEntry, kTermCacheSize> cache{};
    const std::uint64_t key = board.Key();
    TermCacheEntry& e = cache[key & (kTermCacheSize - 1)];
    if (e.valid && e.key == key) return e.redTerms;
    e = {key, RedLeafScore(ReadLeafFeatures(board), phase, W()), true};
    return e.redTerms;
}

}  // namespace

LeafFeatures ReadLeafFeatures(const SearchBoard& board) {
    LeafFeatures out;
    int cannonFiles[2] = {0, 0};  // by the side attacked: a bit per file of a crossed cannon
    for (int h = 0; h < rules::kChessCount; ++h) {
        const Square s = board.SquareOf(static_cast<Handle>(h));
        if (s == rules::kNoSquare) continue;
        const Cell c = board.At(s);
        const int side = rules::Index(rules::SideOf(c));
        const ChessType kind = rules::KindOf(c);
        if (kind == ChessType::Advisor) {
            ++out.advisors[side];
            continue;
        }
        if (kind == ChessType::Elephant) {
            ++out.elephants[side];
            continue;
        }
        if (kind == ChessType::Horse) {
            int free = 0;
            for (int d : rules::kOrthogonal) free += board.At(s + d) == rules::kEmpty;
            ++out.horseLegs[side][free];
        }
        const int x = rules::FileOf(s);
        const int rank = side == 0 ? rules::RankOf(s) : 9 - rules::RankOf(s);
        if (kind == ChessType::Chariot) {
            for (int d : rules::kOrthogonal) out.chariotMobility[side] += OpenRun(board, s, d);
        }
        if (kind == ChessType::Chariot && x >= 3 && x <= 5) {
            // Nothing stops it before the enemy palace (rank 7 from its side on).
            const int step = side == 0 ? rules::kUp : rules::kDown;
            if (rank + OpenRun(board, s, step) + 1 >= 7) ++out.chariotPalaceFile[side];
        }
        if (rank < 5) continue;  // still on its own side of the river
        if (kind == ChessType::Soldier && !NearPalace(x, rank)) continue;
        const int a = AttackerIndex(kind);
        if (a < 0) continue;
        ++out.attackers[1 - side][a];
        if (kind == ChessType::Cannon) cannonFiles[1 - side] |= 1 << x;
    }
    for (int side = 0; side < 2; ++side) {
        const Square king = board.KingSquare(static_cast<Side>(side));
        if (king == rules::kNoSquare) continue;
        // Up the king's file: the first piece, then the ones behind it.
        const int step = side == 0 ? rules::kUp : rules::kDown;
        const Square first = king + step * (OpenRun(board, king, step) + 1);
        const auto enemyCannon = [&](Square t) {
            return rules::KindOf(board.At(t)) == ChessType::Cannon &&
                   rules::SideOf(board.At(t)) != static_cast<Side>(side);
        };
        // A crossed cannon with nothing between: the king cannot leave the file's squares
        // freely and every piece that steps in front of it gives check.
        if ((cannonFiles[side] & (1 << rules::FileOf(king))) && enemyCannon(first))
            out.emptyCannon[side] = true;
        // A cannon behind two screens: take one away, or move it aside, and it checks.
        if (board.At(first) != rules::kOffboard) {
            const Square second = first + step * (OpenRun(board, first, step) + 1);
            if (board.At(second) != rules::kOffboard &&
                enemyCannon(second + step * (OpenRun(board, second, step) + 1)))
                ++out.cannonAimed[1 - side];
        }
    }
    return out;
}

Score RedLeafScore(const LeafFeatures& f, int phase, const EvalWeights& w) {
    Score terms[2] = {0, 0};  // each side's own, positive for the side
    for (int side = 0; side < 2; ++side) {
        Score s = 0;
        for (int free = 0; free < 5; ++free) s += f.horseLegs[side][free] * w.horseLegs[free];
        int attackers = 0, weight = 0;
        for (int a = 0; a < kAttackerKinds; ++a) {
            attackers += f.attackers[side][a];
            weight += f.attackers[side][a] * w.attack[a];
        }
        if (attackers >= 2) {
            const int missing =
                w.danger[1] * (2 - f.advisors[side]) + w.danger[2] * (2 - f.elephants[side]);
            s -= weight * weight * (w.danger[0] + missing) / 8;
        }
        if (f.emptyCannon[side]) s -= w.emptyCannon;
        s += (f.chariotPalaceFile[side] * Tapered(w.chariotPalaceFile, phase) +
              f.cannonAimed[side] * Tapered(w.cannonAimed, phase) +
              f.chariotMobility[side] * Tapered(w.chariotMobility, phase)) /
             kFullPhase;
        terms[side] = s;
    }
    return terms[0] - terms[1];
}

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

Score SmallestField(Variant variant) {
    Score smallest = kFieldLimit;
    for (int side = 0; side < rules::kSideCount; ++side) {
        for (int k = 1; k < kKinds; ++k) {
            for (int y = 0; y < rules::kBoardHeight; ++y) {
                for (int x = 0; x < rules::kBoardWidth; ++x) {
                    // Unpack cannot show a negative field, so the fields are read back from
                    // the values the tables were built from.
                    const auto kind = static_cast<ChessType>(k);
                    const int rx = side == 0 ? x : 8 - x, ry = side == 0 ? y : 9 - y;
                    const int middle = kind == ChessType::King ? kKingBias : 0;
                    if (variant == Variant::ChineseChess) {
                        smallest = std::min(
                            {smallest, middle + W().material[k][0] + W().square[k][0][ry][rx],
                             middle + W().material[k][1] + W().square[k][1][ry][rx]});
                    } else {
                        smallest = std::min(smallest, middle + MaterialValue(variant, kind) +
                                                          HiddenPositional(kind, rx, ry));
                    }
                }
            }
        }
    }
    return smallest;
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
        const int phase = std::min(Unpack(redSum).phase + Unpack(blackSum).phase, kFullPhase);
        const Score redTerms = RedLeafTerms(board, phase);
        s += red ? redTerms : -redTerms;
    }
    return s;
}

}  // namespace engine
