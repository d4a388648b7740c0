#pragma once
// The identity this installation logs in with: the saved player id ("id"), its enciphered
// validator ("ivo") and the installation secret ("pwd"). Reading it never replaces an
// entry that cannot be read: a secret that the key no longer opens may come back when the
// player puts save.key back, and a fresh secret sealed over it would lose the account for
// good. Only the player's own choice (StartNewAccount) gives an old identity up.

#include <string>

namespace online {

struct SavedIdentity {
    enum class State {
        Ready,           // loginId ("guest" registers a new account) may be sent
        Mismatch,        // the saved id differs from its validator ("account_wrong")
        FileUnreadable,  // the save file cannot be read: nothing is sent, nothing written
        KeyLost,         // the sealed validator or secret does not open under save.key
        SecretLost,      // an account id is saved but its secret is gone (a damaged entry)
    };
    State state = State::Ready;
    std::string loginId;    // the id to send; "guest" when none is saved
    std::string validator;  // the validator, when it could be read
    std::string message;    // what went wrong, for the log (never a secret)
};

// Reads the identity. Writes only what loses nothing: the validator of a first login,
// and the player id restored from its validator when the plain id was lost.
SavedIdentity ReadSavedIdentity();

// The player chose a new account: the entries the key does not open are given up (the
// file is kept aside first) and the old id, validator and secret removed, so that the next
// login registers anew. False with the reason when the store refused.
bool StartNewAccount(std::string* error);

}  // namespace online
