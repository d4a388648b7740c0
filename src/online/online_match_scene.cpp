#include "online/online_match_scene.h"

#include "match/game_scene.h"
#include "online/dialog_ended_online.h"
#include "online/online_match_controller.h"
#include "online/online_match_dialogs.h"
#include "platform/application.h"
#include "shell/dialog_message.h"
#include "shell/ui_build.h"

namespace online {

namespace {

constexpr int kDialogDepth = 200;  // above the board, the panels and the option bar

template <class D>
D* AddDialog(platform::Node& root, const char* name) {
    platform::Button* bg =
        shell::ui::AddDialogBackground(root, std::string(name) + "Background", kDialogDepth - 1);
    D* dialog = root.Add<D>(name);
    dialog->depth = kDialogDepth;
    dialog->imgBackground = platform::NodeRef(bg);
    dialog->SetActive(false);
    return dialog;
}

}  // namespace

void AddOnlineMatchNodes(platform::Node& root) {
    match::GameController* gc = match::FindGameController(root);
    if (!gc) return;
    auto* controller = root.Add<OnlineMatchController>("Game");
    controller->gameController = gc;
    if (platform::Application* app = root.App()) {
        controller->asCountDown = std::make_unique<platform::AudioSource>(app->Audio());
        controller->asCountDown->SetClip("audio/CountDown");
        controller->asCountDown->SetLoop(true);
    }

    // The bet panel of ratio zones, on the status plate at the top (empty online).
    controller->panBet = gc->Add("panBet");
    controller->panBet->position = {0, 605, 0};
    shell::ui::AddSprite(*controller->panBet, "imgBetBG", "input_bg", {0, 0}, {360, 58});
    controller->lblBetBase =
        shell::ui::AddLabel(*controller->panBet, "lblBetBase", "", 24, {-100, 0}, {200, 40});
    controller->lblBetRatio =
        shell::ui::AddLabel(*controller->panBet, "lblBetRatio", "", 24, {100, 0}, {200, 40});
    controller->lblBetBase->color = shell::ui::kDialogInk;
    controller->lblBetRatio->color = shell::ui::kDialogInk;
    controller->panBet->SetActive(false);
    controller->lblBetTimes =
        shell::ui::AddLabel(*gc, "lblBetTimes", "", 90, {0, -600}, {300, 110});
    controller->lblBetTimes->color = {1, 0.85f, 0.2f, 1};
    controller->lblBetTimes->depth = 40;
    controller->lblBetTimes->SetActive(false);

    controller->dialogBeFirst = AddDialog<DialogBeFirst>(root, "DialogBeFirst");
    controller->dialogBeFirst->controller = controller;
    controller->dialogNetworkDelay = AddDialog<DialogNetworkDelay>(root, "DialogNetworkDelay");
    controller->dialogNetworkDelay->onEndMatch = [controller] {
        controller->EndCountDown(true, true);
    };
    controller->dialogConnectionRetry =
        AddDialog<DialogConnectionRetry>(root, "DialogConnectionRetry");
    controller->dialogConnectionRetry->onEndMatch = [controller] {
        controller->EndCountDown(true, false);
    };
    controller->dialogWaitingOpponent =
        AddDialog<DialogWaitingOpponent>(root, "DialogWaitingOpponent");
    controller->dialogMessage = AddDialog<shell::DialogMessage>(root, "DialogMessage");

    // The result page dims the whole match below it (its own background, as an end-of-match
    // dialog takes none from the dialog base).
    auto* result = root.Add<DialogEndedOnline>("DialogEndedOnline");
    result->depth = kDialogDepth + 10;
    auto* dim = result->Add<platform::ColorRect>("panel", platform::Color{0, 0, 0, 0.6f});
    dim->size = {platform::kCanvasWidth, platform::kCanvasHeight};
    dim->depth = -1;
    result->onlineMatchController = controller;
    result->SetActive(false);
    controller->dialogEndedOnline = result;
}

OnlineMatchController* FindOnlineMatchController(platform::Node& root) {
    // The scene's root may bear the scene's name too: look for the controller itself.
    for (const auto& child : root.Children()) {
        if (child->IsDestroyed()) continue;
        if (auto* c = dynamic_cast<OnlineMatchController*>(child.get())) return c;
        if (OnlineMatchController* c = FindOnlineMatchController(*child)) return c;
    }
    return nullptr;
}

}  // namespace online
