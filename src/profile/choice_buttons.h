#pragma once
// The settings' paired option buttons: the chosen one shows "btn_2_active", the other
// "btn_2_inactive", each caption in the ink of its face.

#include "platform/button.h"
#include "shell/ui_build.h"

namespace profile {

inline constexpr const char* kChoiceActiveSprite = "btn_2_active";
inline constexpr const char* kChoiceInactiveSprite = "btn_2_inactive";

inline void MarkChoice(platform::Button* on, platform::Button* off, bool isOn) {
    shell::ui::SetFace(*on, isOn ? kChoiceActiveSprite : kChoiceInactiveSprite);
    shell::ui::SetFace(*off, isOn ? kChoiceInactiveSprite : kChoiceActiveSprite);
}

}  // namespace profile
