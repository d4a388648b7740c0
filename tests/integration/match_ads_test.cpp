// The adverts and the result page's video bonus in a played match: a real hanvel-server on
// loopback with its SQLite file, two real headless clients with their house adverts, the
// match played on the board to its end (random moves, then a resignation). The banner comes
// with the match and goes with it; the interstitial loaded during the match shows on the
// way out; the winner's video bonus in "NR1" is paid by the server, once, and a video that
// is closed early or never comes pays nothing and leaves the page usable; a loser left
// below 300 coins is told of the relief.
//
// HANVEL_SCREENSHOT_DIR=DIR keeps the frames of the banner, the bonus button, the video
// and the interstitial there, to be looked at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "integration/localized_text.h"
#include "integration/online_players.h"

namespace {

using testing_support::Duo;
using testing_support::HasDialog;
using testing_support::HasLabel;
using testing_support::Label;
using testing_support::OnlinePlayer;
using testing_support::RandomPlay;
using testing_support::TestServer;
using testing_support::TextIn;
using Json = nlohmann::json;

// Short adverts: a video of 3 s, an interstitial closable after 2 s.
constexpr const char* kAds = R"({"loadSeconds": 0.5, "videoSeconds": 3, "closeAfterSeconds": 2})";

std::string WithCount(std::string text, const std::string& count) {
    if (auto at = text.find('#'); at != std::string::npos) text.replace(at, 1, count);
    return text;
}

// A label's text as one line (the English texts are wrapped at spaces).
std::string Flat(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

// Some visible label shows the text.
bool ShowsText(const Json& d, const std::string& text) {
    if (!d.contains("labels")) return false;
    for (const auto& [key, value] : d["labels"].items())
        if (value.is_string() && Flat(value.get<std::string>()) == text) return true;
    return false;
}

// Coins as the game writes them: 1,090.
std::string Grouped(std::int64_t coins) {
    std::string digits = std::to_string(coins);
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), ",");
    return digits;
}

bool OnScreen(const Json& d, const std::string& format) {
    if (!d.contains("ads")) return false;
    for (const auto& f : d["ads"]["onScreen"])
        if (f == format) return true;
    return false;
}

const Json& ResultOf(const Json& d) {
    static const Json none = Json::object();
    return d.contains("result") ? d["result"] : none;
}

void Shot(OnlinePlayer& p, const std::string& name) {
    if (const char* dir = std::getenv("HANVEL_SCREENSHOT_DIR"))
        p.Send("screenshot " + std::string(dir) + "/" + name + ".png");
}

// NR1 (the bonus's zone, hidden pieces, entry 100, base 50); the standard-chess zone is the
// server's own (entry 10, base 10).
constexpr const char* kServerSettings = R"({
    "limits": {"reconnectSeconds": 10},
    "zones": ["1#NR1#初級場#初级场#100#50#N#T#N"],
    "betRatios": "1,1,1,1,1,1,1"})";

class MatchAdsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()) << server.Log(); }
    void TearDown() override {
        if (HasFailure())
            std::cerr << "server log:\n"
                      << server.Log() << "\nwinner:\n"
                      << (winner ? winner->client.Stderr() : "") << "\nloser:\n"
                      << (loser ? loser->client.Stderr() : "");
    }

    // Two players in their languages, logged in; the loser has `loserCoins` on the server.
    void Start(const std::string& winnerLanguage, const std::string& loserLanguage,
               std::int64_t loserCoins = 1000) {
        const std::string address = "127.0.0.1:" + std::to_string(server.Port());
        winner = std::make_unique<OnlinePlayer>(address, "", winnerLanguage,
                                                std::vector<std::string>{}, kAds);
        loser = std::make_unique<OnlinePlayer>(address, "", loserLanguage,
                                               std::vector<std::string>{}, kAds);
        duo = std::make_unique<Duo>(Duo{*winner, *loser, {}, {}});
        for (OnlinePlayer* p : {winner.get(), loser.get()}) {
            Json d = p->WaitUntil("loggedIn", "true", 15);
            ASSERT_EQ(d["loggedIn"], true) << d;
            std::string id = d["myId"];
            (p == winner.get() ? winnerId : loserId) = id;
            if (p == loser.get() && loserCoins != 1000) {
                ASSERT_EQ(server.Admin({"coins", id, std::to_string(loserCoins - 1000)}), 0);
            }
        }
    }

    // Both meet in the zone, play, and the loser resigns.
    void PlayMatch(bool chineseChess, unsigned seed) {
        ASSERT_TRUE(testing_support::MeetInZone(*duo, chineseChess, "0"));
        ASSERT_TRUE(duo->BothUntil([](const auto& d) { return d["isPlaying"] == true; }, 40))
            << duo->da << "\n"
            << duo->db;
        // 3 s into the match (the start animation is over): the banner, and the
        // interstitial for the end loaded in the background.
        ASSERT_TRUE(duo->BothUntil(
            [](const auto& d) { return OnScreen(d, "banner") && d["ads"]["interstitialReady"]; },
            8))
            << duo->da << "\n"
            << duo->db;
        for (const Json* d : {&duo->da, &duo->db}) {
            EXPECT_EQ((*d)["ads"]["onScreen"].size(), 1u) << *d;
            EXPECT_FALSE(HasDialog(*d, "NativeMessageBox"));
        }
        Shot(*winner, "match_banner_" + Language(*winner));
        Shot(*loser, "match_banner_" + Language(*loser));
        RandomPlay play(*duo, chineseChess, seed);
        ASSERT_TRUE(play.PlayThenResign(*loser));
        // The banner goes with the match; both pages show the server's figures.
        ASSERT_TRUE(duo->BothUntil(
            [](const auto& d) { return ResultOf(d).value("fromServer", false); }, 15))
            << duo->da << "\n"
            << duo->db;
        for (const Json* d : {&duo->da, &duo->db}) EXPECT_FALSE(OnScreen(*d, "banner")) << *d;
        ASSERT_EQ(ResultOf(duo->da)["hasWon"], true) << duo->da;
        ASSERT_EQ(ResultOf(duo->db)["hasWon"], false) << duo->db;
    }

    std::string Language(OnlinePlayer& p) {
        return &p == winner.get() ? winnerLanguage_ : loserLanguage_;
    }

    int Ledger(const std::string& id, const std::string& type) {
        std::string out;
        server.Admin({"ledger", id}, &out);
        int n = 0;
        for (std::size_t at = out.find(type); at != std::string::npos; at = out.find(type, at + 1))
            ++n;
        return n;
    }
    std::int64_t ServerBalance(const std::string& id) {
        std::string out;
        if (server.Admin({"coins", id, "0"}, &out) != 0) return -1;
        const std::size_t at = out.find(" now has ");  // "ID now has N coins"
        return at == std::string::npos ? -1 : std::stoll(out.substr(at + 9));
    }

    Json Winner() { return winner->Dump(); }

    TestServer server{Json::parse(kServerSettings)};
    std::unique_ptr<OnlinePlayer> winner, loser;
    std::unique_ptr<Duo> duo;
    std::string winnerId, loserId;
    std::string winnerLanguage_ = "English", loserLanguage_ = "English";
};

struct LanguagePair {
    const char* name;
    const char* winner;
    const char* loser;
};

class MatchAdsLanguages : public MatchAdsTest,
                          public ::testing::WithParamInterface<LanguagePair> {};

// The whole road in each language: banner, bonus watched to the end and paid by the server
// once, the interstitial on the way back to the zone list.
TEST_P(MatchAdsLanguages, TheBonusVideoWatchedToTheEndIsPaidOnceByTheServer) {
    const LanguagePair& c = GetParam();
    winnerLanguage_ = c.winner;
    loserLanguage_ = c.loser;
    Start(c.winner, c.loser);
    PlayMatch(false, 11);
    if (HasFatalFailure()) return;

    // Only the winner is offered the bonus, with the day's five left.
    Json d = winner->Dump();
    EXPECT_EQ(ResultOf(d)["videoBonusOffered"], true) << d;
    EXPECT_EQ(Label(d, "lblRewardedVideoLeft"), WithCount(TextIn("rv_result_left", c.winner), "5"));
    EXPECT_EQ(ResultOf(duo->db)["videoBonusOffered"], false);
    EXPECT_FALSE(HasLabel(duo->db, "lblRewardedVideoLeft"));
    const std::int64_t before = d["coins"];
    EXPECT_EQ(before, ServerBalance(winnerId));
    winner->Send("wait 1.5");
    Shot(*winner, "result_bonus_" + std::string(c.winner));

    winner->Send("tap btnRewardedVideo");
    d = winner->Poll([](const auto& x) { return OnScreen(x, "rewarded_video"); }, 5);
    ASSERT_TRUE(OnScreen(d, "rewarded_video")) << d;
    EXPECT_EQ(d["ads"]["lastRequest"], "rewarded_video hanvel-rewarded-result");
    EXPECT_EQ(d["ads"]["receivers"], "ResultVideoBonus");
    EXPECT_EQ(ResultOf(d)["isWaitingRewardedVideo"], true);
    Shot(*winner, "bonus_video_" + std::string(c.winner));
    winner->Send("wait 3.5");
    winner->Send("tap btnAdClose");
    d = winner->Poll([&](const auto& x) { return x["coins"] == before + 90; }, 10);
    ASSERT_EQ(d["coins"], before + 90) << d;
    EXPECT_EQ(d["ads"]["lastOutcome"], "paid ResultPage");
    d = winner->Poll([](const auto& x) { return ResultOf(x)["videoBonusOffered"] == false; }, 3);
    EXPECT_EQ(ResultOf(d)["videoBonusOffered"], false) << d;
    EXPECT_EQ(ResultOf(d)["isWaitingRewardedVideo"], false);
    EXPECT_EQ(ResultOf(d)["viewRewardedCount"], 1);
    EXPECT_EQ(Label(d, "lblTotalCoins"), TextIn("total_coins", c.winner) + Grouped(before + 90));
    // The request goes again 5 s later only without an answer: one credit in all.
    winner->Send("wait-real 6");
    EXPECT_EQ(Ledger(winnerId, "afc_rve"), 1);
    EXPECT_EQ(ServerBalance(winnerId), before + 90);

    // Back to the zone list: the interstitial that was loaded in the match shows.
    winner->Send("tap btnClose");
    d = winner->Poll([](const auto& x) { return OnScreen(x, "interstitial"); }, 5);
    ASSERT_TRUE(OnScreen(d, "interstitial")) << d;
    EXPECT_EQ(d["ads"]["lastShown"], "interstitial hanvel-interstitial");
    winner->Send("wait 0.5");
    Shot(*winner, "interstitial_" + std::string(c.winner));
    winner->Send("wait 2");
    winner->Send("tap btnAdClose");
    d = winner->Poll([](const auto& x) { return x["page"] == "Rooms"; }, 10);
    EXPECT_EQ(d["scene"], "MainMenu") << d;
    EXPECT_EQ(d["page"], "Rooms") << d;
    EXPECT_TRUE(d["ads"]["onScreen"].empty()) << d;
    EXPECT_EQ(d["coins"], before + 90);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, MatchAdsLanguages,
    ::testing::Values(LanguagePair{"TraditionalChinese", "TraditionalChinese", "vi"},
                      LanguagePair{"SimplifiedChinese", "SimplifiedChinese", "English"},
                      LanguagePair{"vi", "vi", "TraditionalChinese"},
                      LanguagePair{"English", "English", "SimplifiedChinese"}),
    [](const auto& info) { return std::string(info.param.name); });

// A bonus video that does not play to its end pays nothing, each time the button comes back,
// and the page's own buttons still work: both press play again and meet in the lobby.
TEST_F(MatchAdsTest, ABonusVideoNotWatchedPaysNothingAndThePageStaysUsable) {
    Start("English", "English");
    PlayMatch(false, 12);
    if (HasFatalFailure()) return;
    const std::int64_t before = Winner()["coins"];
    struct Failure {
        const char* name;
        const char* setUp;     // script lines before the tap
        const char* afterTap;  // script lines once the video was asked for
        const char* outcome;
        bool messageShown;  // the player is told that no video came
    };
    const Failure failures[] = {
        {"closed early", "", "wait 1.5\ntap btnAdClose", "undone ResultPage", false},
        {"back key", "", "wait 1.5\nkey back", "undone ResultPage", false},
        {"no fill", "ads fill off", "wait 1.5", "no fill ResultPage", true},
        {"fails to show", "ads fill on\nads fail-to-show on", "wait 1.5", "undone ResultPage",
         false},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        winner->Send(f.setUp);
        winner->Send("tap btnRewardedVideo");
        winner->Send(f.afterTap);
        winner->Send("wait 0.3");  // the advert's events come a frame later
        Json d = winner->Dump();
        EXPECT_EQ(d["ads"]["lastOutcome"], f.outcome) << d;
        EXPECT_TRUE(d["ads"]["onScreen"].empty()) << d;
        EXPECT_EQ(HasDialog(d, "NativeMessageBox"), f.messageShown) << d;
        if (f.messageShown) {
            EXPECT_TRUE(ShowsText(d, TextIn("ad_no_video", "English"))) << d;
            winner->Send("tap Button1");
        }
        winner->Send("wait 0.5");
        d = winner->Dump();
        EXPECT_EQ(ResultOf(d)["videoBonusOffered"], true) << d;
        EXPECT_EQ(ResultOf(d)["isWaitingRewardedVideo"], false) << d;
        EXPECT_EQ(Label(d, "lblRewardedVideoLeft"), "5 left") << d;
        EXPECT_EQ(d["coins"], before);
        EXPECT_EQ(Ledger(winnerId, "afc_rve"), 0);
    }
    winner->Send("ads fail-to-show off");
    EXPECT_EQ(ServerBalance(winnerId), before);

    // The page is not locked: play again on both sides leads both to the lobby.
    winner->Send("tap btnPlayAgain");
    duo->Step(0.5);
    EXPECT_EQ(ResultOf(duo->da)["iClickedPlayAgain"], true) << duo->da;
    loser->Send("tap btnPlayAgain");
    ASSERT_TRUE(duo->BothUntil([](const auto& x) { return x["page"] == "Lobby"; }, 15))
        << duo->da << "\n"
        << duo->db;
}

// A loser left with too few coins hears of the relief: below 300 on the zone list after the
// interstitial, below 100 at once above the result page (its button shows the interstitial).
struct BankruptCase {
    const char* name;
    std::int64_t coins;  // the loser's balance before the match (base 10)
    bool noticeInMatch;  // the notice comes above the result page, not on the zone list
};

class MatchAdsBankrupt : public MatchAdsTest, public ::testing::WithParamInterface<BankruptCase> {};

TEST_P(MatchAdsBankrupt, TheLoserBelowTheReliefLineIsShownTheBankruptNotice) {
    const BankruptCase& c = GetParam();
    Start("English", "English", c.coins);
    PlayMatch(true, 13);
    if (HasFatalFailure()) return;
    const std::int64_t left = c.coins - 10;
    Json d = loser->Dump();
    ASSERT_EQ(d["coins"], left) << d;
    EXPECT_EQ(ServerBalance(loserId), left);
    const std::string notice = WithCount(TextIn("bankrupt_msg", "English"), std::to_string(left));

    loser->Send("tap btnClose");
    if (c.noticeInMatch) {
        d = loser->Poll([&](const auto& x) { return ShowsText(x, notice); }, 5);
        ASSERT_TRUE(HasDialog(d, "DialogBankrupt")) << d;
        EXPECT_EQ(d["scene"], "Game");
        EXPECT_TRUE(ShowsText(d, notice)) << d;
        loser->Send("wait 1");
        Shot(*loser, "bankrupt_in_match");
        loser->Send("tap btnConfirm");
        d = loser->Poll([](const auto& x) { return OnScreen(x, "interstitial"); }, 5);
        ASSERT_TRUE(OnScreen(d, "interstitial")) << d;
        loser->Send("wait 2.5");
        loser->Send("tap btnAdClose");
        d = loser->Poll([](const auto& x) { return x["scene"] == "MainMenu"; }, 10);
        EXPECT_EQ(d["scene"], "MainMenu") << d;
        // Told once: the main menu does not tell it again.
        loser->Send("wait 2");
        d = loser->Dump();
        EXPECT_FALSE(HasDialog(d, "DialogBankrupt")) << d;
        EXPECT_EQ(d["page"], "Rooms") << d;
    } else {
        d = loser->Poll([](const auto& x) { return OnScreen(x, "interstitial"); }, 5);
        ASSERT_TRUE(OnScreen(d, "interstitial")) << d;
        EXPECT_FALSE(HasDialog(d, "DialogBankrupt"));
        loser->Send("wait 2.5");
        loser->Send("tap btnAdClose");
        d = loser->Poll([&](const auto& x) { return ShowsText(x, notice); }, 10);
        ASSERT_TRUE(HasDialog(d, "DialogBankrupt")) << d;
        EXPECT_EQ(d["scene"], "MainMenu");
        EXPECT_TRUE(ShowsText(d, notice)) << d;
        loser->Send("wait 1");
        Shot(*loser, "bankrupt_on_zone_list");
        // Its button leads to the free coins, where the relief is.
        loser->Send("tap btnConfirm");
        d = loser->Poll([](const auto& x) { return HasDialog(x, "DialogFreeCoins"); }, 5);
        EXPECT_TRUE(HasDialog(d, "DialogFreeCoins")) << d;
        EXPECT_FALSE(HasDialog(d, "DialogBankrupt")) << d;
    }
    // The winner is not bankrupt and is not told so.
    winner->Send("tap btnClose");
    d = winner->Poll([](const auto& x) { return OnScreen(x, "interstitial"); }, 5);
    ASSERT_TRUE(OnScreen(d, "interstitial")) << d;
    winner->Send("wait 2.5\ntap btnAdClose");
    d = winner->Poll([](const auto& x) { return x["page"] == "Rooms"; }, 10);
    winner->Send("wait 1");
    d = winner->Dump();
    EXPECT_EQ(d["page"], "Rooms") << d;
    EXPECT_FALSE(HasDialog(d, "DialogBankrupt")) << d;
}

INSTANTIATE_TEST_SUITE_P(Balances, MatchAdsBankrupt,
                         ::testing::Values(BankruptCase{"Below300", 305, false},
                                           BankruptCase{"Below100", 105, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
