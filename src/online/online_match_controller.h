#pragma once
// OnlineMatchController: the online side of a match, next to the GameController of the
// match scene. It takes the two players from the server's "ig", runs the bidding for the
// first move in zones that have it (each claim doubles the bet ratio), puts the first
// mover at index 0 on both clients, exchanges the board (the first mover's shuffled
// layout goes out as "init.bi"; the second mover places the relayed "bi" mirrored and
// dimmed, then asks "init.sg"; "sg" starts the first turn), and then relays the moves:
//
//   - a move goes out as "game.mc" with "mi" = lastMessageId + 1 and is applied on both
//     clients when it comes back with exactly that id; the opponent's move is applied at
//     the mirrored points and acknowledged with "game.ak"; an own move is sent again,
//     unchanged, every 4 s until its "ak" comes; a gap is logged and dropped, an old id
//     ignored, a repeated one only acknowledged again;
//   - the turn clock (30.9 s, corrected by the server's "tm"), the countdown sound and
//     label animation below 9 s, vibration from 5 s on the own turn, "game.ht" 3 s past
//     zero on the own turn, the server's "fe", a give-up at -50 s;
//   - a keep-alive ("game.al") after 60 s without sending, the "ctz" probe when the
//     opponent is slow and the three network dialogs, the connection's lost, retry and
//     resume events, and the signal icons of both players;
//   - the in-match controls (online_match_controls.cpp): draw and resign once enough own
//     moves are made, the draw offer and its answer on the MessageBoard, the forced draw
//     of the move-count rule, resignation, the chasing claims, the first mover's bet
//     ratio, and the chat of DialogChat.
//
// The node is named "Game": the start-up controller hands it the seconds spent in the
// background. It pumps the client's queued events in the fixed step. Main thread only.

#include <memory>
#include <string>

#include "match/game_controller.h"
#include "platform/audio.h"
#include "platform/button.h"
#include "platform/label.h"
#include "platform/net_client.h"
#include "shell/dialog_message.h"
#include "shell/main_controller.h"
#include "shell/room_group.h"
#include "wire/object.h"

namespace online {

class DialogBeFirst;
class DialogChat;
class DialogConnectionRetry;
class DialogEndedOnline;
class MessageBoard;
class DialogNetworkDelay;
class DialogWaitingOpponent;
class NetServerConnection;

enum class EndGameType : int {
    Normal = 0,
    TimesUp = 1,
    Resign = 2,
    Draw = 3,
    PlayerExit = 4,
    MyDelay = 5,
    ChasingSame8 = 6,
    ChasingKing8 = 7,
};
const char* EndGameTypeName(EndGameType type);  // "Normal", "TimesUp", ...

class OnlineMatchController : public platform::Node,
                              public match::OnlineMatchLink,
                              public shell::OnlineMatchLink,
                              public shell::PausedEventReceiver {
public:
    static constexpr float kDefaultTurnTime = 30.9f;
    static constexpr float kMyTurnTimeAllowance = -3;
    static constexpr float kTurnTimeAllowance = -50;
    static constexpr float kAcknowledgeTime = 4;
    static constexpr float kAliveTime = 60;
    static constexpr float kBoardWaitFirst = 6;    // the first mover, per sending
    static constexpr double kAdvertsAfterStart = 3;  // the banner and the interstitial's load
    static constexpr float kBoardWaitSecond = 15;  // the second mover, for "bi" and "sg"
    static constexpr double kPingCheckDelay = 6;
    static constexpr double kBeFirstResultTime = 0.5;
    static constexpr int kVibrateMs = 100;

    explicit OnlineMatchController(std::string name = "Game");

    // Match messages that reach the lobby after its "ig", while the match scene loads;
    // the controller handles them first, in order, once it has started.
    static std::vector<std::pair<std::string, wire::Object>>& EarlyMessages();
    ~OnlineMatchController() override;

    // ---- Scene wiring -----------------------------------------------------------------
    match::GameController* gameController = nullptr;
    DialogBeFirst* dialogBeFirst = nullptr;
    DialogConnectionRetry* dialogConnectionRetry = nullptr;
    DialogNetworkDelay* dialogNetworkDelay = nullptr;
    DialogWaitingOpponent* dialogWaitingOpponent = nullptr;
    DialogEndedOnline* dialogEndedOnline = nullptr;
    shell::DialogMessage* dialogMessage = nullptr;
    platform::Node* panBet = nullptr;
    platform::Label* lblBetBase = nullptr;
    platform::Label* lblBetRatio = nullptr;
    platform::Label* lblBetTimes = nullptr;
    std::unique_ptr<platform::AudioSource> asCountDown;
    MessageBoard* messageBoard = nullptr;
    DialogChat* dialogChat = nullptr;
    platform::Button* btnDraw = nullptr;    // on the option bar, online only
    platform::Button* btnResign = nullptr;  // on the option bar, online only
    platform::Button* btnChat = nullptr;    // on the page, online only

    // ---- Match start --------------------------------------------------------------------
    bool isOnline = false;
    std::shared_ptr<NetServerConnection> serverConnection;
    std::optional<shell::RoomGroup> currentZone;
    int myIndex = -1;  // the local player's index (server order until the start)
    int beFirstTimes = 0;
    bool isWaitingBoardInfo = false;
    int trySendBoardInfoCount = 0;
    bool hasBoardInited = false;
    double gameStartTime = 0;  // the application's clock when "sg" was handled
    int stepCount = 0;

    // ---- Relay and clocks ---------------------------------------------------------------
    int currentPlayerIndex = 0;
    float turnTimeLeft = 0;
    bool isCountingDown = false;
    bool canAction = true;
    bool hasPlayedCoutDownSound = false;
    int turnTimeLeftInt = 0;
    int lastTimerValue = -1;
    bool gotDisconnection = false;
    bool isPlayerExited = false;
    float acknowledgeTimeLeft = 0;
    bool countingDownAcknowledge = false;
    std::string lastMsgCommand;
    std::optional<wire::Object> lastMsgObj;
    int lastMessageId = 0;
    bool displayingWaitingOpponentDialog = false;
    bool isDisplayingNetworkIssueDialog = false;
    bool hasPingSent = false;
    bool hasReceivedPingFeedback = false;
    float tellServerAliveCountDown = kAliveTime;
    bool hasVibration = true;
    int resendCount = 0;  // moves sent again for want of an acknowledgement (logs, tests)

    // ---- Draw, resign, chasing claims and chat ------------------------------------------
    static constexpr int kDrawRequestTimes = 3;
    static constexpr const char* kSpriteDrawKey = "img_draw";  // keys of localized sprites
    static constexpr const char* kSpriteDrawDisabledKey = "img_draw_dis";
    static constexpr const char* kSpriteResignKey = "img_resign";
    static constexpr const char* kSpriteResignDisabledKey = "img_resign_dis";
    static constexpr platform::Vec2 kMenuButtonSize{207, 84};
    int drawRequestTimesRemain = kDrawRequestTimes;
    bool isWaitingDrawReply = false;
    int movesToShowMenuButtons = 10;
    bool hasChatOn = true;
    bool isMenuDisplayed = false;
    // While an opponent's relayed move is applied: a limit it breaks is the opponent's.
    bool applyingOpponentMove = false;
    // The last move broke a limit (draw or chase): the server ended the match on it.
    bool limitReached = false;
    std::string lastChatShown[2];  // the last emotion or sentence shown: own side, opponent's

    void SetTimeToEnableDrawResignButtons();
    void SetOnlineMenuButtons(bool isToEnable);
    void RefreshResignDrawButtons();
    void SetBtnDraw(bool enabled);
    void SetBtnResign(bool enabled);
    bool IsDrawButtonEnabled() const;
    bool IsResignButtonEnabled() const;
    void ResetBtnDraw();
    void ResetBtnResign();
    void BtnDrawClicked();
    void BtnResignClicked();
    void BtnChatClicked();
    void SendDrawRequest(bool forceDraw);
    void ReplyDrawRequest(bool isAccept);
    void HandleDrawRequest(const wire::Object& message);
    void HandleDrawReply(const wire::Object& message);
    void ResignNow();
    void HandleResign(const wire::Object& message);
    void HandleForceResign(const wire::Object& message);
    // The forced draw of the move-count rule seen on this client: the rule's message, whose
    // confirmation ends the match without sending.
    void ShowForcedDrawMessage();
    bool IsBetRatioRoom() const;
    void TellServerBetRatio(int betRatio);
    void ShowEmotion(const std::string& name, bool isLeftSide);
    void SendEmotion(const std::string& name);
    void HandleSendEmotion(const wire::Object& message);
    void ShowDefinedSentence(const std::string& id, bool isLeftSide);
    void SendDefinedSentence(const std::string& id);
    void HandleSendDefinedSentence(const wire::Object& message);
    // The end of the match closes the board, the chat and the menu buttons.
    void CloseMatchControls();
    // Draw, resign and chat exist online only.
    void ShowMenuButtons(bool online);

    // ---- Ending ---------------------------------------------------------------------------
    bool hasEnded = false;
    int endWinnerIndex = -1;
    EndGameType endType = EndGameType::Normal;
    std::optional<wire::Object> serverResult;  // "rsl", kept should it come before the end

    // ---- Start ----------------------------------------------------------------------------
    void HandleInitGame(const wire::Object& data);
    void StartBeFirstProcess(bool imTheFirstOne);
    void IWantToBeFirst() { SendBeFirst(true); }
    void IDontWantToBeFirst() { SendBeFirst(false); }
    void HandleBeFirst(const wire::Object& message);
    void ToInitBoard(bool isFirstPlayer, bool isDraw);
    void StartGameOnline();
    void SendBoardInfoToServer(const rules::StartOrder& chesses, bool swappedPlayerIds);
    void HandleBoardInited(const wire::Object& message);
    void SetBoardFromServerMessage(const wire::Object& message);
    void RequestStartGame();
    void HandleStartGame(const wire::Object& message);
    static void UpdateFirstPlayTimes(bool imTheFirstOne);
    void QuitGameBePlaying();

    // ---- Relay ----------------------------------------------------------------------------
    // A zone request over the match's connection (the result page's video bonus); false
    // when the connection is down.
    bool SendZoneRequest(const std::string& command, const wire::Object& message);
    void SendToServer(const std::string& command, const wire::Object& message, bool refreshSendTime,
                      bool stopCountDown);
    void HandleMoveChess(const wire::Object& message);
    void HandleFreeCoinsReply(const wire::Object& message);
    void AcknowledgeServer(int messageId);
    void CancelAcknowledgmentCountDown(int messageId);
    void RefreshPlayers(const wire::Object* message, int fallbackPlayerIndex = -1);
    void StartCountDown(const wire::Object* message);
    void StopCountDown();
    void EndCountDown(bool islocalTimeUp, bool forceShowPlayerExit);
    void HandleForceEndGame(const wire::Object& message);
    void TellServerIveTimesup();
    void TellServerThatImAlive();
    void PingServer();
    void CheckServerPingFeedback();
    void CancelServerPing();
    void AfterReceivingOppoentMsg();
    int GetOpponentIndex() const;
    bool IsDisplayingNetworkIssueDialog() const;
    void UnDimChesses();
    void ShowBetRatio(const wire::Object& message);
    void EndOnlineGame(int winnerIndex, EndGameType type);
    // The server's settlement ("rsl"): the result page shows its figures.
    void HandleMatchResult(const wire::Object& message);

    // ---- Play again -----------------------------------------------------------------------
    // "game.pgw" with the own index and server user id; afterOpponent: the opponent's
    // "pgw" had come before this press ("pga", so that exactly one of the two invites).
    void TellOpponentIWantToPlayAgain(bool afterOpponent);
    void TellOpponentIHaveLeftRoom();  // "game.pgx"
    void HandleWantToPlayAgain(const wire::Object& message);
    void HandleExitPlayAgain(const wire::Object& message);
    void LeaveRoom() override;
    void LeaveRoomWithoutRemoveListeners();
    void RemoveServerListeners();
    // The turn's delay correction: the clock for a turn whose server time is `server`
    // seconds when the local clock says `local` seconds since the start.
    static float CorrectedTurnTime(int local, int server);

    // ---- match::OnlineMatchLink ----------------------------------------------------------
    bool CanAction() const override { return canAction; }
    void ClearCanAction() override { canAction = false; }
    void SendMoveChessRequest(rules::ChessId lastMovedChess, int chessPosX, int chessPosY,
                              int targetX, int targetY, bool isKingKilled) override;
    void SendKeptChasingMessage(bool isKing) override;
    void ForceDrawGame(bool sendMsgToServer) override;
    void EndOnlineGame(int winnerIndex) override {
        EndOnlineGame(winnerIndex, EndGameType::Normal);
    }
    bool IsMyId(const std::string& playerId) const override;
    void OnPausedEvent(double secondsPaused) override;
    void OnPausedEvent(float secondsPaused) override {
        OnPausedEvent(static_cast<double>(secondsPaused));
    }

    // ---- Node ----------------------------------------------------------------------------
    void Start() override;
    void Update(float dt) override;
    void FixedUpdate() override;
    void OnDestroy() override;

private:
    void AddServerListeners();
    void OnExtensionResponse(const platform::NetEvent& e);
    void Dispatch(const std::string& cmd, const wire::Object& params);
    void OnConnectionLost(const platform::NetEvent& e);
    void OnConnectionRetry();
    void OnConnectionResume();
    void OnInvitation(const platform::NetEvent& e);  // refused: the player is in a match
    void ShowConnectionRetryDialog();
    void SendBeFirst(bool value);
    void SwapPlayers();
    void BoardExchangeCountDown(float dt);
    void TurnClock(float dt);
    void AcknowledgeTimer(float dt);
    void KeepAlive(float dt);
    void ShowBetTimes(int times);
    void RefreshBetRatioLabel();
    bool RoomJoined() const;
    platform::NetClient* Client() const;
    match::Player& Me();
    match::Player& Opponent();
    double Now();

    std::vector<platform::NetClient::ListenerId> listeners;
    platform::NetClient* listenedClient = nullptr;
    platform::TaskHandle pingCheck;
};

}  // namespace online
