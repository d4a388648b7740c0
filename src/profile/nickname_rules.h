#pragma once
// The checks a nickname passes before it is sent to the web API, first failing rule
// first. The three places that ask for a nickname check a little differently:
//   SettingsPage  user id, empty, only letters/digits/"_" (no spaces), 16 characters or
//                 more, reserved in any case ("admin", "guest", "fuck")
//   NameDialog    user id, empty, 16 or more, reserved in any case, then symbols or a
//                 leading/trailing space (inner spaces are fine)
//   QuickOverlay  empty, only letters/digits/"_", 16 or more, exactly "guest" or "fuck"
// Letters are those the web API takes (wire/nickname.h).

#include <optional>
#include <string>

namespace profile {

enum class NicknameRules { SettingsPage, NameDialog, QuickOverlay };

// The localization key of the first rule the nickname breaks, or nothing when it passes.
std::optional<std::string> NicknameProblem(NicknameRules rules, const std::string& userId,
                                           const std::string& nickname);

}  // namespace profile
