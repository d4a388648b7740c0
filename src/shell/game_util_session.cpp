/*
 * Reads and writes the player's identity in the save store, where the last flag of each PrefsUtil
 * call tells plain entries from enciphered ones.
 */
#include "shell/game_util_session.h"

#include <spdlog/spdlog.h>

#include "shell/prefs_util.h"

namespace shell {

std::string GameSession::GetMySavedId() const {
    return PrefsUtil::GetString(PrefsUtil::UserId, "", false);
}

std::string GameSession::GetOriginalPID() const {
    return PrefsUtil::GetString(PrefsUtil::OriginalPID, "", true);
}

void GameSession::SaveGender(std::string_view g) {
    // Text other than M or F in either case, the empty string included, is stored as "N".
    const char* value = (g == "M" || g == "m") ? "M" : (g == "F" || g == "f") ? "F" : "N";
    PrefsUtil::SaveValue(PrefsUtil::Gender, value, false);
}

bool GameSession::HasLoggedInFacebook() const {
    platform::SaveError error;
    std::string fid = PrefsUtil::GetString(PrefsUtil::FacebookID, "", true, &error);
    // A missing entry is the ordinary unlinked case and falls through to the empty id below; other
    // errors take the recovery path.
    if (!error.Ok() && error.status != platform::SaveStatus::Missing) {
        spdlog::warn("{}", error.message);
        std::string current = socialLoginUserId ? socialLoginUserId() : std::string();
        if (current.empty()) return false;
        // Overwrites the unreadable entry with the service's id, so the next call can read it from
        // the store.
        PrefsUtil::SaveValue(PrefsUtil::FacebookID, current, true);
        return true;
    }
    return !fid.empty();
}

bool GameSession::HasSignedInWithApple() const {
    platform::SaveError error;
    std::string aid = PrefsUtil::GetString(PrefsUtil::AppleID, "", true, &error);
    if (!error.Ok() && error.status != platform::SaveStatus::Missing) {
        spdlog::warn("{}", error.message);
        return false;
    }
    return !aid.empty();
}

}  // namespace shell
