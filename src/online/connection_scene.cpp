/*
 * Adds the connection controller to the main-menu scene and wires the online pages and dialogs to
 * it. Nodes that already exist are looked up by name, the others are created here, and they are
 * joined by plain pointers, node references and callbacks. At run time a button or page calls into
 * the controller, and a server reply comes back through the handler registered for its "cmd" or
 * through the lobby's callbacks. The order of the blocks matters, because later ones copy pointers
 * that earlier ones set on the controller.
 */
#include "online/connection_scene.h"

#include <spdlog/spdlog.h>

#include "economy/ads_util.h"
#include "economy/coin_effect_controller.h"
#include "economy/dialog_daily_reward.h"
#include "economy/dialog_free_coins.h"
#include "online/connection_controller.h"
#include "online/dialog_fd_invited_to_play.h"
#include "online/dialog_no_internet.h"
#include "online/dialog_server_error.h"
#include "online/free_coins_scene.h"
#include "online/gui_friend_list.h"
#include "online/gui_lobby.h"
#include "online/net_server_connection.h"
#include "online/treasure_box_controller.h"
#include "shell/dialog_loading.h"
#include "shell/dialog_message.h"
#include "shell/dialog_message2.h"
#include "shell/dialog_treasure_box.h"
#include "shell/game_util.h"
#include "shell/gui_main_menu.h"
#include "shell/gui_rooms.h"
#include "shell/main_menu_scene.h"
#include "shell/toast_message_controller.h"
#include "shell/ui_build.h"
#include "wire/server_constants.h"

namespace online {

namespace {

using shell::AddDialog;

}  // namespace

// The menu, loading dialog and toast must be in the scene before this call, since each is looked
// up once. A missing menu skips the parts that hang on it, such as the daily reward and the
// treasure box.
void AddConnectionNodes(platform::Node& root) {
    auto* controller = root.Add<ConnectionController>("ConnectionController");
    auto* menu = shell::FindSceneChild<shell::GUIMainMenu>(root, "GUIMainMenu");
    controller->guiMainMenu = menu;
    controller->dialogLoading = shell::FindSceneChild<shell::DialogLoading>(root, "DialogLoading");
    controller->toast =
        shell::FindSceneChild<shell::ToastMessageController>(root, "ToastMessageController");

    controller->dialogServerError = AddDialog<DialogServerError>(root, "DialogServerError");
    controller->dialogServerError->connectionController = controller;
    controller->dialogServerError->guiMainMenu = platform::NodeRef(menu);
    controller->dialogNoInternet = AddDialog<DialogNoInternet>(root, "DialogNoInternet");
    controller->dialogNoInternet->guiMainMenu = platform::NodeRef(menu);
    if (menu)
        menu->requestPlayerCount = [controller] {
            // Without a live connection the request is dropped silently; it does not start a
            // reconnect.
            if (controller->IsConnectedToServer() && controller->serverConnection)
                controller->serverConnection->Client().SendExtensionRequest(
                    std::string(wire::ServerConstants::COUNT_Z), wire::Object());
        };
    if (menu)
        menu->showNoInternetMessage = [controller] {
            controller->ShowNoInternetConnectionMessage();
        };
    // Until the zone-list page is part of the scene, the online-play button asks for a
    // logged-in connection and then says the zones are coming soon.
    if (menu && !menu->guiRooms.Get())
        if (auto* online = shell::FindSceneChild<platform::Button>(*menu, "BtnOnlinePlay")) {
            // Drops the button's earlier click actions first, so that they do not run along with
            // the new one.
            online->RemoveClickListeners();
            online->AddClickWithSound([controller] {
                shell::GameUtil& util = shell::GameUtil::GetInstance();
                util.isChineseChess = false;
                // Being connected is not enough: a connection whose login is not finished also
                // goes on to RetryConnection.
                if (controller->IsConnectedToServer() && util.isLoggedIn) {
                    if (controller->toast)
                        controller->toast->Display(shell::ui::Text("coming_soon"));
                    return;
                }
                // No forced reconnect and no game start; only the last flag is set, which asks for
                // the room page after the login.
                controller->RetryConnection(false, false, true);
            });
        }
    // A separate DialogMessage2 under its own name, so the alignment and colour set here leave the
    // shared "DialogMessage2" used further down untouched.
    auto* lost = AddDialog<shell::DialogMessage2>(root, "DialogSavedIdentityLost");
    for (platform::Label* label : {lost->lblMessage, lost->lblButton1, lost->lblButton2})
        label->valign = platform::TextVAlign::Middle;
    lost->lblMessage->color = {0.36f, 0.2f, 0.08f, 1};  // dark ink on the light frame
    controller->dialogSavedIdentityLost = lost;
    // Must come before the lobby and the friend list, which copy controller->guiRooms. Without a
    // rooms page that reference stays empty for them too.
    if (auto* rooms = shell::FindSceneChild<shell::GUIRooms>(root, "GUIRooms")) {
        controller->guiRooms = platform::NodeRef(rooms);
        rooms->playOnline = [controller](shell::GameType type) { controller->PlayOnline(type); };
        rooms->requestLogin = [controller] {
            // Logs in for the page that is showing: all three flags are false, so neither a game
            // nor a page change follows the login. Nothing is sent when the player is already
            // logged in.
            if (!controller->IsConnectedToServer() || !shell::GameUtil::GetInstance().isLoggedIn)
                controller->RetryConnection(false, false, false);
        };
    }
    // Reuses the scene's dialog when there is one and adds it otherwise, so the lobby and the
    // friend list below get the same instance.
    controller->dialogMessage = shell::FindSceneChild<shell::DialogMessage>(root, "DialogMessage");
    if (!controller->dialogMessage)
        controller->dialogMessage = AddDialog<shell::DialogMessage>(root, "DialogMessage");

    // The lobby and its no-match dialog.
    auto* lobby = root.Add<GUILobby>("GUILobby");
    lobby->depth = shell::kPageDepth;
    // Starts hidden; going to the lobby page is what brings it up.
    lobby->SetActive(false);
    lobby->connectionController = controller;
    lobby->guiMainMenu = platform::NodeRef(menu);
    lobby->guiRooms = controller->guiRooms;
    lobby->dialogNoInternet = controller->dialogNoInternet;
    lobby->dialogServerError = controller->dialogServerError;
    lobby->dialogMessage = controller->dialogMessage;
    lobby->dialogNoMatch = AddDialog<DialogNoMatch>(root, "DialogNoMatch");
    lobby->dialogNoMatch->guiLobby = lobby;
    lobby->dialogNoMatch->guiMainMenu = platform::NodeRef(menu);
    lobby->dialogNoMatch->connectionController = controller;
    controller->guiLobby = platform::NodeRef(lobby);
    // These callbacks hold the lobby as a bare pointer, so the lobby must still exist whenever the
    // controller calls them.
    controller->lobbyExtensionResponse = [lobby](const std::string& cmd,
                                                 const wire::Object& params) {
        lobby->OnExtensionResponse(cmd, params);
    };
    controller->lobbyPrepareToJoinRoom = [lobby] { lobby->PrepareToJoinRoom(); };
    controller->lobbyPlayAgainRoomInfo = [lobby](int senderId, const wire::Object& data) {
        lobby->OnPlayAgainRoomInfoReceived(senderId, data);
    };
    if (menu) menu->guiLobby = platform::NodeRef(lobby);

    // The daily reward: the month's calendar, signed through the connection's account
    // requests; the main menu shows it as its reminder and from its button.
    if (menu) {
        auto* daily = AddDialog<economy::DialogDailyReward>(root, "DialogDailyReward");
        daily->accountRequests = &controller->accountRequests;
        daily->guiMainMenu = menu;
        daily->dialogMessage = shell::FindSceneChild<shell::DialogMessage2>(root, "DialogMessage2");
        // First value only; it is replaced near the end of this function if the scene has a
        // "DialogFreeCoins" by then.
        daily->dialogFreeCoins = menu->dialogFreeCoins;
        auto& effect = economy::CoinEffectController::Create(root);
        effect.depth = shell::kToastDepth - 1;
        daily->coinEffectController = &effect;
        menu->dialogDailyReward = platform::NodeRef(daily);
        // The dialog gets the address of the reply's parameters, which belong to the caller, so it
        // should not keep the pointer after the call.
        controller->SetReplyHandler("gdr", [daily](const std::string&, const wire::Object& params) {
            daily->OnGetDailyAwardDataResponse(&params);
        });
        // One handler serves both commands and tells them apart by the command it receives: "drs"
        // passes false as the second argument, "drr" passes true. The video bonus is read when the
        // reply arrives, not when the handler is set.
        for (const char* cmd : {"drs", "drr"})
            controller->SetReplyHandler(cmd, [daily, controller](const std::string& c,
                                                                 const wire::Object& params) {
                daily->OnGetDailyAwardRewardResponse(
                    &params, c == "drr", controller->accountRequests.dailyRewardRewardedVideoBonus);
            });
    }

    // The friend list (from the zone list) and a friend's invitation, shown over any page.
    auto* friends = root.Add<GUIFriendList>("GUIFriendList");
    friends->depth = shell::kPageDepth;
    friends->SetActive(false);
    friends->connectionController = controller;
    // Copies the reference set on the controller above, so this block has to stay after the rooms
    // lookup and after the lobby is created.
    friends->guiRoom = controller->guiRooms;
    friends->guiLobby = platform::NodeRef(lobby);
    friends->dialogMessage = controller->dialogMessage;
    // The lobby and the friend list refer to each other, so this half of the link has to wait
    // until both exist.
    lobby->guiFriendList = platform::NodeRef(friends);
    controller->guiFriendList = friends;
    // Looked up again because the earlier rooms variable ended with its own block.
    if (auto* rooms = shell::FindSceneChild<shell::GUIRooms>(root, "GUIRooms"))
        rooms->guiFriendList = platform::NodeRef(friends);
    auto* invited = AddDialog<DialogFdInvitedToPlay>(root, "DialogFdInvitedToPlay");
    invited->connectionController = controller;
    invited->guiLobby = platform::NodeRef(lobby);
    controller->dialogFdInvitedToPlay = invited;

    // The treasure box of the main menu, shown once logged in, and its explanation.
    if (menu) {
        // A child of the menu rather than of the root, unlike the other nodes added here.
        auto* box = menu->Add<TreasureBoxController>("TreasureBoxController");
        box->position = {250, 360, 0};
        box->SetActive(false);
        box->connection = controller;
        box->guiMainMenu = menu;
        box->dialogMessage = shell::FindSceneChild<shell::DialogMessage2>(root, "DialogMessage2");
        box->dialogTreasureBox = AddDialog<shell::DialogTreasureBox>(root, "DialogTreasureBox");
        // Copies the label pointer, so the box must have built its timer label by now. The
        // explanation dialog takes its time from that label.
        box->dialogTreasureBox->sourceTimer = box->lblTimer;
        menu->treasureBox = platform::NodeRef(box);
        controller->treasureBoxController = box;
        controller->SetReplyHandler("tt", [box](const std::string&, const wire::Object& params) {
            box->OnTreasureBoxTakeCoinsResponse(params);
        });
        controller->SetReplyHandler("tr", [box](const std::string&, const wire::Object& params) {
            box->OnTreasureBoxResetCountDownResponse(params);
        });
    }

    // Free coins, the rewarded-video offer and the bankrupt notice.
    AddFreeCoinsNodes(root, *controller);

    // A signing that goes out with its calendar closed brings it back; a request lost with
    // a failed login frees the page that waited for it.
    platform::NodeRef dailyRef(
        shell::FindSceneChild<economy::DialogDailyReward>(root, "DialogDailyReward"));
    // Goes through a node reference checked on each call; when the scene has no menu there is no
    // calendar either, and the call does nothing.
    controller->accountRequests.showDailyRewardForSign = [dailyRef] {
        auto* daily = dynamic_cast<economy::DialogDailyReward*>(dailyRef.Get());
        // A calendar that is already open is left as it is.
        if (daily && !daily->IsDisplaying()) daily->ShowForPendingSign();
    };
    // Runs when a failed login drops the pending request. No reply will come for it, so whoever
    // waits for one has to be released here.
    controller->accountRequests.onPendingRequestLost = [dailyRef, controller](ReconnectionType lost,
                                                                              bool) {
        spdlog::info("account request lost with the failed login (kind {})",
                     static_cast<int>(lost));
        auto* daily = dynamic_cast<economy::DialogDailyReward*>(dailyRef.Get());
        switch (lost) {
            // The three calendar requests share one path. The flag tells the dialog whether the
            // lost one was the data request: GetDailyRewardData gives true, SignDailyReward gives
            // false.
            case ReconnectionType::GetDailyRewardData:
            case ReconnectionType::SignDailyReward:
            case ReconnectionType::ReSignInDailyReward:
                if (daily)
                    daily->OnPendingRequestLost(lost == ReconnectionType::GetDailyRewardData);
                break;
            case ReconnectionType::TreasureBoxTakeCoin:
            case ReconnectionType::TreasureBoxResetCountDown:
                // Clears the wait by hand, as the reply that would normally end it is not coming.
                if (controller->treasureBoxController)
                    controller->treasureBoxController->isWaitingServerResponse = false;
                break;
            case ReconnectionType::None:
                break;  // free coins: the dialog takes taps again on its next showing
        }
    };

    // The daily reward's video sign and its way back to the free coins dialog, which
    // opens it as a shortcut.
    if (auto* daily =
            shell::FindSceneChild<economy::DialogDailyReward>(root, "DialogDailyReward")) {
        // AdsUtil is a single shared object, so the calendar is set as its target before each
        // showing, with the other targets null. Both this and the auto-play flag have to be in
        // place before the show call.
        daily->showRewardedVideo = [daily] {
            economy::AdsUtil& ads = economy::AdsUtil::GetInstance();
            ads.SetRefrencesForRewardVideo(nullptr, nullptr, daily, nullptr);
            ads.autoPlayRewardBasedVideo = true;
            ads.ShowRewardBasedVideo(economy::RewardVideoType::DailyReward);
        };
        // Has to run after AddFreeCoinsNodes, so that a dialog added there can be found.
        if (auto* freeCoins =
                shell::FindSceneChild<economy::DialogFreeCoins>(root, "DialogFreeCoins")) {
            daily->dialogFreeCoins = platform::NodeRef(freeCoins);
            // The direct reference is emptied on purpose: the free coins dialog opens the calendar
            // through the showDailyReward callback instead, which also marks the way back.
            freeCoins->dialogDailyReward = platform::NodeRef();
            freeCoins->showDailyReward = [daily] {
                // Set before showing, so that closing the calendar returns to the free coins
                // dialog it was opened from.
                daily->needShowDialogFreeCoinsAfterClose = true;
                daily->ShowDialog();
            };
        }
    }
}

}  // namespace online
