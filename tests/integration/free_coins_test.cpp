// Free coins and rewarded videos against a real hanvel-server, through a real headless
// client and its house adverts: the server decides what a watched video pays, a video
// that is not watched to the end pays nothing, and only the dialog that asked hears of it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "integration/headless_client.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace {

using testing_support::HeadlessClient;
using testing_support::MakeTempDir;
using testing_support::TestServer;

struct Installation {
    std::string dir = MakeTempDir("client");
    ~Installation() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Short adverts, so a test does not wait for a whole video on the virtual clock.
    void WriteAdsSettings(const std::string& json) const {
        std::ofstream(dir + "/ads.json") << json;
    }
};

bool HasDialog(const nlohmann::json& dump, const std::string& name) {
    for (const auto& d : dump["dialogs"])
        if (d == name) return true;
    return false;
}

int CountLedger(const TestServer& server, const std::string& id, const std::string& type) {
    std::string out;
    server.Admin({"ledger", id}, &out);
    int n = 0;
    for (std::size_t at = out.find(type); at != std::string::npos; at = out.find(type, at + 1)) ++n;
    return n;
}

// A label's text with its line breaks as spaces (long texts are wrapped to their frame).
std::string Flat(const nlohmann::json& text) {
    std::string s = text.is_string() ? text.get<std::string>() : text.dump();
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s;
}

bool OnScreen(const nlohmann::json& dump, const std::string& format) {
    for (const auto& f : dump["ads"]["onScreen"])
        if (f == format) return true;
    return false;
}

// A logged-in client on the main menu, its English texts and its account id.
struct Player {
    Installation inst;
    std::unique_ptr<HeadlessClient> client;
    std::string id;
    long long coins = 0;

    bool Start(const TestServer& server, const std::string& ads = R"({"loadSeconds": 0.5,
        "videoSeconds": 3, "closeAfterSeconds": 2})") {
        inst.WriteAdsSettings(ads);
        std::ofstream(inst.dir + "/language") << "English";
        client = std::make_unique<HeadlessClient>(inst.dir,
                                                  "127.0.0.1:" + std::to_string(server.Port()));
        auto dump = client->WaitUntil("loggedIn", "true");
        if (!dump || (*dump)["loggedIn"] != true) return false;
        id = (*dump)["myId"];
        coins = (*dump)["coins"];
        return true;
    }
    nlohmann::json Dump() { return client->Dump().value_or(nlohmann::json::object()); }
    nlohmann::json Run(const std::string& lines) {
        client->Send(lines);
        return Dump();
    }
};

TEST(FreeCoinsTest, AWatchedVideoIsCreditedWithTheServersAmountOnce) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Player p;
    ASSERT_TRUE(p.Start(server)) << p.client->Stderr() << server.Log();

    // The offer dialog registers itself on its first showing; closing it and asking from
    // the free-coins dialog must leave it out of the video's events.
    auto dump =
        p.Run("tap BtnRewardedVideo\nwait 1\ntap btnClose\nwait 1\ntap BtnFreeCoins\nwait 1");
    ASSERT_TRUE(HasDialog(dump, "DialogFreeCoins")) << p.client->Stderr();
    EXPECT_EQ(Flat(dump["labels"]["lblVideoDesc"]), "Watch a video to get 30 coins!");
    EXPECT_EQ(dump["labels"]["lblVideoRemain"], "Videos left today: 10");

    dump = p.Run("tap btnWatchRewardedVideo\nwait 0.3");
    EXPECT_EQ(dump["freeCoins"]["isSubmitting"], true);
    EXPECT_EQ(dump["freeCoins"]["videoLoading"], true);
    EXPECT_EQ(dump["ads"]["lastRequest"], "rewarded_video hanvel-rewarded-free-coins");
    EXPECT_EQ(dump["ads"]["receivers"], "DialogFreeCoins");
    dump = p.Run("wait 1");
    ASSERT_TRUE(OnScreen(dump, "rewarded_video")) << dump.dump();
    p.Run("wait 3.5\ntap btnAdClose");
    auto paid = p.client->WaitUntil("coins", std::to_string(p.coins + 30));
    ASSERT_TRUE(paid);
    EXPECT_EQ((*paid)["coins"], p.coins + 30) << p.client->Stderr() << server.Log();
    EXPECT_EQ((*paid)["ads"]["lastOutcome"], "paid FreeCoinsDialog");
    EXPECT_TRUE((*paid)["ads"]["onScreen"].empty());
    dump = p.Run("wait 0.5");
    EXPECT_EQ(Flat(dump["labels"]["lblVideoDesc"]), "Watch a video to get 29 coins!");
    EXPECT_EQ(dump["labels"]["lblVideoRemain"], "Videos left today: 9");
    EXPECT_EQ(dump["freeCoins"]["isSubmitting"], false);
    // One request, one credit: nobody else asked the server for this video.
    EXPECT_EQ(CountLedger(server, p.id, "afc_rwf"), 1);
    EXPECT_EQ(p.client->Quit(), 0);
}

TEST(FreeCoinsTest, TheOfferDialogGetsTheServersAmountForItsVideo) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Player p;
    ASSERT_TRUE(p.Start(server)) << p.client->Stderr();
    auto dump = p.Run("tap BtnRewardedVideo\nwait 1");
    ASSERT_TRUE(HasDialog(dump, "DialogWatchRewardedVideo"));
    EXPECT_EQ(dump["labels"]["lblRewardCoins"], "+30");
    dump = p.Run("tap btnWatch\nwait 0.3");
    EXPECT_EQ(dump["watchVideo"]["isSubmitting"], true);
    EXPECT_EQ(dump["labels"]["lblAction"], "Loading…");
    p.Run("wait 1.5\nwait 3\ntap btnAdClose");
    auto paid = p.client->WaitUntil("coins", std::to_string(p.coins + 30));
    ASSERT_TRUE(paid);
    EXPECT_EQ((*paid)["coins"], p.coins + 30) << p.client->Stderr() << server.Log();
    dump = p.Run("wait 0.5");
    EXPECT_EQ(dump["labels"]["lblRewardCoins"], "+29");
    EXPECT_EQ(dump["labels"]["lblAction"], "Watch a video for coins");
    EXPECT_EQ(dump["watchVideo"]["isSubmitting"], false);
    EXPECT_EQ(CountLedger(server, p.id, "afc_rwf"), 1);
    EXPECT_EQ(p.client->Quit(), 0);
}

TEST(FreeCoinsTest, TheFacebookPageVisitPaysOncePerAccount) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Player p;
    ASSERT_TRUE(p.Start(server)) << p.client->Stderr();
    p.Run("tap BtnFreeCoins\nwait 1\ntap btnLikeFacebook\nwait 1.5");
    auto paid = p.client->WaitUntil("coins", std::to_string(p.coins + 1000));
    ASSERT_TRUE(paid);
    EXPECT_EQ((*paid)["coins"], p.coins + 1000) << p.client->Stderr() << server.Log();
    // The second visit is the server's to refuse: nothing more, and the dialog still works.
    auto dump = p.Run("wait 4\ntap btnLikeFacebook\nwait 1.5\nwait-real 1\nwait 0.5");
    EXPECT_EQ(dump["coins"], p.coins + 1000);
    EXPECT_EQ(dump["freeCoins"]["isSubmitting"], false);
    EXPECT_EQ(CountLedger(server, p.id, "afc_fbl"), 1);
    EXPECT_EQ(p.client->Quit(), 0);
}

// A video that does not load, cannot be shown, or is closed before its end pays nothing;
// the dialog works again at once, and the next video pays.
struct Failure {
    const char* name;
    const char* setUp;     // script lines before the tap
    const char* afterTap;  // script lines that end the attempt
    const char* outcome;   // ads.lastOutcome after it
    bool messageShown;     // the player is told that no video came
};

void PrintTo(const Failure& f, std::ostream* os) {
    *os << f.name;
}

class FreeCoinsFailureTest : public testing::TestWithParam<Failure> {};

TEST_P(FreeCoinsFailureTest, GrantsNothingAndLeavesTheDialogUsable) {
    const Failure& f = GetParam();
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Player p;
    ASSERT_TRUE(p.Start(server)) << p.client->Stderr();
    auto dump = p.Run(std::string("tap BtnFreeCoins\nwait 1\n") + f.setUp +
                      "\ntap btnWatchRewardedVideo\n" + f.afterTap + "\nwait-real 1\nwait 1");
    EXPECT_EQ(dump["ads"]["lastOutcome"], f.outcome) << dump.dump();
    EXPECT_EQ(dump["coins"], p.coins);
    EXPECT_EQ(HasDialog(dump, "NativeMessageBox"), f.messageShown);
    EXPECT_TRUE(dump["ads"]["onScreen"].empty());
    if (f.messageShown) dump = p.Run("tap Button1\nwait 0.5");
    ASSERT_TRUE(HasDialog(dump, "DialogFreeCoins")) << dump.dump();
    EXPECT_EQ(dump["freeCoins"]["isSubmitting"], false);
    EXPECT_EQ(dump["freeCoins"]["videoLoading"], false);
    EXPECT_EQ(dump["labels"]["lblVideoRemain"], "Videos left today: 10");
    EXPECT_EQ(CountLedger(server, p.id, "afc_"), 0);

    // Usable: the same button now plays a video to the end, and it pays.
    p.Run(
        "ads fill on\nads fail-to-show off\ntap btnWatchRewardedVideo\nwait 1\nwait 3.5\ntap "
        "btnAdClose");
    auto paid = p.client->WaitUntil("coins", std::to_string(p.coins + 30));
    ASSERT_TRUE(paid);
    EXPECT_EQ((*paid)["coins"], p.coins + 30) << p.client->Stderr();
    EXPECT_EQ(CountLedger(server, p.id, "afc_rwf"), 1);
    EXPECT_EQ(p.client->Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FreeCoinsFailureTest,
    testing::Values(
        Failure{"NoFill", "ads fill off", "wait 1", "no fill FreeCoinsDialog", true},
        Failure{"ShowFails", "ads fail-to-show on", "wait 1", "undone FreeCoinsDialog", false},
        Failure{"ClosedEarly", "", "wait 1\nwait 1\ntap btnAdClose", "undone FreeCoinsDialog",
                false},
        Failure{"BackKeyEarly", "", "wait 1\nwait 1\nkey back", "undone FreeCoinsDialog", false}),
    [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

TEST(FreeCoinsTest, BankruptcyReliefIsRefusedAtThreeHundredCoinsAndPaidBelow) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Player p;
    ASSERT_TRUE(p.Start(server)) << p.client->Stderr();

    // 1000 coins: the relief is explained and nothing is asked of the server.
    auto dump = p.Run("tap BtnFreeCoins\nwait 1\ntap btnBankrupt\nwait 0.5");
    ASSERT_TRUE(HasDialog(dump, "NativeMessageBox")) << dump.dump();
    EXPECT_EQ(Flat(dump["labels"]["Message"]),
              "You still have enough coins, so relief is not available yet.");
    EXPECT_EQ(dump["ads"]["loads"], 0);
    dump = p.Run("tap Button1\nwait 0.5");
    EXPECT_EQ(dump["freeCoins"]["isSubmitting"], false);
    EXPECT_EQ(p.client->Quit(), 0);

    // 300 exactly is still too many; the server's balance comes with the next login.
    ASSERT_EQ(server.Admin({"coins", p.id, "-700"}), 0);
    p.client =
        std::make_unique<HeadlessClient>(p.inst.dir, "127.0.0.1:" + std::to_string(server.Port()));
    dump = *p.client->WaitUntil("coins", "300");
    ASSERT_EQ(dump["coins"], 300);
    dump = p.Run("wait 1\ntap BtnFreeCoins\nwait 1\ntap btnBankrupt\nwait 0.5");
    EXPECT_TRUE(HasDialog(dump, "NativeMessageBox"));
    EXPECT_EQ(CountLedger(server, p.id, "afc_bkr"), 0);
    EXPECT_EQ(p.client->Quit(), 0);

    // 299: one watched video earns the relief, and the server pays its 1000.
    ASSERT_EQ(server.Admin({"coins", p.id, "-1"}), 0);
    p.client =
        std::make_unique<HeadlessClient>(p.inst.dir, "127.0.0.1:" + std::to_string(server.Port()));
    dump = *p.client->WaitUntil("coins", "299");
    ASSERT_EQ(dump["coins"], 299);
    dump = p.Run("wait 1\ntap BtnFreeCoins\nwait 1");
    EXPECT_EQ(dump["labels"]["lblBankruptCount"], "0/1");
    EXPECT_EQ(dump["freeCoins"]["reliefOpacity"], 1.0);
    dump = p.Run("tap btnBankrupt\nwait 0.4");
    EXPECT_EQ(dump["freeCoins"]["forRelief"], true);
    EXPECT_EQ(dump["ads"]["lastRequest"], "rewarded_video hanvel-rewarded-bankrupt");
    p.Run("wait 1\nwait 3.5\ntap btnAdClose");
    auto paid = p.client->WaitUntil("coins", "1299");
    ASSERT_TRUE(paid);
    EXPECT_EQ((*paid)["coins"], 1299) << p.client->Stderr() << server.Log();
    EXPECT_EQ(CountLedger(server, p.id, "afc_bkr"), 1);
    // The relief's video is one of the day's free-coin videos too.
    EXPECT_EQ((*paid)["ads"]["videosTaken"], 1);
    EXPECT_EQ(p.client->Quit(), 0);
}

// The free match of a cheap zone: a player with 50 coins picks the 100-coin zone; after the
// count, the rewarded interstitial decides whether the server pays the entry coins.
struct FreeMatch {
    const char* name;
    const char* setUp;
    const char* finish;  // script lines once the advert is on screen (or failed)
    bool paid;
};

void PrintTo(const FreeMatch& f, std::ostream* os) { *os << f.name; }

class FreeMatchTest : public testing::TestWithParam<FreeMatch> {};

TEST_P(FreeMatchTest, TheServerPaysTheEntryOnlyForAWatchedAdvert) {
    const FreeMatch& f = GetParam();
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Player p;
    ASSERT_TRUE(p.Start(server)) << p.client->Stderr();
    EXPECT_EQ(p.client->Quit(), 0);
    ASSERT_EQ(server.Admin({"coins", p.id, "-950"}), 0);
    p.client = std::make_unique<HeadlessClient>(p.inst.dir,
                                                "127.0.0.1:" + std::to_string(server.Port()));
    auto logged = p.client->WaitUntil("coins", "50");
    ASSERT_TRUE(logged && (*logged)["coins"] == 50) << p.client->Stderr();

    auto dump = p.Run(std::string(f.setUp) +
                      "\nwait 1\ntap BtnOnlinePlay\nwait 0.5\ntap btnHanvel\nwait 0.5\ntap 0\nwait 0.7");
    if (HasDialog(dump, "DialogZoneNote")) dump = p.Run("tap BtnConfirm\nwait 0.7");
    ASSERT_TRUE(HasDialog(dump, "DialogCoinsNotEnough")) << dump.dump();
    EXPECT_EQ(dump["coinsNotEnough"]["freeMatchOffered"], true);
    EXPECT_EQ(dump["labels"]["lblAdsStartAfter"], "The advert starts in 5 s");
    dump = p.Run("wait 2");
    EXPECT_EQ(dump["labels"]["lblAdsStartAfter"], "The advert starts in 3 s");
    dump = p.Run("wait 3.2");
    EXPECT_EQ(dump["coinsNotEnough"]["isWatchingAds"], true);
    EXPECT_EQ(dump["coinsNotEnough"]["loading"], true);
    EXPECT_EQ(dump["ads"]["lastRequest"], "rewarded_interstitial hanvel-rewarded-interstitial");
    p.Run(std::string("wait 0.6\n") + f.finish);
    if (f.paid) {
        auto lobby = p.client->WaitUntil("page", "Lobby");
        ASSERT_TRUE(lobby);
        EXPECT_EQ((*lobby)["page"], "Lobby") << p.client->Stderr() << server.Log();
        EXPECT_EQ((*lobby)["coins"], 150);
        EXPECT_FALSE(HasDialog(*lobby, "DialogCoinsNotEnough"));
        EXPECT_EQ(CountLedger(server, p.id, "afc_ads"), 1);
    } else {
        dump = p.Run("wait-real 1\nwait 0.5");
        EXPECT_EQ(dump["page"], "Rooms");
        EXPECT_FALSE(HasDialog(dump, "DialogCoinsNotEnough")) << dump.dump();
        EXPECT_EQ(dump["coins"], 50);
        EXPECT_TRUE(dump["ads"]["onScreen"].empty());
        EXPECT_EQ(CountLedger(server, p.id, "afc_"), 0);
    }
    EXPECT_EQ(p.client->Quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Adverts, FreeMatchTest,
    testing::Values(FreeMatch{"Watched", "", "wait 3.2\ntap btnAdClose", true},
                    FreeMatch{"ClosedEarly", "", "wait 0.5\ntap btnAdClose", false},
                    // The player is not made to pay for an advert that could not be shown.
                    FreeMatch{"ShowFails", "ads fail-to-show on", "wait 0.5", true}),
    [](const testing::TestParamInfo<FreeMatch>& info) { return std::string(info.param.name); });

}  // namespace
