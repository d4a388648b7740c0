#pragma once
// The settings' paired option buttons: the chosen one shows "btn_2_active", the other
// "btn_2_inactive".

#include "platform/button.h"

namespace profile {

inline constexpr const char* kChoiceActiveSprite = "btn_2_active";
inline constexpr const char* kChoiceInactiveSprite = "btn_2_inactive";

inline void MarkChoice(platform::Button* on, platform::Button* off, bool isOn) {
    on->SetSprite(isOn ? kChoiceActiveSprite : kChoiceInactiveSprite);
    off->SetSprite(isOn ? kChoiceInactiveSprite : kChoiceActiveSprite);
}

}  // namespace profile
