/*
 * Builds a JSON snapshot of the client's state as the player would see it. One walk over the node
 * tree in paint order gathers the visible labels, open dialogs and photo sprites. BuildDump turns
 * these into general sections, then adds sections for the current page, open dialogs and a running
 * online match, which small helpers read straight from the controllers. Such a section is left out
 * when its page or dialog is not there, so a missing key means "not shown". Advert and match parts
 * are merged in last at the top level and replace earlier keys of the same name.
 */
#include "app/dump.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "economy/ads_dump.h"
#include "economy/daily_reward_util.h"
#include "economy/dialog_daily_reward.h"
#include "online/dialog_chat.h"
#include "online/dialog_ended_online.h"
#include "online/dialog_fd_invited_to_play.h"
#include "online/gui_friend_list.h"
#include "online/gui_lobby.h"
#include "online/message_board.h"
#include "online/online_match_controller.h"
#include "online/online_match_scene.h"
#include "online/treasure_box_controller.h"
#include "platform/application.h"
#include "platform/label.h"
#include "platform/localization.h"
#include "platform/message_box.h"
#include "platform/sprite.h"
#include "profile/analytics_service.h"
#include "profile/api_util.h"
#include "profile/gui_ranking.h"
#include "profile/gui_settings.h"
#include "shell/dialog_base.h"
#include "shell/game_util.h"
#include "shell/gui_rooms.h"
#include "shell/main_controller.h"
#include "shell/photo_view.h"
#include "shell/script_hooks.h"

namespace app {

namespace {

// What one walk of the tree collects, in paint order. The pointers are borrowed from the scene, so
// a Walk must not outlive the call that filled it or be kept while nodes change.
struct Walk {
    std::vector<const platform::Label*> labels;
    std::vector<std::string> dialogs;
    std::vector<const platform::Sprite*> photos;  // showing a player photo or a default one
};

// The sprite name made from an empty string serves as the common prefix of player photos, and
// rfind with position 0 tests only the start of the name. The two default avatars have names of
// their own and are compared in full.
bool ShowsPhoto(const platform::Sprite& s) {
    return s.spriteName.rfind(shell::PhotoSpriteName(""), 0) == 0 || s.spriteName == "avatar_red" ||
           s.spriteName == "avatar_black";
}

bool IsMessageBox(const platform::Node& n) {
    return dynamic_cast<const platform::MessageBox*>(&n) != nullptr;
}

// A destroyed, inactive or invisible node ends the walk for its whole subtree. Opacity multiplies
// on the way down: a label at 0.5 under a panel at 0.5 counts as 0.25, and anything under a fully
// transparent panel comes to 0.
void Visit(const platform::Node& n, float opacity, Walk& out) {
    if (n.IsDestroyed() || !n.ActiveSelf() || !n.visible) return;
    float shown = opacity * n.opacity;
    // Dialogs are listed whatever their opacity, so one that is still fading in from 0 already
    // appears here while its labels do not.
    if (dynamic_cast<const shell::DialogBase*>(&n) || IsMessageBox(n))
        out.dialogs.push_back(n.name);
    if (auto* label = dynamic_cast<const platform::Label*>(&n))
        if (shown > 0) out.labels.push_back(label);
    if (auto* sprite = dynamic_cast<const platform::Sprite*>(&n))
        if (shown > 0 && ShowsPhoto(*sprite)) out.photos.push_back(sprite);
    // Children are visited even at zero opacity, because a dialog may be among them. A parent is
    // recorded before its children.
    for (const platform::Node* child : n.PaintOrder()) Visit(*child, shown, out);
}

// Gives null both when no node has the name and when the node is of another type, so callers test
// the result before reading from it.
template <class T>
T* FindPage(platform::Application& application, const char* name) {
    return dynamic_cast<T*>(application.World().Find(name, false));
}

// One object per zone item of the shown list.
nlohmann::ordered_json DumpZones(const shell::GUIRooms& rooms) {
    nlohmann::ordered_json zones = nlohmann::ordered_json::array();
    for (const shell::RoomItemController* item : rooms.Items()) {
        // An item without a zone is skipped, so positions in the array need not match positions in
        // the page's list. The "item" name identifies the row.
        if (!item->zone) continue;
        const shell::RoomGroup& z = *item->zone;
        zones.push_back({{"item", item->name},
                         {"code", z.serverName},
                         {"name", z.displayName},
                         {"required", z.coinsRequired},
                         {"base", z.coinsBase},
                         {"kind", z.roomGroupType},
                         {"covered", item->goBackgroundCover->ActiveSelf()}});
    }
    return zones;
}

// The calendar as the player sees it: each day's state, the gifts, the sign buttons.
nlohmann::ordered_json DumpDailyReward(const economy::DialogDailyReward& d) {
    // The list stays empty until reward data has arrived, since the calendar's cells are read only
    // when rewardDataStr has content.
    nlohmann::ordered_json days = nlohmann::ordered_json::array();
    for (int day = 1; day <= d.totalDaysOfCurrentMonth && !d.rewardDataStr.empty(); ++day) {
        const economy::DailyRewardCalendarDayController* cell = d.calendar->CellOf(day);
        // The order of the tests matters: a signed day is "signed" whatever its other marks, and a
        // visible re-sign mark makes it "missed". With the 10th as the current day, an unmarked 10
        // gives "today" and an unmarked 11 gives "later".
        if (cell->IsSignedOnScreen())
            days.push_back("signed");
        else if (cell->imgReSign->ActiveSelf())
            days.push_back("missed");
        else
            days.push_back(day == d.currentDayOfMonth ? "today" : "later");
    }
    // Coins are computed from this month's rewards, while "taken" reads the tick on the screen, so
    // the two can be compared with the "giftTaken" state below.
    nlohmann::ordered_json gifts = nlohmann::ordered_json::array();
    for (int level = 0; level < economy::kGiftLevels; ++level)
        gifts.push_back(
            {{"level", level},
             {"coins", economy::GiftCoins(d.rewardsThisMonth, level)},
             {"taken",
              d.consecutiveSignItems[static_cast<std::size_t>(level)].imgTick->ActiveSelf()}});
    // The array is indexed by signButtonsState. The clamp keeps the index inside it: -1 reads as
    // "ready" and 5 as "signed".
    static constexpr const char* kSignStates[] = {"ready", "waiting", "signed"};
    // There may be no player object yet, in which case the card count is given as 0.
    const auto& me = shell::GameUtil::GetInstance().me;
    return {{"date", economy::DailyRewardUtil::GetInstance().drDateStr},
            {"today", d.currentDayOfMonth},
            {"days", std::move(days)},
            {"consecutive", d.consecutiveDays},
            {"giftTaken", d.consecutiveSignGiftTaken},
            {"gifts", std::move(gifts)},
            {"giftMarker", {{"day", d.giftMarker.day}, {"level", d.giftMarker.level}}},
            {"todayGift", d.todayConsecutiveSignDayID},
            {"signButtons", kSignStates[std::clamp(d.signButtonsState, 0, 2)]},
            {"videoButton", d.btnSignWithRewardedVideo->ActiveSelf()},
            {"cards", me ? me->signInCardCount : 0},
            {"loading", d.isLoadingDailyRewardData},
            {"waiting", d.isWaitingSignResult}};
}

// The in-match controls: draw and resign, the board over the match, the chat.
nlohmann::ordered_json DumpMatchControls(const online::OnlineMatchController& c) {
    // A board that is missing or hidden gives an empty type and text, so a message left over from
    // an earlier showing is not reported as current.
    const online::MessageBoard* board = c.messageBoard;
    const bool boardShown = board && board->IsShowing();
    return {{"drawEnabled", c.IsDrawButtonEnabled()},
            {"resignEnabled", c.IsResignButtonEnabled()},
            {"drawRequestTimesRemain", c.drawRequestTimesRemain},
            {"isWaitingDrawReply", c.isWaitingDrawReply},
            {"movesToShowMenuButtons", c.movesToShowMenuButtons},
            {"board", boardShown ? online::BoardMessageTypeName(board->messageType) : ""},
            {"boardText", boardShown ? board->text : ""},
            {"chatOpen", c.dialogChat && c.dialogChat->IsShowing()},
            {"chatTab", c.dialogChat ? c.dialogChat->currentTab : 0},
            {"chatShown", {c.lastChatShown[0], c.lastChatShown[1]}}};
}

// Fields come from two places: turn and result state from the match controller, and variant, bet
// ratio and game type from the shared GameUtil. "winnerIndex" is written at any time, but
// "endType" stays empty until the match has ended, so "ended" should be read first.
nlohmann::ordered_json DumpOnline(const online::OnlineMatchController& c) {
    const shell::GameUtil& util = shell::GameUtil::GetInstance();
    return {{"myIndex", c.myIndex},
            {"currentPlayerIndex", c.currentPlayerIndex},
            {"lastMessageId", c.lastMessageId},
            {"turnTimeLeft", c.turnTimeLeft},
            {"isCountingDown", c.isCountingDown},
            {"canAction", c.canAction},
            {"isFirstPlayer", util.isFirstPlayer},
            {"betRatio", util.betRatio},
            {"zone", c.currentZone ? c.currentZone->serverName : ""},
            {"variant", util.isChineseChess ? "standard" : "hidden"},
            {"resends", c.resendCount},
            {"ended", c.hasEnded},
            {"winnerIndex", c.endWinnerIndex},
            {"endType", c.hasEnded ? online::EndGameTypeName(c.endType) : ""},
            {"gameType", static_cast<int>(util.gameType)},
            {"controls", DumpMatchControls(c)}};
}

// The result page of an ended online match: what it shows and its play-again state.
nlohmann::ordered_json DumpResult(const online::DialogEndedOnline& r) {
    // The player's own balance and both changes come from these figures, while the opponent's
    // balance is held by the dialog itself. "videoBonusOffered" follows the panel's active state
    // and is false when there is no panel.
    const online::ResultFigures& f = r.figures;
    return {{"endType", online::EndGameTypeName(r.endType)},
            {"winnerIndex", r.winnerIndex},
            {"hasWon", r.hasWon},
            {"message", r.message},
            {"myChange", f.myChange},
            {"opponentChange", f.opponentChange},
            {"charge", f.charge},
            {"stake", f.stake},
            {"bankrupt", f.myBankrupt},
            {"opponentBankrupt", f.opponentBankrupt},
            {"myCoins", f.myBalance},
            {"opponentCoins", r.opponentCoins},
            {"fromServer", f.fromServer},
            {"canPlayAgain", r.canPlayAgain},
            {"iClickedPlayAgain", r.iClickedPlayAgain},
            {"opponentClickedPlayAgain", r.opponentClickedPlayAgain},
            {"hasOpponentLeft", r.hasOpponentLeft},
            {"hasLeftRoom", r.hasLeftRoom},
            {"videoBonusOffered", r.panRewardedVideo && r.panRewardedVideo->ActiveSelf()},
            {"isWaitingRewardedVideo", r.isWaitingRewardedVideo},
            {"viewRewardedCount", r.viewRewardedCount}};
}

// The rows the ranking page shows, best first.
nlohmann::ordered_json DumpRanking(const profile::GUIRanking& page) {
    // A child that is missing, is no label or is switched off gives an empty string, so each row
    // has the same keys whatever it shows.
    auto text = [](const platform::Node& row, const char* name) {
        auto* label = dynamic_cast<const platform::Label*>(row.FindChild(name));
        return label && label->ActiveSelf() ? label->ShownText() : std::string();
    };
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const platform::Node* row : page.itemObjects) {
        // The page may hold row objects that are switched off. Only active ones are written, in
        // the order the page keeps them.
        if (!row->ActiveSelf()) continue;
        // A trophy counts only while it is active, whereas the photo's sprite name is given
        // whether or not the photo is switched on.
        auto* trophy = dynamic_cast<const platform::Sprite*>(row->FindChild("ImgTrophy"));
        auto* photo = dynamic_cast<const platform::Sprite*>(row->FindChild("ImgPhoto"));
        rows.push_back({{"rank", text(*row, "LblRank")},
                        {"trophy", trophy && trophy->ActiveSelf() ? trophy->spriteName : ""},
                        {"photo", photo ? photo->spriteName : ""},
                        {"name", text(*row, "LblName")},
                        {"score", text(*row, "LblScore")}});
    }
    return {{"board", profile::GUIRanking::BoardType(page.tabId)},
            {"myInfo", page.lblMyInfo->ShownText()},
            {"frequency", page.lblUpdateFrequency->ShownText()},
            {"rows", std::move(rows)}};
}

}  // namespace

// Sections are added in a fixed order and the ordered JSON type keeps it, so two dumps can be
// compared line by line. New sections belong before the merges at the end only if those may
// override them.
nlohmann::ordered_json BuildDump(platform::Application& application) {
    shell::GameUtil& util = shell::GameUtil::GetInstance();
    Walk walk;
    // The walk starts at the root's children with full opacity, so the root's own flags and
    // opacity play no part.
    for (const platform::Node* child : application.World().PaintOrder()) Visit(*child, 1, walk);

    // A label's name, or "parent/name" where visible labels share the name (the text of
    // buttons), or its whole path where even that is shared.
    auto shortKey = [](const platform::Label* l) {
        return l->Parent() ? l->Parent()->name + "/" + l->name : l->name;
    };
    // All labels are counted before any key is chosen, because the first of two equal names must
    // already know about the second.
    std::map<std::string, int> names, shortKeys;
    for (const auto* label : walk.labels) {
        ++names[label->name];
        ++shortKeys[shortKey(label)];
    }
    nlohmann::ordered_json labels = nlohmann::ordered_json::object();
    for (const auto* label : walk.labels) {
        std::string key = label->name;
        // Two labels "Text" under "BtnYes" and "BtnNo" become "BtnYes/Text" and "BtnNo/Text". If
        // both parents are called "Row", the short key is shared as well and each label gets its
        // full path. Should even the paths be equal, the label painted later keeps the entry.
        if (names[key] > 1) key = shortKeys[shortKey(label)] > 1 ? label->Path() : shortKey(label);
        labels[key] = label->ShownText();
    }

    nlohmann::ordered_json dump;
    dump["scene"] = application.Scenes().ActiveScene();
    dump["page"] = shell::GamePageName(util.CurrentGamePage());
    dump["dialogs"] = walk.dialogs;
    dump["labels"] = std::move(labels);
    // This is the saved amount, which can differ from a coin label that is still to be updated.
    dump["coins"] = shell::GameUtil::GetCoinsFromSave();
    dump["loggedIn"] = util.isLoggedIn;
    dump["myId"] = util.myId;
    nlohmann::ordered_json http = nlohmann::ordered_json::array();
    // Without an HTTP client, as in an offline run, "http" is an empty list and not a missing key.
    if (const profile::HttpClient* client = profile::APIUtil::GetInstance().Http())
        for (const profile::HttpClient::Record& r : client->Requests())
            http.push_back(r.method + " " + r.path);
    dump["http"] = std::move(http);
    dump["openedUrls"] = application.OpenedUrls();
    // Photos are keyed by parent and name from the start, since sprites in different rows often
    // share a name. Where the pair repeats, the sprite painted last replaces the others.
    nlohmann::ordered_json photos = nlohmann::ordered_json::object();
    for (const platform::Sprite* sprite : walk.photos)
        photos[sprite->Parent() ? sprite->Parent()->name + "/" + sprite->name : sprite->name] =
            sprite->spriteName;
    dump["photos"] = std::move(photos);
    // The page sections ask for both the current page and its node, so a page that exists in the
    // scene but is not the current one adds nothing.
    if (util.CurrentGamePage() == shell::GamePage::Ranking)
        if (auto* ranking = FindPage<profile::GUIRanking>(application, "GUIRanking"))
            dump["ranking"] = DumpRanking(*ranking);
    // The hook is set only when the client runs with a server. Otherwise the cast gives null and
    // the section is absent.
    if (auto* analytics =
            dynamic_cast<const profile::AnalyticsService*>(shell::StartupHooks::Get().analytics))
        dump["analytics"] = {
            {"ready", util.hasInitedAnalytics}, {"queued", analytics->Queued()},
            {"sent", analytics->Sent()},        {"dropped", analytics->Dropped()},
            {"nextSeq", analytics->NextSeq()},  {"remote", analytics->ActiveValues()}};
    if (util.CurrentGamePage() == shell::GamePage::Rooms)
        if (auto* rooms = FindPage<shell::GUIRooms>(application, "GUIRooms"))
            dump["zones"] = DumpZones(*rooms);
    // Switches and sliders are read from the page's own controls and fields, so they show what is
    // chosen there. Only the language comes from the shared localization.
    if (util.CurrentGamePage() == shell::GamePage::Settings)
        if (auto* settings = FindPage<profile::GUISettings>(application, "GUISettings"))
            dump["settings"] = {{"tab", settings->SelectedTab()},
                                {"nickname", settings->inputNickname->Text()},
                                {"userId", settings->userId},
                                {"language", platform::Localization::Shared().CurrentLanguage()},
                                {"musicOn", settings->isTargetMusicOn},
                                {"fxOn", settings->isTargetFXOn},
                                {"vibrationOn", settings->isTargetVibrationOn},
                                {"volumeMusic", settings->sliderMusic->Value()},
                                {"volumeFX", settings->sliderFX->Value()}};
    if (util.CurrentGamePage() == shell::GamePage::Lobby)
        if (auto* lobby = FindPage<online::GUILobby>(application, "GUILobby"))
            dump["lobby"] = {{"status", lobby->lblStatus->ShownText()},
                             {"timer", lobby->lblTimer->ShownText()},
                             {"isConnecting", lobby->isConnecting},
                             {"room", lobby->roomJoined}};
    // "hint" carries the placeholder only while the search field is empty, as typed text takes its
    // place.
    if (util.CurrentGamePage() == shell::GamePage::FriendList)
        if (auto* friends = FindPage<online::GUIFriendList>(application, "GUIFriendList"))
            dump["friendList"] = {
                {"searchKey", friends->lblSearchKey->Text()},
                {"hint",
                 friends->lblSearchKey->Text().empty() ? friends->lblSearchKey->placeholder : ""},
                {"focused", friends->lblSearchKey->IsFocused()},
                {"myId", friends->lblMyID->ShownText()}};
    // An invitation can appear over different pages, so no page is checked. The dialog must be
    // displaying and must hold an invitation, which the fields below read directly.
    if (auto* invited =
            FindPage<online::DialogFdInvitedToPlay>(application, "DialogFdInvitedToPlay");
        invited && invited->IsDisplaying() && invited->invitation)
        dump["invitation"] = {
            {"id", invited->invitation->id},
            {"inviter", invited->invitation->inviter.name},
            {"nickname", online::DialogFdInvitedToPlay::InviterNickname(*invited->invitation)},
            {"message", invited->lblMessage->ShownText()},
            {"timeLeft", invited->timeLeft}};
    // The test covers the parents too, so a box under a switched-off parent is left out although
    // its own flag is still on.
    if (auto* box = dynamic_cast<online::TreasureBoxController*>(
            application.World().Find("TreasureBoxController", false));
        box && box->ActiveInHierarchy())
        dump["treasureBox"] = {
            {"status", online::BoxStatusName(box->boxStatus)},
            {"secondsLeft", box->treasureBoxTimeLeftTotalSeconds},
            {"waiting", box->isWaitingServerResponse},
            {"message", box->lblMessage->ActiveSelf() ? box->lblMessage->ShownText() : ""}};
    if (auto* daily = dynamic_cast<economy::DialogDailyReward*>(
            application.World().Find("DialogDailyReward", false));
        daily && daily->ActiveInHierarchy())
        dump["dailyReward"] = DumpDailyReward(*daily);
    // The same scene can hold a local match, so the controller must also be marked online before
    // its state is written.
    if (application.Scenes().ActiveScene() == shell::GameUtil::SCENE_GAME)
        if (auto* online = online::FindOnlineMatchController(application.World());
            online && online->isOnline) {
            dump["online"] = DumpOnline(*online);
            // The result needs an ended match and an existing result dialog. It does not ask
            // whether the dialog is visible yet.
            if (online->hasEnded && online->dialogEndedOnline)
                dump["result"] = DumpResult(*online->dialogEndedOnline);
        }
    nlohmann::ordered_json ads =
        economy::DumpAds(application.World(), shell::ScriptHooks::Get().adsProvider);
    // Each advert key goes to the top level, not under a key of its own, so a name already used
    // above would be overwritten.
    for (auto& [key, value] : ads.items()) dump[key] = value;
    // The match hook is optional and runs last, so its keys win over all others. An answer that is
    // not an object, such as null, adds nothing.
    if (auto& match = shell::ScriptHooks::Get().dumpMatch) {
        nlohmann::ordered_json part = match();
        if (part.is_object())
            for (auto& [key, value] : part.items()) dump[key] = value;
    }
    return dump;
}

}  // namespace app
