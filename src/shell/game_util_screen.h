#pragma once
// GameUtil's display part: the aspect class of the screen, taken once at start-up, and the
// page background heights that follow from it.

namespace platform {
class Node;
}  // namespace platform

namespace shell {

enum class ScreenRatio : int { General = 1, IPad = 2, S8 = 3, IPhoneX = 4, S21 = 5 };
// Longer side over shorter side: < 1.35 IPad; > 2.19 S21; > 2.1 IPhoneX; > 1.9 S8; else General.
ScreenRatio ClassifyScreen(float width, float height);

class ScreenClass {
public:
    ScreenRatio screenRatio = ScreenRatio::General;
    // The screen the class is taken from (the canvas until a window reports its size).
    float screenWidth = 720, screenHeight = 1280;

    void ClassifyTheScreen() { screenRatio = ClassifyScreen(screenWidth, screenHeight); }
    // S8 1340, IPhoneX 1430, S21 1470; General and IPad keep the designed height.
    void TuneBackGroundImage(platform::Node& imgBackground) const;
};

}  // namespace shell
