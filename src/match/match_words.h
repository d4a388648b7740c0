#pragma once
// The words of a local match's message label and result ribbon: whose turn it is and who
// won. Each has a key in the localization table whose English is the game's fixed text
// ("Player Red", "Player Black", "Player Red Win", "Player Black Win", "Draw"); without a
// table (tests of the match alone) the fixed English is shown.

#include <string>
#include <string_view>

#include "platform/localization.h"

namespace match {

inline std::string MatchWord(std::string_view textKey, const char* english) {
    platform::Localization& loc = platform::Localization::Shared();
    return loc.HasKey(textKey) ? loc.Text(textKey) : std::string(english);
}

inline std::string TurnWord(bool redToMove) {
    return redToMove ? MatchWord("local_player_red", "Player Red")
                     : MatchWord("local_player_black", "Player Black");
}

inline std::string WinWord(bool redWins) {
    return redWins ? MatchWord("local_red_win", "Player Red Win")
                   : MatchWord("local_black_win", "Player Black Win");
}

inline std::string DrawWord() {
    return MatchWord("local_draw", "Draw");
}

}  // namespace match
