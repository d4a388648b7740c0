/*
 * Each request method clears the kind kept before, tries to send, and only when the channel is not
 * ready and the caller allows it stores its kind and asks the channel to log in again.
 * RepeatPendingRequest and SendPendingFreeCoins then call the same methods with reconnecting
 * turned off, so a repeat cannot start another login. One field holds the account request, so a
 * newer one replaces an older one; free coins have their own two fields and can be pending beside
 * it.
 */
#include "economy/account_requests.h"

#include <utility>

#include "economy/reply_scrambler.h"
#include "wire/server_constants.h"

namespace economy {

using SC = wire::ServerConstants;

namespace {

// Limits what may go out as "cd": 0 and 3 are sent, while -1 (the unset value) and 4 leave the key
// out of the request.
bool IsSignDay(int day) {
    return day >= 0 && day <= 3;
}

}  // namespace

bool AccountRequests::SendIfReady(const std::string& cmd, const wire::Object& params) {
    if (!channel.IsReadyForAccountRequests()) return false;
    channel.SendAccountRequest(cmd, params);
    return true;
}

void AccountRequests::GetDailyRewardData(bool needReconnect) {
    // Cleared first, so that a request sent now is not sent once more after a later login.
    reconnectType = ReconnectionType::None;
    if (SendIfReady(std::string(SC::ACT_DAILY_REWARD) + std::string(SC::GET_DAILY_REWARD_DATA),
                    wire::Object()))
        return;
    if (needReconnect) {
        // Set before the call below, so that the kind is already in place whenever the login
        // completes or fails.
        reconnectType = ReconnectionType::GetDailyRewardData;
        channel.ReconnectForAccountRequest();
    }
}

void AccountRequests::SignDailyReward(bool isReSignIn, bool needReconnect, int rewardedVideoBonus,
                                      const DailyRewardSignData& data) {
    reconnectType = ReconnectionType::None;
    // Both values are stored even when the request goes out at once:
    // GetDailyRewardRewardedVideoString reads the bonus from the field, and a repeat needs both.
    // On a repeat, data refers to dailyRewardSignData itself, and the assignment below leaves it
    // unchanged.
    dailyRewardRewardedVideoBonus = rewardedVideoBonus;
    dailyRewardSignData = data;
    if (channel.IsReadyForAccountRequests()) {
        if (showDailyRewardForSign) showDailyRewardForSign();
        wire::Object p;
        p.PutUtfString("ds", data.targetAwardDataStr);
        // A missed day is marked with "ir" and carries no "kt"; the video bonus goes only with
        // today's signing.
        if (isReSignIn) {
            p.PutBool("ir", true);
            if (IsSignDay(data.consecutiveSignGiftToTakeForReSignIn))
                p.PutShort("cd",
                           static_cast<std::int16_t>(data.consecutiveSignGiftToTakeForReSignIn));
        } else {
            if (IsSignDay(data.todayConsecutiveSignDayID))
                p.PutShort("cd", static_cast<std::int16_t>(data.todayConsecutiveSignDayID));
            p.PutUtfString("kt", GetDailyRewardRewardedVideoString());
        }
        channel.SendAccountRequest(
            std::string(SC::ACT_DAILY_REWARD) + std::string(SC::DAILY_REWARD_SIGN), p);
        return;
    }
    if (needReconnect) {
        reconnectType =
            isReSignIn ? ReconnectionType::ReSignInDailyReward : ReconnectionType::SignDailyReward;
        channel.ReconnectForAccountRequest();
    }
}

void AccountRequests::TreasureBoxTakeCoins(bool needReconnect) {
    reconnectType = ReconnectionType::None;
    if (SendIfReady(std::string(SC::ACT_TREASURE_BOX) + std::string(SC::TREASURE_BOX_TAKE),
                    wire::Object()))
        return;
    if (needReconnect) {
        reconnectType = ReconnectionType::TreasureBoxTakeCoin;
        channel.ReconnectForAccountRequest();
    }
}

void AccountRequests::TreasureBoxResetCountDown(bool needReconnect) {
    reconnectType = ReconnectionType::None;
    if (SendIfReady(std::string(SC::ACT_TREASURE_BOX) + std::string(SC::TREASURE_BOX_RESET),
                    wire::Object()))
        return;
    if (needReconnect) {
        reconnectType = ReconnectionType::TreasureBoxResetCountDown;
        channel.ReconnectForAccountRequest();
    }
}

// The type is taken by value: the pending request passes its own field, which is cleared
// here before the request is built.
void AccountRequests::AddFreeCoins(bool reconnectIfNeeded, std::string type, int coins) {
    // The kept coins are cleared on every call, so a new request replaces them whether it is sent,
    // kept or given up.
    addFreeCoinsType.clear();
    addFreeCoinsCount = 0;
    wire::Object p;
    p.PutUtfString(SC::GAME_TYPE, type == "rwf2" ? "rwf" : type);
    p.PutInt(SC::COINS, coins);
    if (channel.IsReadyForAccountRequests()) {
        if (type != "rwf2" && type != "ads" && showFreeCoinsForRequest) showFreeCoinsForRequest();
        channel.SendAccountRequest(std::string(SC::ADD_FREE_COINS), p);
        return;
    }
    if (reconnectIfNeeded) {
        // The original type is kept, not the one sent: "rwf2" with 60 coins is stored as "rwf2",
        // so the repeat still sends "rwf" and still leaves the free-coins dialog alone.
        addFreeCoinsType = std::move(type);
        addFreeCoinsCount = coins;
        channel.ReconnectForAccountRequest();
    }
}

void AccountRequests::SendPendingFreeCoins() {
    // Sends even when nothing is kept (an empty type and 0 coins), so HasPendingFreeCoins is to be
    // asked first.
    AddFreeCoins(false, addFreeCoinsType, addFreeCoinsCount);
}

void AccountRequests::DropPendingRequests() {
    // Copied and cleared before the owner is told, so that a request the owner makes from the
    // callback is not wiped afterwards.
    const ReconnectionType lost = reconnectType;
    const bool freeCoinsLost = HasPendingFreeCoins();
    reconnectType = ReconnectionType::None;
    addFreeCoinsType.clear();
    addFreeCoinsCount = 0;
    if ((lost != ReconnectionType::None || freeCoinsLost) && onPendingRequestLost)
        onPendingRequestLost(lost, freeCoinsLost);
}

// True means that a kept request was tried. The called method clears reconnectType, and with
// reconnecting off it is not kept again if the channel is not ready.
bool AccountRequests::RepeatPendingRequest() {
    switch (reconnectType) {
        case ReconnectionType::GetDailyRewardData:
            GetDailyRewardData(false);
            return true;
        case ReconnectionType::SignDailyReward:
            SignDailyReward(false, false, dailyRewardRewardedVideoBonus, dailyRewardSignData);
            return true;
        case ReconnectionType::ReSignInDailyReward:
            SignDailyReward(true, false, dailyRewardRewardedVideoBonus, dailyRewardSignData);
            return true;
        case ReconnectionType::TreasureBoxTakeCoin:
            TreasureBoxTakeCoins(false);
            return true;
        case ReconnectionType::TreasureBoxResetCountDown:
            TreasureBoxResetCountDown(false);
            return true;
        case ReconnectionType::None:
            break;
    }
    return false;
}

std::string AccountRequests::GetDailyRewardRewardedVideoString() const {
    return SimpleEncrypt(std::to_string(dailyRewardRewardedVideoBonus), randomBelow);
}

}  // namespace economy
