/*
 * Maps linear progress to eased progress with one closed formula per curve, and converts curves to
 * and from their names. Evaluate settles both ends before it picks a formula, so the formulas need
 * to hold only strictly between 0 and 1. The name table is indexed by the enum's value and serves
 * both directions of the conversion.
 */
#include "platform/easing.h"

#include <array>
#include <cmath>

namespace platform {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBack = 1.70158;
constexpr double kBackInOut = kBack * 1.525;
// The sine's argument is 10 * t times this, so a full turn takes 0.3 of t.
constexpr double kElastic = 2 * kPi / 3;         // period 0.3
constexpr double kElasticInOut = 2 * kPi / 4.5;  // period 0.45

// Four parabolas of equal steepness. Each later branch moves t to its own vertex, then adds the
// height of that vertex; the comma makes the shift happen before t is squared. For t = 0.5 the
// second branch gives t = -0.04545 and 0.0156 + 0.75 = 0.7656.
double OutBounce(double t) {
    constexpr double n = 7.5625, d = 2.75;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) return t -= 1.5 / d, n * t * t + 0.75;
    if (t < 2.5 / d) return t -= 2.25 / d, n * t * t + 0.9375;
    return t -= 2.625 / d, n * t * t + 0.984375;
}

// The order must follow the Ease enumerators, because a name's position is the enum value.
constexpr std::array<std::string_view, kEaseCount> kNames = {
    "Linear",       "InQuad",    "OutQuad",    "InOutQuad",  "InCubic",   "OutCubic",  "InOutCubic",
    "InQuint",      "OutQuint",  "InOutQuint", "InExpo",     "OutExpo",   "InOutExpo", "InCirc",
    "OutCirc",      "InOutCirc", "InBack",     "OutBack",    "InOutBack", "InElastic", "OutElastic",
    "InOutElastic", "InBounce",  "OutBounce",  "InOutBounce"};

}  // namespace

double Evaluate(Ease ease, double t) {
    // Without these two exits some curves would miss their ends: InExpo at 0 would give 2^-10,
    // about 0.001.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            // The in-out curves run the in shape at double speed and half height, then its mirror
            // image. Here t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
            return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3);
        case Ease::InOutCubic:
            return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
        case Ease::InQuint:
            return std::pow(t, 5);
        case Ease::OutQuint:
            return 1 - std::pow(1 - t, 5);
        case Ease::InOutQuint:
            return t < 0.5 ? 16 * std::pow(t, 5) : 1 - std::pow(-2 * t + 2, 5) / 2;
        case Ease::InExpo:
            return std::pow(2, 10 * t - 10);
        case Ease::OutExpo:
            return 1 - std::pow(2, -10 * t);
        case Ease::InOutExpo:
            return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, -20 * t + 10)) / 2;
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc:
            return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                           : (std::sqrt(1 - std::pow(-2 * t + 2, 2)) + 1) / 2;
        case Ease::InBack:
            // The subtracted square wins for small t, so the curve first dips below 0: t = 0.5
            // gives about -0.088.
            return (kBack + 1) * t * t * t - kBack * t * t;
        case Ease::OutBack:
            return 1 + (kBack + 1) * std::pow(t - 1, 3) + kBack * std::pow(t - 1, 2);
        case Ease::InOutBack:
            return t < 0.5
                       ? (std::pow(2 * t, 2) * ((kBackInOut + 1) * 2 * t - kBackInOut)) / 2
                       : (std::pow(2 * t - 2, 2) * ((kBackInOut + 1) * (2 * t - 2) + kBackInOut) +
                          2) /
                             2;
        case Ease::InElastic:
            // The offset 10.75 puts the sine at -1 when t = 1, so the curve arrives at exactly 1.
            return -std::pow(2, 10 * t - 10) * std::sin((10 * t - 10.75) * kElastic);
        case Ease::OutElastic:
            return std::pow(2, -10 * t) * std::sin((10 * t - 0.75) * kElastic) + 1;
        case Ease::InOutElastic:
            return t < 0.5
                       ? -(std::pow(2, 20 * t - 10) * std::sin((20 * t - 11.125) * kElasticInOut)) /
                             2
                       : (std::pow(2, -20 * t + 10) * std::sin((20 * t - 11.125) * kElasticInOut)) /
                                 2 +
                             1;
        case Ease::InBounce:
            return 1 - OutBounce(1 - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5 ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    return t;
}

std::string_view EaseName(Ease ease) {
    return kNames[static_cast<int>(ease)];
}

std::optional<Ease> EaseFromName(std::string_view name) {
    // The match is exact, including case; an unknown name gives nullopt.
    for (int i = 0; i < kEaseCount; ++i)
        if (kNames[i] == name) return static_cast<Ease>(i);
    return std::nullopt;
}

}  // namespace platform
