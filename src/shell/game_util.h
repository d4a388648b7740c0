#pragma once
// GameUtil: the one shared-state object of the run. It is not a scene object: it lives for
// the whole run and keeps its fields across scene loads. Main thread only.
//
// It is assembled from small parts, each owning one concern in its own file; the fields
// and operations the game's documents give GameUtil are reached on it directly
// (GameUtil::GetInstance().isLoggedIn, .GoToPage(...), .TrackEvent(...)):
//
//   part            file                      concern
//   GameSession     game_util_session.h       identity, login, the server connection, saved ids
//   MatchSetup      game_util_match.h         the next match's arrangement, zones, bet ratios
//   Navigation      game_util_navigation.h    pages, redirect target, scene lookups by name
//   ScreenClass     game_util_screen.h        the screen's aspect class, background heights
//   CoinBook        game_util_coins.h         the saved balance, coin texts, daily reward due
//   Analytics       game_util_analytics.h     events, remote configuration values
//   NameRules       game_util_names.h         nickname rules
//   DeviceServices  game_util_device.h        network check, language code, links, support mail
//
// What is left here joins the parts: the instance, Init, the run's random source and the
// support mail (which needs the player's identity and the device's link opener).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rules/setup.h"
#include "shell/game_util_analytics.h"
#include "shell/game_util_coins.h"
#include "shell/game_util_device.h"
#include "shell/game_util_match.h"
#include "shell/game_util_names.h"
#include "shell/game_util_navigation.h"
#include "shell/game_util_screen.h"
#include "shell/game_util_session.h"

namespace shell {

class GameUtil : public GameSession,
                 public MatchSetup,
                 public Navigation,
                 public ScreenClass,
                 public CoinBook,
                 public Analytics,
                 public NameRules,
                 public DeviceServices {
public:
    static constexpr std::string_view SCENE_MAIN_MENU = "MainMenu";
    static constexpr std::string_view SCENE_GAME = "Game";

    // The instance; the first call constructs it and runs Init.
    static GameUtil& GetInstance();
    // Drops the instance so that the next GetInstance builds a fresh one (tests).
    static void ResetInstance();
    void Init();  // isOnline true, isLoggedIn false, betRatio 1, classifies the screen

    // Every random draw of the client goes through this source; --seed fixes it.
    rules::UniformIntSource& Random() { return *random; }
    void SeedRandom(std::uint64_t seed);
    int RandomRange(int minInclusive, int maxExclusive) {
        return random->Range(minInclusive, maxExclusive);
    }

    void SendEmail() const;                // opens SupportEmailLink
    std::string SupportEmailLink() const;  // the support "mailto:" link of this player

private:
    GameUtil();
    std::unique_ptr<rules::UniformIntSource> random;
};

}  // namespace shell
