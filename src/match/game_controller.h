#pragma once
// GameController runs one match on the match page: selection, markers, moves and captures,
// the face-down pieces turned face up on their first move, the turn switch, the check
// display and the endings (king captured, chasing limits, moves without a capture).
//
// Every rule comes from rules::MatchState; this class adds the presentation and timing
// around it. Delayed steps (capture 0.4 s, turn switch 0.4 s, check 0.5 s + 0.3 s) are
// tasks owned by the controller's nodes and re-check `isEnd` before they act.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "match/chess_controller.h"
#include "match/computer_opponent.h"
#include "match/match_presentation.h"
#include "match/move_hint.h"
#include "platform/audio.h"
#include "platform/label.h"
#include "platform/sprite.h"
#include "rules/match_state.h"
#include "rules/move_rules.h"
#include "rules/setup.h"
#include "shell/paused_event_receiver.h"
#include "shell/player.h"

namespace match {

class DialogEndedLocal;
class GameOptionBarController;

// What an online match adds; the online controller implements it. A local match has none.
class OnlineMatchLink {
public:
    virtual ~OnlineMatchLink() = default;
    virtual bool CanAction() const = 0;
    virtual void ClearCanAction() = 0;
    virtual void SendMoveChessRequest(rules::ChessId lastMovedChess, int chessPosX, int chessPosY,
                                      int targetX, int targetY, bool isKingKilled) = 0;
    virtual void SendKeptChasingMessage(bool isKing) = 0;
    virtual void ForceDrawGame(bool isForced) = 0;
    virtual void EndOnlineGame(int winnerIndex) = 0;
    virtual bool IsMyId(const std::string& playerId) const = 0;
    virtual void OnPausedEvent(double secondsPaused) = 0;
};

// The bottom banner advert, as the match sees it; the advert service implements it.
class BannerAds {
public:
    virtual ~BannerAds() = default;
    virtual bool DisplayAds() const = 0;   // adverts are enabled for this player
    virtual bool IsNoAdsRoom() const = 0;  // the current zone shows no adverts
    virtual void HideBanner() = 0;
    virtual void ShowBanner() = 0;
};

class GameController : public platform::Node, public shell::PausedEventReceiver {
public:
    static constexpr double kCaptureDelay = 0.4;
    static constexpr double kSwitchDelay = 0.4;
    static constexpr double kCheckEffectDelay = 0.5;
    static constexpr double kCheckSoundDelay = 0.3;
    static constexpr double kStartDisplayTime = 2.5;  // online start banner
    static constexpr const char* kAudioGameStart = "GameStart";
    static constexpr float kCaptureMarkerOpacity = 0.8f;
    static constexpr platform::Vec3 kParked{0, 5000, 0};
    static constexpr platform::Vec3 kStarOffset{27.29f, 25.86f, 0};

    // A vibration of the device shows as a board shake: the board swings sideways a few
    // pixels, dying away, and ends exactly where it was.
    static constexpr double kBoardShakeTime = 0.3;
    static constexpr float kBoardShakePixels = 6;
    static constexpr int kBoardShakeSwings = 4;

    GameController();
    ~GameController() override;

    // ---- Scene objects (set by the scene builder) ---------------------------------------
    platform::Node* board = nullptr;  // display parent of pieces and markers
    platform::Label* lblMessage = nullptr;
    platform::Label* lblTimer = nullptr;
    platform::Sprite* chessSelectedBg = nullptr;
    platform::Sprite* chessMovedStarTransform = nullptr;
    KingKilledEffect* kingKilledEffect = nullptr;
    platform::Node* imgGameStart = nullptr;
    ImgActFirst* imgActFirst = nullptr;
    platform::Node* EatenChessGrp = nullptr;
    std::array<ChessEatenController*, 2> eatenPanels{};  // panel 1, panel 2
    std::array<TipsController*, 2> tips{};               // red, black
    platform::Node* tipsParent = nullptr;
    platform::Sprite* imgBackground = nullptr;
    DialogEndedLocal* dialogEndedLocal = nullptr;
    GameOptionBarController* gameOptionBar = nullptr;
    PlayerInfoController* playerInfo = nullptr;
    OnlineMatchLink* online = nullptr;
    BannerAds* bannerAds = nullptr;
    std::unique_ptr<platform::AudioSource> bgAudio;  // the page's music source

    // ---- Match state --------------------------------------------------------------------
    rules::MatchState match;  // board, side to move, last moved piece, limit counters
    std::array<Player, 2> players;
    rules::ChessId currentChess = rules::kNoChess;
    bool isPlaying = false;
    bool isEnd = false;
    bool isMyTurn = true;
    std::vector<rules::ChessId> attacked;
    // The computer's sides of a local match against it (one, or both for a demonstration).
    std::vector<std::unique_ptr<ComputerOpponent>> computers;
    // Whether the side to move is played by the computer (taps are then ignored).
    bool IsComputerTurn() const;
    // The engine's hint for the side to move in a local match (the hint button asks it).
    std::unique_ptr<MoveHint> hint;
    // Leaves visible only the marker of one destination (the hint's).
    void ShowOnlyMarker(rules::Point to);

    Player& CurrentPlayer() { return players[rules::Index(match.currentPlayer)]; }
    const rules::Board& Board() const { return match.board; }
    ChessController* ChessNode(rules::ChessId id) const { return chessNodes[id]; }
    PointController* PointMarker(int x, int y) const { return imgPoint[x * 10 + y]; }
    platform::Sprite* LastPositionMarker(int x, int y) const { return imgLastPosition[x * 10 + y]; }

    // ---- Engine and controls ------------------------------------------------------------
    void Start() override;  // the match page is shown
    void OnChessClicked(rules::ChessId id);
    void OnPointClicked(int x, int y);
    // The native message box "Restart" / "Do you want Restart?"; "Restart" leaves.
    void OnMenuClicked();
    // The back key on the match page asks the menu's question.
    bool OnBack() override;
    void OnRestartClicked();
    void ExitGame();
    void TuneScreenDisplay();
    // The device vibrated: the board shakes when vibration is on ("hvb"). A vibration
    // during a shake starts it again from the board's place.
    void OnDeviceVibrated(int milliseconds);
    void ShakeBoard();
    bool IsBoardShaking();

    // ---- Match operations ---------------------------------------------------------------
    // Board part: 90 points with their markers, then the opening of the variant.
    void SetGridPosition();
    rules::StartOrder InitBoard();
    // The device that moves second online: the received order placed mirrored, dimmed.
    void PlaceReceivedBoard(const rules::StartOrder& order);
    void StartGameLocally();
    void SelectChess(rules::ChessId chessToSelect);
    void MoveChess(int x, int y, int winnerIndex);
    void MoveChess(int x, int y, bool tellServer, int winnerIndex);
    void SwitchPlayer();
    void RefreshIsMyTurn();
    // Online: the start banner, then play begins 2.5 s later with the match music.
    void PlayStartGameAnim();
    // The app came back after secondsPaused in the background.
    void OnPausedEvent(float secondsPaused) override;
    void KingKilled(int winnerIndex);
    void Suicide(bool isKing);
    void Draw();
    void InitUI();
    void appearLastPosition(rules::ChessId chess, rules::Point origin, bool wasFaceUp);
    void disableLastPosition();
    void disableAllPointAndBg();
    void RemoveTipsWord(int originalIndex);
    void SetTipsColor(bool isRed);
    void BtnTipsClicked();
    void OnChessUIClicked();
    // The banner under the zone test (used by the chat dialog and the board messages).
    void HideBannerAdsNow();
    void DisplayBannerAdsNow();
    void LayOutAboveBanner();
    static constexpr float kTipsYAboveBanner = -402;  // between the board and panel 1

    // Where a board point lies in the board node's space.
    static platform::Vec3 GridPosition(rules::Point p);

    // Called by a piece 0.4 s after it captured a king.
    void OnKingCaptured(rules::Side capturer, int winnerIndex);

private:
    void CreatePieceNodes();
    void SyncPieceNodes(const rules::StartOrder& order);
    void ShowMarkers(const rules::MoveTargets& targets);
    void AlphaTargetIndicator();
    void StartEatenDisplay(rules::ChessId victim);
    void StartCheckDisplay();
    void EndLocal(int winnerSide, bool isDraw);
    bool IsChineseChess() const;
    bool IsOnline() const;
    platform::Application* Application() { return App(); }

    std::array<ChessController*, rules::kChessCount> chessNodes{};
    std::array<PointController*, rules::kPointCount> imgPoint{};
    std::array<platform::Sprite*, rules::kPointCount> imgLastPosition{};
    rules::Side killer = rules::Side::Red;
    std::uint64_t boardShake = 0;  // the running shake tween, 0 when none
    platform::Vec3 boardHome{};    // where the board stands when it is not shaking
};

}  // namespace match
