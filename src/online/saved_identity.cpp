#include "online/saved_identity.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "platform/atomic_file.h"
#include "shell/prefs_util.h"

namespace online {

namespace {

using platform::SaveError;
using platform::SaveStatus;
using shell::PrefsUtil;

constexpr const char* kGuest = "guest";

// The identity entries that a new account replaces ("opd", the first id of the
// installation, stays while it can be read).
constexpr std::string_view kIdentityTags[] = {PrefsUtil::UserId, PrefsUtil::UserIdValidator,
                                              PrefsUtil::Password};

bool Readable(const SaveError& error) {
    return error.Ok() || error.status == SaveStatus::Missing;
}

}  // namespace

SavedIdentity ReadSavedIdentity() {
    SavedIdentity identity;
    SaveError idError, validatorError, secretError;
    std::string id = PrefsUtil::GetString(PrefsUtil::UserId, "", false, &idError);
    identity.validator =
        PrefsUtil::GetString(PrefsUtil::UserIdValidator, "", true, &validatorError);
    std::string secret = PrefsUtil::GetString(PrefsUtil::Password, "", true, &secretError);
    bool hasSecret = !secret.empty();
    std::fill(secret.begin(), secret.end(), '\0');

    for (const SaveError* error : {&idError, &validatorError, &secretError})
        if (error->status == SaveStatus::FileUnreadable) {
            identity.state = SavedIdentity::State::FileUnreadable;
            identity.message = error->message;
            return identity;
        }
    for (const SaveError* error : {&validatorError, &secretError})
        if (!Readable(*error)) {
            identity.state = SavedIdentity::State::KeyLost;
            identity.message = error->message;
            return identity;
        }
    if (!Readable(idError)) id.clear();  // a plain id of the wrong type is no id

    // The plain id lost (a damaged entry) while its sealed copy is whole: the copy is the
    // id, and nothing needs the player.
    if (id.empty() && !identity.validator.empty() && identity.validator != kGuest) {
        spdlog::warn("login: the saved player id was lost; restored from its validator");
        PrefsUtil::SaveValue(PrefsUtil::UserId, identity.validator, false);
        id = identity.validator;
    }
    identity.loginId = id.empty() ? kGuest : id;
    if (identity.validator.empty()) {
        PrefsUtil::SaveValue(PrefsUtil::UserIdValidator, identity.loginId, true);
        identity.validator = identity.loginId;
    }
    if (identity.loginId != identity.validator) {
        identity.state = SavedIdentity::State::Mismatch;
        identity.message = "the saved player id does not match its validator";
        return identity;
    }
    if (identity.loginId != kGuest && !hasSecret) {
        // A new secret under a known id is refused by the server: the account would be
        // lost without the player having chosen it.
        identity.state = SavedIdentity::State::SecretLost;
        identity.message = "player " + identity.loginId + " has no saved secret";
        return identity;
    }
    return identity;
}

bool StartNewAccount(std::string* error) {
    platform::SaveStore& store = PrefsUtil::Store();
    std::vector<std::string> dropped;
    SaveError result = store.DropUndecipherable(PrefsUtil::SaveFileName, &dropped);
    if (!result.Ok()) {
        if (error) *error = result.message;
        return false;
    }
    std::string oldId = PrefsUtil::GetString(PrefsUtil::UserId, "", false);
    if (dropped.empty() && !oldId.empty()) {
        // Nothing sealed was given up, but the old id goes: the file is kept aside first.
        std::string why;
        if (platform::KeepCopyAside(store.DataDir() / PrefsUtil::SaveFileName, "given-up", &why)
                .empty()) {
            if (error) *error = why;
            return false;
        }
    }
    for (std::string_view tag : kIdentityTags) {
        SaveError removed = store.Remove(PrefsUtil::GetPath(tag, false));
        if (!removed.Ok() && removed.status != SaveStatus::Missing) {
            if (error) *error = removed.message;
            return false;
        }
    }
    spdlog::warn("login: the player chose a new account; the old one ({}) is given up",
                 oldId.empty() ? "no id saved" : oldId);
    return true;
}

}  // namespace online
