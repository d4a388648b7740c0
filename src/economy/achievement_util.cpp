/*
 * Turns an ID into one of three badge names, repeating every three, through a shared object
 * without state.
 */
#include "economy/achievement_util.h"

namespace economy {

AchievementUtil& AchievementUtil::GetInstance() {
    static AchievementUtil instance;
    return instance;
}

std::string AchievementUtil::GetSpriteNameByID(int aID) const {
    int r = aID % 3;
    // The remainder keeps the sign in C++: -2 % 3 is -2, and adding 3 gives 1.
    if (r < 0) r += 3;
    return r == 1 ? "badge_1" : r == 2 ? "badge_2" : "badge_3";
}

}  // namespace economy
