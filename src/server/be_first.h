#pragma once
// The bidding for the first move, as the server follows it: who decides now, what each
// claim does to the bet ratio, and who moves first once it is decided. Indexes are the
// players' positions in "ig"; position 0 decides first.
//
//   decision 1 by position 0, decision 2 by position 1;
//   exactly one claim -> the claimer moves first;
//   no claim -> position 0 (who did not send the second decision) moves first, a draw;
//   two claims -> decision 3 by position 0: it moves first when it claims, else position 1.
// Every claim doubles the bet ratio.

#include <optional>

namespace server {

class BeFirstNegotiation {
public:
    struct Outcome {
        int firstMover = 0;  // "ig" position of the player who moves first
        bool isDraw = false;
    };

    // The position whose decision is due, or -1 once decided.
    int Decider() const { return outcome_ ? -1 : decider_; }
    int Decisions() const { return decisions_; }
    int Claims() const { return claims_; }
    // 2 to the power of the claims so far.
    int BetRatio() const { return 1 << claims_; }
    const std::optional<Outcome>& Result() const { return outcome_; }

    // Records the decision of `position`; false (nothing changes) when it is not that
    // position's turn to decide.
    bool Decide(int position, bool wantsFirst);

private:
    int decider_ = 0;
    int decisions_ = 0;
    int claims_ = 0;
    bool wants_[2] = {false, false};
    std::optional<Outcome> outcome_;
};

}  // namespace server
