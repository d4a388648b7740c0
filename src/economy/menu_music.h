#pragma once
// The main menu's music around a rewarded video: stopped while the video plays, resumed
// after it. menu is the page GUIMainMenu; any other node, or none, is left alone.

#include "platform/node.h"

namespace economy {

void StopMenuMusic(platform::Node* menu);
void ResumeMenuMusic(platform::Node* menu);

}  // namespace economy
