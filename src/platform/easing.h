#pragma once
// Easing curves: progress t in [0, 1] to eased progress (back and elastic overshoot past
// 0 and 1). Every curve maps 0 to 0 and 1 to 1. The formulas are the standard ones of the
// Penner family: back with overshoot 1.70158 (1.70158 * 1.525 in in-out), elastic with
// period 0.3 (0.45 in in-out), bounce with the 7.5625 / 2.75 parabolas.

#include <optional>
#include <string_view>

namespace platform {

enum class Ease {
    Linear = 0,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};
constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

double Evaluate(Ease ease, double t);
std::string_view EaseName(Ease ease);                     // "OutBack"
std::optional<Ease> EaseFromName(std::string_view name);  // the inverse of EaseName

}  // namespace platform
