#pragma once
// GUIFriendList (page FriendList, opened from the zone list): the player types a friend's
// id (lblSearchKey, the id input) and invites that friend with BtnSearch; lblMyID shows the
// player's own id for friends to type. Each showing fills the input with the id searched
// last (saved "lfi"), or leaves it empty under the "fd_enter_id" hint. btnBack and the back
// key go back to the zone list.
//
// An id is accepted when it is exactly 8 characters that read as a decimal number above
// 100; anything else shows "userid_empty" and sends nothing. An accepted id is saved as
// "lfi" and invited: when connected the connection controller searches the online user of
// that id (found: the lobby opens and invites; not found: "fd_not_online"); when not, the
// id waits in the connection controller for a reconnection and its login.

#include <string>
#include <string_view>

#include "platform/button.h"
#include "platform/label.h"
#include "platform/sprite.h"
#include "platform/text_input.h"

namespace shell {
class DialogMessage;
}  // namespace shell

namespace online {

class ConnectionController;

class GUIFriendList : public platform::Node {
public:
    static constexpr std::size_t kFriendIdLength = 8;
    static constexpr long kSmallestFriendId = 101;

    explicit GUIFriendList(std::string name = "GUIFriendList");

    // ---- Scene wiring -----------------------------------------------------------------
    ConnectionController* connectionController = nullptr;
    platform::NodeRef guiRoom, guiLobby;
    shell::DialogMessage* dialogMessage = nullptr;

    // ---- Widgets ------------------------------------------------------------------------
    platform::Sprite* imgBackground = nullptr;
    platform::TextInput* lblSearchKey = nullptr;
    platform::Label* lblMyID = nullptr;

    // ---- Operations ---------------------------------------------------------------------
    // Whether a typed text is a friend id the search takes.
    static bool IsValidFriendId(std::string_view text);
    // Invites the friend now when connected; otherwise, when shouldReconnect, keeps the id
    // for the login of a new connection (which calls this again without reconnecting).
    void InviteToPlay(bool shouldReconnect,
                      std::string friendID);  // a copy: it clears the pending id
    void BtnSearchClicked();
    void BtnBackClicked();

    void Start() override;
    void OnEnable() override;
    void Update(float dt) override;

private:
    void Shown();
    void Search();
    bool started = false;
};

}  // namespace online
