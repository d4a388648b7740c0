/*
 * Each function casts the node to the menu page first; dynamic_cast gives null for a null or
 * foreign node, so such calls do nothing.
 */
#include "economy/menu_music.h"

#include "shell/audio_util.h"
#include "shell/gui_main_menu.h"

namespace economy {

void StopMenuMusic(platform::Node* menu) {
    if (auto* page = dynamic_cast<shell::GUIMainMenu*>(menu))
        shell::AudioUtil::GetInstance().StopGameBGMusic(page->bgAudio.get());
}

void ResumeMenuMusic(platform::Node* menu) {
    if (auto* page = dynamic_cast<shell::GUIMainMenu*>(menu))
        shell::AudioUtil::GetInstance().ResumeGameBGMusic(page->bgAudio.get());
}

}  // namespace economy
