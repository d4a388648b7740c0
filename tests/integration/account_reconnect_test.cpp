// Account requests made while the connection is down, against a real hanvel-server that is
// killed and started again on the same port and database: the client logs in again first,
// then sends the request once; the server pays once, and the dialog that asked is on screen
// with the server's answer. When the server stays down, the request is lost, every dialog
// still takes taps, and no coin is shown that the server did not grant.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "integration/coin_fixture.h"
#include "integration/headless_client.h"
#include "support/test_server.h"

namespace {

using testing_support::CoinInstallation;
using testing_support::HasDialog;
using testing_support::HeadlessClient;
using testing_support::LedgerRows;
using testing_support::OffsetToNextMonth;
using testing_support::ServerCoins;
using testing_support::ServerSignInCards;
using testing_support::SetSignInCards;
using testing_support::TestServer;

constexpr const char* kFailToConnect = "Could not connect to the server. Try again?";

// The balance as the coin labels write it ("12,345").
std::string Grouped(long long coins) {
    std::string digits = std::to_string(coins), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string Label(const nlohmann::json& dump, const std::string& name) {
    if (!dump.contains("labels") || !dump["labels"].contains(name)) return "";
    std::string text = dump["labels"][name].get<std::string>();
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class AccountReconnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start()) << server.Log();
        // The 3rd of next month on the server: today is still to sign.
        std::string out;
        ASSERT_EQ(
            server.Admin({"clock-offset", std::to_string(OffsetToNextMonth() + 2 * 86400)}, &out),
            0)
            << out;
    }

    // A logged-in English client; with the reminder, the calendar is open and read.
    void Open(bool dailyReminder) {
        std::ofstream(inst.dir + "/language") << "English";
        client = std::make_unique<HeadlessClient>(inst.dir, Address(), std::vector<std::string>{},
                                                  std::vector<std::string>{}, dailyReminder);
        auto dump = client->WaitUntil("loggedIn", "true");
        ASSERT_TRUE(dump && (*dump)["loggedIn"] == true) << client->Stderr() << server.Log();
        id = (*dump)["myId"];
        startCoins = (*dump)["coins"];
        if (!dailyReminder) return;
        dump = client->WaitUntil("dailyReward.loading", "false");
        ASSERT_TRUE(dump && dump->contains("dailyReward")) << client->Stderr();
        client->Send("wait 0.3");  // the sign buttons follow the month 0.1 s later
    }

    // The server goes away under a logged-in client, which notices it lost the connection.
    bool KillServer() {
        server.Kill();
        auto dump = client->WaitUntil("loggedIn", "false", 20);
        return dump && (*dump)["loggedIn"] == false;
    }

    nlohmann::json Run(const std::string& lines) {
        client->Send(lines);
        return client->Dump().value_or(nlohmann::json::object());
    }

    TestServer server{nlohmann::json{{"economy", {{"testClock", true}}}}};
    CoinInstallation inst{R"({"resumeSeconds": 1})"};
    std::unique_ptr<HeadlessClient> client;
    std::string id;
    long long startCoins = 0;

    std::string Address() const { return "127.0.0.1:" + std::to_string(server.Port()); }
};

TEST_F(AccountReconnectTest, SigningWhileLoggedOutLogsInSignsOnceAndShowsTheCalendarAgain) {
    ASSERT_NO_FATAL_FAILURE(Open(true));
    auto dump = client->Dump().value_or(nlohmann::json::object());
    ASSERT_EQ(dump["dailyReward"]["today"], 3) << dump.dump();
    ASSERT_EQ(dump["dailyReward"]["days"][2], "today");
    ASSERT_EQ(dump["dailyReward"]["signButtons"], "ready");

    ASSERT_TRUE(KillServer()) << client->Stderr();
    ASSERT_TRUE(server.Restart()) << server.Log();

    // The tap reconnects first: the busy dialog takes the calendar's place.
    dump = Run("tap BtnSign\nwait 0.1");
    EXPECT_TRUE(HasDialog(dump, "DialogLoading")) << dump["dialogs"].dump();
    EXPECT_FALSE(HasDialog(dump, "DialogDailyReward"));
    EXPECT_EQ(LedgerRows(server, id, "dr_sign"), 0) << "nothing signed before the login";

    // After the login the signing goes out again, and the calendar is back with its answer.
    auto signed_ = client->WaitUntil("dailyReward.signButtons", "signed");
    ASSERT_TRUE(signed_ && signed_->contains("dailyReward")) << client->Stderr() << server.Log();
    dump = *signed_;
    EXPECT_TRUE(HasDialog(dump, "DialogDailyReward"));
    EXPECT_FALSE(HasDialog(dump, "DialogLoading"));
    EXPECT_EQ(dump["loggedIn"], true);
    EXPECT_EQ(dump["dailyReward"]["days"][2], "signed");
    EXPECT_EQ(dump["dailyReward"]["waiting"], false);
    EXPECT_EQ(dump["coins"], startCoins + 1000);
    EXPECT_EQ(ServerCoins(server, id), startCoins + 1000);
    EXPECT_TRUE(EndsWith(Label(dump, "lblDailyRewardCoins"), Grouped(startCoins + 1000)))
        << Label(dump, "lblDailyRewardCoins");
    EXPECT_EQ(LedgerRows(server, id, "dr_sign"), 1);

    // Signed once: the cover over the sign buttons takes a further tap, and the server
    // still counts one.
    dump = Run("tap imgSignCover\nwait 1");
    EXPECT_EQ(dump["dailyReward"]["signButtons"], "signed");
    EXPECT_EQ(dump["coins"], startCoins + 1000);
    EXPECT_EQ(LedgerRows(server, id, "dr_sign"), 1);
    EXPECT_EQ(client->Quit(), 0);
}

// A missed day signed with a card while logged out: signed once, one card taken, and the
// calendar back with the answer.
TEST_F(AccountReconnectTest, AMissedDaySignedWhileLoggedOutTakesOneCardOnce) {
    ASSERT_NO_FATAL_FAILURE(Open(true));  // the account exists now
    EXPECT_EQ(client->Quit(), 0);
    ASSERT_TRUE(SetSignInCards(server, id, 1));
    ASSERT_NO_FATAL_FAILURE(Open(true));  // the login reads the card
    auto dump = client->Dump().value_or(nlohmann::json::object());
    ASSERT_EQ(dump["dailyReward"]["cards"], 1) << dump.dump();
    ASSERT_EQ(dump["dailyReward"]["days"][0], "missed");

    ASSERT_TRUE(KillServer()) << client->Stderr();
    ASSERT_TRUE(server.Restart()) << server.Log();
    dump = Run("tap Day1\nwait 0.2");
    EXPECT_TRUE(HasDialog(dump, "DialogLoading")) << dump["dialogs"].dump();
    EXPECT_FALSE(HasDialog(dump, "DialogDailyReward"));

    auto signed_ = client->WaitUntil("dailyReward.cards", "0");
    ASSERT_TRUE(signed_ && signed_->contains("dailyReward")) << client->Stderr() << server.Log();
    dump = Run("wait 0.5");
    EXPECT_TRUE(HasDialog(dump, "DialogDailyReward"));
    EXPECT_EQ(dump["dailyReward"]["days"][0], "signed");
    EXPECT_EQ(dump["dailyReward"]["days"][1], "missed");
    EXPECT_EQ(dump["dailyReward"]["days"][2], "today");
    EXPECT_EQ(dump["dailyReward"]["signButtons"], "ready") << "today is still to sign";
    EXPECT_EQ(dump["dailyReward"]["waiting"], false);
    EXPECT_EQ(dump["coins"], startCoins + 1000);
    EXPECT_EQ(ServerCoins(server, id), startCoins + 1000);
    EXPECT_EQ(ServerSignInCards(server, id), 0);
    EXPECT_EQ(LedgerRows(server, id, "dr_resign"), 1);
    EXPECT_EQ(LedgerRows(server, id, "dr_sign"), 0);
    EXPECT_EQ(client->Quit(), 0);
}

// The free-coins dialog's requests made while the connection is down, each paid once after
// the login, with the dialog back on screen to show it.
struct FreeCoinsCase {
    const char* name;
    const char* taps;  // from the open free-coins dialog until the request goes out
    const char* ledgerType;
    long long paid;
    const char* videoDesc;  // the dialog's video text afterwards ("" not checked)
};

void PrintTo(const FreeCoinsCase& c, std::ostream* os) {
    *os << c.name;
}

class FreeCoinsReconnectTest : public AccountReconnectTest,
                               public ::testing::WithParamInterface<FreeCoinsCase> {};

TEST_P(FreeCoinsReconnectTest, ARequestMadeWhileDisconnectedIsPaidOnceWithTheDialogOpen) {
    const FreeCoinsCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(false));
    auto dump = Run("tap BtnFreeCoins\nwait 1");
    ASSERT_TRUE(HasDialog(dump, "DialogFreeCoins")) << client->Stderr();

    ASSERT_TRUE(KillServer()) << client->Stderr();
    ASSERT_TRUE(server.Restart()) << server.Log();
    client->Send(c.taps);

    auto paid = client->WaitUntil("coins", std::to_string(startCoins + c.paid));
    ASSERT_TRUE(paid && (*paid)["coins"] == startCoins + c.paid)
        << client->Stderr() << server.Log();
    dump = Run("wait 0.5");
    EXPECT_EQ(dump["loggedIn"], true);
    EXPECT_TRUE(HasDialog(dump, "DialogFreeCoins")) << dump["dialogs"].dump();
    ASSERT_TRUE(dump.contains("freeCoins"));
    EXPECT_EQ(dump["freeCoins"]["active"], true);
    EXPECT_EQ(dump["freeCoins"]["isSubmitting"], false);
    if (*c.videoDesc) {
        EXPECT_EQ(Label(dump, "lblVideoDesc"), c.videoDesc);
    }
    EXPECT_EQ(ServerCoins(server, id), startCoins + c.paid);
    EXPECT_TRUE(EndsWith(Label(dump, "lblPlayerCoins"), Grouped(startCoins + c.paid)))
        << "the main menu's balance: " << Label(dump, "lblPlayerCoins");
    EXPECT_EQ(LedgerRows(server, id, c.ledgerType), 1);

    // Nothing more goes out later: the kept request was sent once.
    dump = Run("wait 2");
    EXPECT_EQ(dump["coins"], startCoins + c.paid);
    EXPECT_EQ(LedgerRows(server, id, c.ledgerType), 1);
    EXPECT_EQ(client->Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FreeCoinsReconnectTest,
    ::testing::Values(
        FreeCoinsCase{"Video", "tap btnWatchRewardedVideo\nwait 1.5\nwait 3.5\ntap btnAdClose",
                      "afc_rwf", 30, "Watch a video to get 29 coins!"},
        FreeCoinsCase{"FacebookPage", "tap btnLikeFacebook\nwait 1.5", "afc_fbl", 1000, ""}),
    [](const ::testing::TestParamInfo<FreeCoinsCase>& info) { return info.param.name; });

// The server stays down: the reconnection fails with its message, the request is lost (a
// later login does not send it), the dialogs take taps again and the balance is the one the
// server granted.
TEST_F(AccountReconnectTest, AFailedReconnectionLeavesEveryDialogUsableAndGrantsNothing) {
    ASSERT_NO_FATAL_FAILURE(Open(true));
    ASSERT_TRUE(KillServer()) << client->Stderr();

    // Signing today.
    auto dump = Run("tap BtnSign");
    auto failed = client->WaitUntil("dialogs", "DialogServerError");
    ASSERT_TRUE(failed && HasDialog(*failed, "DialogServerError")) << client->Stderr();
    EXPECT_EQ(Label(*failed, "lblServerError"), kFailToConnect);
    EXPECT_FALSE(HasDialog(*failed, "DialogLoading"));
    EXPECT_EQ((*failed)["coins"], startCoins);
    dump = Run("wait 1\ntap BtnServerErrorNo\nwait 1\ntap BtnDailyReward\nwait 1");
    EXPECT_FALSE(HasDialog(dump, "DialogServerError"));
    ASSERT_TRUE(HasDialog(dump, "DialogDailyReward")) << dump["dialogs"].dump();
    EXPECT_EQ(dump["dailyReward"]["signButtons"], "ready");
    EXPECT_EQ(dump["dailyReward"]["waiting"], false);
    EXPECT_EQ(dump["dailyReward"]["days"][2], "today");
    EXPECT_EQ(dump["coins"], startCoins);
    EXPECT_TRUE(EndsWith(Label(dump, "lblDailyRewardCoins"), Grouped(startCoins)));

    // A video for free coins, watched to the end.
    dump = Run("tap btnClose\nwait 1\ntap BtnFreeCoins\nwait 1");
    ASSERT_TRUE(HasDialog(dump, "DialogFreeCoins"));
    client->Send("tap btnWatchRewardedVideo\nwait 1.5\nwait 3.5\ntap btnAdClose");
    failed = client->WaitUntil("dialogs", "DialogServerError");
    ASSERT_TRUE(failed && HasDialog(*failed, "DialogServerError")) << client->Stderr();
    EXPECT_EQ(Label(*failed, "lblServerError"), kFailToConnect);
    EXPECT_EQ((*failed)["coins"], startCoins);
    dump = Run("wait 1\ntap BtnServerErrorNo\nwait 1\ntap BtnFreeCoins\nwait 1");
    ASSERT_TRUE(HasDialog(dump, "DialogFreeCoins")) << dump["dialogs"].dump();
    EXPECT_EQ(dump["freeCoins"]["active"], true);
    EXPECT_EQ(dump["freeCoins"]["isSubmitting"], false);
    EXPECT_EQ(dump["freeCoins"]["videoLoading"], false);
    EXPECT_EQ(dump["coins"], startCoins);

    // Back with the server: the next signing logs in and is the only one paid; the lost
    // video request is not sent with that login.
    ASSERT_TRUE(server.Restart()) << server.Log();
    dump = Run("tap btnClose\nwait 1\ntap BtnDailyReward\nwait 1\ntap BtnSign");
    auto signed_ = client->WaitUntil("dailyReward.signButtons", "signed");
    ASSERT_TRUE(signed_ && signed_->contains("dailyReward")) << client->Stderr() << server.Log();
    dump = Run("wait 2");
    EXPECT_EQ(dump["loggedIn"], true);
    EXPECT_EQ(dump["coins"], startCoins + 1000);
    EXPECT_EQ(ServerCoins(server, id), startCoins + 1000);
    EXPECT_EQ(LedgerRows(server, id, "dr_sign"), 1);
    EXPECT_EQ(LedgerRows(server, id, "afc_rwf"), 0);
    EXPECT_EQ(client->Quit(), 0);
}

// The month asked for while the server is down: the failed login loses the request, and
// the calendar's next showing asks again instead of waiting for an answer that never comes.
TEST_F(AccountReconnectTest, AMonthFetchLostWithAFailedLoginIsAskedAgainAtTheNextShowing) {
    ASSERT_NO_FATAL_FAILURE(Open(false));  // the calendar has not asked for its month yet
    ASSERT_TRUE(KillServer()) << client->Stderr();

    client->Send("tap BtnDailyReward");
    auto failed = client->WaitUntil("dialogs", "DialogServerError");
    ASSERT_TRUE(failed && HasDialog(*failed, "DialogServerError")) << client->Stderr();
    EXPECT_EQ(Label(*failed, "lblServerError"), kFailToConnect);

    ASSERT_TRUE(server.Restart()) << server.Log();
    client->Send("wait 1\ntap BtnServerErrorNo\nwait 1\ntap BtnDailyReward");
    auto back = client->WaitUntil("loggedIn", "true");
    ASSERT_TRUE(back && (*back)["loggedIn"] == true) << client->Stderr() << server.Log();
    auto dump = Run("wait 1\ntap BtnDailyReward\nwait 1");
    ASSERT_TRUE(HasDialog(dump, "DialogDailyReward")) << dump["dialogs"].dump();
    ASSERT_TRUE(dump.contains("dailyReward"));
    EXPECT_EQ(dump["dailyReward"]["loading"], false);
    EXPECT_EQ(dump["dailyReward"]["today"], 3);
    EXPECT_EQ(dump["dailyReward"]["days"][2], "today");
    EXPECT_EQ(dump["dailyReward"]["signButtons"], "ready");
    EXPECT_EQ(dump["coins"], startCoins);
    EXPECT_EQ(client->Quit(), 0);
}

}  // namespace
