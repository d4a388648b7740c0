/*
 * Runs a match on the page: it lays out the board, turns taps into selections and moves, and
 * follows each move to a turn change or an ending. A move goes through SelectChess and MoveChess;
 * a local one then leads to SwitchPlayer or EndLocal, while an online one is reported to the
 * online object. The rules state changes at once and the nodes catch up through tweens and delayed
 * tasks, so the turn change and the check effects look at isEnd again when they run. isPlaying
 * gates the taps, and currentChess holds the selection between them.
 */
#include "match/game_controller.h"

#include <spdlog/spdlog.h>

#include <cassert>
#include <cmath>

#include "match/board_geometry.h"
#include "match/dialog_ended_local.h"
#include "match/game_option_bar.h"
#include "match/match_services.h"
#include "match/match_words.h"
#include "platform/application.h"
#include "platform/message_box.h"
#include "rules/move_rules.h"
#include "shell/ads_hooks.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"

namespace match {

namespace {
shell::AudioUtil& Sound() {
    return shell::AudioUtil::GetInstance();
}
}  // namespace

using rules::ChessId;
using rules::kNoChess;
using rules::Point;
using rules::Side;

namespace {

constexpr platform::Color kRed{1, 0, 0, 1};
constexpr platform::Color kBlack{0, 0, 0, 1};
constexpr platform::Color kLastPositionGrey{0.6f, 0.6f, 0.6f, 1};
constexpr platform::Color kTintRedCaptured{0.5f, 0.75f, 1, 1};   // red captured a hidden piece
constexpr platform::Color kTintBlackCaptured{1, 0.5f, 0.5f, 1};  // black did

}  // namespace

GameController::GameController() : Node("GameController") {}
GameController::~GameController() = default;

platform::Vec3 GameController::GridPosition(Point p) {
    return GridPos(p.x, p.y);
}

bool GameController::IsOnline() const {
    return services::IsOnline();
}

bool GameController::IsChineseChess() const {
    return match.board.IsChineseChess();
}

// ---- Engine and controls ----------------------------------------------------------------

void GameController::Start() {
    services::GoToInGamePage(this);
    services::OnVibrate(*this, [this](int milliseconds) { OnDeviceVibrated(milliseconds); });
    if (lblTimer) lblTimer->SetActive(false);
    if (chessMovedStarTransform) {
        // The star waits off its place on the board until the first move; from then on MoveChess
        // hangs it on the piece that moved last.
        chessMovedStarTransform->SetParent(board);
        chessMovedStarTransform->position = kParked;
    }
    // Offline one device serves both sides, so this stays true. Online it starts false, and
    // RefreshIsMyTurn works it out from the current player's id.
    isMyTurn = !IsOnline();
    if (!IsOnline()) StartGameLocally();
    services::SaveLastPlayVolumes();
    TuneScreenDisplay();
}

void GameController::OnDeviceVibrated(int milliseconds) {
    (void)milliseconds;  // the shake has its own length
    if (services::HasVibration()) ShakeBoard();
}

// An id of 0 means that no shake was started or the last one completed; for another id the tween
// manager is asked whether it still runs.
bool GameController::IsBoardShaking() {
    platform::Application* app = App();
    return boardShake != 0 && app && app->Tweens().IsRunning(boardShake);
}

void GameController::ShakeBoard() {
    platform::Application* app = Application();
    if (!board || !app) return;
    // The home position is read only while the board is at rest. Taking it in the middle of a
    // shake would make the displaced place the new home, and the board would drift with each
    // further shake.
    if (IsBoardShaking())
        app->Tweens().Cancel(boardShake);
    else
        boardHome = board->position;
    board->position = boardHome;
    // A sine of kBoardShakeSwings periods under a falling envelope: 0 at both ends.
    boardShake = app->Tweens()
                     .Value(board->Life(), 0, 1, kBoardShakeTime,
                            [this](float t) {
                                constexpr float kTwoPi = 6.28318531f;
                                float swing = std::sin(t * kBoardShakeSwings * kTwoPi);
                                // Each step starts again from home, so the offsets never add up.
                                // Halfway through, at t = 0.5, the swing can reach at most half of
                                // kBoardShakePixels.
                                board->position = boardHome;
                                if (t < 1) board->position.x += kBoardShakePixels * (1 - t) * swing;
                            })
                     .OnComplete([this] {
                         board->position = boardHome;
                         boardShake = 0;
                     })
                     .Id();
}

void GameController::OnChessClicked(ChessId id) {
    if (!isPlaying || IsComputerTurn()) return;
    const rules::Chess& c = match.board.GetChess(id);
    if (c.isEaten) {
        // A captured piece stays in view for the capture's delay: a tap on it is a tap on
        // the piece that took its point.
        const ChessId live = match.board.ChessIdAt(c.grid);
        // The test against id keeps this from calling itself without end should the point still
        // give the same piece.
        if (live != kNoChess && live != id) OnChessClicked(live);
        return;
    }
    // A tap on the other side's piece stops here. A capture arrives through OnPointClicked
    // instead, from the marker that lies above the target piece.
    if (players[rules::Index(c.owner)].id != CurrentPlayer().id) return;
    SelectChess(id);
}

void GameController::OnPointClicked(int x, int y) {
    if (!isPlaying || IsComputerTurn()) return;
    // The -1 means that no winner index comes with the move; KingKilled reports an online ending
    // only for an index of 0 or more.
    MoveChess(x, y, -1);
}

void GameController::OnMenuClicked() {
    platform::Application* app = Application();
    if (!app) return;
    platform::MessageBoxRequest request;
    request.caption = services::Text("restart_title");
    request.message = services::Text("restart_message");
    std::string restart = services::Text("btn_restart");
    request.buttons = {restart, services::Text("cancel")};
    // The box answers with the text of the pressed button, so the restart label is captured by
    // value to be compared when the answer comes, after this method has returned.
    platform::MessageBox::Show(*app, std::move(request),
                               [this, restart](const std::string& pressed, const std::string&) {
                                   if (pressed == restart) ExitGame();
                               });
}

// Going back does not leave the match directly; it asks first through the same message box as the
// menu button.
bool GameController::OnBack() {
    OnMenuClicked();
    return true;
}

void GameController::OnRestartClicked() {
    if (dialogEndedLocal) dialogEndedLocal->DisAppear();
    ExitGame();
}

void GameController::ExitGame() {
    if (Application()) services::LoadMainMenu(*Application());
}

void GameController::TuneScreenDisplay() {
    if (!imgBackground) return;
    // A height of zero or less leaves the background at the size it has.
    if (float height = services::BackgroundHeightForScreen(); height > 0)
        imgBackground->size.y = height;
}

// ---- Board ------------------------------------------------------------------------------

void GameController::SetGridPosition() {
    assert(board);
    if (imgPoint[0]) return;  // the points of this page exist already
    for (int x = 0; x < rules::kBoardWidth; ++x)
        for (int y = 0; y < rules::kBoardHeight; ++y) {
            const std::string suffix = std::to_string(x) + "_" + std::to_string(y);
            auto* last = board->Add<platform::Sprite>("ImgLastPosition" + suffix, "chess_empty");
            last->position = GridPos(x, y);
            // Depth decides what lies on top: last-move marks at 0, resting pieces at 1, a sliding
            // piece at 2 and the point markers at 3, so that a capture marker covers its target.
            last->depth = 0;
            last->SetActive(false);
            // Column and row share one index: point (3, 7) is slot 37. This is unique only while
            // rows stay below 10, and imgPoint uses the same numbering.
            imgLastPosition[x * 10 + y] = last;

            auto* point = board->Add<PointController>("ImgPoint" + suffix, *this, x, y);
            point->position = GridPos(x, y);
            point->depth = 3;
            point->SetActive(false);
            imgPoint[x * 10 + y] = point;
        }
}

void GameController::CreatePieceNodes() {
    for (ChessId id = 0; id < rules::kChessCount; ++id) {
        // Nodes are made once and kept under their piece id; a later layout reuses them, and
        // SyncPieceNodes sets their place and look again.
        if (chessNodes[id]) continue;
        auto* node = board->Add<ChessController>("Chess", *this, id);
        node->size = {kPieceSize, kPieceSize};
        node->depth = 1;
        chessNodes[id] = node;
    }
}

rules::StartOrder GameController::InitBoard() {
    match.board.SetVariant(services::IsChineseChess() ? rules::Variant::ChineseChess
                                                      : rules::Variant::Hanvel);
    // The random source decides the order here. It is returned because the same order, given to
    // PlaceReceivedBoard, describes the layout to another board.
    const rules::StartOrder order = rules::InitBoard(match.board, services::Random());
    SyncPieceNodes(order);
    if (playerInfo) playerInfo->SetPlayersColours(players, true);
    SetTipsColor(true);
    return order;
}

// The counterpart of InitBoard for an order that was dealt elsewhere: nothing is drawn at random,
// and the player colours and hint panel are set the other way round. It also makes sure the grid
// exists, which a local start does before calling InitBoard.
void GameController::PlaceReceivedBoard(const rules::StartOrder& order) {
    match.board.SetVariant(services::IsChineseChess() ? rules::Variant::ChineseChess
                                                      : rules::Variant::Hanvel);
    SetGridPosition();
    rules::PlaceReceivedBoard(match.board, order);
    SyncPieceNodes(order);
    for (ChessController* node : chessNodes) node->SetAlpha(true);  // until the first move
    if (playerInfo) playerInfo->SetPlayersColours(players, false);
    SetTipsColor(false);
}

void GameController::SyncPieceNodes(const rules::StartOrder& order) {
    CreatePieceNodes();
    for (int k = 0; k < rules::kChessCount; ++k) {
        // Here k is a place in the start order and order[k] is a piece id. If order[0] is 5, node
        // 5 gets the name Chess0 and the position of piece 5. Places from 16 up belong to the
        // second side.
        ChessController* node = chessNodes[order[k]];
        node->name = "Chess" + std::to_string(k);
        const rules::Chess& c = match.board.GetChess(order[k]);
        node->position = GridPosition(c.grid);
        // The top player of a shared device reads the second side's pieces upright.
        node->rotation = (!IsOnline() && k >= 16) ? -180.f : 0.f;
        node->SetActive(true);
        node->RefreshSprite();
    }
}

void GameController::StartGameLocally() {
    players[0] = Player(0, "0", services::Text("player_1"), "avatar_red", 0, "N");
    players[0].isRed = true;
    players[1] = Player(1, "1", services::Text("player_2"), "avatar_red", 0, "N");
    // Must come before InitBoard, which fills match.board; a reset after it would wipe out the new
    // layout.
    match = rules::MatchState();
    match.currentPlayer = Side::Red;
    currentChess = kNoChess;
    if (lblMessage) {
        lblMessage->SetText(TurnWord(true));
        lblMessage->color = kRed;
    }
    if (playerInfo) {
        playerInfo->InitPlayerInfoDisplay(false, services::Text("loading"));
        if (playerInfo->lblName1) playerInfo->lblName1->SetText(players[0].NickName());
        if (playerInfo->lblName2) playerInfo->lblName2->SetText(players[1].NickName());
        playerInfo->MoveImgAction(true);
    }
    SetGridPosition();
    InitBoard();
    InitUI();
    if (playerInfo) playerInfo->RefreshPlayerIndicator(false, 0);
    isPlaying = true;
    isEnd = false;
    shell::GameUtil& util = shell::GameUtil::GetInstance();
    computers.clear();
    if (util.vsComputer) {
        for (Side side : {Side::Red, Side::Black}) {
            // A computerSide of 0 stands for red, 1 for black and 2 for both, in which case two
            // opponents are made, each with its own seed.
            if (util.computerSide != 2 && util.computerSide != rules::Index(side)) continue;
            ComputerOpponent::Settings settings;
            settings.side = side;
            settings.level = util.computerLevel;
            settings.seed = static_cast<std::uint64_t>(util.RandomRange(0, 1 << 30));
            settings.searchOnMainThread = util.computerOnMainThread;
            computers.push_back(std::make_unique<ComputerOpponent>(*this, settings));
        }
        // Called only when the list is complete and isPlaying is set, since a computer makes no
        // move without it. Those whose side is not to move return at once.
        for (auto& c : computers) c->OnTurn();
    }
}

// Blocks the player's taps while a computer is to move. The computers themselves call SelectChess
// and MoveChess directly, so this check does not stop them.
bool GameController::IsComputerTurn() const {
    for (const auto& c : computers)
        if (c->IsComputerTurn()) return true;
    return false;
}

void GameController::InitUI() {
    // Brings the group of eaten pieces back to its place, from which OnChessUIClicked slides it up
    // to 640.
    if (EatenChessGrp) EatenChessGrp->position = {0, 400, 0};
    for (ChessEatenController* panel : eatenPanels)
        if (panel) panel->Reset();
}

// ---- Selection and markers --------------------------------------------------------------

void GameController::SelectChess(ChessId chessToSelect) {
    // Online, a selection needs both the local user's turn and the permission that MoveChess
    // clears once a move is made, so a second move cannot follow before the permission is given
    // again.
    if (IsOnline() && (!isMyTurn || (online && !online->CanAction()))) return;
    if (chessToSelect == currentChess) return;
    // The markers of the former selection have to go first, because ShowMarkers only switches
    // markers on.
    disableAllPointAndBg();
    currentChess = chessToSelect;
    const rules::Chess& c = match.board.GetChess(chessToSelect);
    if (chessSelectedBg) chessSelectedBg->position = GridPosition(c.grid);
    const rules::MoveTargets targets =
        rules::MoveTargetsOf(match.board, match.currentPlayer, chessToSelect);
    ShowMarkers(targets);
    attacked.clear();  // a selection lists no captures
}

void GameController::ShowMarkers(const rules::MoveTargets& targets) {
    for (Point d : targets.destinations) {
        PointController* marker = PointMarker(d.x, d.y);
        const bool capture = match.board.ChessIdAt(d) != kNoChess;
        marker->SetSprite(capture ? "marker_capture" : "marker_move");
        marker->size = capture ? platform::Vec2{80, 80} : platform::Vec2{40, 40};
        marker->SetActive(true);
    }
    // Needs the loop above to have finished: it finds the capture markers by looking for active
    // ones that stand on an occupied point.
    AlphaTargetIndicator();
}

void GameController::AlphaTargetIndicator() {
    for (int x = 0; x < rules::kBoardWidth; ++x)
        for (int y = 0; y < rules::kBoardHeight; ++y) {
            PointController* marker = PointMarker(x, y);
            if (marker->ActiveSelf() && match.board.ChessIdAt({x, y}) != kNoChess)
                marker->opacity = kCaptureMarkerOpacity;
        }
}

void GameController::disableAllPointAndBg() {
    for (PointController* marker : imgPoint) {
        if (!marker) continue;
        marker->SetActive(false);
        // ShowMarkers does not raise the opacity, so a marker left see-through over a captured
        // piece would still be so when next used for an empty point.
        if (marker->opacity < 1) marker->opacity = 1;
    }
    if (chessSelectedBg) chessSelectedBg->position = kParked;
}

void GameController::disableLastPosition() {
    for (platform::Sprite* marker : imgLastPosition)
        if (marker) marker->SetActive(false);
}

// Marks the point the mover left. A piece already known leaves a small grey spot of size 30; one
// that was face down leaves its back at size 45, showing that this move turned it over.
void GameController::appearLastPosition(ChessId chess, Point origin, bool wasFaceUp) {
    platform::Sprite* marker = LastPositionMarker(origin.x, origin.y);
    if (wasFaceUp) {
        marker->SetSprite("chess_empty");
        marker->color = kLastPositionGrey;
        marker->size = {30, 30};
    } else {
        marker->SetSprite(ChessController::BackSpriteName(match.board.GetChess(chess).owner));
        marker->color = platform::Color::White();
        marker->size = {45, 45};
    }
    marker->opacity = 0.5f;
    // On a shared device black sits at the top, so the mark of a black move is turned to face that
    // player.
    marker->rotation = (!IsOnline() && match.currentPlayer == Side::Black) ? -180.f : 0.f;
    marker->SetActive(true);
}

// ---- Moves ------------------------------------------------------------------------------

void GameController::MoveChess(int x, int y, int winnerIndex) {
    if (gameOptionBar) gameOptionBar->CloseOption();
    MoveChess(x, y, IsOnline(), winnerIndex);
}

// With tellServer false an online move is played on this board but no move request is sent. The
// shorter form sends one whenever the match is online.
void GameController::MoveChess(int x, int y, bool tellServer, int winnerIndex) {
    if (currentChess == kNoChess || isEnd) return;
    const Point from = match.board.GetChess(currentChess).grid;
    const Point to{x, y};
    // Nothing has been changed up to here, so an illegal target leaves the board, the selection
    // and the markers as they were.
    if (!match.IsLegalMove(from, to)) return;
    // This and the victim are read before match.MoveChess, because afterwards the piece lies face
    // up and the target point holds the mover.
    const bool wasFaceUp = match.board.GetChess(currentChess).faceUp;
    const ChessId victim = match.board.ChessIdAt(to);

    disableLastPosition();
    appearLastPosition(currentChess, from, wasFaceUp);
    Sound().PlayChessMove();
    // Comes before the move, while the victim is still recorded as it lay on the board; whether it
    // was face down decides its image and tint in the panel.
    if (victim != kNoChess) StartEatenDisplay(victim);

    // Changes the board but not the side to move. The code below relies on match.currentPlayer
    // still being the mover until SwitchPlayer's delay is over.
    const rules::MoveOutcome out = match.MoveChess(from, to);
    assert(out.result != rules::MoveResult::Illegal);
    ChessController& mover = *chessNodes[out.moved];
    if (victim == kNoChess)
        mover.MoveTo(GridPosition(to));
    else
        mover.Eat(GridPosition(to), *chessNodes[victim], winnerIndex);
    attacked = out.attacked;

    // A move that reaches a limit goes to the server like any other: the server ends the
    // match on it by its own count, and the claim that follows only tells the opponent.
    if ((out.result == rules::MoveResult::Draw || out.result == rules::MoveResult::LostByChase ||
         out.result == rules::MoveResult::LostByKingChase) &&
        IsOnline() && online && tellServer) {
        // Sent at this point because the returns below would skip the ordinary request at the end.
        // The last argument is false, as none of these results is a captured king.
        online->ClearCanAction();
        online->SendMoveChessRequest(out.moved, from.x, from.y, to.x, to.y, false);
    }

    if (out.result == rules::MoveResult::Draw) {
        Draw();
        return;
    }
    if (out.result == rules::MoveResult::LostByChase) {
        Suicide(false);
        return;
    }

    if (chessMovedStarTransform) {
        // As a child of the mover the star follows the slide without a tween of its own, and its
        // position is an offset from the piece.
        chessMovedStarTransform->SetParent(&mover);
        chessMovedStarTransform->position = kStarOffset;
        chessMovedStarTransform->rotation = 0;
    }
    mover.RefreshSprite();  // turned face up by the move
    RemoveTipsWord(match.board.GetChess(out.moved).originalIndex);
    disableAllPointAndBg();

    // The effect is turned to face the side in check. When red has just moved on a shared device,
    // that is black at the top, so it is rotated by 180 degrees.
    if (out.givesCheck) {
        if (kingKilledEffect)
            kingKilledEffect->rotation =
                (!IsOnline() && match.currentPlayer == Side::Red) ? -180.f : 0.f;
        // A match lost by checking too long ends here, before the check effect and sound are
        // scheduled.
        if (out.result == rules::MoveResult::LostByKingChase) {
            Suicide(true);
            return;
        }
        StartCheckDisplay();
    }

    if (IsOnline()) {
        if (online) {
            // Online the turn is not switched here; the permission to act is withdrawn and the
            // move is sent with a flag that tells whether it took the king.
            online->ClearCanAction();
            if (tellServer)
                online->SendMoveChessRequest(out.moved, from.x, from.y, to.x, to.y,
                                             out.result == rules::MoveResult::KingCaptured);
        }
    } else {
        SwitchPlayer();
    }
    currentChess = kNoChess;
}

// Fills the next free slot for a captured piece. Online the first panel belongs to the local user,
// offline to red. A panel with all its slots used is left as it is.
void GameController::StartEatenDisplay(ChessId victim) {
    const rules::Chess& v = match.board.GetChess(victim);
    const bool redCaptures = match.currentPlayer == Side::Red;
    ChessEatenController* panel =
        IsOnline() ? eatenPanels[isMyTurn ? 0 : 1] : eatenPanels[redCaptures ? 0 : 1];
    if (!panel || panel->Count >= ChessEatenController::kSlots) return;
    platform::Sprite* slot = panel->Chess[panel->Count];
    rules::Chess revealed = v;
    revealed.faceUp = true;
    // Online, a face-down piece of the local user taken by the opponent stays a back image.
    const bool showBack = IsOnline() && !isMyTurn && !v.faceUp;
    if (showBack) {
        slot->SetSprite(ChessController::BackSpriteName(v.owner));
        slot->color = platform::Color::White();
    } else {
        slot->SetSprite(ChessController::FaceSpriteName(revealed));
        slot->color = v.faceUp ? platform::Color::White()
                               : (redCaptures ? kTintRedCaptured : kTintBlackCaptured);
    }
    // The count goes up now although the slot appears 0.3 s later, so a second capture within that
    // time gets its own slot. With a count of 3, slot 3 is filled and the count becomes 4.
    const int shown = panel->Count++;
    if (Application())
        Application()->Tasks().After(panel->Life(), 0.3,
                                     [panel, shown] { panel->Chess[shown]->SetActive(true); });
}

void GameController::StartCheckDisplay() {
    platform::Application* app = Application();
    if (!app) return;
    app->Tasks()
        .Sequence(Life())
        .Wait(kCheckEffectDelay)
        .Then([this] {
            // Both steps ask for isEnd on their own, as the match can end during either wait.
            if (!isEnd && kingKilledEffect) kingKilledEffect->Play();
        })
        .Wait(kCheckSoundDelay)
        .Then([this] {
            if (!isEnd) Sound().PlayCheck();
        })
        .Start();
}

void GameController::RemoveTipsWord(int originalIndex) {
    // Not every piece has a hint; an index outside the hint range is ignored instead of reading
    // past the panel's array.
    if (originalIndex < 0 || originalIndex >= TipsController::kHints) return;
    for (TipsController* panel : tips)
        if (panel && panel->chess[originalIndex]) panel->chess[originalIndex]->SetActive(false);
}

// Of the two hint panels one is shown and the other hidden, so a change of colour needs a single
// call.
void GameController::SetTipsColor(bool isRed) {
    if (tips[0]) tips[0]->SetActive(isRed);
    if (tips[1]) tips[1]->SetActive(!isRed);
}

void GameController::BtnTipsClicked() {
    if (tipsParent) tipsParent->SetActive(!tipsParent->ActiveSelf());
    // In a local match the button also asks the engine for a move.
    if (!IsOnline()) {
        // Made on the first press and then kept, so later presses ask the same object.
        if (!hint)
            hint = std::make_unique<MoveHint>(*this,
                                              shell::GameUtil::GetInstance().computerOnMainThread);
        hint->Ask();
    }
}

// Only hides markers. The one at the given point must already be showing from a selection, or no
// marker is left at all.
void GameController::ShowOnlyMarker(Point to) {
    for (int x = 0; x < rules::kBoardWidth; ++x)
        for (int y = 0; y < rules::kBoardHeight; ++y)
            if (PointController* m = PointMarker(x, y); m && !(Point{x, y} == to))
                m->SetActive(false);
}

void GameController::OnChessUIClicked() {
    if (EatenChessGrp && Application())
        Application()->Tweens().MoveY(*EatenChessGrp, 640, 0.3).SetEase(platform::Ease::OutQuad);
}

void GameController::HideBannerAdsNow() {
    // With a banner object present the shell's hook is not called, even when that banner has
    // nothing to hide.
    if (bannerAds) {
        if (bannerAds->DisplayAds() && !bannerAds->IsNoAdsRoom()) bannerAds->HideBanner();
        return;
    }
    // Without the advert service's banner here, the shell's hook (logged when absent).
    if (shell::AdsHooks::Get().DisplayAds())
        shell::AdsHooks::Call(shell::AdsHooks::Get().hideBannerAds, "hide the match banner");
}

void GameController::DisplayBannerAdsNow() {
    if (!bannerAds || !bannerAds->DisplayAds() || bannerAds->IsNoAdsRoom()) return;
    bannerAds->ShowBanner();
    LayOutAboveBanner();
}

// The banner takes the strip at the bottom of the screen for the rest of the match: the
// hints of the hidden kinds move between the board and the bottom panel, and the bottom
// player's clock beside its panel. (The layout stays while the banner hides for a message,
// so nothing jumps.)
void GameController::LayOutAboveBanner() {
    if (tipsParent) tipsParent->position.y = kTipsYAboveBanner;
    // The flag makes this happen once per layout, and the clock is moved only if it hangs on the
    // bottom player's panel at that moment.
    if (playerInfo && !playerInfo->bannerBelow) {
        playerInfo->bannerBelow = true;
        if (playerInfo->panTimer && playerInfo->panTimer->Parent() == playerInfo->playerInfo1)
            playerInfo->panTimer->position = PlayerInfoController::kTimerBesidePanel1;
    }
}

// ---- Turns and endings ------------------------------------------------------------------

void GameController::SwitchPlayer() {
    // The switch itself waits for kSwitchDelay so that the move can be seen. Only then does the
    // side change, the label follow and the computers hear of their turn.
    currentChess = kNoChess;
    isPlaying = false;  // no input during the wait; the side that moved stays to move
    platform::Application* app = Application();
    if (!app) return;
    app->Tasks().After(Life(), kSwitchDelay, [this] {
        // A captured king ends the match from the delayed task in ChessController::Eat. If that
        // has run by now, the turn must stay and isPlaying must not be set again.
        if (isEnd) return;
        match.SwitchPlayer();
        const bool blackToMove = match.currentPlayer == Side::Black;
        if (lblMessage) {
            lblMessage->SetText(TurnWord(!blackToMove));
            lblMessage->color = blackToMove ? kBlack : kRed;
        }
        isPlaying = true;
        if (playerInfo)
            playerInfo->RefreshPlayerIndicator(false, rules::Index(match.currentPlayer));
        for (auto& c : computers) c->OnTurn();
    });
}

void GameController::PlayStartGameAnim() {
    platform::Application* app = Application();
    Sound().PlaySoundEffect(kAudioGameStart);
    if (!app) return;
    // Both tweens move the same x, so their delays keep them apart: the banner slides in from 0.3
    // s to 0.8 s, rests, and leaves from 2.3 s to 2.8 s.
    if (imgGameStart) {
        imgGameStart->SetActive(true);
        app->Tweens()
            .MoveX(*imgGameStart, -20, 0.5)
            .SetEase(platform::Ease::InOutQuint)
            .SetDelay(0.3);
        app->Tweens().MoveX(*imgGameStart, 850, 0.5).SetDelay(2.3);
    }
    app->Tasks().After(Life(), kStartDisplayTime, [this] {
        if (imgGameStart) imgGameStart->SetActive(false);
        // Taps are turned away until this point, when the start display is over.
        isPlaying = true;
        shell::AudioUtil::GetInstance().PlayGameBGMusic(bgAudio.get());
        if (imgActFirst && shell::GameUtil::GetInstance().isFirstPlayer) imgActFirst->Display();
        if (bannerAds && bannerAds->DisplayAds() && Application())
            Application()->Tasks().After(Life(), 0.5, [this] { DisplayBannerAdsNow(); });
    });
}

void GameController::OnPausedEvent(float secondsPaused) {
    spdlog::info("match: back after {} s in the background", secondsPaused);
    if (online) online->OnPausedEvent(secondsPaused);
}

void GameController::RefreshIsMyTurn() {
    if (!IsOnline()) {
        isMyTurn = true;
        return;
    }
    isMyTurn = online && online->IsMyId(CurrentPlayer().id);
    // Played only online, where the device has one user to call; the local branch returned above.
    if (isMyTurn) Sound().PlayIsMyTurn();
}

void GameController::OnKingCaptured(Side capturer, int winnerIndex) {
    // KingKilled takes the local winner from this field, so it has to be set first.
    killer = capturer;
    KingKilled(winnerIndex);
}

void GameController::KingKilled(int winnerIndex) {
    if (IsOnline()) {
        // A negative index means the winner was not given with the move, and no ending is reported
        // from here.
        if (winnerIndex >= 0 && online) online->EndOnlineGame(winnerIndex);
        return;
    }
    EndLocal(rules::Index(killer), false);
}

// The mover loses for chasing too long, so the opponent of currentPlayer wins. This holds because
// it is called before the turn is switched. Online, isKing passes on which kind of chase it was.
void GameController::Suicide(bool isKing) {
    if (IsOnline()) {
        if (online) online->SendKeptChasingMessage(isKing);
        return;
    }
    Sound().PlayEnd();
    EndLocal(rules::Index(rules::Opponent(match.currentPlayer)), false);
}

void GameController::Draw() {
    if (lblMessage) lblMessage->SetText(DrawWord());
    if (IsOnline()) {
        if (online) online->ForceDrawGame(true);
        return;
    }
    Sound().PlayEnd();
    // The -1 stands for no winner; EndLocal does not look at it when isDraw is true.
    EndLocal(-1, true);
}

// The local result is told from red's point of view.
void GameController::EndLocal(int winnerSide, bool isDraw) {
    isPlaying = false;
    // Turns a waiting turn change and waiting check effects into no-ops, and makes IsComputerTurn
    // false, so a late search result is dropped.
    isEnd = true;
    currentChess = kNoChess;
    disableAllPointAndBg();
    if (isDraw) {
        if (lblMessage) lblMessage->color = kBlack;
        if (dialogEndedLocal) dialogEndedLocal->Draw();
        Sound().PlayLose();
        return;
    }
    // Side index 0 is red. A black win is therefore shown with the lose image and sound, whoever
    // holds the device.
    const bool redWins = winnerSide == 0;
    if (lblMessage) {
        lblMessage->SetText(WinWord(redWins));
        lblMessage->color = redWins ? kRed : kBlack;
    }
    if (dialogEndedLocal) {
        if (redWins)
            dialogEndedLocal->Win();
        else
            dialogEndedLocal->Lose();
    }
    if (redWins)
        Sound().PlayWin();
    else
        Sound().PlayLose();
}

}  // namespace match
