#pragma once
// One side of a match, also used as a player profile record.

#include <cstdint>
#include <string>

#include "rules/types.h"

namespace match {

struct Player {
    Player() = default;
    // A match side: (index, id, nickname, photoId, version, gender).
    Player(int index, std::string id, std::string nickname, std::string photoId, int version,
           std::string gender);

    // The nickname, or the id when the nickname is empty.
    const std::string& NickName() const { return nickname.empty() ? id : nickname; }
    rules::Side GetSide() const { return index == 0 ? rules::Side::Red : rules::Side::Black; }

    int index = 0;  // 0 moves first
    bool isRed = false;
    std::string id;
    std::string nickname;
    std::string photoId;
    std::string gender;
    int version = 0;

    // Profile and records, filled from server data.
    std::int32_t winCount = 0;
    std::int32_t drawCount = 0;
    std::int32_t loseCount = 0;
    float rate = 0;
    std::int64_t coins = 0;
    std::int32_t rank = 0;
    std::int32_t signInCardCount = 0;
    bool beFirstValue = false;
};

}  // namespace match
