#pragma once
// A headless application on a virtual clock, for platform tests.

#include <gtest/gtest.h>

#include "platform/application.h"

namespace platform::test {

class AppTest : public ::testing::Test {
protected:
    VirtualClock clock;
    Application app{clock};

    NullAudioDevice& Audio() { return static_cast<NullAudioDevice&>(app.Audio()); }
    // A tap at a world point (the canvas takes pixels from the top left).
    Node* TapWorld(Vec2 world) { return app.Input().Tap(WorldToCanvas(world)); }
};

}  // namespace platform::test
