#pragma once
// DialogFdInvitedToPlay: a friend's invitation, shown over the page the player is on.
// The message names the inviter ("pnn" of the invitation) before "fd_invited_msg".
// BtnAccept (0.1 s after the press) accepts: the game type becomes FriendInvitee, the zone
// none, GameUtil.invitation this invitation, and the lobby replaces the page below, which
// then joins the inviter's room. btnClose and the back key refuse. The invitation's own
// answer time runs here too: when it is over the server has dropped the invitation, so
// the dialog closes by itself and nothing is sent.

#include <string>

#include "platform/button.h"
#include "platform/label.h"
#include "platform/net_client.h"
#include "shell/dialog_base.h"

namespace online {

class ConnectionController;

class DialogFdInvitedToPlay : public shell::DialogBase {
public:
    explicit DialogFdInvitedToPlay(std::string name = "DialogFdInvitedToPlay");

    // ---- Scene wiring -----------------------------------------------------------------
    ConnectionController* connectionController = nullptr;
    platform::NodeRef guiLobby;

    // ---- Widgets and state --------------------------------------------------------------
    platform::Label* lblMessage = nullptr;
    platform::Button* btnAccept = nullptr;
    platform::Button* btnClose = nullptr;
    std::optional<platform::NetInvitation> invitation;
    platform::NodeRef lastPage;  // the page the dialog was shown over
    float timeLeft = 0;          // of the invitation's answer time

    // Takes the invitation and the page below, and fills the message.
    void Init(platform::Node* page, const platform::NetInvitation* invitation);
    void BtnAcceptClicked();
    void BtnCloseClicked();
    // The inviter's nickname as the invitation names it.
    static std::string InviterNickname(const platform::NetInvitation& invitation);

    void Update(float dt) override;

protected:
    void OnBackKey() override;
    void OnRemovedByAnother() override;

private:
    void Accept();
    void Refuse();
    bool answered = false;
};

}  // namespace online
