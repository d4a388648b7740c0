/*
 * Turns labelled positions into compact samples and fits the evaluation weights to them by
 * gradient descent. Each position is first played forward through its best captures, and the quiet
 * position at the end is stored as pieces, phase and leaf features. The model then recomputes the
 * evaluation from those numbers as a function of a flat weight vector, so no board is needed
 * during the fit. A sigmoid turns a score into an expected result, and the fit lowers the mean
 * squared difference from the real ones. Its scale k is chosen first and then held fixed.
 */
#include "tools/tune/tuner.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <sstream>

#include "engine/fitted_weights.h"
#include "engine/search_board.h"
#include "rules/chase_limits.h"
#include "tools/tune/weights_source.h"

namespace tune {

namespace {

using engine::EngineMove;
using engine::EvalWeights;
using engine::LeafFeatures;
using engine::Score;
using engine::SearchBoard;
using rules::ChessType;
using rules::MoveResult;

constexpr int kFull = engine::kFullPhase;
// Bounds the capture line, and with it the size of the move arrays that hold it.
constexpr int kMaxQuiescence = 16;

// Indices into the flat weights.
constexpr int At(std::size_t byteOffset) {
    // Turns a byte offset in EvalWeights into an index, which works only while the struct is a
    // plain run of ints in the order of the flat vector.
    return static_cast<int>(byteOffset / sizeof(int));
}
int Material(int kind, int phase) {
    return At(offsetof(EvalWeights, material)) + kind * engine::kPhases + phase;
}
// Tables are laid out by kind, then phase, then point. With 2 phases and 90 points, kind 2, phase
// 1, point 5 lies (2 * 2 + 1) * 90 + 5 = 455 places after the first entry.
int SquareTerm(int kind, int phase, int point) {
    return At(offsetof(EvalWeights, square)) +
           (kind * engine::kPhases + phase) * rules::kPointCount + point;
}
const int kLegs = At(offsetof(EvalWeights, horseLegs));
const int kAttack = At(offsetof(EvalWeights, attack));
const int kDanger = At(offsetof(EvalWeights, danger));
const int kEmptyCannon = At(offsetof(EvalWeights, emptyCannon));
const int kChariotFile = At(offsetof(EvalWeights, chariotPalaceFile));
const int kCannonAimed = At(offsetof(EvalWeights, cannonAimed));
const int kChariotMobility = At(offsetof(EvalWeights, chariotMobility));

int PhaseOf(ChessType kind) {
    return kind == ChessType::Chariot                              ? 4
           : kind == ChessType::Horse || kind == ChessType::Cannon ? 2
                                                                   : 0;
}

// Maps a score from red's side to an expected result between 0 and 1. With k = 1, a score of 0
// gives 0.5 and 400 gives 1 / 1.1, about 0.91.
double Sigmoid(double score, double k) {
    return 1 / (1 + std::pow(10.0, -k * score / 400));
}

// Captures only, best line kept, to find the position the evaluation should judge.
Score Quiesce(SearchBoard& b, Score alpha, Score beta, int ply, EngineMove* pv, int& pvLength) {
    pvLength = 0;
    // The side to move may decline every capture, so the standing score is a lower bound for it.
    // If it already reaches beta, or the line is at full depth, the line ends here with no moves.
    const Score stand = b.Evaluate();
    if (ply >= kMaxQuiescence || stand >= beta) return stand;
    alpha = std::max(alpha, stand);
    EngineMove moves[engine::kMaxMoves];
    const int n = b.GenerateCaptures(moves);
    // Trying the most valuable victims first raises alpha early, so more of the later captures are
    // cut off.
    std::sort(moves, moves + n, [&](EngineMove x, EngineMove y) {
        return engine::MaterialValue(rules::Variant::ChineseChess, rules::KindOf(b.At(x.to))) >
               engine::MaterialValue(rules::Variant::ChineseChess, rules::KindOf(b.At(y.to)));
    });
    const rules::Side mover = b.SideToMove();
    for (int i = 0; i < n; ++i) {
        SearchBoard::Undo undo;
        const MoveResult r = b.DoMove(moves[i], undo);
        EngineMove child[kMaxQuiescence + 1];
        int childLength = 0;
        Score score;
        if (r == MoveResult::KingCaptured) {
            // Subtracting the ply makes a king capture nearer the root score higher than a later
            // one.
            score = engine::kMate - ply;
        } else if (r == MoveResult::Draw) {
            score = 0;
        } else if (r != MoveResult::Continue) {
            // Any other ending counts as a loss for the side that made the capture, less severe
            // the deeper it lies.
            score = -engine::kMate + ply;
        } else if (b.KingAttacked(mover)) {
            // The capture leaves the mover's own king attacked, so it is ignored. It must still be
            // undone here, because continue jumps over the undo below.
            b.UndoMove(moves[i], undo);
            continue;
        } else {
            // Scores are from the side to move, so the child's window is swapped and negated and
            // its result negated back.
            score = -Quiesce(b, -beta, -alpha, ply + 1, child, childLength);
        }
        b.UndoMove(moves[i], undo);
        if (score > alpha) {
            alpha = score;
            // The new best line is this capture followed by the child's line. A child at ply p
            // returns at most 16 - p moves, so the copy stays inside the array.
            pv[0] = moves[i];
            std::copy(child, child + childLength, pv + 1);
            pvLength = childLength + 1;
            if (alpha >= beta) break;
        }
    }
    return alpha;
}

// Share of the two tables in a score: at full phase the first counts wholly and the second not at
// all, at phase 0 the reverse. The shares add up to 1.
double TaperOf(int phase, int which) {
    return which == 0 ? phase / double(kFull) : (kFull - phase) / double(kFull);
}

// The leaf terms for red and, with grad, coeff times their derivatives added to it.
double LeafModel(const LeafFeatures& f, int phase, const std::vector<double>& w,
                 std::vector<double>* grad, double coeff) {
    double total = 0;
    for (int side = 0; side < 2; ++side) {
        // Black's terms enter with a minus sign, both in the total and in each derivative, so
        // everything is seen from red's side.
        const double sign = side == 0 ? 1 : -1;
        double s = 0;
        for (int i = 0; i < 5; ++i) {
            s += f.horseLegs[side][i] * w[kLegs + i];
            if (grad) (*grad)[kLegs + i] += coeff * sign * f.horseLegs[side][i];
        }
        int attackers = 0;
        double weight = 0;
        for (int a = 0; a < engine::kAttackerKinds; ++a) {
            attackers += f.attackers[side][a];
            weight += f.attackers[side][a] * w[kAttack + a];
        }
        // A lone attacker costs nothing and yields no gradient. From two on, the penalty is the
        // squared weight sum times a danger factor, divided by 8: a sum of 4 and a factor of 3
        // give 16 * 3 / 8 = 6.
        if (attackers >= 2) {
            const double missA = 2 - f.advisors[side], missE = 2 - f.elephants[side];
            // The factor grows with each missing advisor and elephant, counted from a full set of
            // two each.
            const double m = w[kDanger] + w[kDanger + 1] * missA + w[kDanger + 2] * missE;
            s -= weight * weight * m / 8;
            if (grad) {
                // The attack weights are squared, so their derivative carries 2 * weight, while
                // the danger weights enter linearly. These lines must change together with the
                // formula above.
                for (int a = 0; a < engine::kAttackerKinds; ++a)
                    (*grad)[kAttack + a] -=
                        coeff * sign * 2 * weight * f.attackers[side][a] * m / 8;
                (*grad)[kDanger] -= coeff * sign * weight * weight / 8;
                (*grad)[kDanger + 1] -= coeff * sign * weight * weight * missA / 8;
                (*grad)[kDanger + 2] -= coeff * sign * weight * weight * missE / 8;
            }
        }
        if (f.emptyCannon[side]) {
            s -= w[kEmptyCannon];
            if (grad) (*grad)[kEmptyCannon] -= coeff * sign;
        }
        for (int p = 0; p < engine::kPhases; ++p) {
            const double t = TaperOf(phase, p);
            s += t * (f.chariotPalaceFile[side] * w[kChariotFile + p] +
                      f.cannonAimed[side] * w[kCannonAimed + p] +
                      f.chariotMobility[side] * w[kChariotMobility + p]);
            if (grad) {
                (*grad)[kChariotFile + p] += coeff * sign * t * f.chariotPalaceFile[side];
                (*grad)[kCannonAimed + p] += coeff * sign * t * f.cannonAimed[side];
                (*grad)[kChariotMobility + p] += coeff * sign * t * f.chariotMobility[side];
            }
        }
        total += sign * s;
    }
    return total;
}

// Returns the score from red's side. When grad is given, coeff times the derivative for each
// weight is added to it and not assigned, so the caller clears it once and sums over many samples.
double Model(const Samples& data, const Sample& s, const std::vector<double>& w,
             std::vector<double>* grad, double coeff) {
    double middle = 0, end = 0;
    const double tm = TaperOf(s.phase, 0), te = TaperOf(s.phase, 1);
    for (std::uint32_t i = 0; i < s.pieceCount; ++i) {
        const std::uint16_t code = data.pieces[s.firstPiece + i];
        // Unpacks what MakeSample packed: side from bit 12 up, kind in bits 8 to 10, point in the
        // low byte. 4883 is 4096 + 3 * 256 + 19, so side 1, kind 3, point 19.
        const int side = code >> 12, kind = (code >> 8) & 7, point = code & 0xFF;
        const double sign = side == 0 ? 1 : -1;
        middle += sign * (w[Material(kind, 0)] + w[SquareTerm(kind, 0, point)]);
        end += sign * (w[Material(kind, 1)] + w[SquareTerm(kind, 1, point)]);
        if (grad) {
            // The sample's scale multiplies these terms in the score, so it has to appear in their
            // derivatives too.
            const double c = coeff * sign * s.scale;
            (*grad)[Material(kind, 0)] += c * tm;
            (*grad)[SquareTerm(kind, 0, point)] += c * tm;
            (*grad)[Material(kind, 1)] += c * te;
            (*grad)[SquareTerm(kind, 1, point)] += c * te;
        }
    }
    const double tempo = s.redToMove ? engine::kTempo : -engine::kTempo;
    // The tempo bonus is a constant with no weight to fit. The leaf terms stand outside the scale,
    // which is why they receive coeff unscaled.
    return s.scale * (middle * tm + end * te + tempo) + LeafModel(s.leaf, s.phase, w, grad, coeff);
}

// The weights the fit moves: not the empty kind's, nor the king's material.
std::vector<bool> FittedMask(bool newTermsOnly, bool fixedGuards) {
    std::vector<bool> fit(kWeightCount, !newTermsOnly);
    for (int p = 0; p < engine::kPhases; ++p) {
        fit[Material(0, p)] = fit[Material(static_cast<int>(ChessType::King), p)] = false;
        for (int point = 0; point < rules::kPointCount; ++point)
            fit[SquareTerm(0, p, point)] = false;
    }
    // Only the material of these pieces is held; their square tables can still move.
    if (fixedGuards) {
        for (int p = 0; p < engine::kPhases; ++p) {
            fit[Material(static_cast<int>(ChessType::Advisor), p)] = false;
            fit[Material(static_cast<int>(ChessType::Elephant), p)] = false;
        }
    }
    if (newTermsOnly) {
        // Relies on the leaf terms being the last part of EvalWeights, from the horse legs to the
        // end.
        for (int i = kLegs; i < kWeightCount; ++i) fit[i] = true;
    }
    return fit;
}

}  // namespace

// Adds one sample and returns true, or counts the position as skipped and returns false. Pieces
// are appended only after the last check, so a skipped position leaves no stray entries behind.
bool MakeSample(const engine::PlayerView& view, float redResult, Samples& out) {
    engine::HiddenKinds kinds{};
    SearchBoard board(view, kinds);
    EngineMove pv[kMaxQuiescence + 1];
    int pvLength = 0;
    const Score score = Quiesce(board, -engine::kInfinite, engine::kInfinite, 0, pv, pvLength);
    // Very one-sided positions are left out; a score of exactly 3000 is still kept.
    if (std::abs(score) > 3000) {
        ++out.skipped;
        return false;
    }
    std::vector<SearchBoard::Undo> undo(static_cast<std::size_t>(pvLength));
    // Quiesce has restored the board, so its best line is replayed to reach the position whose
    // score it returned. These moves are not undone, since the board is local.
    for (int i = 0; i < pvLength; ++i) board.DoMove(pv[i], undo[static_cast<std::size_t>(i)]);
    // The search tried captures only, so a side in check at the end of the line was never given
    // its quiet replies. Such a leaf is dropped.
    if (board.InCheck() || board.KingSquare(rules::Side::Red) == rules::kNoSquare ||
        board.KingSquare(rules::Side::Black) == rules::kNoSquare) {
        ++out.skipped;
        return false;
    }
    Sample s;
    s.result = redResult;
    s.leafPly = static_cast<std::int8_t>(pvLength);
    s.redToMove = board.SideToMove() == rules::Side::Red;
    s.firstPiece = static_cast<std::uint32_t>(out.pieces.size());
    int phase = 0;
    for (int h = 0; h < rules::kChessCount; ++h) {
        const rules::Square sq = board.SquareOf(static_cast<engine::Handle>(h));
        if (sq == rules::kNoSquare) continue;
        const rules::Cell c = board.At(sq);
        const int side = rules::Index(rules::SideOf(c));
        const ChessType kind = rules::KindOf(c);
        int x = rules::FileOf(sq), y = rules::RankOf(sq);
        // Black's points are turned half round, so both sides share one table. Black on file 7,
        // rank 7 becomes file 1, rank 2, which is point 2 * 9 + 1 = 19.
        if (side == 1) x = 8 - x, y = 9 - y;
        out.pieces.push_back(static_cast<std::uint16_t>(side << 12 | static_cast<int>(kind) << 8 |
                                                        (y * rules::kBoardWidth + x)));
        phase += PhaseOf(kind);
    }
    s.pieceCount = static_cast<std::uint32_t>(out.pieces.size()) - s.firstPiece;
    // Capped at the full phase so that the second table's share in TaperOf cannot go negative.
    s.phase = static_cast<std::int8_t>(std::min(phase, kFull));
    constexpr int kFrom = 16, kSpan = rules::ChaseLimits::kNoEatDrawCount;
    const int noEat = board.Limits().noEatCount;
    // The score fades as moves without a capture add up: full weight up to 16, half at 16 + kSpan
    // / 2, and zero at 16 + kSpan.
    s.scale = noEat > kFrom ? float(kSpan + kFrom - noEat) / kSpan : 1.0f;
    s.leaf = engine::ReadLeafFeatures(board);
    out.samples.push_back(s);
    return true;
}

// Stops at the first malformed line and names it in the error. Samples from earlier lines stay in
// out, and blank lines are passed over but still counted in the line number.
bool ReadSamples(std::istream& in, const std::string& name, Samples& out, std::string* error) {
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const auto fail = [&](const std::string& what) {
            if (error) *error = name + ":" + std::to_string(number) + ": " + what;
            return false;
        };
        // Splits at the last semicolon, so the result is whatever follows it.
        const std::size_t semi = line.rfind(';');
        if (semi == std::string::npos) return fail("expected \"FEN;RESULT\"");
        const std::string result = line.substr(semi + 1);
        float red;
        if (result == "1")
            red = 1;
        else if (result == "0")
            red = 0;
        else if (result == "0.5")
            red = 0.5f;
        else
            return fail("the result must be 1, 0.5 or 0, not \"" + result + "\"");
        std::string fenError;
        const auto view = engine::PlayerView::FromFen(line.substr(0, semi),
                                                      rules::Variant::ChineseChess, &fenError);
        if (!view) return fail("bad FEN: " + fenError);
        // The return value can be ignored, because a skipped position is counted in out and is not
        // an error.
        MakeSample(*view, red, out);
    }
    // Reaching the end of the file also stops getline, so only the bad state marks a real read
    // failure.
    if (in.bad()) {
        if (error) *error = name + ": read error";
        return false;
    }
    return true;
}

double ModelScore(const Samples& data, const Sample& s, const std::vector<double>& w) {
    return Model(data, s, w, nullptr, 0);
}

double MeanError(const Samples& data, const std::vector<double>& w, double k) {
    if (data.samples.empty()) return 0;
    double sum = 0;
    for (const Sample& s : data.samples) {
        const double d = s.result - Sigmoid(Model(data, s, w, nullptr, 0), k);
        sum += d * d;
    }
    return sum / static_cast<double>(data.samples.size());
}

double FitScale(const Samples& data, const std::vector<double>& w) {
    double lo = 0.05, hi = 4;  // golden-section search; the error is unimodal in k
    const double g = (std::sqrt(5.0) - 1) / 2;
    for (int i = 0; i < 40; ++i) {
        // Two inner points are compared and the outer part beyond the worse one is dropped, which
        // keeps about 0.618 of the range. Forty rounds shrink 3.95 to about 2e-8. Each round costs
        // two passes over the data.
        const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
        if (MeanError(data, w, a) < MeanError(data, w, b))
            hi = b;
        else
            lo = a;
    }
    return (lo + hi) / 2;
}

// Changes w in place. With zero iterations w is left as it was and both errors are equal.
FitReport Fit(const Samples& data, std::vector<double>& w, const FitOptions& options) {
    FitReport report;
    report.k = FitScale(data, w);
    report.errorBefore = MeanError(data, w, report.k);
    // A copy of the starting weights, which the pull term measures its distance from.
    const std::vector<double> start = w;
    const std::vector<bool> fit = FittedMask(options.newTermsOnly, options.fixedGuards);
    std::vector<double> m(w.size()), v(w.size()), grad(w.size()), rate(w.size(), options.rate);
    // King safety's weights are squared and multiplied: small numbers, small steps.
    for (int i = kAttack; i < kEmptyCannon; ++i) rate[static_cast<std::size_t>(i)] *= 0.02;
    const double n = static_cast<double>(std::max<std::size_t>(data.samples.size(), 1));
    const double ln10 = std::log(10.0);
    for (int it = 1; it <= options.iterations; ++it) {
        std::fill(grad.begin(), grad.end(), 0);
        for (const Sample& s : data.samples) {
            // The sample is evaluated twice, because the gradient's factor depends on the
            // prediction p.
            const double p = Sigmoid(Model(data, s, w, nullptr, 0), report.k);
            // d/dw of (r - p)², divided by the count.
            const double coeff = -2 * (s.result - p) * p * (1 - p) * ln10 * report.k / 400 / n;
            Model(data, s, w, &grad, coeff);
        }
        for (std::size_t i = 0; i < w.size(); ++i) {
            if (!fit[i]) continue;
            // The second part is the derivative of pull * (w - start)², which draws each weight
            // back to where it began.
            const double gi = grad[i] + 2 * options.pull * (w[i] - start[i]);
            m[i] = 0.9 * m[i] + 0.1 * gi;
            v[i] = 0.999 * v[i] + 0.001 * gi * gi;
            // Both running averages start at zero and are too small at first; these divisors
            // correct that. In step 1, mh equals gi and vh its square, so the weight moves by
            // about its full rate whatever the gradient's size.
            const double mh = m[i] / (1 - std::pow(0.9, it)), vh = v[i] / (1 - std::pow(0.999, it));
            // The small constant avoids dividing zero by zero for a weight that has had no
            // gradient yet.
            w[i] -= rate[i] * mh / (std::sqrt(vh) + 1e-12);
        }
        // A negative attacker or guard weight would turn the squared weight inside out.
        for (int i = kAttack; i < kEmptyCannon; ++i) w[i] = std::max(w[i], 0.0);
        // No piece's value below zero on any point (the packed sums would borrow).
        for (int k = 1; k < rules::kChessTypeCount; ++k) {
            for (int p = 0; p < engine::kPhases; ++p) {
                const double base =
                    w[Material(k, p)] +
                    (k == static_cast<int>(ChessType::King) ? engine::kKingBias : 0);
                for (int point = 0; point < rules::kPointCount; ++point) {
                    double& sq = w[SquareTerm(k, p, point)];
                    sq = std::max(sq, -base);
                }
            }
        }
        // The tables stay the same from both sides of the board.
        for (int k = 1; k < rules::kChessTypeCount; ++k) {
            for (int p = 0; p < engine::kPhases; ++p) {
                for (int y = 0; y < rules::kBoardHeight; ++y) {
                    for (int x = 0; x < 4; ++x) {
                        // Files 0 to 3 pair with 8 to 5, and the middle file is its own mirror.
                        // Averaging after the floor above is applied cannot break it, since the
                        // mean of two values at or over the floor is too.
                        double& a = w[SquareTerm(k, p, y * 9 + x)];
                        double& b = w[SquareTerm(k, p, y * 9 + 8 - x)];
                        a = b = (a + b) / 2;
                    }
                }
            }
        }
    }
    // Measured with the same k as errorBefore, so the two numbers can be compared directly.
    report.errorAfter = MeanError(data, w, report.k);
    return report;
}

}  // namespace tune
