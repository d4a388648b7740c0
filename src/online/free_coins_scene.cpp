/*
 * Creates the free-coin dialogs under the scene root, links them to the pages that open them, and
 * installs two callbacks on the connection controller: one brings the free-coins dialog up for an
 * outgoing request, the other hands each "afc" answer to one receiver. Both callbacks share one
 * FreeCoinsShowing, through which the answer side knows that a dialog is about to appear.
 * Whichever way an answer goes, a successful one is either passed to a dialog or credited here.
 */
#include "online/free_coins_scene.h"

#include <spdlog/spdlog.h>

#include <memory>
#include <optional>

#include "economy/coin_effect_controller.h"
#include "economy/dialog_bankrupt.h"
#include "economy/dialog_free_coins.h"
#include "economy/dialog_watch_rewarded_video.h"
#include "economy/free_coins_credit.h"
#include "online/connection_controller.h"
#include "platform/application.h"
#include "platform/button.h"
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

// How long an "afc" answer waits for the free-coins dialog that is on its way in.
constexpr double kAnswerWaitStep = 0.05;
// 40 steps of 0.05 s give about 2 s of waiting. The first look happens at once, so there are up to
// 41 looks.
constexpr int kAnswerWaitSteps = 40;

// An answer kept by value, since the message it was read from is not held during the wait. balance
// stays empty when the server sent none.
struct FreeCoinsAnswer {
    std::string type;
    int coins = 0;
    bool success = false;
    std::optional<std::int64_t> balance;
};

// The free-coins dialog's part of the routing: a request of its own kinds brings it on
// screen (0.1 s later, as after a click), and an answer that arrives before its entrance
// has ended waits for it rather than missing it.
struct FreeCoinsShowing {
    platform::NodeRef dialog;
    platform::NodeRef offer, notEnough;  // the other dialogs that hear "afc" answers
    platform::Node* owner = nullptr;     // the connection controller (its tasks)
    // True from the request until the delayed show runs, a time in which the dialog itself does
    // not yet count as displayed.
    bool showPending = false;

    economy::DialogFreeCoins* Dialog() const {
        return dynamic_cast<economy::DialogFreeCoins*>(dialog.Get());
    }
    // True when the dialog is not active yet but its show is scheduled or it is already displayed.
    // False once it is active, so callers test IsActive() first.
    bool Coming() const {
        economy::DialogFreeCoins* d = Dialog();
        return d && !d->IsActive() && (showPending || d->IsDisplaying());
    }
};

// Hands the answer to the free-coins dialog once it is active; when it never gets there
// (closed or replaced meanwhile), the paid coins still set the balance.
void DeliverWhenActive(platform::Node& owner, std::shared_ptr<FreeCoinsShowing> showing,
                       FreeCoinsAnswer answer, int stepsLeft) {
    // Looked up again at every step, because the dialog may be closed or gone since the last one.
    economy::DialogFreeCoins* d = showing->Dialog();
    if (d && d->IsActive()) {
        d->AddFreeCoinsToServerResult(answer.type, answer.coins, answer.success, answer.balance);
        return;
    }
    platform::Application* app = owner.App();
    // Waiting ends when the dialog is no longer coming, the steps are used up or there is no
    // application to schedule with. A failed answer is then only logged.
    if (!showing->Coming() || stepsLeft <= 0 || !app) {
        if (answer.success) economy::CreditServerCoins(answer.coins, answer.balance);
        spdlog::info("free coins: answer for \"{}\" with no dialog to show it", answer.type);
        return;
    }
    platform::Node* at = &owner;
    app->Tasks().After(owner.Life(), kAnswerWaitStep, [at, showing, answer, stepsLeft] {
        DeliverWhenActive(*at, showing, answer, stepsLeft - 1);
    });
}

}  // namespace

// Expects the pages to be in the scene already: they are looked up once, here, and a page that is
// missing just has its links left out.
void AddFreeCoinsNodes(platform::Node& root, ConnectionController& controller) {
    auto* menu = shell::FindSceneChild<shell::GUIMainMenu>(root, "GUIMainMenu");
    auto* rooms = shell::FindSceneChild<shell::GUIRooms>(root, "GUIRooms");
    auto* selection = shell::FindSceneChild<shell::GUIGameSelection>(root, "GUIGameSelection");
    auto* effect =
        dynamic_cast<economy::CoinEffectController*>(root.Find("CoinEffectController", true));
    // An effect controller already in the scene is reused, so both dialogs play their coins
    // through the same one.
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
        // Copied once, so the menu's own daily reward link has to be set before this function
        // runs.
        freeCoins->dialogDailyReward = menu->dialogDailyReward;
    }
    if (rooms) rooms->dialogFreeCoins = platform::NodeRef(freeCoins);
    if (selection) selection->dialogFreeCoins = platform::NodeRef(freeCoins);
    shell::DialogCoinsNotEnough* notEnough = rooms ? rooms->dialogCoinsNotEnough : nullptr;
    if (notEnough) {
        notEnough->guiRooms = rooms;
        notEnough->dialogFreeCoins = platform::NodeRef(freeCoins);
        // Holds the controller by reference, so it must stay alive as long as this dialog can make
        // requests.
        notEnough->addFreeCoins = [&controller](const std::string& type, int coins) {
            controller.accountRequests.AddFreeCoins(true, type, coins);
        };
    }

    // Shared by both callbacks and by waiting deliveries, which keeps it alive after this function
    // returns.
    auto showing = std::make_shared<FreeCoinsShowing>();
    showing->dialog = platform::NodeRef(freeCoins);
    controller.accountRequests.showFreeCoinsForRequest = [&controller, showing] {
        economy::DialogFreeCoins* d = showing->Dialog();
        platform::Application* app = controller.App();
        // A dialog already displayed or already scheduled needs no second show, so two requests
        // within the 0.1 s delay open it once.
        if (!d || d->IsDisplaying() || showing->showPending || !app ||
            !controller.ActiveInHierarchy())
            return;
        // Set before the delay starts, so that an answer arriving within it, say after 0.04 s,
        // finds Coming() true and waits.
        showing->showPending = true;
        app->Tasks().After(controller.Life(), platform::kClickActionDelay, [showing] {
            // Cleared before the show, as IsDisplaying() takes over from here. The dialog is
            // checked again because something else may have opened it during the delay.
            showing->showPending = false;
            if (economy::DialogFreeCoins* dialog = showing->Dialog();
                dialog && !dialog->IsDisplaying())
                dialog->ShowDialog();
        });
    };

    // Filled in after the request callback was created, which works because that callback holds
    // the shared struct and not a copy. owner must be set before answers arrive, as the handler
    // dereferences it unchecked.
    showing->offer = platform::NodeRef(watch);
    showing->notEnough = platform::NodeRef(notEnough);
    showing->owner = &controller;
    controller.SetReplyHandler(
        std::string(SC::ADD_FREE_COINS), [showing](const std::string&, const wire::Object& params) {
            // A missing success field counts as a failure and missing coins as 0, so an incomplete
            // answer credits nothing.
            bool success = params.GetBoolOr(SC::SUCCESS, false);
            int coins = params.GetIntOr(SC::COINS, 0);
            std::string type = params.GetUtfStringOr(SC::GAME_TYPE, "");
            std::optional<std::int64_t> balance = params.GetLong(wire::coin_key::Balance);
            auto* notEnough = dynamic_cast<shell::DialogCoinsNotEnough*>(showing->notEnough.Get());
            if (type == "ads") {
                if (notEnough && notEnough->isWatchingAds) {
                    // The coins are credited before the dialog is told, so the free game starts
                    // from the new balance. The dialog hears of a failure too, with success false.
                    if (success) economy::CreditServerCoins(coins, balance);
                    notEnough->PlayFreeGameAfterAddedCoins(success);
                } else if (success) {
                    economy::CreditServerCoins(coins, balance);
                }
                return;
            }
            auto* free = showing->Dialog();
            // The active dialog gets failures as well as payments, and nothing is credited on this
            // path. The order of the checks matters: the offer dialog further down is asked only
            // when this one is neither active nor on its way.
            if (free && free->IsActive()) {
                free->AddFreeCoinsToServerResult(type, coins, success, balance);
                return;
            }
            if (showing->Coming()) {
                DeliverWhenActive(*showing->owner, showing, {type, coins, success, balance},
                                  kAnswerWaitSteps);
                return;
            }
            auto* offer = dynamic_cast<economy::DialogWatchRewardedVideo*>(showing->offer.Get());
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
