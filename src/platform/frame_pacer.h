#pragma once
// Frame pacing of the window: how soon the next frame is stepped, from what the last one
// changed (frame_diff.h). Nothing changed: the loop waits for input, stepping now and then
// for timers. Something moves fast: 60 frames a second. A slow loop (a turning emblem, a
// pulsing marker): only as often as it moves a few pixels, down to kSlowestFps.
//
//   double wait = NextFrameDelay(diff, secondsSinceShown, outputPixelsPerCanvasPixel);
//
// Input never waits for the delay: the window wakes on every event.

#include "platform/frame_diff.h"

namespace platform {

struct FramePacing {
    static constexpr double kFastest = 1.0 / 60;  // seconds between frames while things move fast
    static constexpr double kSlowestFps = 8;      // a moving thing is redrawn at least this often
    static constexpr double kIdle = 1.0 / 20;     // nothing moves: timers and tasks run this often
    static constexpr float kStepPixels = 8;       // output pixels a moving thing goes between frames
    static constexpr float kStepLevels = 6;       // 8-bit levels a fading colour changes between frames
};

// Seconds until the next frame is stepped, given what changed since the frame shown
// `sinceShown` seconds earlier and how many output pixels a canvas pixel covers.
double NextFrameDelay(const FrameDiff& diff, double sinceShown, float outputScale);

}  // namespace platform
