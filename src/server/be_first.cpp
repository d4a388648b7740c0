/*
 * Advances the first-move bidding one accepted decision at a time until outcome_ is set, after
 * which every call is refused.
 */
#include "server/be_first.h"

namespace server {

bool BeFirstNegotiation::Decide(int position, bool wantsFirst) {
    if (outcome_ || position != decider_) return false;
    ++decisions_;
    if (wantsFirst) ++claims_;
    // The turn test above leaves only 0 or 1 here, so position can also index wants_.
    const int other = 1 - position;
    if (decisions_ == 1) {
        wants_[position] = wantsFirst;
        decider_ = other;
        return true;
    }
    if (decisions_ == 2) {
        wants_[position] = wantsFirst;
        if (wants_[0] != wants_[1]) {
            outcome_ = Outcome{wants_[0] ? 0 : 1, false};
        } else if (!wants_[0]) {
            outcome_ = Outcome{other, true};  // nobody claimed: who did not send this one
        } else {
            decider_ = other;  // both claimed: a third decision
        }
        return true;
    }
    outcome_ = Outcome{wantsFirst ? position : other, false};
    return true;
}

}  // namespace server
