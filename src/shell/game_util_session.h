#pragma once
// GameUtil's identity and session part: who the player is, whether the player is logged
// in, the live server connection, and the identity kept in the save store (the saved id,
// the first id of this installation, the gender, the linked social accounts).

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/player.h"

namespace shell {

// The live connection to the game server, as the shell sees it (the online layer
// implements it).
class ServerConnection {
public:
    virtual ~ServerConnection() = default;
    virtual bool IsConnected() const = 0;
    virtual void Disconnect() = 0;
};

class GameSession {
public:
    static constexpr std::string_view DEFAULT_PHOTO = "avatar_red";

    bool isLoggedIn = false;
    std::string myId;
    std::string myNickName;
    std::string webToken;  // "wtk" of the last login: the web API's proof of this account
    std::shared_ptr<Player> me;
    bool isDeveloperVersion = false;
    std::string serverVersion;
    std::string playerCountStr;
    std::shared_ptr<ServerConnection> serverConnection;
    std::string serverHost = "127.0.0.1";  // deployment setting
    // The social-login service's current user id (empty when none).
    std::function<std::string()> socialLoginUserId;

    bool IsMyIndexZero() const { return me && me->index == 0; }
    int MyIndex() const { return me ? me->index : -1; }
    std::string GetMyPhotoId() const { return me ? me->photoId : std::string(DEFAULT_PHOTO); }
    std::string GetServerName() const { return serverHost; }

    std::string GetMySavedId() const;                    // "id", plain
    std::string GetOriginalPID() const;                  // "opd", enciphered
    static void SaveGender(std::string_view genderStr);  // "gd": "M", "F" or "N"
    // A linked account id in the save store ("fid" / "aid", enciphered). An unreadable
    // entry is logged; for Facebook the social-login service's current id then stands in.
    bool HasLoggedInFacebook() const;
    bool HasSignedInWithApple() const;
};

}  // namespace shell
