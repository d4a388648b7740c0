#pragma once
// AccountRequests: the coin requests that travel over the game-server connection outside a
// match: the daily reward's data and signing, the treasure box, free coins. Each one is
// sent at once when the connection is logged in; otherwise, when asked to, it is kept as
// pending and the connection logs in again, after which the connection controller calls
// RepeatPendingRequest / SendPendingFreeCoins. Coins are credited only when the server's
// reply agrees (the pages that own the replies do that).
//
// The connection reaches it through AccountChannel, so this layer needs nothing of the
// online one. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "wire/object.h"

namespace economy {

// The account request to repeat after the next login.
enum class ReconnectionType : int {
    None = -1,
    GetDailyRewardData = 0,
    SignDailyReward = 1,
    ReSignInDailyReward = 3,
    TreasureBoxTakeCoin = 4,
    TreasureBoxResetCountDown = 5,
};

// What a signing sends, read from the daily-reward dialog when it signs.
struct DailyRewardSignData {
    std::string targetAwardDataStr;                 // the month's data as it will be after signing
    int todayConsecutiveSignDayID = -1;             // sent as "cd" when 0..3 (today)
    int consecutiveSignGiftToTakeForReSignIn = -1;  // sent as "cd" when 0..3 (a missed day)
};

// What the requests need of the server connection.
class AccountChannel {
public:
    virtual ~AccountChannel() = default;
    virtual bool IsReadyForAccountRequests() = 0;  // connected and logged in
    virtual void SendAccountRequest(const std::string& cmd, const wire::Object& params) = 0;
    // Log in again (reconnecting when needed); the pending request follows the login.
    virtual void ReconnectForAccountRequest() = 0;
};

class AccountRequests {
public:
    explicit AccountRequests(AccountChannel& channel) : channel(channel) {}

    // ---- Pending state (read after a login) ----------------------------------------------
    ReconnectionType reconnectType = ReconnectionType::None;
    int dailyRewardRewardedVideoBonus = 0;
    DailyRewardSignData dailyRewardSignData;  // kept for a signing repeated after a login
    std::string addFreeCoinsType;
    int addFreeCoinsCount = 0;

    // ---- The pages that own the requests (set by the scene; unset: nothing happens) -------
    // A signing goes out: the daily-reward dialog comes back when it is not on screen, so
    // that a signing repeated after a login (the busy dialog took the calendar's place)
    // shows its answer.
    std::function<void()> showDailyRewardForSign;
    // A free-coin request of the free-coins dialog's own kinds goes out (every type but the
    // offer dialog's "rwf2" and the free match's "ads"): the free-coins dialog is to be
    // shown when it is not, so that the answer finds it.
    std::function<void()> showFreeCoinsForRequest;
    // The reconnection for a kept request failed and the request is lost: its owner is told
    // which one it was (None when only free coins were pending), so that it can be asked
    // again.
    std::function<void(ReconnectionType lost, bool freeCoinsLost)> onPendingRequestLost;

    // ---- Requests ("gdr", "drs", "tt", "tr", "afc") ---------------------------------------
    void GetDailyRewardData(bool needReconnect);
    void SignDailyReward(bool isReSignIn, bool needReconnect, int rewardedVideoBonus,
                         const DailyRewardSignData& data);
    void TreasureBoxTakeCoins(bool needReconnect);
    void TreasureBoxResetCountDown(bool needReconnect);
    // "rwf2" goes out as "rwf".
    void AddFreeCoins(bool reconnectIfNeeded, std::string type, int coins);

    // ---- After a login ---------------------------------------------------------------------
    // Sends the request kept in reconnectType again, without reconnecting; false when none.
    bool RepeatPendingRequest();
    bool HasPendingFreeCoins() const { return addFreeCoinsCount > 0; }
    void SendPendingFreeCoins();
    // The connection could not log in again: the kept requests are dropped (a later login
    // does not send them) and their owner is told.
    void DropPendingRequests();

    // The scrambled rewarded-video bonus of a signing ("kt").
    std::string GetDailyRewardRewardedVideoString() const;
    // The scrambler's random characters: randomBelow(n) draws from [0, n).
    std::function<int(int)> randomBelow = [](int) { return 0; };

private:
    bool SendIfReady(const std::string& cmd, const wire::Object& params);
    AccountChannel& channel;
};

}  // namespace economy
