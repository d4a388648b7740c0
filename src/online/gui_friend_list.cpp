/*
 * Shows the page where a friend's id is typed and turns that id into an invitation. Start and
 * OnEnable both lead to Shown, which refills the widgets. A search click plays its sound, waits
 * the click delay and runs Search, which checks the text, saves it and calls InviteToPlay. That
 * method invites through the connection controller at once, or leaves the id with it and asks for
 * a new connection.
 */
#include "online/gui_friend_list.h"

#include <spdlog/spdlog.h>

#include <charconv>

#include "online/connection_controller.h"
#include "platform/application.h"
#include "shell/audio_util.h"
#include "shell/dialog_message.h"
#include "shell/game_util.h"
#include "shell/prefs_util.h"
#include "shell/ui_build.h"

namespace online {

using shell::GamePage;
using shell::GameType;
using shell::GameUtil;
using shell::PrefsUtil;

GUIFriendList::GUIFriendList(std::string name) : Node(std::move(name)) {
    size = {platform::kCanvasWidth, platform::kCanvasHeight};
    imgBackground = shell::ui::AddSprite(*this, "imgBackground", "bg_menu", {0, 0}, size);
    shell::ui::AddButton(*this, "btnBack", "btn_icon_back", {-300, 570}, {80, 72})
        ->AddClickWithSound([this] { BtnBackClicked(); });
    shell::ui::AddLabel(*this, "lblTitle", shell::ui::Text("fd_invite_play"), 40, {0, 470},
                        {600, 60});
    shell::ui::AddSprite(*this, "imgMyIDBG", "panel_dark", {0, 300}, {600, 120});
    lblMyID = shell::ui::AddLabel(*this, "lblMyID", "", 34, {0, 300}, {560, 60});
    shell::ui::AddSprite(*this, "imgSearchKeyBG", "input_bg", {0, 90}, {520, 80});
    lblSearchKey = Add<platform::TextInput>("lblSearchKey");
    lblSearchKey->position = {0, 90, 0};
    lblSearchKey->size = {480, 64};
    lblSearchKey->fontSize = 34;
    lblSearchKey->align = platform::TextAlign::Center;
    lblSearchKey->color = shell::ui::kDialogInk;
    // The same constant is the exact length IsValidFriendId demands, so the field and the check
    // change together.
    lblSearchKey->maxLength = kFriendIdLength;
    shell::ui::AddButton(*this, "BtnSearch", "btn_green_m", {0, -80}, {300, 88},
                         shell::ui::Text("fd_search"))
        ->AddClickListener([this] { BtnSearchClicked(); });
}

void GUIFriendList::Start() {
    GameUtil& util = GameUtil::GetInstance();
    util.TuneBackGroundImage(*imgBackground);
    started = true;
    Shown();
}

// Before Start has run this does nothing, so the first showing is left to Start and later ones
// come through here.
void GUIFriendList::OnEnable() {
    if (started) Shown();
}

void GUIFriendList::Shown() {
    GameUtil& util = GameUtil::GetInstance();
    lblMyID->SetText(shell::ui::Text("fd_my_id") + util.myId);
    lblSearchKey->placeholder = shell::ui::Text("fd_enter_id");
    lblSearchKey->SetText(PrefsUtil::GetString(PrefsUtil::LastFriendID, "", false));
    lblSearchKey->Focus();
}

void GUIFriendList::Update(float) {
    platform::Application* app = App();
    if (!app || !app->Input().BackKeyUp()) return;
    // BtnBackClicked itself is silent and btnBack adds its own sound, so the key has to play one
    // here.
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    app->Tasks().After(Life(), platform::kClickActionDelay, [this] { BtnBackClicked(); });
}

bool GUIFriendList::IsValidFriendId(std::string_view text) {
    if (text.size() != kFriendIdLength) return false;
    // The number must use up the whole text: "1234567a" stops at the letter and is refused.
    // "00000101" passes as 101, while "00000100" is too small and "-0000101" is negative. Eight
    // digits also fit a 32-bit long.
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= kSmallestFriendId;
}

void GUIFriendList::BtnSearchClicked() {
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    if (platform::Application* app = App())
        app->Tasks().After(Life(), platform::kClickActionDelay, [this] { Search(); });
}

void GUIFriendList::Search() {
    const std::string id = lblSearchKey->Text();
    if (!IsValidFriendId(id)) {
        if (dialogMessage) {
            dialogMessage->SetMessage(shell::DialogMessageType::GeneralMessage,
                                      shell::ui::Text("userid_empty"));
            dialogMessage->ShowDialog();
        }
        return;
    }
    GameUtil::GetInstance().TrackEvent("friend", "invite_fd", id);
    PrefsUtil::SaveValue(PrefsUtil::LastFriendID, std::string_view(id), false);
    InviteToPlay(true, id);
}

void GUIFriendList::InviteToPlay(bool shouldReconnect, std::string friendID) {
    if (!connectionController) return;
    // An id still waiting from an earlier attempt is dropped before either branch, so a call that
    // neither invites nor reconnects leaves nothing pending.
    connectionController->FriendIdToInvite("");
    GameUtil& util = GameUtil::GetInstance();
    if (connectionController->IsConnectedToServer()) {
        // Without a room group the lobby requires no coins, names its room with "FD_" and creates
        // it in the friends' group.
        util.currentRoomGroup.reset();
        util.gameType = GameType::FriendInvitor;
        connectionController->InviteFriendToPlay(friendID);
    } else if (shouldReconnect) {
        connectionController->FriendIdToInvite(friendID);
        connectionController->RetryConnection(false, false, false);
    }
}

void GUIFriendList::BtnBackClicked() {
    if (platform::Node* rooms = guiRoom.Get())
        GameUtil::GetInstance().GoToPage(this, rooms, GamePage::Rooms);
}

}  // namespace online
