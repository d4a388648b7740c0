#include "engine/evaluation.h"

#include <cstdlib>

#include "rules/chase_limits.h"

namespace engine {

namespace {

using rules::Variant;

constexpr int kVariants = 2;
constexpr int kKinds = rules::kChessTypeCount;

int VariantIndex(Variant v) {
    return v == Variant::ChineseChess ? 0 : 1;
}

// Positional terms by kind, for a red piece at (x, y); black uses the mirrored point.
int Positional(Variant variant, ChessType kind, int x, int y) {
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
            if (variant == Variant::ChineseChess) return (x == 4 && y == 2) ? 10 : 0;
            return y <= 4 ? 5 : 10;
        case ChessType::Advisor:
            if (variant == Variant::ChineseChess) return (x == 4 && y == 1) ? 10 : 0;
            return 2 * centre + (y >= 5 ? 10 : 0);
        case ChessType::King:
            return -15 * y - 10 * std::abs(x - 4);
        case ChessType::None:
            return 0;
    }
    return 0;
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
                                MaterialValue(variant, kind) + Positional(variant, kind, rx, ry);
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
    int count = 0, sum = 0;
    for (int k = 1; k < kKinds; ++k) {
        if (k == static_cast<int>(ChessType::King)) continue;
        count += unseenKinds[k];
        sum += unseenKinds[k] * MaterialValue(variant, static_cast<ChessType>(k));
    }
    return count == 0 ? 0 : sum / count;
}

Score FinalScore(Score us, Score them, int noEatCount) {
    constexpr Score kTempo = 10;
    Score s = us - them + kTempo;
    // The longer nobody captures, the nearer the draw: an advantage that cannot be turned
    // into a capture soon is worth less.
    constexpr int kFrom = 16;
    constexpr int kSpan = rules::ChaseLimits::kNoEatDrawCount;
    if (noEatCount > kFrom) s = s * (kSpan + kFrom - noEatCount) / kSpan;
    return s;
}

}  // namespace engine
