/*
 * Builds and runs the page on which a player picks a stake zone, and holds the checks between a
 * tap and online play. Zones come from GameUtil: Shown builds the items if the zones are already
 * there, otherwise Update polls until they arrive. A tap goes from RoomButtonClicked, after the
 * click delay, to ChooseZone, then PlayeOnlineWithCoinChecking and PlayOnline. These steps share
 * GameUtil's currentRoomGroup and gameType, so ChooseZone must set them before the later ones run.
 * An item's name ties it to its zone, as both the tap and the language rewrite look the zone up by
 * that number.
 */
#include "shell/gui_rooms.h"

#include <algorithm>
#include <charconv>

#include "platform/application.h"
#include "platform/localization.h"
#include "platform/message_box.h"
#include "shell/audio_util.h"
#include "shell/coins_header.h"
#include "shell/prefs_util.h"
#include "shell/toast_message_controller.h"
#include "shell/ui_build.h"
#include "shell/zone_notes.h"

namespace shell {

namespace {

// An item's name is its place in the list: "0", "1", ...
bool ParseIndex(const std::string& name, std::size_t& index) {
    auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
    // The whole name must be digits: "12" gives 12, while "3a" stops before the end and fails, as
    // do an empty name and a number too large for size_t.
    return ec == std::errc() && ptr == name.data() + name.size() && !name.empty();
}

}  // namespace

// ---- RoomItemController -----------------------------------------------------------------

RoomItemController::RoomItemController() : Button("room_bg_0") {
    size = {600, 150};
    pressedTint = {0.85f, 0.85f, 0.85f, 1};
    // The button is its own name background, so SetZoneDisplay changes the plate by changing the
    // sprite of the button itself.
    imgRoomNameBG = this;
    lblName = ui::AddLabel(*this, "lblName", "", 40, {-80, 28}, {360, 54});
    lblBetBase = ui::AddLabel(*this, "lblBetBase", "", 26, {-160, -34}, {240, 40});
    lblRequired = ui::AddLabel(*this, "lblRequired", "", 26, {80, -34}, {240, 40});
    for (platform::Label* l : {lblName, lblBetBase, lblRequired}) l->color = ui::kDialogInk;
    imgBetRatio = ui::AddSprite(*this, "imgBetRatio", "icon_bet_ratio", {216, 28}, {80, 80});
    imgBetRatio->SetActive(false);
    goBackgroundCover = ui::AddSprite(*this, "goBackgroundCover", "room_cover", {0, 0}, size);
    goBackgroundCover->depth = 5;
    goBackgroundCover->SetActive(false);
}

// Runs both for a new item and again after a language switch, so it sets each zone-dependent part
// either way, including hiding the ratio icon and the cover. The item keeps its own copy of the
// zone, not the pointer.
void RoomItemController::SetZoneDisplay(const RoomGroup* roomGroup, int roomBGIndex) {
    if (!roomGroup) return;
    zone = *roomGroup;
    lblName->SetText(roomGroup->displayName);
    // Keeps the sprite name within the four plates: 7 becomes 3, and -1 becomes 0.
    const int bg = std::clamp(roomBGIndex, 0, 3);
    imgRoomNameBG->SetSprite("room_bg_" + std::to_string(bg));
    // Dark ink on the light plates (silver, gold), white on the dark ones.
    const platform::Color ink = (bg == 1 || bg == 2) ? ui::kDialogInk : platform::Color::White();
    for (platform::Label* l : {lblName, lblBetBase, lblRequired}) l->color = ink;
    imgBetRatio->SetActive(roomGroup->IsRatioZone());
    lblBetBase->SetText(ui::Text("bet_base") + GameUtil::GetCoinsStr(roomGroup->coinsBase, false));
    lblRequired->SetText(ui::Text("zone_entry") +
                         GameUtil::GetCoinsStr(roomGroup->coinsRequired, false));
    goBackgroundCover->SetActive(!roomGroup->IsOpened());
}

// ---- GUIRooms ---------------------------------------------------------------------------

GUIRooms::GUIRooms(std::string name) : Node(std::move(name)) {
    size = {platform::kCanvasWidth, platform::kCanvasHeight};
    imgBackground = ui::AddSprite(*this, "imgBackground", "bg_menu", {0, 0}, size);
    lblTitle = ui::AddLabel(*this, "lblTitle", "", 40, {0, 470}, {600, 60});
    lblCoins = AddCoinsHeader(
        *this, [this] { BtnBackClicked(); }, [this] { BtnFreeCoinsClicked(); });
    ui::AddButton(*this, "btnPlayWithFriend", "btn_blue_m", {0, -540}, {360, 88},
                  ui::Text("fd_invite_play"))
        ->AddClickWithSound([this] { BtnPlayWithFriendClicked(); });
    ui::AddLabel(*this, "lblNoZones", "", 28, {0, 0}, {600, 60});

    // Makes one list node with its grid and hands the grid back through the reference. Both
    // variants get a list up front, and Shown decides which of the two is active.
    auto makeList = [this](const char* listName, const char* gridName,
                           platform::GridLayout*& grid) {
        Node* list = Add(listName);
        grid = list->Add<platform::GridLayout>(gridName);
        grid->arrangement = platform::GridLayout::Arrangement::Vertical;
        grid->cellSize = {620, 175};
        // The x of -310 is half the 620 cell width.
        grid->position = {-310, 390, 0};
        return list;
    };
    goRoomListHanvel = makeList("goRoomListHanvel", "roomsGridHanvel", roomsGridHanvel);
    goRoomListChineseChess =
        makeList("goRoomListChineseChess", "roomsGridChineseChess", roomsGridChineseChess);
}

void GUIRooms::Start() {
    GameUtil::GetInstance().TuneBackGroundImage(*imgBackground);
    // Until this flag is set, OnEnable does nothing, so the first display happens here, after the
    // background is tuned. Later enables refresh the page through OnEnable.
    started = true;
    Shown();
}

void GUIRooms::OnEnable() {
    if (started) Shown();
}

// Brings the page up to date each time it appears: coins, title, items and the visible list. The
// variant may have changed since the last visit, so the title and the active list are set anew.
void GUIRooms::Shown() {
    GameUtil& util = GameUtil::GetInstance();
    ShowSavedCoins(*lblCoins);
    lblTitle->SetText(ui::Text(util.isChineseChess ? "chinese_chess" : "hanvel_chess"));
    if (!initedRoomList && util.availableRoomGroupsHanvel) BuildItems();
    // Items built just above already carry the current revision, so they are not written twice.
    if (initedRoomList && itemsLanguage != platform::Localization::Shared().Revision())
        RewriteItems();
    // Without zones the player is not logged in yet: ask for a login; the items come
    // with its reply (Update).
    if (!initedRoomList && requestLogin) requestLogin();
    goRoomListChineseChess->SetActive(util.isChineseChess);
    goRoomListHanvel->SetActive(!util.isChineseChess);
    FindChild("lblNoZones")->SetActive(!initedRoomList);
    if (auto* l = dynamic_cast<platform::Label*>(FindChild("lblNoZones")))
        l->SetText(ui::Text("loading"));
}

// Callers check initedRoomList first, because BuildGrid adds to what the grid holds and a second
// run would duplicate the items and their names.
void GUIRooms::BuildItems() {
    GameUtil& util = GameUtil::GetInstance();
    BuildGrid(*roomsGridHanvel,
              util.availableRoomGroupsHanvel ? &*util.availableRoomGroupsHanvel : nullptr);
    BuildGrid(*roomsGridChineseChess, util.availableRoomGroupsChineseChess
                                          ? &*util.availableRoomGroupsChineseChess
                                          : nullptr);
    initedRoomList = true;
    itemsLanguage = platform::Localization::Shared().Revision();
}

void GUIRooms::RewriteItems() {
    platform::Localization& loc = platform::Localization::Shared();
    GameUtil& util = GameUtil::GetInstance();
    // The zones must be renamed before the grids are rewritten, since the items take their text
    // from displayName.
    util.RenameZones(loc.CurrentLanguage());
    RewriteGrid(*roomsGridHanvel,
                util.availableRoomGroupsHanvel ? &*util.availableRoomGroupsHanvel : nullptr);
    RewriteGrid(*roomsGridChineseChess, util.availableRoomGroupsChineseChess
                                            ? &*util.availableRoomGroupsChineseChess
                                            : nullptr);
    itemsLanguage = loc.Revision();
}

void GUIRooms::RewriteGrid(platform::GridLayout& grid, const std::vector<RoomGroup>* zones) {
    if (!zones) return;
    for (const auto& child : grid.Children()) {
        auto* item = dynamic_cast<RoomItemController*>(child.get());
        std::size_t p = 0;
        // Skips children that are not items and numbers beyond the list: with three zones, an item
        // named "3" keeps its old text.
        if (!item || !ParseIndex(item->name, p) || p >= zones->size()) continue;
        item->SetZoneDisplay(&(*zones)[p], static_cast<int>(std::min<std::size_t>(p, 3)));
    }
}

void GUIRooms::BuildGrid(platform::GridLayout& grid, const std::vector<RoomGroup>* zones) {
    if (!zones || zones->empty()) return;
    for (std::size_t p = 0; p < zones->size(); ++p) {
        auto* item = grid.Add<RoomItemController>(std::to_string(p));
        item->AddClickListener([this, item] {
            AudioUtil::GetInstance().PlayButtonClickSound();
            RoomButtonClicked(*item);
        });
        // The first three zones get plates 0 to 2 and the rest plate 3, so the sixth zone (p = 5)
        // uses 3.
        item->SetZoneDisplay(&(*zones)[p], static_cast<int>(std::min<std::size_t>(p, 3)));
    }
    grid.Reposition();
}

std::vector<const RoomItemController*> GUIRooms::Items() const {
    std::vector<const RoomItemController*> out;
    const platform::GridLayout* grid =
        GameUtil::GetInstance().isChineseChess ? roomsGridChineseChess : roomsGridHanvel;
    for (const auto& child : grid->Children())
        if (auto* item = dynamic_cast<const RoomItemController*>(child.get())) out.push_back(item);
    return out;
}

void GUIRooms::Update(float) {
    GameUtil& util = GameUtil::GetInstance();
    // Catches zones that arrive while the page is open; the loading text goes away in the same
    // frame.
    if (!initedRoomList && util.availableRoomGroupsHanvel) {
        BuildItems();
        FindChild("lblNoZones")->SetActive(false);
    }
    HandleHeaderBackKey(*this, dialogFreeCoins, dialogLoading, [this] { BtnBackClicked(); });
}

void GUIRooms::RoomButtonClicked(const RoomItemController& sender) {
    int p = -1;
    const std::string& itemName = sender.name;
    auto [ptr, ec] = std::from_chars(itemName.data(), itemName.data() + itemName.size(), p);
    // The number is parsed as signed, so a name such as "-1" gets past this test and is stopped by
    // the range check below.
    if (ec != std::errc() || ptr != itemName.data() + itemName.size()) return;
    GameUtil& util = GameUtil::GetInstance();
    const auto& list =
        util.isChineseChess ? util.availableRoomGroupsChineseChess : util.availableRoomGroupsHanvel;
    if (!list || p < 0 || p >= static_cast<int>(list->size())) return;
    // A copy is taken because the action runs after the click delay, and the list in GameUtil
    // could be replaced by then.
    RoomGroup zone = (*list)[static_cast<std::size_t>(p)];
    platform::Application* app = App();
    if (!app) return;
    app->Tasks().After(Life(), platform::kClickActionDelay, [this, zone] { ChooseZone(zone); });
}

void GUIRooms::ChooseZone(const RoomGroup& zone) {
    GameUtil& util = GameUtil::GetInstance();
    // A closed zone returns here, before gameType and currentRoomGroup change, so the earlier
    // choice stays in place.
    if (!zone.IsOpened()) {
        platform::MessageBoxRequest request;
        request.caption = ui::Text("alert_title");
        request.message = ui::Text("room_not_open");
        request.buttons = {ui::Text("ok")};
        request.cancellable = true;
        if (platform::Application* app = App())
            platform::MessageBox::Show(*app, std::move(request),
                                       [](const std::string&, const std::string&) {});
        return;
    }
    // Set before the notes, which return early: PlayeOnlineWithCoinChecking takes the zone from
    // currentRoomGroup and does nothing when it is empty.
    util.gameType = GameType::QuickPlay;
    util.currentRoomGroup = zone;
    if (zone.roomGroupType == GameUtil::ROOM_GROUP_DONT_RECORD) {
        int shown = PrefsUtil::GetInt(PrefsUtil::DisplayZoneCasualNoteCount, 0, false);
        // With kNoteShows at 3, saved counts 0, 1 and 2 show the note and become 1, 2 and 3; at 3
        // the choice goes straight on to the coin check. Without a dialog the count is not used
        // up.
        if (shown <= kNoteShows - 1 && dialogZoneNote) {
            PrefsUtil::SaveValue(PrefsUtil::DisplayZoneCasualNoteCount, shown + 1, false);
            dialogZoneNote->ShowDialog();
            return;
        }
    } else if (zone.IsRatioZone()) {
        // Reached only by zones that are not of the casual type, so one choice shows at most one
        // note. The ratio note has its own counter with the same limit.
        int shown = PrefsUtil::GetInt(PrefsUtil::DisplayTutorialBetRatioTimes, 0, false);
        if (shown < kNoteShows && dialogTutorialRatio) {
            PrefsUtil::SaveValue(PrefsUtil::DisplayTutorialBetRatioTimes, shown + 1, false);
            dialogTutorialRatio->ShowDialog();
            return;
        }
    }
    PlayeOnlineWithCoinChecking();
}

void GUIRooms::PlayeOnlineWithCoinChecking() {
    GameUtil& util = GameUtil::GetInstance();
    if (!util.currentRoomGroup) return;
    const std::int64_t balance = GameUtil::GetCoinsFromSave();
    // A balance equal to the entry coins is enough. With 300 saved and 500 required, the dialog is
    // told that 200 are missing.
    if (balance < util.currentRoomGroup->coinsRequired) {
        if (dialogCoinsNotEnough) {
            dialogCoinsNotEnough->SetMissingCoins(util.currentRoomGroup->coinsRequired - balance);
            dialogCoinsNotEnough->ShowDialog();
        }
        return;
    }
    PlayOnline();
}

// Hands the game type set by ChooseZone to the connection's callback. It does not check coins
// itself, so the check has to come first.
void GUIRooms::PlayOnline() {
    GameUtil& util = GameUtil::GetInstance();
    util.firstOnlineConnect = false;
    if (playOnline)
        playOnline(util.gameType);
    else if (toast)
        toast->Display(ui::Text("coming_soon"));
}

// Shared by the header's back button and the back key. Without a main menu in the scene the page
// stays open.
void GUIRooms::BtnBackClicked() {
    if (platform::Node* menu = guiMainMenu.Get())
        GameUtil::GetInstance().GoToPage(this, menu, GamePage::MainMenu);
}

void GUIRooms::BtnPlayWithFriendClicked() {
    GameUtil& util = GameUtil::GetInstance();
    // Tracked before the page lookup, so the tap counts even when the friend list is absent and
    // the toast appears.
    util.TrackEvent("rooms_btn", "type", std::string("play_with_friend"));
    if (platform::Node* friends = guiFriendList.Get())
        util.GoToPage(this, friends, GamePage::FriendList);
    else if (toast)
        toast->Display(ui::Text("coming_soon"));
}

void GUIRooms::BtnFreeCoinsClicked() {
    OpenFreeCoins(dialogFreeCoins, toast);
}

}  // namespace shell
