/*
 * Sorts a screen into an aspect class by the ratio of its sides and stretches page backgrounds to
 * fit the taller classes.
 */
#include "shell/game_util_screen.h"

#include <algorithm>

#include "platform/node.h"

namespace shell {

ScreenRatio ClassifyScreen(float width, float height) {
    float longer = std::max(width, height), shorter = std::min(width, height);
    // Keeps a zero or negative size away from the division.
    if (shorter <= 0) return ScreenRatio::General;
    float ratio = longer / shorter;
    if (ratio < 1.35f) return ScreenRatio::IPad;
    // The larger limits are tested first, so the first match wins: 2400 x 1080 gives 2.22 and S21,
    // 1280 x 720 gives 1.78 and falls through to General.
    if (ratio > 2.19f) return ScreenRatio::S21;
    if (ratio > 2.1f) return ScreenRatio::IPhoneX;
    if (ratio > 1.9f) return ScreenRatio::S8;
    return ScreenRatio::General;
}

void ScreenClass::TuneBackGroundImage(platform::Node& imgBackground) const {
    switch (screenRatio) {
        case ScreenRatio::S8:
            imgBackground.size.y = 1340;
            break;
        case ScreenRatio::IPhoneX:
            imgBackground.size.y = 1430;
            break;
        case ScreenRatio::S21:
            imgBackground.size.y = 1470;
            break;
        case ScreenRatio::General:
        case ScreenRatio::IPad:
            break;
    }
}

}  // namespace shell
