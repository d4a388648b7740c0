#include "app/scenes.h"

#include "platform/application.h"
#include "shell/game_util.h"
#include "shell/main_menu_scene.h"

#if __has_include("match/game_scene.h")
#include "match/game_scene.h"
#define HANVEL_HAS_GAME_SCENE 1
#endif

namespace app {

bool HasGameScene() {
#ifdef HANVEL_HAS_GAME_SCENE
    return true;
#else
    return false;
#endif
}

void RegisterScenes(platform::Application& application) {
    auto& scenes = application.Scenes();
    scenes.Register(std::string(shell::GameUtil::SCENE_MAIN_MENU), shell::BuildMainMenuScene);
#ifdef HANVEL_HAS_GAME_SCENE
    scenes.Register(std::string(shell::GameUtil::SCENE_GAME), match::BuildGameScene);
#endif
}

}  // namespace app
