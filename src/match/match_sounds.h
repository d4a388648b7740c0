#pragma once
// The match's sound effects, by the names of the sound service.

#include <string_view>

#include "match/match_services.h"

namespace match::sounds {

inline constexpr std::string_view ChessMove = "Fast whoosh3";
inline constexpr std::string_view ChessEat = "BouncingBall01";
inline constexpr std::string_view Chessmate = "KingDead";
inline constexpr std::string_view Win = "Win";
inline constexpr std::string_view Lose = "Lose";
inline constexpr std::string_view End = "Glitter Sound2";
inline constexpr std::string_view IsMyTurn = "Interface sound Pack3";

}  // namespace match::sounds

namespace match {
inline void PlaySound(platform::Application& app, std::string_view name) {
    services::PlayEffect(app, name);
}
}  // namespace match
