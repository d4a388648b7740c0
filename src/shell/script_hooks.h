#pragma once
// What the headless script driver (src/app) asks of the layers that know the board and the
// renderer. Each layer fills its hook in when it is present (the match layer when it
// builds its scene, the window backend when it starts); an empty hook means "not here":
//   dumpMatch           the match's part of `dump` (pieces, markers, turn, isPlaying,
//                       isEnd), an object merged into the dump; empty or null: no keys
//   boardPointToCanvas  the canvas point (720 x 1280, origin top left) of board point
//                       (x, y) as the local player sees the board; nothing when the
//                       current scene has no board
//   screenshot          writes a PNG of the current frame; false with a message
//   pickPhoto           the player picks the file at a path in the photo picker (the
//                       device services); false with a message when it is refused or
//                       nobody asked for a photo
//   adsSetting          turns a behaviour of the house adverts on or off ("fill",
//                       "fail-to-show"); false for an unknown one
//   adsProvider         the house adverts' provider (its record goes into `dump`)

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/geometry.h"

namespace platform {
class HouseAdsProvider;
}

namespace shell {

struct ScriptHooks {
    std::function<nlohmann::ordered_json()> dumpMatch;
    std::function<std::optional<platform::Vec2>(int x, int y)> boardPointToCanvas;
    std::function<bool(const std::string& file, std::string& error)> screenshot;
    std::function<bool(const std::string& path, std::string& error)> pickPhoto;
    std::function<bool(const std::string& key, bool on)> adsSetting;
    platform::HouseAdsProvider* adsProvider = nullptr;

    static ScriptHooks& Get();
};

}  // namespace shell
