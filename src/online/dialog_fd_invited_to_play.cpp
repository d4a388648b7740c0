/*
 * Turns a friend's invitation into one answer at most. Init loads the invitation and clears the
 * answered flag; from then on the buttons, the countdown in Update and the removal by another
 * dialog compete to set that flag, and whichever sets it first decides the outcome. Init therefore
 * has to run for each new invitation before the dialog is used again.
 */
#include "online/dialog_fd_invited_to_play.h"

#include <spdlog/spdlog.h>

#include "online/connection_controller.h"
#include "platform/application.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/ui_build.h"
#include "wire/server_constants.h"

namespace online {

using shell::GameType;
using shell::GameUtil;
using SC = wire::ServerConstants;

DialogFdInvitedToPlay::DialogFdInvitedToPlay(std::string name) : DialogBase(std::move(name)) {
    size = {600, 400};
    shell::ui::AddSprite(*this, "imgFrame", "dialog_frame_small", {0, 0}, size);
    shell::ui::AddLabel(*this, "lblTitle", shell::ui::Text("fd_invite_play"), 34, {0, 150},
                        {440, 50});
    lblMessage = shell::ui::AddDialogText(*this, "lblMessage", "", 30, {0, 20}, {520, 160});
    btnAccept = shell::ui::AddButton(*this, "BtnAccept", "btn_green_m", {-140, -120}, {240, 88},
                                     shell::ui::Text("fd_accept"));
    btnClose = shell::ui::AddButton(*this, "btnClose", "btn_wood_m", {140, -120}, {240, 88},
                                    shell::ui::Text("fd_decline"));
    btnAccept->AddClickListener([this] { BtnAcceptClicked(); });
    btnClose->AddClickListener([this] { BtnCloseClicked(); });
}

std::string DialogFdInvitedToPlay::InviterNickname(const platform::NetInvitation& inv) {
    return inv.params.GetUtfStringOr(SC::PLAYER_NICKNAME, "");
}

// The invitation is copied, so the caller's object need not outlive the call. A null one empties
// the message and the stored copy, which keeps Update idle and leaves nothing to send to the
// server.
void DialogFdInvitedToPlay::Init(platform::Node* page, const platform::NetInvitation* inv) {
    lastPage = platform::NodeRef(page);
    answered = false;
    if (inv) {
        invitation = *inv;
        timeLeft = static_cast<float>(inv->secondsForAnswer);
        shell::ui::SetDialogText(*lblMessage,
                                 InviterNickname(*inv) + shell::ui::Text("fd_invited_msg"));
    } else {
        invitation.reset();
        timeLeft = 0;
        shell::ui::SetDialogText(*lblMessage, "");
    }
    GameUtil::GetInstance().TrackEvent("friend", "invited", std::string("invited"));
}

void DialogFdInvitedToPlay::Update(float dt) {
    // Time runs down only while the dialog is displayed. With 10 seconds to answer and frames of
    // 0.5 s, the twentieth call brings timeLeft to 0 and closes it.
    if (!IsDisplaying() || answered || !invitation) return;
    timeLeft -= dt;
    if (timeLeft > 0) return;
    spdlog::info("invitation {} from {}: the answer time is over", invitation->id,
                 invitation->inviter.name);
    answered = true;
    HideDialog(false);
}

void DialogFdInvitedToPlay::BtnAcceptClicked() {
    if (answered) return;
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    // The flag is not set at the press, so during the delay the countdown or another dialog can
    // still end the invitation. Accept checks it again for that reason, and a second quick tap
    // finds it set.
    if (platform::Application* app = App())
        app->Tasks().After(Life(), platform::kClickActionDelay, [this] { Accept(); });
}

void DialogFdInvitedToPlay::BtnCloseClicked() {
    if (answered) return;
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    if (platform::Application* app = App())
        app->Tasks().After(Life(), platform::kClickActionDelay, [this] { Refuse(); });
}

void DialogFdInvitedToPlay::OnBackKey() {
    if (IsActive()) BtnCloseClicked();
}

// Another dialog took this one's place: the inviter must not wait for an answer that the
// player can no longer give.
void DialogFdInvitedToPlay::OnRemovedByAnother() {
    if (answered || !invitation) return;
    answered = true;
    if (connectionController) connectionController->RejectInvitation(*invitation);
}

void DialogFdInvitedToPlay::Accept() {
    if (answered) return;
    answered = true;
    GameUtil& util = GameUtil::GetInstance();
    if (invitation && connectionController) connectionController->AcceptInvitation(*invitation);
    // These are set before the lobby is activated, so whatever runs on its activation already
    // finds the game type and the invitation.
    util.gameType = GameType::FriendInvitee;
    util.currentRoomGroup.reset();
    util.invitation = invitation;
    platform::Node* lobby = guiLobby.Get();
    platform::Node* below = lastPage.Get();
    if (lobby) {
        lobby->SetActive(true);
        // When the invitation came up over the lobby itself, below and lobby are the same node,
        // and hiding it would undo the line above.
        if (below && below != lobby) below->SetActive(false);
    }
    HideDialog(false);
}

void DialogFdInvitedToPlay::Refuse() {
    if (answered) return;
    answered = true;
    if (invitation && connectionController) connectionController->RejectInvitation(*invitation);
    HideDialog(false);
}

}  // namespace online
