#pragma once
// ToastMessageController: a short message that slides in from below, stays 5 s and leaves.
// A second Display while a toast runs starts a new showing; the earlier one keeps running
// and may take the toast away early.

#include <string>

#include "platform/label.h"
#include "platform/sprite.h"

namespace shell {

class ToastMessageController : public platform::Node {
public:
    static constexpr float kHiddenY = -500;
    static constexpr double kSlideTime = 0.5;
    static constexpr double kFadeTime = 1;
    static constexpr double kStayTime = 5;
    static constexpr double kLeaveTime = 2;

    explicit ToastMessageController(std::string name = "ToastMessageController");

    platform::Sprite* imgBackground = nullptr;
    platform::Label* lblMessage = nullptr;

    void Display(const std::string& message);

private:
    void Slide(float toY, float fromAlpha, float toAlpha);
};

}  // namespace shell
