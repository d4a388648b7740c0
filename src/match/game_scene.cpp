/*
 * Builds the node tree of the match page and hands its parts to the GameController as plain
 * pointers. The small Add helpers create single nodes, the Build functions assemble panels and
 * dialogs from them, and BuildGameScene calls these in order and returns the controller. Parent
 * nodes own their children, so the stored pointers stay good only while the tree stands; the music
 * source is the exception, owned by the controller itself. Order counts where one part reads
 * another: the music source must exist before the option bar copies its pointer, and the eaten
 * panels before the player info lists them.
 */
#include "match/game_scene.h"

#include <memory>
#include <string>

#include "match/board_geometry.h"
#include "match/dialog_ended_local.h"
#include "match/game_controller.h"
#include "match/game_option_bar.h"
#include "match/match_services.h"
#include "platform/application.h"
#include "platform/slider.h"
#include "shell/ui_build.h"

namespace match {

using platform::Button;
using platform::Label;
using platform::Node;
using platform::Sprite;
using platform::Vec2;
using platform::Vec3;

namespace {

// A node added inactive, so that its OnEnable runs only once it is built and shown.
template <class T>
T* AddInactive(Node& parent, const std::string& name) {
    auto node = std::make_unique<T>();
    node->name = name;
    // Must come before AddChild: a node that joined the tree while active could have its OnEnable
    // run with its child pointers still unset.
    node->SetActive(false);
    // The parent takes ownership; the returned pointer is only for wiring the node up.
    return static_cast<T*>(parent.AddChild(std::move(node)));
}

// T can be any sprite type built from a name and a sprite name, which is how buttons and the
// first-move hint come through here too. An empty sprite name is used for slots whose picture is
// set later.
template <class T = Sprite>
T* AddSprite(Node& parent, const std::string& name, const std::string& sprite, Vec3 pos,
             Vec2 size) {
    T* s = parent.Add<T>(name, sprite);
    s->position = pos;
    s->size = size;
    return s;
}

// The label starts with empty text; callers or the match fill it in.
Label* AddLabel(Node& parent, const std::string& name, Vec3 pos, float fontSize,
                Vec2 size = {400, 50}) {
    Label* l = parent.Add<Label>(name, std::string{}, fontSize);
    l->position = pos;
    l->size = size;
    return l;
}

Button* AddButton(Node& parent, const std::string& name, const std::string& sprite, Vec3 pos,
                  Vec2 size, const std::string& text = {}) {
    Button* b = AddSprite<Button>(parent, name, sprite, pos, size);
    // Without a text the button's label is left alone, as for the icon buttons. With one, the ink
    // is chosen from the button's sprite, so the caption suits its background.
    if (!text.empty()) {
        b->SetText(text);
        b->TextLabel().color = shell::ui::CaptionInk(sprite);
    }
    return b;
}

// Builds the panel of player n, which must be 1 or 2: n forms the node names and n - 1 indexes the
// arrays of `info`, so any other number would write outside them. The fields without an array are
// assigned in the branch at the end.
void BuildPlayerPanel(PlayerInfoController& info, int n, float y) {
    const std::string k = std::to_string(n);
    Node* panel = info.Add("playerInfo" + k);
    panel->position = {0, y, 0};
    Sprite* bg = AddSprite(*panel, "imgPlayer" + k + "BG", "panel_player", {}, {420, 90});
    Sprite* photo = AddSprite(*panel, "imgPlayer" + k, "avatar_red", {-160, 0, 0}, {72, 72});
    Node* infoGroup = panel->Add("PanP" + k + "Info");
    Label* name = AddLabel(*infoGroup, "lblName" + k, {20, 0, 0}, 28, {260, 40});
    Sprite* signal = AddSprite(*panel, "imgSignal" + k, "signal_green", {180, 0, 0}, {32, 32});
    Node* anchor = panel->Add("imgActionPosPlayer" + k);
    // Stands left of the panel, whose 420 width ends at x -210, and marks where the turn marker
    // goes for this player.
    anchor->position = {-240, 0, 0};
    const int i = n - 1;
    info.infoGroups[i] = infoGroup;
    info.lblCoins[i] = AddLabel(*infoGroup, "lblCoins" + k, {20, -28, 0}, 20, {260, 28});
    info.lblRecord[i] = AddLabel(*infoGroup, "lblRecord" + k, {130, 28, 0}, 18, {120, 26});
    // Emotes and chat bubbles open towards the middle of the page: above panel 1, which sits low
    // at y -470, and below panel 2, which sits high at y 530. Their centres land at -380 and 440.
    info.emoPlayer[i] =
        AddSprite(*panel, "emoPlayer" + k, "", {-160, n == 1 ? 90.f : -90.f, 0}, {90, 90});
    info.emoPlayer[i]->SetActive(false);
    info.chatMsg[i] =
        AddSprite(*panel, "chatMsg" + k, "bubble", {60, n == 1 ? 90.f : -90.f, 0}, {320, 70});
    info.lblChatMsg[i] = AddLabel(*info.chatMsg[i], "lblChatMsg" + k, {0, 4, 0}, 24, {300, 60});
    info.lblChatMsg[i]->color = {0.33f, 0.18f, 0.08f, 1};  // dark ink on the white bubble
    info.chatMsg[i]->SetActive(false);
    info.imgChopBeFirst[i] =
        AddSprite(*panel, "imgChopBeFirst" + k, "chop_be_first", {120, 0, 0}, {110, 60});
    info.imgChopBeFirst[i]->SetActive(false);
    if (n == 1) {
        info.playerInfo1 = panel;
        info.imgPlayer1BG = bg;
        info.imgPlayer1 = photo;
        info.lblName1 = name;
        info.imgSignal1 = signal;
        info.imgActionPosPlayer1 = anchor;
    } else {
        info.playerInfo2 = panel;
        info.imgPlayer2BG = bg;
        info.imgPlayer2 = photo;
        info.lblName2 = name;
        info.imgSignal2 = signal;
        info.imgActionPosPlayer2 = anchor;
    }
}

ChessEatenController* BuildEatenPanel(Node& group, int n, float x) {
    auto* panel = group.Add<ChessEatenController>("EatenChesses" + std::to_string(n));
    panel->position = {x, 0, 0};
    for (int i = 0; i < ChessEatenController::kSlots; ++i) {
        // Eight slots to a row, 42 apart and centred on the panel: slot 0 lies at x -147, slot 7
        // at 147, and slot 8 starts the lower row at -147 again.
        const float sx = (i % 8) * 42.f - 147.f;
        const float sy = i < 8 ? 18.f : -18.f;
        panel->Chess[i] =
            AddSprite(*panel, "EatenChess" + std::to_string(i), "", {sx, sy, 0}, {34, 34});
    }
    panel->Reset();
    return panel;
}

// Sprite names join the numeric value of the piece type with the side, so a type of value 3 gives
// "chess_3_r" for red and "chess_3_b" for black. Renumbering the types would therefore change the
// pictures. The row is built inactive and must be switched on by the caller or the match.
TipsController* BuildTips(Node& parent, const std::string& name, bool red) {
    auto* tips = AddInactive<TipsController>(parent, name);
    for (int i = 0; i < TipsController::kHints; ++i) {
        const std::string sprite =
            "chess_" + std::to_string(static_cast<int>(rules::kSetTypes[i])) + (red ? "_r" : "_b");
        // Slot 7 is the middle of the row: slot 0 lies at x -308 and slot 8 at 44.
        tips->chess[i] =
            AddSprite(*tips, "Tip" + std::to_string(i), sprite, {(i - 7) * 44.f, 0, 0}, {40, 40});
    }
    return tips;
}

// No value is set here; for the option bar, RefreshSettings loads it when the bar starts.
platform::Slider* AddSlider(Node& parent, const std::string& name, Vec3 pos) {
    auto* s = parent.Add<platform::Slider>(name);
    s->position = pos;
    s->size = {300, 28};
    s->trackSprite = "slider_track";
    s->fillSprite = "slider_fill";
    s->thumbSprite = "slider_knob";
    return s;
}

// Expects `gc.bgAudio` to be set up already, because the bar keeps a copy of that pointer. The
// listeners capture the bar itself, so the arrow button, a child of the page and not of the bar,
// must not outlive it.
void BuildOptionBar(GameController& gc, Node& page) {
    auto* bar = page.Add<GameOptionBarController>("GameOptionBarController");
    gc.gameOptionBar = bar;
    bar->controller = &gc;
    // Starts in the closed place, matching `isShowing` being false and the arrow's rotation of 180
    // below.
    bar->position = {GameOptionBarController::kClosedX, 150, 0};
    bar->size = {560, 300};
    bar->depth = 20;
    AddSprite(*bar, "imgOptionBG", "panel_small", {}, {560, 300});
    AddLabel(*bar, "lblMusic", {-200, 70, 0}, 24, {120, 40})->SetText("♪");
    bar->sliderMusic = AddSlider(*bar, "sliderMusic", {40, 70, 0});
    bar->sliderMusic->AddValueListener([bar](float) { bar->ChangeVolumeMusic(); });
    AddLabel(*bar, "lblFX", {-200, 0, 0}, 24, {120, 40})->SetText(services::Text("option_fx"));
    bar->sliderFX = AddSlider(*bar, "sliderFX", {40, 0, 0});
    bar->sliderFX->AddValueListener([bar](float) { bar->ChangeVolumeFX(); });
    bar->btnVibrationOn = AddButton(*bar, "btnVibrationOn", GameOptionBarController::kSpriteActive,
                                    {-80, -90, 0}, {140, 60}, services::Text("option_on"));
    bar->btnVibrationOn->AddClickListener([bar] { bar->BtnVibrationOnClicked(); });
    bar->btnVibrationOff =
        AddButton(*bar, "btnVibrationOff", GameOptionBarController::kSpriteInactive, {80, -90, 0},
                  {140, 60}, services::Text("option_off"));
    bar->btnVibrationOff->AddClickListener([bar] { bar->BtnVibrationOffClicked(); });
    // The arrow stays on the page's edge while the bar slides.
    bar->btnArrow = AddButton(page, "btnArrow", "btn_icon_arrow", {320, 150, 0}, {72, 72});
    bar->btnArrow->depth = 21;
    bar->imgArrow = bar->btnArrow;  // the arrow button turns itself
    bar->imgArrow->rotation = 180;
    bar->btnArrow->AddClickListener([bar] { bar->OnArrowClicked(); });
    // Borrowed from the controller, and null when the scene was built without an application.
    bar->bgAudio = gc.bgAudio.get();
}

void BuildCheckEffect(GameController& gc, Node& page) {
    auto* effect = AddInactive<KingKilledEffect>(page, "kingKilledEffect");
    // In front of the option bar and its arrow (20 and 21), behind the result dialog (100).
    effect->depth = 30;
    effect->imgBG = AddSprite(*effect, "imgBG", "check_bg", {}, {420, 240});
    // Zero width and height keep the backdrop unseen until the effect scales it up.
    effect->imgBG->scale = {0, 0, 1};
    effect->spearLeft = AddSprite(*effect, "spearLeft", "check_spear_left",
                                  KingKilledEffect::kSpearLeftRest, {260, 260});
    effect->spearRight = AddSprite(*effect, "spearRight", "check_spear_right",
                                   KingKilledEffect::kSpearRightRest, {260, 260});
    gc.kingKilledEffect = effect;
}

// Both the close button and the dialog's own `onRestart` lead to OnRestartClicked, so leaving the
// match has a single path. The lambdas hold the controller by reference, which works because the
// dialog is built inside the controller's own tree.
void BuildResultDialog(GameController& gc, Node& page) {
    auto* dialog = page.Add<DialogEndedLocal>("DialogEndedLocal");
    dialog->depth = 100;
    dialog->size = {platform::kCanvasWidth, platform::kCanvasHeight};
    // A black layer at 60 percent over the whole canvas dims the match behind the frame.
    dialog->panel = dialog->Add<platform::ColorRect>("panel", platform::Color{0, 0, 0, 0.6f});
    dialog->panel->size = dialog->size;
    // A frame holds the result image above one row of buttons; the buttons slide in to
    // their places along that row (close from the right, suggestion from below).
    AddSprite(*dialog, "imgFrame", "dialog_frame", {0, -10, 0}, {660, 720});
    dialog->lblTitle = AddLabel(*dialog, "lblTitle", {0, 300, 0}, 34, {420, 50});
    dialog->lblTitle->valign = platform::TextVAlign::Middle;
    dialog->lblTitle->color = {1, 0.95f, 0.8f, 1};
    dialog->ImgResult = AddSprite(*dialog, "ImgResult", "char_win", {0, 110, 0}, {330, 275});
    dialog->btnClose = AddButton(*dialog, "btnClose", "btn_red_m", {210, -300, 0}, {180, 80},
                                 services::Text("ok"));
    dialog->btnSuggest = AddButton(*dialog, "btnSuggest", "btn_gold_m", {-150, -300, 0}, {240, 80},
                                   services::Text("submit_advise"));
    dialog->onRestart = [&gc] { gc.OnRestartClicked(); };
    dialog->btnClose->AddClickWithSound([&gc] { gc.OnRestartClicked(); });
    dialog->btnSuggest->AddClickWithSound([dialog] { dialog->OnSuggestClicked(); });
    // Hidden only after everything is in place; the controller shows it when a match ends.
    dialog->SetActive(false);
    gc.dialogEndedLocal = dialog;
}

}  // namespace

// The scene root owns the returned controller, so the reference is valid until that node is
// removed. Each node below is a descendant of the controller and goes with it.
GameController& BuildGameScene(Node& sceneRoot) {
    auto* gc = sceneRoot.Add<GameController>("GameController");
    // Without an application there is no audio device to play through, and `bgAudio` stays null;
    // code that uses it has to allow for that.
    if (platform::Application* app = sceneRoot.App()) {
        gc->bgAudio = std::make_unique<platform::AudioSource>(app->Audio());
        gc->bgAudio->SetClip("audio/BG2");
        gc->bgAudio->SetLoop(true);
    }

    gc->imgBackground = AddSprite(*gc, "imgBackground", "bg_game", {},
                                  {platform::kCanvasWidth, platform::kCanvasHeight});
    gc->imgBackground->depth = -10;

    // Board, pieces and markers.
    gc->board = AddSprite(*gc, "Board", "board", {kBoardCentre.x, kBoardCentre.y, 0},
                          {kBoardSpriteWidth, kBoardSpriteHeight});
    // The selection ring and the star are hidden by position, not by switching them off: y 5000 is
    // far outside the page, and moving them onto a point shows them.
    gc->chessSelectedBg = AddSprite(*gc->board, "chessSelectedBg", "chess_selected",
                                    GameController::kParked, {84, 84});
    gc->chessMovedStarTransform = AddSprite(*gc->board, "chessMovedStarTransform",
                                            "chess_moved_star", GameController::kParked, {44, 44});
    gc->chessMovedStarTransform->depth = 5;
    // Needs `board`, since the points and their markers are laid out in the board node's space.
    gc->SetGridPosition();

    // Status, menu and the turn clock. The status is written in the side's colour, black
    // included, so it sits on a light plate to be read on the dark wood.
    AddSprite(*gc, "lblMessageBG", "input_bg", {0, 605, 0}, {360, 58});
    gc->lblMessage = AddLabel(*gc, "lblMessage", {0, 605, 0}, 36);
    AddButton(*gc, "BtnMenu", "btn_icon_home", {-300, 605, 0}, {80, 60})->AddClickWithSound([gc] {
        gc->OnMenuClicked();
    });

    // Player panels and turn marker.
    auto* info = gc->Add<PlayerInfoController>("PlayerInfoController");
    BuildPlayerPanel(*info, 2, 530);
    BuildPlayerPanel(*info, 1, -470);
    info->imgAction = AddSprite(*info, "imgAction", "turn_marker", {}, {40, 40});
    // The clock's label hangs under this node, so moving or hiding it takes the clock along.
    info->panTimer = info->Add("panTimer");
    gc->lblTimer = AddLabel(*info->panTimer, "lblTimer", {}, 28, {120, 40});
    gc->playerInfo = info;

    // Captured pieces, above the board.
    Node* eatenAnchor = gc->Add("EatenAnchor");
    eatenAnchor->position = {0, 40, 0};
    gc->EatenChessGrp = eatenAnchor->Add("EatenChessGrp");
    // Each row reaches 164 to either side of its panel's centre (147 plus half a 34 wide icon), so
    // at -180 and 180 the two panels keep 32 between them.
    gc->eatenPanels[0] = BuildEatenPanel(*gc->EatenChessGrp, 1, -180);
    gc->eatenPanels[1] = BuildEatenPanel(*gc->EatenChessGrp, 2, 180);
    // The same two nodes as in `eatenPanels`, not copies: a change made through either list shows
    // in both.
    info->eatenGroups = {gc->eatenPanels[0], gc->eatenPanels[1]};

    // Hints of the hidden kinds, below the board.
    gc->tipsParent = gc->Add("tipsParent");
    gc->tipsParent->position = {0, -590, 0};
    gc->tips[0] = BuildTips(*gc->tipsParent, "TipsRed", true);
    gc->tips[1] = BuildTips(*gc->tipsParent, "TipsBlack", false);
    gc->tips[0]->SetActive(true);  // the hints show when their panel first becomes active
    AddButton(*gc, "BtnTips", "btn_icon_hint", {300, -470, 0}, {64, 64})->AddClickWithSound([gc] {
        gc->BtnTipsClicked();
    });

    // Start banner (online) and first-move hint.
    gc->imgGameStart = AddSprite(*gc, "imgGameStart", "game_start", {-850, 150, 0}, {480, 150});
    gc->imgGameStart->SetActive(false);
    gc->imgActFirst =
        AddSprite<ImgActFirst>(*gc, "imgActFirst", "chop_be_first", {0, -250, 0}, {130, 130});
    gc->imgActFirst->SetActive(false);

    BuildCheckEffect(*gc, *gc);
    BuildOptionBar(*gc, *gc);
    BuildResultDialog(*gc, *gc);
    return *gc;
}

// Returns null when no node has that name or the one found is another type. The name must stay the
// one BuildGameScene gives the controller.
GameController* FindGameController(Node& root) {
    return dynamic_cast<GameController*>(root.Find("GameController", false));
}

}  // namespace match
