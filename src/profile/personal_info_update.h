#pragma once
// The nickname update of the settings page, the quick overlay and the choose-a-nickname
// dialog: POST "update_pinfo.php" with the saved player id, the nickname, gender "N" and
// the login's web token. An accepted update saves "nn", "gd" = "N" and "unm" = true and
// sets GameUtil.myNickName before the caller hears of it.

#include <functional>
#include <string>

#include "platform/lifetime.h"

namespace profile {

enum class UpdateOutcome { Updated, Taken, Failed };

void UpdatePersonalInfo(const std::string& nickname, platform::LifeToken owner,
                        std::function<void(UpdateOutcome)> done);

}  // namespace profile
