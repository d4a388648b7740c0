#include "engine/search.h"

#include <algorithm>

#include "engine/evaluation.h"

namespace engine {

namespace {

using rules::MoveResult;

constexpr int kHistorySize = rules::kMailboxSize * rules::kMailboxSize;
constexpr int kTtMoveKey = 1 << 30;
constexpr int kCaptureKey = 1 << 24;
constexpr int kKillerKey = 1 << 22;
constexpr int kHistoryMax = 1 << 20;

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
    : table_(tableMegabytes), history_(2 * kHistorySize, 0) {}

void Searcher::NewGame() {
    table_.Clear();
    std::fill(history_.begin(), history_.end(), 0);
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

void Searcher::OrderMoves(EngineMove* moves, int* keys, int n, EngineMove ttMove, int ply) const {
    const Side us = board_->SideToMove();
    for (int i = 0; i < n; ++i) {
        const EngineMove m = moves[i];
        const Cell victim = board_->At(m.to);
        if (m == ttMove)
            keys[i] = kTtMoveKey;
        else if (victim != rules::kEmpty)
            keys[i] = kCaptureKey + OrderValue(victim) * 16 - OrderValue(board_->At(m.from)) / 16;
        else if (m == killers_[ply][0])
            keys[i] = kKillerKey + 1;
        else if (m == killers_[ply][1])
            keys[i] = kKillerKey;
        else
            keys[i] = history_[HistoryIndex(us, m)];
    }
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

    SearchResult result;
    // Root moves: those that end the match at once keep their fixed score; those that leave
    // the mover's king to be taken are not played.
    rootMoves_.clear();
    EngineMove moves[kMaxMoves];
    const int n = board.Generate(moves);
    const Side us = board.SideToMove();
    for (int i = 0; i < n; ++i) {
        SearchBoard::Undo undo;
        const MoveResult r = board.DoMove(moves[i], undo);
        const bool refused = r == MoveResult::Continue && board.KingAttacked(us);
        board.UndoMove(moves[i], undo);
        if (refused) continue;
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
    Score previous = 0;
    for (int depth = 1; depth <= maxDepth; ++depth) {
        rootDepth_ = depth;
        Score score;
        if (depth >= 4 && options.rootMargin == 0 && !IsMateScore(previous)) {
            Score delta = 40;
            Score alpha = std::max(previous - delta, -kInfinite);
            Score beta = std::min(previous + delta, kInfinite);
            for (;;) {
                score = SearchRoot(depth, alpha, beta);
                if (stopped_) break;
                if (score <= alpha) {
                    alpha = std::max(score - delta, -kInfinite);
                } else if (score >= beta) {
                    beta = std::min(score + delta, kInfinite);
                } else {
                    break;
                }
                delta *= 2;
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
        if (limits.movetimeMs && seconds * 1000 > limits.movetimeMs * 0.45) break;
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
    if (depth <= 0) return Quiescence(alpha, beta, ply);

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
    if (!pvNode && !inCheck && !IsMateScore(beta)) {
        if (depth <= 3 && staticEval - 100 * depth >= beta) return staticEval;
        if (allowNull && depth >= 3 && staticEval >= beta && board_->HasMajorPiece(us)) {
            const int r = 2 + depth / 4;
            board_->DoNull();
            const Score s = -Negamax(depth - 1 - r, -beta, -beta + 1, ply + 1, false, false);
            board_->UndoNull();
            if (stopped_) return 0;
            if (s >= beta) return IsMateScore(s) ? beta : s;
        }
    }

    EngineMove moves[kMaxMoves];
    int keys[kMaxMoves];
    const int n = board_->Generate(moves);
    OrderMoves(moves, keys, n, ttMove, ply);

    const Score alphaIn = alpha;
    Score best = -kInfinite;
    EngineMove bestMove;
    int searched = 0;
    for (int i = 0; i < n; ++i) {
        PickNext(moves, keys, i, n);
        const EngineMove m = moves[i];
        const bool capture = board_->At(m.to) != rules::kEmpty;
        const bool quietLate = !capture && keys[i] < kKillerKey;
        SearchBoard::Undo undo;
        const MoveResult r = board_->DoMove(m, undo);
        Score s;
        if (r != MoveResult::Continue) {
            s = TerminalScore(r, ply);
        } else if (board_->KingAttacked(us)) {
            board_->UndoMove(m, undo);
            continue;
        } else {
            const bool givesCheck = board_->InCheck();
            if (searched == 0) {
                s = -Negamax(depth - 1, -beta, -alpha, ply + 1, pvNode, true);
            } else {
                int reduction = 0;
                if (depth >= 3 && searched >= 3 && quietLate && !inCheck && !givesCheck)
                    reduction = 1 + (searched >= 8) + (depth >= 7);
                reduction = std::max(0, std::min(reduction, depth - 2));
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
                        int& h = history_[HistoryIndex(us, m)];
                        h = std::min(h + depth * depth, kHistoryMax);
                    }
                    break;
                }
            }
        }
    }
    // No move that keeps the king: the king is lost on the next move.
    if (searched == 0) return -(kMate - ply);

    const Bound bound =
        best >= beta ? Bound::Lower : (best > alphaIn ? Bound::Exact : Bound::Upper);
    table_.Store(key, ply, depth, best, bound, bestMove);
    return best;
}

Score Searcher::Quiescence(Score alpha, Score beta, int ply) {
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
    OrderMoves(moves, keys, n, EngineMove{}, ply);
    const Side us = board_->SideToMove();
    int searched = 0;
    for (int i = 0; i < n; ++i) {
        PickNext(moves, keys, i, n);
        const EngineMove m = moves[i];
        const Cell victim = board_->At(m.to);
        // A capture that cannot lift the score to alpha even with a margin is not tried.
        if (!inCheck && victim != rules::kEmpty && rules::KindOf(victim) != ChessType::King &&
            standPat + OrderValue(victim) + 200 <= alpha)
            continue;
        SearchBoard::Undo undo;
        const MoveResult r = board_->DoMove(m, undo);
        Score s;
        if (r != MoveResult::Continue) {
            s = TerminalScore(r, ply);
        } else if (board_->KingAttacked(us)) {
            board_->UndoMove(m, undo);
            continue;
        } else {
            s = -Quiescence(-beta, -alpha, ply + 1);
        }
        board_->UndoMove(m, undo);
        if (stopped_) return 0;
        ++searched;
        if (s > best) {
            best = s;
            if (s > alpha) {
                alpha = s;
                if (s >= beta) break;
            }
        }
    }
    if (inCheck && searched == 0) return -(kMate - ply);
    return best;
}

}  // namespace engine
