/*
 * Assembles the online side of a match scene around a game controller that must already be in the
 * tree. AddOnlineMatchNodes creates the match controller, adds the bet display, dialogs, result
 * page, message board, chat and menu buttons, and stores pointers to them in the controller. Taps
 * and answers run back into the controller through callbacks set here. Depths decide which layer
 * covers which. FindOnlineMatchController finds the controller again by searching the tree.
 */
#include "online/online_match_scene.h"

#include "economy/ads_util.h"
#include "economy/dialog_bankrupt.h"
#include "match/game_option_bar.h"
#include "match/game_scene.h"
#include "online/dialog_chat.h"
#include "online/dialog_ended_online.h"
#include "online/message_board.h"
#include "online/online_match_controller.h"
#include "online/online_match_dialogs.h"
#include "online/result_video_bonus.h"
#include "shell/game_util.h"
#include "platform/application.h"
#include "shell/audio_util.h"
#include "shell/dialog_message.h"
#include "shell/ui_build.h"

namespace online {

namespace {

constexpr int kDialogDepth = 200;  // above the board, the panels and the option bar

// The background goes one depth lower, 199 under 200, so it covers the match but not its dialog.
// The dialog starts inactive, and the returned pointer does not own it: the node belongs to the
// tree.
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

constexpr int kBoardMessageDepth = 60;  // over the board and its effects, under dialogs
// The depths run 60 for the board, 61 for the player info, 150 for the chat, 200 for dialogs, 210
// for the result page and 230 for the bankrupt notice; a new layer has to fit into this order.
constexpr int kChatDepth = 150;         // over the page, under the match dialogs

// The question or notice over the board, with its yes and no buttons.
void BuildMessageBoard(OnlineMatchController& controller, match::GameController& gc) {
    auto* board = gc.Add<MessageBoard>("MessageBoard");
    board->gameController = &gc;
    board->depth = kBoardMessageDepth;
    board->position = {0, economy::MessageBase::kHiddenY, 0};
    board->size = {600, 300};
    // The frame's top band stays clear: the text sits in the face below it.
    shell::ui::AddSprite(*board, "imgBoardBG", "dialog_frame_small", {0, 0}, {600, 300});
    board->lblMessage =
        shell::ui::AddDialogText(*board, "lblBoardMessage", "", 28, {0, 5}, {500, 110});
    board->btnYes = shell::ui::AddButton(*board, "btnYes", "btn_green_m", {-120, -88}, {200, 76},
                                         shell::ui::Text("yes"));
    board->btnNo = shell::ui::AddButton(*board, "btnNo", "btn_red_m", {120, -88}, {200, 76},
                                        shell::ui::Text("no"));
    board->btnYes->AddClickListener([board] { board->BtnYesClicked(); });
    board->btnNo->AddClickListener([board] { board->BtnNoClicked(); });
    board->btnYes->AddClickListener([] { shell::AudioUtil::GetInstance().PlayButtonClickSound(); });
    board->btnNo->AddClickListener([] { shell::AudioUtil::GetInstance().PlayButtonClickSound(); });
    // These callbacks hold the controller by reference, so it must live as long as the board can
    // call them.
    board->onDrawAnswer = [&controller](bool accept) { controller.ReplyDrawRequest(accept); };
    // After a rejected offer the draw button is worked out again when the notice closes, not when
    // the reply arrives.
    board->onDrawRejectedClosed = [&controller] { controller.ResetBtnDraw(); };
    board->onResignAnswer = [&controller](bool resign) {
        // A no has to bring back the resign button, which the tap had disabled.
        if (resign)
            controller.ResignNow();
        else
            controller.ResetBtnResign();
    };
    board->SetActive(false);
    controller.messageBoard = board;
    // A chat bubble of the opponent reaches down over the board's top band: it shows above.
    if (gc.playerInfo) gc.playerInfo->depth = kBoardMessageDepth + 1;
}

// The chat panel: two tabs, 32 emotions in rows of eight, the sentences in two columns.
void BuildDialogChat(OnlineMatchController& controller, platform::Node& root,
                     match::GameController& gc) {
    auto* chat = root.Add<DialogChat>("DialogChat");
    chat->gameController = &gc;
    chat->depth = kChatDepth;
    // Background and panel are both children of the chat node, at depths 0 and 1, so a tap beside
    // the panel lands on the background and closes the chat.
    chat->imgBackground = shell::ui::AddDialogBackground(*chat, "imgChatBackground", 0);
    chat->imgBackground->AddClickWithSound([chat] { chat->Hide(); });
    chat->panel = chat->Add("panChat");
    chat->panel->position = {0, DialogChat::kHiddenY, 0};
    chat->panel->depth = 1;
    shell::ui::AddSprite(*chat->panel, "imgChatBG", "panel", {0, -20}, {680, 560});
    chat->btnTabEmotions = shell::ui::AddButton(*chat->panel, "btnTabEmotions", "chat_tab_emotion",
                                                {-110, 290}, {210, 76});
    chat->btnTabSentences = shell::ui::AddButton(*chat->panel, "btnTabSentences",
                                                 "chat_tab_sentences_in", {110, 290}, {210, 76});
    chat->btnTabEmotions->AddClickWithSound([chat] { chat->SelectTab(0); });
    chat->btnTabSentences->AddClickWithSound([chat] { chat->SelectTab(1); });
    chat->panEmotions = chat->panel->Add("panEmotions");
    chat->panEmotions->depth = 2;
    for (std::size_t i = 0; i < kEmotionNames.size(); ++i) {
        auto* b = chat->panEmotions->Add<DialogChatEmotions>(kEmotionNames[i]);
        const int column = static_cast<int>(i % 8), row = static_cast<int>(i / 8);
        // Subtracting 3.5 centres the eight columns, from x -266 to 266. Index 10 falls in column
        // 2 of row 1, at x (2 - 3.5) * 76 = -114 and y 150 - 110 = 40.
        b->position = {(column - 3.5f) * 76.f, 150.f - row * 110.f, 0};
        b->size = {72, 72};
        b->depth = DialogChatEmotions::kRestDepth;
        b->AddPressListener([b](bool pressed) {
            b->depth = pressed ? DialogChatEmotions::kPressedDepth : DialogChatEmotions::kRestDepth;
        });
        const int id = static_cast<int>(i);
        b->AddClickWithSound([chat, id] { chat->EmotionClicked(id); });
        chat->emotionButtons.push_back(b);
    }
    chat->panSentences = chat->panel->Add("panSentences");
    chat->panSentences->depth = 2;
    for (int n = 1; n <= kSentenceCount; ++n) {
        auto* b = chat->panSentences->Add<DialogChatSentences>("sentence_" + std::to_string(n));
        // Sentences count from 1, unlike the emotions, so n - 1 gives the place: sentence 4 falls
        // in column 1 of row 1, at x 152 and y 190 - 80 = 110.
        const int column = (n - 1) % 2, row = (n - 1) / 2;
        b->position = {column == 0 ? -152.f : 152.f, 190.f - row * 80.f, 0};
        b->size = {296, 72};
        b->SetSprite("input_bg");
        b->pressedTint = {0.5f, 0.5f, 0.5f, 1};
        b->ID = n;
        b->TextLabel().fontSize = 21;
        b->TextLabel().color = shell::ui::kDialogInk;
        b->AddClickWithSound([chat, n] { chat->SentenceClicked(n); });
        chat->sentenceButtons.push_back(b);
    }
    chat->SelectTab(0);
    chat->onEmotion = [&controller](const std::string& name) {
        controller.ShowEmotion(name, true);
        controller.SendEmotion(name);
    };
    chat->onSentence = [&controller](const std::string& id) {
        controller.ShowDefinedSentence(id, true);
        controller.SendDefinedSentence(id);
    };
    // The background and the panel are hidden one by one, while the chat node itself is left
    // active.
    chat->imgBackground->SetActive(false);
    chat->panel->SetActive(false);
    controller.dialogChat = chat;
}

// Draw and resign on the option bar (below its settings), the chat button on the page.
void BuildMenuButtons(OnlineMatchController& controller, match::GameController& gc) {
    if (match::GameOptionBarController* bar = gc.gameOptionBar) {
        // Listeners without a sound are used because the handlers play the click themselves, and
        // just when the button is enabled. The sprites come later, from SetBtnDraw and
        // SetBtnResign.
        controller.btnDraw = shell::ui::AddButton(*bar, "BtnDraw", "", {-120, -210},
                                                  OnlineMatchController::kMenuButtonSize);
        controller.btnResign = shell::ui::AddButton(*bar, "BtnResign", "", {120, -210},
                                                    OnlineMatchController::kMenuButtonSize);
        controller.btnDraw->AddClickListener([&controller] { controller.BtnDrawClicked(); });
        controller.btnResign->AddClickListener([&controller] { controller.BtnResignClicked(); });
    }
    controller.btnChat = shell::ui::AddButton(gc, "BtnChat", "btn_icon_chat", {300, 605}, {80, 60});
    controller.btnChat->AddClickWithSound([&controller] { controller.BtnChatClicked(); });
    // Hides the buttons until the match is online. It reads controller.gameController, which
    // therefore has to be set before this runs.
    controller.ShowMenuButtons(false);
}

}  // namespace

void AddOnlineMatchNodes(platform::Node& root) {
    match::GameController* gc = match::FindGameController(root);
    // Without a game controller nothing is added and the tree stays as it was.
    if (!gc) return;
    auto* controller = root.Add<OnlineMatchController>("Game");
    controller->gameController = gc;
    gc->bannerAds = &economy::MatchBannerAds::Get();
    // The countdown sound needs the application's audio, so without an application it is not
    // created here. The clip loops and so does not end by itself.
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
    // The dialog reports the decision through this pointer, the decline on timeout included; while
    // it is null the choice reaches nobody.
    controller->dialogBeFirst->controller = controller;
    controller->dialogNetworkDelay = AddDialog<DialogNetworkDelay>(root, "DialogNetworkDelay");
    controller->dialogNetworkDelay->onEndMatch = [controller] {
        controller->EndCountDown(true, true);
    };
    controller->dialogConnectionRetry =
        AddDialog<DialogConnectionRetry>(root, "DialogConnectionRetry");
    // Both end buttons call the same method but differ in its second argument, so they cannot
    // share one callback.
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
    // The negative depth puts the dimming behind the page's own contents.
    dim->depth = -1;
    result->onlineMatchController = controller;
    result->SetActive(false);
    controller->dialogEndedOnline = result;
    // What the economy adds to the result page: the video bonus, the interstitial and the
    // bankrupt notice (above the page, which stays below it).
    ResultPageHooks& hooks = ResultPageHooks::Get();
    // The hooks sit in a shared object, not in this scene. Their lambdas capture nothing, so they
    // keep no pointer to nodes that may be gone; the page or the application is obtained at the
    // call.
    hooks.prepareRewardedVideo = [](DialogEndedOnline& page) { ResultVideoBonus::Prepare(page); };
    hooks.showInterstitial = [] { economy::AdsUtil::GetInstance().DisplayInterstitial(); };
    hooks.showBankrupt = [](std::int64_t) {
        platform::Application* app = shell::GameUtil::GetInstance().App();
        // The result says whether a notice was made: it is false without an application or when
        // the call returns null.
        return app && economy::ShowBankruptAfterMatch(app->World(), kDialogDepth + 30) != nullptr;
    };

    BuildMessageBoard(*controller, *gc);
    BuildDialogChat(*controller, root, *gc);
    BuildMenuButtons(*controller, *gc);
}

OnlineMatchController* FindOnlineMatchController(platform::Node& root) {
    // The scene's root may bear the scene's name too: look for the controller itself.
    for (const auto& child : root.Children()) {
        // A destroyed child is skipped together with its subtree, so a controller on its way out
        // is not returned.
        if (child->IsDestroyed()) continue;
        if (auto* c = dynamic_cast<OnlineMatchController*>(child.get())) return c;
        // The search goes depth first: a child is tested before its own children, and those before
        // its next sibling. The root passed in is not tested itself, and null comes back when
        // nothing matches.
        if (OnlineMatchController* c = FindOnlineMatchController(*child)) return c;
    }
    return nullptr;
}

}  // namespace online
