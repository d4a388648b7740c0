#pragma once
// GUIRooms (page Rooms): the zone list of the chosen variant. One item per zone, named
// "0", "1", ... by its place in the list, shows the zone's name on one of four name
// backgrounds ("room_bg_0".."room_bg_3", the fourth and later items all use the last),
// the bet-ratio icon of a ratio zone, the base stake, and a cover over a zone that is not
// open. Choosing a zone: a closed one answers with the native message box
// ("room_not_open"); an open one becomes GameUtil.currentRoomGroup and, after the
// casual-zone note (first three times, "dzc") or the bet-ratio note (first three times,
// "dptr"), is entered when the saved balance covers its entry coins (else the
// coins-not-enough dialog). Entering asks the connection controller to play online
// (playOnline), which opens the lobby.
//
// Buttons: btnBack (and the back key) to the main menu, btnPlayWithFriend (the friend
// list), btnFreeCoins. The items are built once per page object, when zones exist.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/button.h"
#include "platform/grid_layout.h"
#include "platform/input.h"
#include "platform/label.h"
#include "platform/sprite.h"
#include "shell/game_util.h"
#include "shell/room_group.h"

namespace shell {

class DialogBase;
class DialogLoading;
class DialogTutorialRatio;
class DialogZoneNote;
class DialogCoinsNotEnough;
class ToastMessageController;

// One zone item of the list.
class RoomItemController : public platform::Button {
public:
    RoomItemController();

    platform::Sprite* imgRoomNameBG = nullptr;
    platform::Sprite* imgBetRatio = nullptr;
    platform::Label* lblName = nullptr;
    platform::Label* lblBetBase = nullptr;
    platform::Label* lblRequired = nullptr;
    platform::Sprite* goBackgroundCover = nullptr;
    std::optional<RoomGroup> zone;  // the zone shown

    // Shows the zone; a missing zone leaves the item as it is. roomBGIndex is 0 to 3.
    void SetZoneDisplay(const RoomGroup* roomGroup, int roomBGIndex);
};

class GUIRooms : public platform::Node {
public:
    static constexpr int kNoteShows = 3;  // each note is shown on the first three choices

    explicit GUIRooms(std::string name = "GUIRooms");

    // ---- Scene wiring -----------------------------------------------------------------
    platform::NodeRef guiMainMenu, guiFriendList, dialogFreeCoins;
    DialogLoading* dialogLoading = nullptr;
    DialogZoneNote* dialogZoneNote = nullptr;
    DialogTutorialRatio* dialogTutorialRatio = nullptr;
    DialogCoinsNotEnough* dialogCoinsNotEnough = nullptr;
    ToastMessageController* toast = nullptr;
    // The connection controller's online-play request and its login request (set when
    // the scene has a connection).
    std::function<void(GameType)> playOnline;
    std::function<void()> requestLogin;

    // ---- Widgets ------------------------------------------------------------------------
    platform::Sprite* imgBackground = nullptr;
    platform::Label* lblCoins = nullptr;
    platform::Label* lblTitle = nullptr;
    platform::Node* goRoomListHanvel = nullptr;
    platform::Node* goRoomListChineseChess = nullptr;
    platform::GridLayout* roomsGridHanvel = nullptr;
    platform::GridLayout* roomsGridChineseChess = nullptr;
    bool initedRoomList = false;
    std::uint64_t itemsLanguage = 0;  // the language revision the items were written in

    // ---- Operations ---------------------------------------------------------------------
    void RoomButtonClicked(const RoomItemController& sender);
    void PlayeOnlineWithCoinChecking();
    void PlayOnline();
    // The items of the shown variant's list, in order.
    std::vector<const RoomItemController*> Items() const;
    void BtnBackClicked();
    void BtnPlayWithFriendClicked();
    void BtnFreeCoinsClicked();

    void Start() override;
    void OnEnable() override;
    void Update(float dt) override;

private:
    void Shown();
    void BuildItems();
    void BuildGrid(platform::GridLayout& grid, const std::vector<RoomGroup>* zones);
    // After a switch of the language: the zones' names and the items' texts anew.
    void RewriteItems();
    static void RewriteGrid(platform::GridLayout& grid, const std::vector<RoomGroup>* zones);
    void ChooseZone(const RoomGroup& zone);
    bool started = false;
};

}  // namespace shell
