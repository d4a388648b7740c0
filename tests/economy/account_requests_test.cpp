// The account requests: sent at once while logged in, kept and repeated once after the
// next login otherwise, and nothing kept when no reconnection was asked for.

#include "economy/account_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using economy::AccountRequests;
using economy::ReconnectionType;

// The connection as the requests see it: a switch for "logged in", and what went out.
struct Channel : economy::AccountChannel {
    // Starts logged out. A test sets it to true to play the login.
    bool ready = false;
    std::vector<std::string> sent;
    // Runs in step with sent: params[i] belongs to the command sent[i].
    std::vector<wire::Object> params;
    // Just a count. Asking for a reconnection does not set ready, so the time between the request
    // and the login stays open for checks.
    int reconnects = 0;
    bool IsReadyForAccountRequests() override { return ready; }
    void SendAccountRequest(const std::string& cmd, const wire::Object& p) override {
        sent.push_back(cmd);
        params.push_back(p);
    }
    void ReconnectForAccountRequest() override { ++reconnects; }
};

// One kind of request: ask makes it, kept is what reconnectType must hold while it waits, and cmd
// is the command that must go out in the end.
struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*ask)(AccountRequests&, bool needReconnect);
    ReconnectionType kept;
    const char* cmd;
};

// Both signings go out as dr.drs but are kept under different types, so checking cmd alone would
// not tell them apart. The type is what remembers that a missed day was signed.
const Case kCases[] = {
    {"daily reward data", [](AccountRequests& r, bool n) { r.GetDailyRewardData(n); },
     ReconnectionType::GetDailyRewardData, "dr.gdr"},
    {"signing",
     [](AccountRequests& r, bool n) {
         r.SignDailyReward(false, n, 30, {"d", 1, -1});
     },
     ReconnectionType::SignDailyReward, "dr.drs"},
    {"signing a missed day",
     [](AccountRequests& r, bool n) {
         r.SignDailyReward(true, n, 0, {"d", -1, 2});
     },
     ReconnectionType::ReSignInDailyReward, "dr.drs"},
    {"treasure box take", [](AccountRequests& r, bool n) { r.TreasureBoxTakeCoins(n); },
     ReconnectionType::TreasureBoxTakeCoin, "tb.tt"},
    {"treasure box reset", [](AccountRequests& r, bool n) { r.TreasureBoxResetCountDown(n); },
     ReconnectionType::TreasureBoxResetCountDown, "tb.tr"},
};

// Walks through the life of a kept request: asked while logged out it sends nothing and asks for
// one reconnection; after the login the repeat sends it and clears reconnectType, so a second
// repeat finds nothing.
TEST(AccountRequestsTest, EachRequestIsKeptRepeatedOnceAfterTheLoginAndThenForgotten) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Channel channel;
        AccountRequests requests(channel);
        c.ask(requests, true);
        EXPECT_TRUE(channel.sent.empty());
        EXPECT_EQ(channel.reconnects, 1);
        EXPECT_EQ(requests.reconnectType, c.kept);

        channel.ready = true;  // the login came
        EXPECT_TRUE(requests.RepeatPendingRequest());
        ASSERT_EQ(channel.sent.size(), 1u);
        EXPECT_EQ(channel.sent[0], c.cmd);
        EXPECT_EQ(requests.reconnectType, ReconnectionType::None);
        EXPECT_FALSE(requests.RepeatPendingRequest()) << "repeated only once";
        EXPECT_EQ(channel.sent.size(), 1u);
        // Still 1: the repeat went straight out and asked for no further reconnection.
        EXPECT_EQ(channel.reconnects, 1);
    }
}

TEST(AccountRequestsTest, WithoutTheReconnectFlagNothingIsKeptOrSent) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Channel channel;
        AccountRequests requests(channel);
        // Logged out and with the flag false, the request is simply lost.
        c.ask(requests, false);
        EXPECT_TRUE(channel.sent.empty());
        EXPECT_EQ(channel.reconnects, 0);
        EXPECT_FALSE(requests.RepeatPendingRequest());
    }
}

TEST(AccountRequestsTest, ASigningRepeatedAfterTheLoginKeepsItsBonusAndDay) {
    Channel channel;
    AccountRequests requests(channel);
    // The values in braces must survive the wait: "month" comes out as ds and 2 as cd, and with -1
    // in the last place there must be no ir key.
    requests.SignDailyReward(false, true, 30, {"month", 2, -1});
    channel.ready = true;
    ASSERT_TRUE(requests.RepeatPendingRequest());
    ASSERT_EQ(channel.params.size(), 1u);
    const wire::Object& p = channel.params[0];
    EXPECT_EQ(p.GetUtfStringOr("ds", ""), "month");
    // GetShort gives an optional, so a missing key fails this comparison just as a wrong number
    // does.
    EXPECT_EQ(p.GetShort("cd"), std::optional<std::int16_t>(2));
    EXPECT_FALSE(p.Contains("ir"));
    EXPECT_TRUE(p.Contains("kt"));
}

TEST(AccountRequestsTest, PendingFreeCoinsGoOutOnceWithTheirType) {
    Channel channel;
    AccountRequests requests(channel);
    requests.AddFreeCoins(true, "rwf2", 50);
    // Free coins are kept apart from reconnectType and have their own query and their own send
    // call, which is why RepeatPendingRequest is not used here.
    EXPECT_TRUE(requests.HasPendingFreeCoins());
    EXPECT_EQ(channel.reconnects, 1);
    channel.ready = true;
    requests.SendPendingFreeCoins();
    EXPECT_FALSE(requests.HasPendingFreeCoins());
    ASSERT_EQ(channel.sent, std::vector<std::string>{"afc"});
    EXPECT_EQ(channel.params[0].GetUtfStringOr("gt", ""), "rwf") << "rwf2 goes out as rwf";
    EXPECT_EQ(channel.params[0].GetIntOr("con", 0), 50);
}

// Which free-coin requests bring the free-coins dialog on screen: its own kinds, whether
// sent at once or repeated after a login; never the offer dialog's or the free match's.
TEST(AccountRequestsTest, OnlyTheFreeCoinsDialogsOwnKindsAskForItWhenTheyGoOut) {
    struct TypeCase {
        const char* type;
        bool showsFreeCoins;
    };
    const TypeCase cases[] = {{"rwf", true},   {"bkr", true},  {"fbl", true},
                              {"rwf2", false}, {"ads", false}, {"daw", true}};
    for (const TypeCase& c : cases) {
        // Both ways out are covered: logged in, where AddFreeCoins sends at once, and logged out,
        // where SendPendingFreeCoins sends later.
        for (bool repeated : {false, true}) {
            SCOPED_TRACE(std::string(c.type) + (repeated ? " repeated" : " at once"));
            Channel channel;
            AccountRequests requests(channel);
            int shows = 0;
            // 99 stands for "not called". A callback that ran before the request left writes 0
            // over it.
            std::size_t sentWhenShown = 99;
            requests.showFreeCoinsForRequest = [&] {
                ++shows;
                sentWhenShown = channel.sent.size();
            };
            channel.ready = !repeated;
            requests.AddFreeCoins(true, c.type, 25);
            // Adding the bool to 0 makes it an int, so two ints are compared. A request that has
            // to wait expects 0 here, whatever its type.
            EXPECT_EQ(shows, 0 + (!repeated && c.showsFreeCoins));
            if (repeated) {
                channel.ready = true;
                requests.SendPendingFreeCoins();
            }
            EXPECT_EQ(shows, c.showsFreeCoins ? 1 : 0);
            if (c.showsFreeCoins) {
                EXPECT_EQ(sentWhenShown, 0u) << "asked before the request";
            }
            // The request goes out exactly once for all six types, with or without the dialog.
            ASSERT_EQ(channel.sent.size(), 1u);
        }
    }
}

TEST(AccountRequestsTest, ASigningAsksForItsDialogOnlyWhenItGoesOut) {
    for (bool reSign : {false, true}) {
        SCOPED_TRACE(reSign ? "missed day" : "today");
        Channel channel;
        AccountRequests requests(channel);
        int shows = 0;
        std::size_t sentWhenShown = 99;
        requests.showDailyRewardForSign = [&] {
            ++shows;
            sentWhenShown = channel.sent.size();
        };
        // The flag is true and the channel is not ready, so the signing is kept rather than sent.
        requests.SignDailyReward(reSign, true, 0, {"0100", -1, -1});
        EXPECT_EQ(shows, 0) << "nothing goes out before the login";
        channel.ready = true;
        ASSERT_TRUE(requests.RepeatPendingRequest());
        EXPECT_EQ(shows, 1);
        EXPECT_EQ(sentWhenShown, 0u) << "the dialog is back before the request leaves";
        // Fetching the month is not a signing.
        requests.GetDailyRewardData(true);
        // The channel is still ready, so the fetch had its chance to go out, and the count must
        // stay at 1.
        EXPECT_EQ(shows, 1);
    }
}

// A failed login loses what waited for it: the owner hears which request it was, and a
// later login sends nothing.
TEST(AccountRequestsTest, AFailedLoginDropsTheKeptRequestsAndTellsTheirOwner) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Channel channel;
        AccountRequests requests(channel);
        std::vector<std::pair<ReconnectionType, bool>> told;
        // One call reports both kinds of loss: the type of the kept request, and whether free
        // coins were waiting as well.
        requests.onPendingRequestLost = [&](ReconnectionType lost, bool freeCoins) {
            told.emplace_back(lost, freeCoins);
        };
        c.ask(requests, true);
        // Kept beside the first request without replacing it, so the single report must name
        // c.kept and also carry true.
        requests.AddFreeCoins(true, "bkr", 1000);
        requests.DropPendingRequests();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].first, c.kept);
        EXPECT_TRUE(told[0].second);
        // The later login: with both kept requests gone, neither the repeat nor the free coins may
        // put anything on the channel.
        channel.ready = true;
        EXPECT_FALSE(requests.RepeatPendingRequest());
        EXPECT_FALSE(requests.HasPendingFreeCoins());
        EXPECT_TRUE(channel.sent.empty());
        requests.DropPendingRequests();
        EXPECT_EQ(told.size(), 1u) << "nothing kept, nobody told";
    }
}

}  // namespace
