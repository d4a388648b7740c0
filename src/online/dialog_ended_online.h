#pragma once
// DialogEndedOnline: the result page of an online match. It shows who won and why (the
// text by EndGameType), the zone's base, the bet ratio, the charge, both players' coin
// results and the own new balance; it saves the balance and the records, offers play again
// and the way back to the zone list.
//
// The figures are first the client's own reckoning (online_settlement.h) from the balances
// known at the start of the match; the server's "rsl" then replaces them (and the outcome,
// should the server have decided another winner): the server settles, the page shows it.
//
// Play again: pressing sends "game.pgw"; the opponent's "pgw" shows its stamp; when both
// pressed, the one who pressed first becomes the inviter of the rematch room and the other
// the invitee (both pressed before either "pgw" arrived: the first mover of this match
// invites); both go to the lobby. Closing sends "game.pgx", which shows the "exited" stamp
// on the other side and tells a player who had pressed. While the page stays open, the
// rewarded-video button goes after 30 s, the room is left after 30 s more (play again off)
// and the match listeners are removed 40 s after that.
//
// Other features plug in through ResultPageHooks: the rewarded-video bonus, the rate
// prompt, the bankruptcy dialog and the interstitial; each has a plain fallback here.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "online/online_settlement.h"
#include "platform/button.h"
#include "platform/label.h"
#include "platform/sprite.h"
#include "shell/dialog_base.h"
#include "shell/player.h"
#include "wire/object.h"

namespace online {

class DialogEndedOnline;
class OnlineMatchController;
enum class EndGameType : int;

// What the economy and prompt features add to the result page; each returns true when it
// took over (a dialog of its own is showing), false to let the page go on as without it.
struct ResultPageHooks {
    // A win: the rewarded-video bonus may prepare its button on the page.
    std::function<void(DialogEndedOnline&)> prepareRewardedVideo;
    // The rate prompt instead of leaving; it leads on by itself.
    std::function<bool(DialogEndedOnline&)> showRateNow;
    // Fewer than 100 coins on the way to the zone list: the bankruptcy dialog.
    std::function<bool(std::int64_t coins)> showBankrupt;
    // The interstitial before the main menu loads.
    std::function<void()> showInterstitial;

    static ResultPageHooks& Get();
};

class DialogEndedOnline : public shell::DialogBase {
public:
    static constexpr const char* kTweenId = "EndedOnline";
    static constexpr double kHideVideoAfter = 30;
    static constexpr double kLeaveRoomAfter = 30;        // after the video button went
    static constexpr double kRemoveListenersAfter = 40;  // after the room was left
    static constexpr double kPlayAgainDelay = 1;
    static constexpr float kOpponentStampX = 178;
    static constexpr float kMyStampX = -178;
    static constexpr float kStampY = -150;  // under the two results
    static constexpr float kStampSize = 80;
    static constexpr std::int64_t kBankruptBelow = 100;

    explicit DialogEndedOnline(std::string name = "DialogEndedOnline");

    // ---- Scene wiring -----------------------------------------------------------------
    OnlineMatchController* onlineMatchController = nullptr;
    platform::Label* lblZone = nullptr;  // on the frame's ribbon
    platform::Sprite* imgResult = nullptr;
    platform::Label* lblMessage = nullptr;
    platform::Label* lblBase = nullptr;
    platform::Label* lblRatio = nullptr;
    platform::Label* lblCharge = nullptr;
    platform::Label* lblTotalCoins = nullptr;
    std::array<platform::Label*, 2> lblNames{};    // me, opponent
    std::array<platform::Label*, 2> lblResults{};  // me, opponent
    platform::Sprite* imgMyPlayAgain = nullptr;
    platform::Sprite* imgOpponentPlayAgain = nullptr;
    platform::Sprite* imgOpponentExited = nullptr;
    platform::Button* btnClose = nullptr;
    platform::Button* btnPlayAgain = nullptr;
    platform::Node* panRewardedVideo = nullptr;  // the bonus's container (hidden until used)

    // ---- State --------------------------------------------------------------------------
    std::array<shell::Player, 2> players;  // (me, opponent) once set
    int myIndex = 0;                       // the local player's match index
    int winnerIndex = -1;
    EndGameType endType{};
    bool hasWon = false;
    bool isDraw = false;
    std::string message;
    std::int64_t opponentCoins = 0;
    ResultFigures figures;
    bool canPlayAgain = false;
    bool iClickedPlayAgain = false;
    bool opponentClickedPlayAgain = false;
    bool hasOpponentLeft = false;
    bool hasLeftRoom = false;
    int viewRewardedCount = 0;
    bool isWaitingRewardedVideo = false;

    // ---- Result ---------------------------------------------------------------------------
    // Settles (the estimate), saves the balance and the records, fills the page.
    void SetGameResult(const std::array<shell::Player, 2>& matchPlayers, int myMatchIndex,
                       int winner, bool isWinner, EndGameType type);
    // The server's "rsl": its figures replace the estimate, its balance the saved one.
    void ApplyServerResult(const wire::Object& rsl);
    void SetButtons(EndGameType type);

    // ---- Buttons and play again -------------------------------------------------------------
    void BtnCloseClicked();
    void BtnPlayAgainClicked();
    // The opponent's "pgw": its server user id, and whether it had seen ours before.
    void OnWantToPlayAgainMsgReceived(int playerServerId, bool afterMine);
    void OnExitPlayAgainReceived();
    int GetOpponentID() const;

    // ---- Leaving --------------------------------------------------------------------------
    void GoToMainMenu();
    void GoToMainMenuWithRateNowDialog();
    void LeaveRoom(bool removeServerListeners);

    // The text of an ending by its type and side ("you_win", "times_up_opp", ...).
    static std::string MessageKey(EndGameType type, bool draw, bool won);

protected:
    void OnEntrance() override;
    void OnBackKey() override { BtnCloseClicked(); }

private:
    enum class Counted { None, Win, Lose, Draw };
    void ShowOutcome();
    void ShowFigures();
    void CountRecords(Counted outcome);
    void SaveBalance(std::int64_t balance);
    void AnimateStamp(platform::Sprite& stamp);
    void ShowSystemMessage(const std::string& textKey, std::function<void()> then);

    Counted counted = Counted::None;
    bool closing = false;
    bool leaveScheduled = false;
    std::int64_t opponentCoinsAtStart = 0;
    std::int64_t myCoinsAtStart = 0;
};

}  // namespace online
