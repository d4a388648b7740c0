#include "engine/move_timer.h"

#include <algorithm>

namespace engine {

namespace {

// The part of the target after which a depth that is not expected to finish is not
// started (a depth takes about as long as all the ones before it, or longer).
constexpr double kStartShare = 0.6;

}  // namespace

void MoveTimer::DepthDone(EngineMove best, Score score) {
    changes_ /= 2;
    if (depths_ > 0 && !(best == best_)) {
        changes_ += 1;
        stableDepths_ = 0;
    } else if (depths_ > 0) {
        ++stableDepths_;
    }
    drop_ = depths_ > 0 && !IsMateScore(score) && !IsMateScore(score_) ? score_ - score : 0;
    best_ = best;
    score_ = score;
    ++depths_;
}

double MoveTimer::Budget() const {
    double scale = 1 + changes_;
    if (drop_ > 60)
        scale *= 1.6;
    else if (drop_ > 25)
        scale *= 1.25;
    if (stableDepths_ >= 4 && drop_ <= 0) scale *= 0.6;
    return kStartShare * static_cast<double>(targetMs_) * std::clamp(scale, 0.5, 2.5);
}

}  // namespace engine
