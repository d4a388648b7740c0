#pragma once
// The trophy images of the first three places of a ranking list.

#include <string>

namespace economy {

class AchievementUtil {
public:
    static AchievementUtil& GetInstance();

    // "badge_1" when aID mod 3 is 1, "badge_2" when it is 2, "badge_3" when it is 0.
    std::string GetSpriteNameByID(int aID) const;
};

}  // namespace economy
