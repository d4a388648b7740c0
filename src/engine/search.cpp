#include "engine/search.h"

#include <algorithm>
#include <cmath>

#include "engine/evaluation.h"
#include "engine/move_timer.h"
#include "engine/static_exchange.h"

namespace engine {

namespace {

using rules::MoveResult;

constexpr int kHistorySize = rules::kMailboxSize * rules::kMailboxSize;
// Ordering keys: the table's move, captures that do not lose the capturing piece, killers,
// the counter-move, quiet moves by history, and last the captures that look losing.
constexpr int kTtMoveKey = 1 << 30;
constexpr int kCaptureKey = 1 << 24;
constexpr int kKillerKey = 1 << 22;
constexpr int kCounterKey = kKillerKey - 1;
constexpr int kBadCaptureKey = -(1 << 23);
constexpr int kHistoryMax = 1 << 14;

// Late-move reductions by remaining depth and the number of moves already searched: the
// later a quiet move comes in a well-ordered list, the less likely it is to be best.
struct Reductions {
    int r[64][64];
    Reductions() {
        for (int d = 0; d < 64; ++d)
            for (int m = 0; m < 64; ++m)
                r[d][m] =
                    d == 0 || m == 0 ? 0 : static_cast<int>(0.5 + std::log(d) * std::log(m) / 2.25);
    }
};

int Reduction(int depth, int searched) {
    static const Reductions table;
    return table.r[std::min(depth, 63)][std::min(searched, 63)];
}

// Quiet moves past this count are not tried at the last plies (non-PV, not in check).
constexpr int LateMoveCount(int depth) {
    return 3 + depth * depth;
}
// A quiet move is skipped at the last plies when the static score stays this far below alpha.
constexpr Score FutilityMargin(int depth) {
    return 80 + 110 * depth;
}

// The history bonus of a move that cut off (a malus for the quiet moves tried before it),
// kept within +-kHistoryMax by pulling each entry toward zero as it grows.
void UpdateHistory(int& h, int bonus) {
    h += bonus - h * std::abs(bonus) / kHistoryMax;
}

// Victim and attacker values for ordering captures; a face-down piece counts as an average.
int OrderValue(Cell c) {
    if (!rules::IsFaceUp(c)) return 300;
    if (rules::KindOf(c) == ChessType::King) return 5000;
    return MaterialValue(rules::Variant::ChineseChess, rules::KindOf(c));
}

int HistoryIndex(Side s, EngineMove m) {
    return rules::Index(s) * kHistorySize + m.from * rules::kMailboxSize + m.to;
}

}  // namespace

Searcher::Searcher(std::size_t tableMegabytes)
    : table_(tableMegabytes), history_(2 * kHistorySize, 0), counters_(2 * kHistorySize) {}

void Searcher::NewGame() {
    table_.Clear();
    std::fill(history_.begin(), history_.end(), 0);
    std::fill(counters_.begin(), counters_.end(), EngineMove{});
    for (auto& k : killers_) k[0] = k[1] = EngineMove{};
}

Score Searcher::Evaluate() const {
    Score s = board_->Evaluate();
    if (options_.evalNoise > 0) {
        std::uint64_t z = (board_->Key() ^ options_.seed) * 0x9E3779B97F4A7C15ull;
        z ^= z >> 31;
        s += static_cast<Score>(z % static_cast<std::uint64_t>(2 * options_.evalNoise + 1)) -
             options_.evalNoise;
    }
    return s;
}

Score Searcher::TerminalScore(MoveResult r, int ply) const {
    switch (r) {
        case MoveResult::Draw:
            return kDrawScore;
        case MoveResult::KingCaptured:
            return kMate - ply - 1;
        case MoveResult::LostByChase:
        case MoveResult::LostByKingChase:
            return -(kMate - ply - 1);
        default:
            return 0;
    }
}

void Searcher::CheckLimits() {
    if (stop_ && stop_->load(std::memory_order_relaxed)) stopped_ = true;
    if (limits_.nodes && nodes_ >= limits_.nodes) stopped_ = true;
    if (limits_.movetimeMs) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start_)
                            .count();
        if (ms >= limits_.movetimeMs) stopped_ = true;
    }
}

void Searcher::OrderMoves(EngineMove* moves, int* keys, int n, EngineMove ttMove, int ply,
                          EngineMove counter) {
    const Side us = board_->SideToMove();
    for (int i = 0; i < n; ++i) {
        const EngineMove m = moves[i];
        const Cell victim = board_->At(m.to);
        if (m == ttMove) {
            keys[i] = kTtMoveKey;
        } else if (victim != rules::kEmpty) {
            const int attacker = OrderValue(board_->At(m.from));
            const int mvvLva = OrderValue(victim) * 16 - attacker / 16;
            const bool losing = attacker > OrderValue(victim) && StaticExchange(*board_, m) < 0;
            keys[i] = (losing ? kBadCaptureKey : kCaptureKey) + mvvLva;
        } else if (m == killers_[ply][0]) {
            keys[i] = kKillerKey + 1;
        } else if (m == killers_[ply][1]) {
            keys[i] = kKillerKey;
        } else if (m == counter) {
            keys[i] = kCounterKey;
        } else {
            keys[i] = history_[HistoryIndex(us, m)];
        }
    }
}

bool Searcher::TryMove(EngineMove m, SearchBoard::Undo& undo, MoveResult& result) {
    result = board_->DoMove(m, undo);
    if (result == MoveResult::Continue && board_->OpponentKingAttacked()) {
        board_->UndoMove(m, undo);
        return false;
    }
    return true;
}

// Brings the best of moves[i..n) to place i.
static void PickNext(EngineMove* moves, int* keys, int i, int n) {
    int best = i;
    for (int j = i + 1; j < n; ++j)
        if (keys[j] > keys[best]) best = j;
    std::swap(moves[i], moves[best]);
    std::swap(keys[i], keys[best]);
}

SearchResult Searcher::Search(SearchBoard& board, const SearchLimits& limits,
                              const SearchOptions& options, const std::atomic<bool>* stop,
                              const InfoCallback& info) {
    board_ = &board;
    limits_ = limits;
    options_ = options;
    stop_ = stop;
    start_ = std::chrono::steady_clock::now();
    nodes_ = 0;
    stopped_ = false;
    table_.NewSearch();
    for (auto& k : killers_) k[0] = k[1] = EngineMove{};
    for (int& h : history_) h /= 8;
    std::fill(std::begin(stack_), std::end(stack_), EngineMove{});

    SearchResult result;
    // Root moves: those that end the match at once keep their fixed score; those that leave
    // the mover's king to be taken are not played.
    rootMoves_.clear();
    EngineMove moves[kMaxMoves];
    const int n = board.Generate(moves);
    for (int i = 0; i < n; ++i) {
        SearchBoard::Undo undo;
        MoveResult r;
        if (!TryMove(moves[i], undo, r)) continue;
        board.UndoMove(moves[i], undo);
        RootMove rm;
        rm.move = moves[i];
        rm.terminal = r;
        rootMoves_.push_back(rm);
    }
    if (rootMoves_.empty()) {
        // Every move gives the king away; play the first so the match can go on.
        if (n > 0) result.best = moves[0];
        result.score = -kMate;
        return result;
    }

    const int maxDepth = limits.depth > 0 ? std::min(limits.depth, kMaxPly - 8) : kMaxPly - 8;
    MoveTimer timer(limits.targetMs);
    Score previous = 0;
    for (int depth = 1; depth <= maxDepth; ++depth) {
        rootDepth_ = depth;
        Score score;
        if (depth >= 4 && options.rootMargin == 0 && !IsMateScore(previous)) {
            // A narrow window, widened on the failing side only (a fail low also pulls
            // beta halfway down, since the score is known to be lower).
            Score delta = 20;
            Score alpha = std::max(previous - delta, -kInfinite);
            Score beta = std::min(previous + delta, kInfinite);
            for (;;) {
                score = SearchRoot(depth, alpha, beta);
                if (stopped_) break;
                if (score <= alpha) {
                    beta = (alpha + beta) / 2;
                    alpha = std::max(score - delta, -kInfinite);
                } else if (score >= beta) {
                    beta = std::min(score + delta, kInfinite);
                } else {
                    break;
                }
                delta += delta / 2;
                if (delta > 600) alpha = -kInfinite, beta = kInfinite;
            }
        } else {
            score = SearchRoot(depth, -kInfinite, kInfinite);
        }
        // A stopped iteration still counts for the moves it finished with a better score.
        std::stable_sort(rootMoves_.begin(), rootMoves_.end(),
                         [](const RootMove& a, const RootMove& b) { return a.score > b.score; });
        if (stopped_ && depth > 1) {
            if (rootMoves_[0].score > previous || rootMoves_[0].move == result.best) {
                result.best = rootMoves_[0].move;
                result.score = rootMoves_[0].score;
            }
            break;
        }
        previous = score;
        result.best = rootMoves_[0].move;
        result.score = rootMoves_[0].score;
        result.depth = depth;
        result.pv.assign(pv_[0], pv_[0] + pvLength_[0]);
        if (result.pv.empty() || !(result.pv[0] == result.best)) result.pv.assign(1, result.best);
        result.rootScores.clear();
        for (RootMove& rm : rootMoves_) {
            result.rootScores.push_back({rm.move, rm.score});
            rm.previous = rm.score;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        if (info) info({depth, result.score, nodes_, seconds, result.pv});
        if (stopped_) break;
        // A found win or loss needs no deeper look; nor does a forced single move.
        if (IsMateScore(result.score) && depth >= 2 && kMate - std::abs(result.score) < depth)
            break;
        // Another depth only while it may finish its first moves; an unfinished one still
        // counts for the moves it completed. With a clock the part of the time grows while
        // the best move is unsettled.
        if (limits.targetMs) {
            timer.DepthDone(result.best, result.score);
            if (!timer.StartAnotherDepth(seconds * 1000)) break;
        } else if (limits.movetimeMs && seconds * 1000 > limits.movetimeMs * 0.6) {
            break;
        }
        if (rootMoves_.size() == 1 && depth >= 2 && limits.depth == 0) break;
    }
    result.nodes = nodes_;
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    return result;
}

Score Searcher::SearchRoot(int depth, Score alpha, Score beta) {
    Score best = -kInfinite;
    pvLength_[0] = 0;
    bool first = true;
    for (RootMove& rm : rootMoves_) rm.score = -kInfinite;
    for (RootMove& rm : rootMoves_) {
        Score s;
        if (rm.terminal != MoveResult::Continue) {
            s = TerminalScore(rm.terminal, 0);
        } else {
            SearchBoard::Undo undo;
            board_->DoMove(rm.move, undo);
            stack_[0] = rm.move;
            const Score floor =
                options_.rootMargin > 0 ? std::max(alpha - options_.rootMargin, -kInfinite) : alpha;
            if (first) {
                s = -Negamax(depth - 1, -beta, -floor, 1, true, true);
            } else {
                s = -Negamax(depth - 1, -floor - 1, -floor, 1, false, true);
                if (s > floor && s < beta && !stopped_)
                    s = -Negamax(depth - 1, -beta, -floor, 1, true, true);
            }
            board_->UndoMove(rm.move, undo);
        }
        if (stopped_) break;
        rm.score = s;
        first = false;
        if (s > best) {
            best = s;
            if (s > alpha) {
                alpha = s;
                pv_[0][0] = rm.move;
                std::copy(pv_[1], pv_[1] + pvLength_[1], pv_[0] + 1);
                pvLength_[0] = pvLength_[1] + 1;
                if (rm.terminal != MoveResult::Continue) pvLength_[0] = 1;
            }
            if (s >= beta) break;
        }
    }
    return best;
}

Score Searcher::Negamax(int depth, Score alpha, Score beta, int ply, bool pvNode, bool allowNull) {
    pvLength_[ply] = 0;
    if ((++nodes_ & 1023) == 0) CheckLimits();
    if (stopped_) return 0;
    if (ply >= kMaxPly - 2) return Evaluate();

    // Nothing here can beat a win already found nearer the root.
    alpha = std::max(alpha, -(kMate - ply));
    beta = std::min(beta, kMate - ply - 1);
    if (alpha >= beta) return alpha;

    const bool inCheck = board_->InCheck();
    if (inCheck && ply < 2 * rootDepth_ + 8) ++depth;
    if (depth <= 0) return Quiescence(alpha, beta, ply, 0);

    const std::uint64_t key = Key();
    TtEntry tt;
    EngineMove ttMove;
    if (table_.Probe(key, ply, tt)) {
        ttMove = EngineMove::Unpack(tt.move);
        if (!pvNode && tt.depth >= depth) {
            if (tt.bound == Bound::Exact || (tt.bound == Bound::Lower && tt.score >= beta) ||
                (tt.bound == Bound::Upper && tt.score <= alpha))
                return tt.score;
        }
    }

    const Side us = board_->SideToMove();
    const Score staticEval = inCheck ? -kInfinite : Evaluate();
    // Improving: the static score is above the one two plies ago (same side to move); the
    // pruning below is bolder when it is not.
    staticEvals_[ply] = staticEval;
    const bool improving = !inCheck && ply >= 2 && staticEvals_[ply - 2] != -kInfinite &&
                           staticEval > staticEvals_[ply - 2];
    if (!pvNode && !inCheck && !IsMateScore(beta)) {
        if (depth <= 5 && staticEval - 90 * (depth - improving) >= beta) return staticEval;
        if (allowNull && depth >= 3 && staticEval >= beta && board_->HasMajorPiece(us)) {
            const int r = 3 + depth / 4 + std::min(2, (staticEval - beta) / 200);
            stack_[ply] = EngineMove{};
            board_->DoNull();
            const Score s = -Negamax(depth - 1 - r, -beta, -beta + 1, ply + 1, false, false);
            board_->UndoNull();
            if (stopped_) return 0;
            if (s >= beta) return IsMateScore(s) ? beta : s;
        }
    }

    // Without a table move the node is searched a ply shallower: its ordering is poor, and
    // the next iteration finds it in the table.
    if (ttMove.IsNone() && depth >= 4) --depth;

    EngineMove moves[kMaxMoves];
    int keys[kMaxMoves];
    const EngineMove previous = ply > 0 ? stack_[ply - 1] : EngineMove{};
    const EngineMove counter =
        previous.IsNone() ? EngineMove{} : counters_[HistoryIndex(rules::Opponent(us), previous)];
    // The table's move is tried before any move is generated: it often cuts off alone.
    if (!ttMove.IsNone() && !board_->IsPseudoLegal(ttMove)) ttMove = EngineMove{};
    int n = 0;
    bool generated = ttMove.IsNone();
    if (generated) {
        n = board_->Generate(moves);
        OrderMoves(moves, keys, n, ttMove, ply, counter);
    } else {
        moves[0] = ttMove;
        keys[0] = kTtMoveKey;
        n = 1;
    }

    const Score alphaIn = alpha;
    const bool shallowPruning = !pvNode && !inCheck && depth <= 3 && !IsMateScore(alpha);
    Score best = -kInfinite;
    EngineMove bestMove;
    EngineMove quiets[kMaxMoves];
    int quietCount = 0;
    int searched = 0;  // moves searched
    int seen = 0;      // moves that keep the king, searched or pruned
    for (int i = 0;; ++i) {
        if (i == n && !generated) {
            // The rest, without the table's move (already searched as moves[0]).
            generated = true;
            n = 1 + board_->Generate(moves + 1);
            const auto last = std::remove(moves + 1, moves + n, ttMove);
            n = static_cast<int>(last - moves);
            OrderMoves(moves + 1, keys + 1, n - 1, ttMove, ply, counter);
        }
        if (i == n) break;
        PickNext(moves, keys, i, n);
        const EngineMove m = moves[i];
        const bool capture = board_->At(m.to) != rules::kEmpty;
        const bool badCapture = capture && keys[i] < kBadCaptureKey / 2;
        const bool quietLate = !capture && keys[i] < kCounterKey;
        // The last plies skip quiet moves that come late or cannot reach alpha, and
        // captures that look losing, unless they check; a move that surely does not check
        // is skipped before it is made.
        const bool prunable = shallowPruning && searched > 0 &&
                              ((quietLate && (seen >= LateMoveCount(depth) / (2 - improving) ||
                                              staticEval + FutilityMargin(depth) <= alpha)) ||
                               (badCapture && depth <= 2));
        if (prunable && !board_->MayGiveCheck(m)) {
            ++seen;
            continue;
        }
        SearchBoard::Undo undo;
        MoveResult r;
        if (!TryMove(m, undo, r)) continue;
        table_.Prefetch(Key());
        ++seen;
        stack_[ply] = m;
        Score s;
        if (r != MoveResult::Continue) {
            s = TerminalScore(r, ply);
        } else {
            const bool givesCheck = board_->InCheck();
            if (prunable && !givesCheck) {
                board_->UndoMove(m, undo);
                continue;
            }
            if (searched == 0) {
                s = -Negamax(depth - 1, -beta, -alpha, ply + 1, pvNode, true);
            } else {
                int reduction = 0;
                if (depth >= 3 && seen > 2 + 2 * pvNode && (quietLate || badCapture) && !inCheck &&
                    !givesCheck) {
                    reduction = Reduction(depth, seen) + !pvNode + (quietLate && !improving);
                    if (quietLate) reduction -= history_[HistoryIndex(us, m)] / (kHistoryMax / 2);
                    reduction = std::clamp(reduction, 0, depth - 2);
                }
                s = -Negamax(depth - 1 - reduction, -alpha - 1, -alpha, ply + 1, false, true);
                if (s > alpha && reduction > 0)
                    s = -Negamax(depth - 1, -alpha - 1, -alpha, ply + 1, false, true);
                if (s > alpha && s < beta)
                    s = -Negamax(depth - 1, -beta, -alpha, ply + 1, true, true);
            }
        }
        board_->UndoMove(m, undo);
        if (stopped_) return 0;
        ++searched;
        if (s > best) {
            best = s;
            if (s > alpha) {
                alpha = s;
                bestMove = m;
                pv_[ply][0] = m;
                const int childLength = r == MoveResult::Continue ? pvLength_[ply + 1] : 0;
                std::copy(pv_[ply + 1], pv_[ply + 1] + childLength, pv_[ply] + 1);
                pvLength_[ply] = childLength + 1;
                if (s >= beta) {
                    if (!capture) {
                        if (!(killers_[ply][0] == m)) {
                            killers_[ply][1] = killers_[ply][0];
                            killers_[ply][0] = m;
                        }
                        if (!previous.IsNone())
                            counters_[HistoryIndex(rules::Opponent(us), previous)] = m;
                        const int bonus = std::min(8 * depth * depth + 16 * depth, 3000);
                        UpdateHistory(history_[HistoryIndex(us, m)], bonus);
                        for (int q = 0; q < quietCount; ++q)
                            UpdateHistory(history_[HistoryIndex(us, quiets[q])], -bonus);
                    }
                    break;
                }
            }
        }
        if (!capture) quiets[quietCount++] = m;
    }
    // No move that keeps the king: the king is lost on the next move.
    if (searched == 0) return -(kMate - ply);

    const Bound bound =
        best >= beta ? Bound::Lower : (best > alphaIn ? Bound::Exact : Bound::Upper);
    table_.Store(key, ply, depth, best, bound, bestMove);
    return best;
}

Score Searcher::Quiescence(Score alpha, Score beta, int ply, int qsPly) {
    pvLength_[ply] = 0;
    if ((++nodes_ & 1023) == 0) CheckLimits();
    if (stopped_) return 0;
    if (ply >= kMaxPly - 2) return Evaluate();

    const bool inCheck = board_->InCheck();
    Score best = -kInfinite;
    Score standPat = 0;
    if (!inCheck) {
        standPat = Evaluate();
        if (standPat >= beta) return standPat;
        alpha = std::max(alpha, standPat);
        best = standPat;
    }
    EngineMove moves[kMaxMoves];
    int keys[kMaxMoves];
    const int n = inCheck ? board_->Generate(moves) : board_->GenerateCaptures(moves);
    OrderMoves(moves, keys, n, EngineMove{}, ply, EngineMove{});
    int searched = 0;
    for (int i = 0; i < n; ++i) {
        PickNext(moves, keys, i, n);
        const EngineMove m = moves[i];
        const Cell victim = board_->At(m.to);
        if (!inCheck && victim != rules::kEmpty && rules::KindOf(victim) != ChessType::King) {
            // A capture that cannot lift the score to alpha even with a margin, or that
            // looks like it loses the capturing piece, is not tried.
            if (standPat + OrderValue(victim) + 200 <= alpha) continue;
            if (keys[i] < kBadCaptureKey / 2) continue;
        }
        SearchBoard::Undo undo;
        MoveResult r;
        if (!TryMove(m, undo, r)) continue;
        const Score s = r != MoveResult::Continue ? TerminalScore(r, ply)
                                                  : -Quiescence(-beta, -alpha, ply + 1, qsPly + 1);
        board_->UndoMove(m, undo);
        if (stopped_) return 0;
        ++searched;
        if (s > best) {
            best = s;
            if (s > alpha) {
                alpha = s;
                if (s >= beta) return best;
            }
        }
    }
    if (inCheck && searched == 0) return -(kMate - ply);
    // The first quiescence ply also tries quiet checks: most lost games end in a mate found
    // one ply beyond the horizon.
    if (!inCheck && qsPly == 0) {
        const int all = board_->Generate(moves);
        for (int i = 0; i < all; ++i) {
            const EngineMove m = moves[i];
            if (board_->At(m.to) != rules::kEmpty || !board_->MayGiveCheck(m)) continue;
            SearchBoard::Undo undo;
            MoveResult r;
            if (!TryMove(m, undo, r)) continue;
            Score s = -kInfinite;
            if (r != MoveResult::Continue)
                s = TerminalScore(r, ply);
            else if (board_->InCheck())
                s = -Quiescence(-beta, -alpha, ply + 1, qsPly + 1);
            board_->UndoMove(m, undo);
            if (stopped_) return 0;
            if (s > best) {
                best = s;
                if (s > alpha) {
                    alpha = s;
                    if (s >= beta) break;
                }
            }
        }
    }
    return best;
}

}  // namespace engine
