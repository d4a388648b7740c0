/*
 * Turns a coin command into one call on the coin store and, as a rule, one reply.
 * AnswerCoinRequest recognises the command and picks a handler, which takes the time from
 * EconomyNow, reads the parameters with fallbacks and lets the store decide. An empty result from
 * the store means that storage failed, while a filled one may still carry a refusal. Either way
 * the client learns only that nothing was granted, and the reason goes to the log.
 */
#include "server/coin_requests.h"

#include <spdlog/spdlog.h>

#include <cctype>
#include <charconv>
#include <ctime>

#include "server/coin_store.h"
#include "server/config.h"
#include "server/user.h"
#include "wire/server_constants.h"

namespace server {

namespace {

using wire::ServerConstants;
namespace lk = wire::coin_key;
namespace lgk = wire::login_key;

// A free-coin type for the log: the known ones are short letters, anything else is elided.
std::string ForLog(const std::string& type) {
    // The type is text sent by the client, so one character outside letters and digits hides it
    // whole, which keeps line breaks and control characters out of the log. An empty type passes
    // as it is.
    for (char c : type)
        if (!std::isalnum(static_cast<unsigned char>(c))) return "(not printable)";
    return type;
}

// Reads a number from the remote configuration; a missing key, text that does not start with a
// number or one too large for an int gives the fallback.
int RemoteInt(const ServerConfig& config, const char* key, int fallback) {
    auto it = config.web.remoteConfig.find(key);
    if (it == config.web.remoteConfig.end()) return fallback;
    int v = 0;
    auto r = std::from_chars(it->second.data(), it->second.data() + it->second.size(), v);
    return r.ec == std::errc() ? v : fallback;
}

// The limits the clients are told through remote configuration are the ones enforced.
FreeCoinLimits LimitsOf(const ServerConfig& config) {
    FreeCoinLimits l;
    // The value holds two numbers split by a semicolon: "60;5" sets videoFirstCoins to 60 and
    // videoPerDay to 5. Both are assigned together, so when either fails to parse, both defaults
    // stay.
    auto it = config.web.remoteConfig.find("rewarded60coins");
    if (it != config.web.remoteConfig.end()) {
        const std::string& v = it->second;
        size_t semi = v.find(';');
        int first = 0, count = 0;
        if (semi != std::string::npos &&
            std::from_chars(v.data(), v.data() + semi, first).ec == std::errc() &&
            std::from_chars(v.data() + semi + 1, v.data() + v.size(), count).ec == std::errc()) {
            l.videoFirstCoins = first;
            l.videoPerDay = count;
        }
    }
    // The default already in l serves as the fallback, so an absent key changes nothing.
    l.bankruptPerDay = RemoteInt(config, "bk_redeem_max_times", l.bankruptPerDay);
    l.resultVideosPerDay = RemoteInt(config, "result_rewarded_max_count", l.resultVideosPerDay);
    return l;
}

void Reply(const UserPtr& user, std::string_view cmd, const wire::Object& params) {
    SendExtensionResponse(user, cmd, params, -1);
}

void DailyRewardData(Services& s, CoinStore& store, const UserPtr& user) {
    Day today = DayOf(EconomyNow(s));
    auto month = store.Month(user->name, today);
    // With no month from the store there is nothing true to show, so the request ends without a
    // reply.
    if (!month) return;
    wire::Object o;
    o.PutUtfString(lk::DailyRecord, month->record);
    // The date goes out in the client's form, with months counted from 0, and comes from the same
    // Day that chose the month's record.
    o.PutUtfString(lk::DailyDate, today.WireDate());
    o.PutShort(ServerConstants::GAME_TYPE, static_cast<int16_t>(month->giftTaken));
    o.PutUtfString(lk::DailyBonus, s.config.economy.giftContents);
    Reply(user, ServerConstants::GET_DAILY_REWARD_DATA, o);
}

void SignDay(Services& s, CoinStore& store, const UserPtr& user, const wire::Object& p) {
    SignRequest request;
    // The client sends the whole month's record as it should look after signing, not a day number;
    // DecideSign finds the day by comparing it with the stored one.
    request.target = p.GetUtfStringOr(lk::DailyRecord, "");
    request.missedDay = p.GetBoolOr(lk::DailyResign, false);
    int configuredBonus = RemoteInt(s.config, "daily_reward_video", 100);
    // The client returns the video bonus in encoded form. Text that is absent or does not decode
    // comes back empty, from_chars then leaves videoBonus at its default, and the signing goes on
    // by the ordinary rules.
    std::string bonusText = SimpleDecrypt(p.GetUtfStringOr(lk::DailyVideoKey, ""));
    std::from_chars(bonusText.data(), bonusText.data() + bonusText.size(), request.videoBonus);
    Day today = DayOf(EconomyNow(s));
    auto result = store.Sign(user->name, today, request, s.config.economy, configuredBonus);
    // A missed day is answered under a different command from the one it was asked with, so the
    // reply name depends on the request's flag and not on the result.
    std::string_view replyCmd = request.missedDay ? ServerConstants::DAILY_REWARD_RESIGNIN
                                                  : ServerConstants::DAILY_REWARD_SIGN;
    wire::Object o;
    bool ok = result && result->decision.accepted;
    o.PutBool(lk::DailySigned, ok);
    if (ok) {
        const SignDecision& d = result->decision;
        // The gift field is left out when no gift was earned; its absence is the signal.
        if (d.gift != kNoGift) o.PutShort(lk::DailyGift, static_cast<int16_t>(d.gift));
        o.PutLong(lk::Balance, result->balance);
        spdlog::info("coins: {} signed day {} for {} coins (gift {}, bonus {})", user->name,
                     d.signedDay, d.Total(), d.gift, d.bonusCoins);
    } else {
        spdlog::info("coins: sign by {} refused: {}", user->name,
                     result ? result->decision.refusal : "storage failed");
    }
    Reply(user, replyCmd, o);
}

void FreeCoins(Services& s, CoinStore& store, const UserPtr& user, const wire::Object& p) {
    std::string type = p.GetUtfStringOr(ServerConstants::GAME_TYPE, "");
    int64_t requested = p.GetIntOr(ServerConstants::COINS, 0);
    Day today = DayOf(EconomyNow(s));
    std::optional<FreeCoinResult> result;
    // A type longer than 8 characters never reaches the store; result stays empty and the request
    // is refused.
    if (type.size() <= 8)
        result = store.FreeCoins(user->name, type, requested, today, s.config.economy, LimitsOf(s.config));
    bool ok = result && result->decision.granted;
    wire::Object o;
    o.PutBool(ServerConstants::SUCCESS, ok);
    // The amount comes from the decision, not from the request, and is 0 on refusal. The type is
    // echoed in both cases, so the client can match the answer to what it asked.
    o.PutInt(ServerConstants::COINS, ok ? static_cast<int32_t>(result->decision.coins) : 0);
    o.PutUtfString(ServerConstants::GAME_TYPE, type);
    if (ok) {
        o.PutLong(lk::Balance, result->balance);
        spdlog::info("coins: {} got {} free coins of type \"{}\" (asked {})", user->name,
                     result->decision.coins, ForLog(type), requested);
    } else {
        spdlog::info("coins: free coins \"{}\" for {} refused: {}", ForLog(type),
                     user->name, result ? result->decision.refusal : "storage failed");
    }
    Reply(user, ServerConstants::ADD_FREE_COINS, o);
}

// Serves both box commands. The same reply field carries the coins won as text for a take, but "1"
// or "0" for a restart; a refused request gives "0" in both.
void Treasure(Services& s, CoinStore& store, const UserPtr& user, bool take) {
    int64_t now = EconomyNow(s);
    auto r = take ? store.TakeTreasure(user->name, now, s.config.economy)
                  : store.RestartTreasure(user->name, now, s.config.economy);
    wire::Object o;
    if (take)
        o.PutUtfString(lk::TreasureCoins, r && r->done ? std::to_string(r->coins) : "0");
    else
        o.PutUtfString(lk::TreasureCoins, r && r->done ? "1" : "0");
    // The new start time is sent only on success, so after a refusal the client is given no time
    // to restart its countdown from.
    if (r && r->done) o.PutUtfString(lgk::TreasureTime, r->lastTake);
    if (!r || !r->done)
        spdlog::info("coins: treasure box {} by {} refused: {}", take ? "take" : "restart",
                     user->name, r ? r->refusal : "storage failed");
    Reply(user, take ? ServerConstants::TREASURE_BOX_TAKE : ServerConstants::TREASURE_BOX_RESET, o);
}

// True only when cmd is exactly prefix followed by code, compared without building the joined
// string. The length test comes first, so a longer command that merely begins this way is rejected
// and substr stays in range.
bool HasPrefix(std::string_view cmd, std::string_view prefix, std::string_view code) {
    return cmd.size() == prefix.size() + code.size() && cmd.substr(0, prefix.size()) == prefix &&
           cmd.substr(prefix.size()) == code;
}

}  // namespace

int64_t EconomyNow(Services& services) {
    int64_t now = static_cast<int64_t>(std::time(nullptr));
    // The offset is kept in the coin store, so without a store the test clock has no effect. Day
    // changes and box periods both use this time and therefore move together.
    if (services.config.economy.testClock && services.coins) now += services.coins->ClockOffset();
    return now;
}

bool AnswerCoinRequest(Services& services, const UserPtr& sender, std::string_view cmd,
                       const wire::Object& params) {
    using SC = ServerConstants;
    // Tested before the store is looked at, so commands of other kinds are still left to the
    // caller when there is no store.
    bool known = cmd == SC::ADD_FREE_COINS ||
                 HasPrefix(cmd, SC::ACT_DAILY_REWARD, SC::GET_DAILY_REWARD_DATA) ||
                 HasPrefix(cmd, SC::ACT_DAILY_REWARD, SC::DAILY_REWARD_SIGN) ||
                 HasPrefix(cmd, SC::ACT_TREASURE_BOX, SC::TREASURE_BOX_TAKE) ||
                 HasPrefix(cmd, SC::ACT_TREASURE_BOX, SC::TREASURE_BOX_RESET);
    if (!known) return false;
    if (!services.coins) {
        spdlog::error("coins: \"{}\" from {} with no coin store", cmd, sender->name);
        // Still true: the command was a coin request, so the caller must not try it elsewhere,
        // though no reply is sent.
        return true;
    }
    CoinStore& store = *services.coins;
    // The last branch needs no test of its own, because known has already narrowed the rest to the
    // two treasure commands. A command added to known needs its own branch here, or it would be
    // treated as a box restart.
    if (cmd == SC::ADD_FREE_COINS)
        FreeCoins(services, store, sender, params);
    else if (HasPrefix(cmd, SC::ACT_DAILY_REWARD, SC::GET_DAILY_REWARD_DATA))
        DailyRewardData(services, store, sender);
    else if (HasPrefix(cmd, SC::ACT_DAILY_REWARD, SC::DAILY_REWARD_SIGN))
        SignDay(services, store, sender, params);
    else
        Treasure(services, store, sender, HasPrefix(cmd, SC::ACT_TREASURE_BOX, SC::TREASURE_BOX_TAKE));
    return true;
}

}  // namespace server
