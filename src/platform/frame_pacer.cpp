#include "platform/frame_pacer.h"

#include <algorithm>

namespace platform {

double NextFrameDelay(const FrameDiff& diff, double sinceShown, float outputScale) {
    if (!diff.changed) return FramePacing::kIdle;
    // A new page, a new image or text: whatever comes next (a slide, a fade) starts now.
    if (diff.whole || diff.jump || sinceShown <= 0) return FramePacing::kFastest;
    double pixelsPerSecond = diff.motion * outputScale / sinceShown;
    double levelsPerSecond = diff.fade / sinceShown;
    double rate = std::max(pixelsPerSecond / FramePacing::kStepPixels,
                           levelsPerSecond / FramePacing::kStepLevels);
    double delay = rate > 0 ? 1.0 / rate : FramePacing::kIdle;
    return std::clamp(delay, FramePacing::kFastest, 1.0 / FramePacing::kSlowestFps);
}

}  // namespace platform
