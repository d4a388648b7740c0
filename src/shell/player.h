#pragma once
// Player: one side of a match and the profile record of a player (identity, appearance,
// records, balance). The match layer keeps the side's pieces next to it; GameUtil.me
// points at the local player's record.

#include <cstdint>
#include <string>

namespace shell {

struct Player {
    // ---- Side of a match ------------------------------------------------------------
    int index = 0;       // 0 for the side that moves first (red), 1 for the other
    bool isRed = false;  // true for players[0]

    // ---- Identity and appearance ---------------------------------------------------
    std::string id;
    std::string nickname;
    std::string photoId;
    std::string gender;  // "M", "F" or "N"
    std::int32_t version = 0;

    // ---- Records and balance --------------------------------------------------------
    std::int32_t winCount = 0;
    std::int32_t drawCount = 0;
    std::int32_t loseCount = 0;
    float rate = 0;  // win percentage with one decimal (ranking entries only)
    std::int64_t coins = 0;
    std::int32_t rank = 0;
    std::int32_t signInCardCount = 0;
    bool beFirstValue = false;

    Player() = default;
    // A match side or profile record.
    Player(int index, std::string id, std::string nickname, std::string photoId,
           std::int32_t version, std::string gender);

    // nickname, or id when the nickname is empty.
    const std::string& NickName() const { return nickname.empty() ? id : nickname; }
    std::int32_t GetPlayedTimes() const { return winCount + drawCount + loseCount; }
};

}  // namespace shell
