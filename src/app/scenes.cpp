/*
 * Gives the application one builder per scene name, and each builder fills the root node it is
 * handed. The Game scene and the two script hooks that read its world are compiled only when the
 * match headers were found, and HasGameScene tells callers which case holds.
 */
#include "app/scenes.h"

#include "online/connection_scene.h"
#include "online/online_match_scene.h"
#include "platform/application.h"
#include "profile/profile_scene.h"
#include "shell/game_util.h"
#include "shell/main_menu_scene.h"
#include "shell/script_hooks.h"

// The match layer is built by another branch; the client takes its scene and its part of
// the script driver when it is there.
#if __has_include("match/game_scene.h") && __has_include("match/match_dump.h") && \
                                                         __has_include("match/board_geometry.h")
#include "match/board_geometry.h"
#include "match/game_scene.h"
#include "match/match_dump.h"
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

void RegisterScenes(platform::Application& application, bool withConnection) {
    auto& scenes = application.Scenes();
    scenes.Register(std::string(shell::GameUtil::SCENE_MAIN_MENU),
                    [withConnection](platform::Node& root) {
                        // The flag is captured by value, so the builder does not depend on the
                        // parameter still existing when it runs.
                        shell::BuildMainMenuScene(root);
                        if (withConnection) {
                            online::AddConnectionNodes(root);
                            profile::AddProfileNodes(root);
                        }
                    });
#ifdef HANVEL_HAS_GAME_SCENE
    scenes.Register(std::string(shell::GameUtil::SCENE_GAME), [](platform::Node& root) {
        match::BuildGameScene(root);
        online::AddOnlineMatchNodes(root);
        profile::AddMatchSceneProfileNodes(root);
    });
    auto& hooks = shell::ScriptHooks::Get();
    platform::Application* app = &application;
    hooks.dumpMatch = [app] {
        // Printing and reparsing converts whatever JSON type DumpMatch returns to ordered_json,
        // with the keys in printed order.
        return nlohmann::ordered_json::parse(match::DumpMatch(app->World()).dump());
    };
    hooks.boardPointToCanvas = [app](int x, int y) -> std::optional<platform::Vec2> {
        // Without a game controller there is no board to map to, so the empty result lets tap-grid
        // fail instead of tapping a meaningless point.
        if (!match::FindGameController(app->World())) return std::nullopt;
        return match::GridCanvasPoint({x, y});
    };
#endif
}

}  // namespace app
