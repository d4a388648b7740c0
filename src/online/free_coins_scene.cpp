#include "online/free_coins_scene.h"

#include <spdlog/spdlog.h>

#include "economy/coin_effect_controller.h"
#include "economy/dialog_bankrupt.h"
#include "economy/dialog_free_coins.h"
#include "economy/dialog_watch_rewarded_video.h"
#include "economy/free_coins_credit.h"
#include "online/connection_controller.h"
#include "shell/gui_game_selection.h"
#include "shell/gui_main_menu.h"
#include "shell/gui_rooms.h"
#include "shell/main_menu_scene.h"
#include "shell/ui_build.h"
#include "shell/zone_notes.h"
#include "wire/server_constants.h"

namespace online {

namespace {

using shell::AddDialog;

using SC = wire::ServerConstants;

}  // namespace

void AddFreeCoinsNodes(platform::Node& root, ConnectionController& controller) {
    auto* menu = shell::FindSceneChild<shell::GUIMainMenu>(root, "GUIMainMenu");
    auto* rooms = shell::FindSceneChild<shell::GUIRooms>(root, "GUIRooms");
    auto* selection = shell::FindSceneChild<shell::GUIGameSelection>(root, "GUIGameSelection");
    auto* effect =
        dynamic_cast<economy::CoinEffectController*>(root.Find("CoinEffectController", true));
    if (!effect) {
        effect = &economy::CoinEffectController::Create(root);
        effect->depth = shell::kToastDepth - 1;
    }

    auto* freeCoins = AddDialog<economy::DialogFreeCoins>(root, "DialogFreeCoins");
    freeCoins->accountRequests = &controller.accountRequests;
    freeCoins->guiMainMenu = platform::NodeRef(menu);
    freeCoins->guiRooms = platform::NodeRef(rooms);
    freeCoins->guiGameSelection = platform::NodeRef(selection);
    freeCoins->coinEffect = platform::NodeRef(effect);
    auto* watch = AddDialog<economy::DialogWatchRewardedVideo>(root, "DialogWatchRewardedVideo");
    watch->accountRequests = &controller.accountRequests;
    watch->guiMainMenu = platform::NodeRef(menu);
    watch->coinEffect = platform::NodeRef(effect);
    auto* bankrupt = AddDialog<economy::DialogBankrupt>(root, "DialogBankrupt");
    bankrupt->dialogFreeCoins = platform::NodeRef(freeCoins);
    root.Add<economy::BankruptNotice>("BankruptNotice");

    if (menu) {
        menu->dialogFreeCoins = platform::NodeRef(freeCoins);
        menu->dialogWatchRewardedVideo = platform::NodeRef(watch);
        freeCoins->dialogDailyReward = menu->dialogDailyReward;
    }
    if (rooms) rooms->dialogFreeCoins = platform::NodeRef(freeCoins);
    if (selection) selection->dialogFreeCoins = platform::NodeRef(freeCoins);
    shell::DialogCoinsNotEnough* notEnough = rooms ? rooms->dialogCoinsNotEnough : nullptr;
    if (notEnough) {
        notEnough->guiRooms = rooms;
        notEnough->dialogFreeCoins = platform::NodeRef(freeCoins);
        notEnough->addFreeCoins = [&controller](const std::string& type, int coins) {
            controller.accountRequests.AddFreeCoins(true, type, coins);
        };
    }

    platform::NodeRef freeCoinsRef(freeCoins), watchRef(watch), notEnoughRef(notEnough);
    controller.SetReplyHandler(
        std::string(SC::ADD_FREE_COINS),
        [freeCoinsRef, watchRef, notEnoughRef](const std::string&, const wire::Object& params) {
            bool success = params.GetBoolOr(SC::SUCCESS, false);
            int coins = params.GetIntOr(SC::COINS, 0);
            std::string type = params.GetUtfStringOr(SC::GAME_TYPE, "");
            std::optional<std::int64_t> balance = params.GetLong(wire::coin_key::Balance);
            auto* notEnough = dynamic_cast<shell::DialogCoinsNotEnough*>(notEnoughRef.Get());
            if (type == "ads") {
                if (notEnough && notEnough->isWatchingAds) {
                    if (success) economy::CreditServerCoins(coins, balance);
                    notEnough->PlayFreeGameAfterAddedCoins(success);
                } else if (success) {
                    economy::CreditServerCoins(coins, balance);
                }
                return;
            }
            auto* free = dynamic_cast<economy::DialogFreeCoins*>(freeCoinsRef.Get());
            if (free && free->IsActive()) {
                free->AddFreeCoinsToServerResult(type, coins, success, balance);
                return;
            }
            auto* offer = dynamic_cast<economy::DialogWatchRewardedVideo*>(watchRef.Get());
            if (offer && offer->IsActive()) {
                offer->AddFreeCoinsToServerResult(coins, success, balance);
                return;
            }
            // Nobody asking is on screen: what the server paid is the balance all the same.
            if (success) economy::CreditServerCoins(coins, balance);
            spdlog::info("free coins: answer for \"{}\" with no dialog to show it", type);
        });
}

}  // namespace online
