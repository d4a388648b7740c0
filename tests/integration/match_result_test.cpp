// The end of an online match end to end: a real hanvel-server on loopback with a real
// SQLite file, two real headless clients. Every ending shows both clients' result page
// with the same figures as the server's balances, records and match record; the worked
// example of a ratio zone (base 1000, ratio 4, a loser with 3000 coins); play again both
// ways.
//
// HANVEL_KEEP_SHOTS=DIR keeps screenshots of the result pages there, to look at.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "integration/localized_text.h"
#include "integration/online_players.h"

namespace {

using testing_support::Duo;
using testing_support::EnglishText;
using testing_support::HasDialog;
using testing_support::Label;
using testing_support::OnlinePlayer;
using testing_support::TestServer;
using testing_support::TextIn;

// The server's own file, read and written beside it (WAL: readers do not block it).
struct Db {
    explicit Db(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
    }
    ~Db() { sqlite3_close(db); }
    std::vector<std::string> Rows(const std::string& sql) {
        std::vector<std::string> rows;
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                if (i) row += "|";
                const unsigned char* t = sqlite3_column_text(s, i);
                row += t ? reinterpret_cast<const char*>(t) : "NULL";
            }
            rows.push_back(row);
        }
        sqlite3_finalize(s);
        return rows;
    }
    void Exec(const std::string& sql) {
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    int64_t Coins(const std::string& id) {
        auto r = Rows("SELECT coins FROM accounts WHERE player_id = '" + id + "'");
        return r.size() == 1 ? std::stoll(r[0]) : -1;
    }
    // "wins|draws|losses"
    std::string Records(const std::string& id) {
        auto r = Rows("SELECT wins, draws, losses FROM accounts WHERE player_id = '" + id + "'");
        return r.size() == 1 ? r[0] : "";
    }
    void SetCoins(const std::string& id, int64_t coins) {
        Exec("UPDATE accounts SET coins = " + std::to_string(coins) + " WHERE player_id = '" + id +
             "'");
    }
    sqlite3* db = nullptr;
};

// Test zones: NR1 (entry 100, base 50) and a ratio zone with bidding at base 1000; every
// piece kind's ratio 1, so the bidding alone sets the bet ratio.
nlohmann::json Settings() {
    return nlohmann::json::parse(R"({
        "limits": {"reconnectSeconds": 10},
        "zones": ["1#NR1#初級場#初级场#100#50#N#T#N", "2#WR1#中級場#中级场#1000#1000#R#T#Y"],
        "betRatios": "1,1,1,1,1,1,1"
    })");
}

const nlohmann::json& ResultOf(const nlohmann::json& d) {
    static const nlohmann::json none = nlohmann::json::object();
    return d.contains("result") ? d["result"] : none;
}

bool ServerFigures(const nlohmann::json& d) {
    return ResultOf(d).value("fromServer", false);
}

void KeepShot(OnlinePlayer& p, const std::string& name) {
    const char* keep = std::getenv("HANVEL_KEEP_SHOTS");
    if (!keep) return;
    std::filesystem::create_directories(keep);
    p.Send("wait 1.5");  // the page's entrance is over
    p.Send("screenshot " + std::string(keep) + "/" + name + ".png");
}

class MatchResultTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()) << server.Log(); }
    void TearDown() override {
        if (HasFailure()) std::cerr << "server log:\n" << server.Log();
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(server.Port()); }

    // Both logged in; their balances set in the database before they look for a match.
    void LogIn(Duo& duo, int64_t coinsA, int64_t coinsB) {
        duo.a.WaitUntil("loggedIn", "true", 15);
        duo.b.WaitUntil("loggedIn", "true", 15);
        idA = duo.a.Dump()["myId"];
        idB = duo.b.Dump()["myId"];
        ASSERT_FALSE(idA.empty());
        ASSERT_FALSE(idB.empty());
        Db db(server.DbPath());
        db.SetCoins(idA, coinsA);
        db.SetCoins(idB, coinsB);
    }
    // Both enter the zone item and reach the match scene.
    void Meet(Duo& duo, bool chineseChess, const std::string& item) {
        ASSERT_TRUE(testing_support::MeetInZone(duo, chineseChess, item));
    }
    void WaitPlaying(Duo& duo) {
        ASSERT_TRUE(duo.BothUntil([](const auto& d) { return d["isPlaying"] == true; }, 40))
            << duo.da << "\n"
            << duo.db << "\n"
            << duo.a.client.Stderr() << duo.b.client.Stderr();
    }
    // The bidding of the ratio zone: a claim, a claim, a decline (ratio 4).
    void BidToRatioFour(Duo& duo) {
        auto deciding = [](const nlohmann::json& d) {
            return testing_support::HasLabel(d, "BtnWantFirst/Label");
        };
        for (const char* tap : {"tap BtnWantFirst", "tap BtnWantFirst", "tap BtnDontWantFirst"}) {
            ASSERT_TRUE(duo.Until(
                [&](const auto& x, const auto& y) { return deciding(x) != deciding(y); }, 12))
                << duo.da << "\n"
                << duo.db;
            (deciding(duo.da) ? duo.a : duo.b).Send(tap);
            duo.Step(0.5);
        }
    }
    // Moves until a king is captured; returns the winner's match index.
    int PlayToKingCapture(Duo& duo, bool chineseChess, unsigned seed) {
        testing_support::RandomPlay play(duo, chineseChess, seed);
        for (int n = 1; n <= 400; ++n) {
            const bool firstMoves = play.state.currentPlayer == rules::Side::Red;
            rules::MoveResult result = rules::MoveResult::Continue;
            const ::testing::AssertionResult moved = play.Move(&result);
            EXPECT_TRUE(moved);
            if (!moved) return -1;
            if (result == rules::MoveResult::KingCaptured) return firstMoves ? 0 : 1;
        }
        ADD_FAILURE() << "no king captured in 400 moves";
        return -1;
    }
    // Until both result pages show the server's figures.
    void WaitServerFigures(Duo& duo, double seconds = 15) {
        ASSERT_TRUE(duo.BothUntil(ServerFigures, seconds, 0.1))
            << duo.da << "\n"
            << duo.db << "\n"
            << duo.a.client.Stderr() << duo.b.client.Stderr();
    }
    // Both clients' pages agree with each other and with the database: balances, changes
    // that sum to minus the charge, and the match record's changes.
    void ExpectAgreement(const nlohmann::json& da, const nlohmann::json& db_) {
        Db db(server.DbPath());
        const nlohmann::json& ra = ResultOf(da);
        const nlohmann::json& rb = ResultOf(db_);
        EXPECT_EQ(ra["myCoins"].get<int64_t>(), db.Coins(idA));
        EXPECT_EQ(rb["myCoins"].get<int64_t>(), db.Coins(idB));
        EXPECT_EQ(ra["opponentCoins"].get<int64_t>(), db.Coins(idB));
        EXPECT_EQ(rb["opponentCoins"].get<int64_t>(), db.Coins(idA));
        EXPECT_EQ(ra["myChange"], rb["opponentChange"]);
        EXPECT_EQ(ra["opponentChange"], rb["myChange"]);
        EXPECT_EQ(ra["charge"], rb["charge"]);
        EXPECT_EQ(ra["winnerIndex"], rb["winnerIndex"]);
        EXPECT_EQ(ra["myChange"].get<int64_t>() + ra["opponentChange"].get<int64_t>(),
                  -ra["charge"].get<int64_t>());
        // The saved balance each client shows elsewhere is the server's.
        EXPECT_EQ(da["coins"].get<int64_t>(), db.Coins(idA));
        EXPECT_EQ(db_["coins"].get<int64_t>(), db.Coins(idB));
        auto rows =
            db.Rows("SELECT red_player, red_change, black_change, charge FROM match_records");
        ASSERT_EQ(rows.size(), 1u);
        const bool aRed = da["online"]["myIndex"] == 0;
        const int64_t redChange = (aRed ? ra : rb)["myChange"].get<int64_t>();
        const int64_t blackChange = (aRed ? rb : ra)["myChange"].get<int64_t>();
        EXPECT_EQ(rows[0], (aRed ? idA : idB) + "|" + std::to_string(redChange) + "|" +
                               std::to_string(blackChange) + "|" +
                               std::to_string(ra["charge"].get<int64_t>()));
    }

    TestServer server{Settings()};
    std::string idA, idB;
};

// The worked example: base 1000, two claims make the ratio 4, the loser holds 3000 coins:
// stake 4000, the loser is bankrupt and pays 3000, the winner gains 2700, the charge is
// 300. Both pages read the same, the database agrees, nobody can play again (the loser has
// nothing left) and closing leads the bankrupt player to the bankruptcy notice.
TEST_F(MatchResultTest, TheWorkedRatioZoneExampleEndsWithTheServersFiguresOnBothPages) {
    OnlinePlayer p1(Address()), p2(Address());
    Duo duo{p1, p2, {}, {}};
    LogIn(duo, 3000, 3000);
    Meet(duo, false, "1");
    BidToRatioFour(duo);
    WaitPlaying(duo);
    ASSERT_EQ(duo.da["online"]["betRatio"], 4) << duo.da;
    const int winner = PlayToKingCapture(duo, false, 21);
    ASSERT_GE(winner, 0);
    WaitServerFigures(duo);
    for (const nlohmann::json* d : {&duo.da, &duo.db}) {
        const nlohmann::json& r = ResultOf(*d);
        const bool won = (*d)["online"]["myIndex"] == winner;
        SCOPED_TRACE(won ? "winner" : "loser");
        EXPECT_EQ(r["endType"], "Normal");
        EXPECT_EQ(r["winnerIndex"], winner);
        EXPECT_EQ(r["hasWon"], won);
        EXPECT_EQ(r["message"], EnglishText(won ? "you_win" : "you_lose"));
        EXPECT_EQ(r["stake"], 4000);
        EXPECT_EQ(r["charge"], 300);
        EXPECT_EQ(r["myChange"], won ? 2700 : -3000);
        EXPECT_EQ(r["opponentChange"], won ? -3000 : 2700);
        EXPECT_EQ(r["bankrupt"], !won);
        EXPECT_EQ(r["opponentBankrupt"], won);
        EXPECT_EQ(r["myCoins"], won ? 5700 : 0);
        EXPECT_EQ(r["canPlayAgain"], false);
        EXPECT_TRUE(HasDialog(*d, "DialogEndedOnline"));
        // The page's own texts.
        EXPECT_EQ(Label(*d, "lblCharge"), EnglishText("bet_charge") + "300");
        EXPECT_EQ(Label(*d, "lblRatio"), EnglishText("bet_ratio") + "x4");
        EXPECT_EQ(Label(*d, "lblBase"), EnglishText("bet_base") + "1,000");
        EXPECT_EQ(Label(*d, "lblTotalCoins"), EnglishText("total_coins") + (won ? "5,700" : "0"));
        EXPECT_EQ(Label(*d, won ? "lblMyResult" : "lblOpponentResult"), "+2,700");
        // (a long result wraps: its line break reads as a space)
        std::string paid = Label(*d, won ? "lblOpponentResult" : "lblMyResult");
        std::replace(paid.begin(), paid.end(), '\n', ' ');
        EXPECT_EQ(paid, "-3,000" + EnglishText("result_bankrupted"));
    }
    ExpectAgreement(duo.da, duo.db);
    Db db(server.DbPath());
    const bool aWon = duo.da["online"]["myIndex"] == winner;
    EXPECT_EQ(db.Records(aWon ? idA : idB), "1|0|0");
    EXPECT_EQ(db.Records(aWon ? idB : idA), "0|0|1");
    OnlinePlayer& winnerP = aWon ? p1 : p2;
    OnlinePlayer& loserP = aWon ? p2 : p1;
    KeepShot(winnerP, "result_win_bankrupt_opponent_English");
    KeepShot(loserP, "result_bankrupt_English");

    // The bankrupt loser closes: the bankruptcy notice above the page, then the zone list.
    loserP.Send("tap btnClose");
    nlohmann::json d = loserP.Poll([](const auto& x) { return HasDialog(x, "DialogBankrupt"); }, 5);
    ASSERT_TRUE(HasDialog(d, "DialogBankrupt")) << d;
    EXPECT_EQ(d["scene"], "Game");
    loserP.Send("wait 0.6\ntap btnConfirm");
    d = loserP.Poll([](const auto& x) { return x["page"] == "Rooms"; }, 10);
    EXPECT_EQ(d["scene"], "MainMenu") << d;
    EXPECT_EQ(d["page"], "Rooms") << d;
    EXPECT_EQ(d["coins"], 0);
}

// A player who does not move loses on time; the loser's page names the time-out, the
// winner's the opponent's, the coins of base 50 move (45 gained, 50 paid, 5 kept).
TEST_F(MatchResultTest, ATimeOutShowsTheSameFiguresAsTheServer) {
    OnlinePlayer p1(Address()), p2(Address());
    Duo duo{p1, p2, {}, {}};
    LogIn(duo, 1000, 1000);
    Meet(duo, false, "0");
    WaitPlaying(duo);
    // Nobody moves: the first mover's turn runs out by the server's clock.
    ASSERT_TRUE(duo.BothUntil(ServerFigures, 50, 0.25)) << duo.da << "\n" << duo.db;
    for (const nlohmann::json* d : {&duo.da, &duo.db}) {
        const nlohmann::json& r = ResultOf(*d);
        const bool won = (*d)["online"]["myIndex"] == 1;
        SCOPED_TRACE(won ? "winner" : "loser");
        EXPECT_EQ(r["endType"], "TimesUp");
        EXPECT_EQ(r["winnerIndex"], 1);
        EXPECT_EQ(r["message"], EnglishText(won ? "times_up_opp" : "times_up"));
        EXPECT_EQ(r["myChange"], won ? 45 : -50);
        EXPECT_EQ(r["charge"], 5);
        EXPECT_EQ(r["bankrupt"], false);
        EXPECT_EQ(r["canPlayAgain"], true);
    }
    ExpectAgreement(duo.da, duo.db);
}

// A player killed in the middle of the match: the survivor wins on time, its page shows the
// server's figures, and the database charged the vanished player.
TEST_F(MatchResultTest, APlayerKilledMidMatchLosesAndTheSurvivorSeesTheServersFigures) {
    OnlinePlayer p1(Address()), p2(Address());
    Duo duo{p1, p2, {}, {}};
    LogIn(duo, 1000, 1000);
    Meet(duo, false, "0");
    WaitPlaying(duo);
    const bool aFirst = duo.da["online"]["isFirstPlayer"] == true;
    OnlinePlayer& first = aFirst ? p1 : p2;
    OnlinePlayer& second = aFirst ? p2 : p1;
    const std::string firstId = aFirst ? idA : idB, secondId = aFirst ? idB : idA;
    first.client.Kill();
    nlohmann::json d = second.Poll(ServerFigures, 50, 0.25);
    ASSERT_TRUE(ServerFigures(d)) << d << second.client.Stderr();
    const nlohmann::json& r = ResultOf(d);
    EXPECT_EQ(r["hasWon"], true);
    EXPECT_EQ(r["winnerIndex"], 1);
    EXPECT_EQ(r["myChange"], 45);
    EXPECT_EQ(r["opponentChange"], -50);
    EXPECT_EQ(r["charge"], 5);
    Db db(server.DbPath());
    EXPECT_EQ(db.Coins(secondId), 1045);
    EXPECT_EQ(db.Coins(firstId), 950);
    EXPECT_EQ(r["myCoins"], 1045);
    EXPECT_EQ(d["coins"], 1045);
    EXPECT_EQ(db.Records(secondId), "1|0|0");
    EXPECT_EQ(db.Records(firstId), "0|0|1");
}

// ---- Play again ---------------------------------------------------------------------------

// Both press play again, one after the other or at the same moment: exactly one of them
// invites (the first to press, or the first mover of the match when both pressed before
// either heard of the other), the invitee joins the rematch room through "/pg_rm", and a
// new match of the same zone starts.
struct PlayAgainCase {
    const char* name;
    bool together;
};

class PlayAgainTest : public MatchResultTest,
                      public ::testing::WithParamInterface<PlayAgainCase> {};

TEST_P(PlayAgainTest, BothPressAndTheRematchStartsWithOneInviter) {
    const PlayAgainCase& c = GetParam();
    OnlinePlayer p1(Address()), p2(Address());
    Duo duo{p1, p2, {}, {}};
    LogIn(duo, 1000, 1000);
    Meet(duo, true, "0");
    WaitPlaying(duo);
    ASSERT_GE(PlayToKingCapture(duo, true, 31), 0);
    WaitServerFigures(duo);
    ASSERT_EQ(ResultOf(duo.da)["canPlayAgain"], true) << duo.da;
    ASSERT_EQ(ResultOf(duo.db)["canPlayAgain"], true) << duo.db;
    p1.Send("tap btnPlayAgain");
    if (c.together) {
        p2.Send("tap btnPlayAgain");
    } else {
        ASSERT_TRUE(duo.Until(
            [](const auto&, const auto& b) {
                return ResultOf(b).value("opponentClickedPlayAgain", false);
            },
            5))
            << duo.db;
        EXPECT_EQ(ResultOf(duo.da)["iClickedPlayAgain"], true);
        EXPECT_EQ(ResultOf(duo.da)["canPlayAgain"], false) << "pressed once";
        EXPECT_EQ(duo.db["scene"], "Game") << "the other has not answered yet";
        p2.Send("tap btnPlayAgain");
    }
    auto rematch = [](const nlohmann::json& d) {
        return d["scene"] == "Game" && d.contains("online") &&
               (d["online"]["gameType"] == 4 || d["online"]["gameType"] == 5) &&
               d["isPlaying"] == true;
    };
    ASSERT_TRUE(duo.BothUntil(rematch, 40, 0.1)) << duo.da << "\n"
                                                 << duo.db << "\n"
                                                 << p1.client.Stderr() << p2.client.Stderr();
    const int typeA = duo.da["online"]["gameType"], typeB = duo.db["online"]["gameType"];
    EXPECT_EQ(typeA + typeB, 9) << "one inviter (4), one invitee (5)";
    if (!c.together) {
        EXPECT_EQ(typeA, 4) << "the first to press invites";
    }
    for (const nlohmann::json* d : {&duo.da, &duo.db}) {
        EXPECT_EQ((*d)["online"]["zone"], "CN1");
        EXPECT_EQ((*d)["online"]["ended"], false);
        EXPECT_FALSE(d->contains("result"));
    }
    // The server paired the same two players twice.
    const std::string log = server.Log();
    int pairings = 0;
    for (std::size_t at = log.find("paired in zone CN1"); at != std::string::npos;
         at = log.find("paired in zone CN1", at + 1))
        ++pairings;
    EXPECT_EQ(pairings, 2) << log;
}

INSTANTIATE_TEST_SUITE_P(Ways, PlayAgainTest,
                         ::testing::Values(PlayAgainCase{"one_after_the_other", false},
                                           PlayAgainCase{"both_at_once", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One presses play again, the other closes its page: the presser's page shows the other
// has left, a message box tells it, and both end on the zone list.
TEST_F(MatchResultTest, OnePressesAndTheOtherLeavesThePresserIsToldAndGoesToTheZoneList) {
    OnlinePlayer p1(Address()), p2(Address());
    Duo duo{p1, p2, {}, {}};
    LogIn(duo, 1000, 1000);
    Meet(duo, true, "0");
    WaitPlaying(duo);
    ASSERT_GE(PlayToKingCapture(duo, true, 32), 0);
    WaitServerFigures(duo);
    p1.Send("tap btnPlayAgain");
    ASSERT_TRUE(duo.Until(
        [](const auto&, const auto& b) {
            return ResultOf(b).value("opponentClickedPlayAgain", false);
        },
        5))
        << duo.db;
    KeepShot(p2, "result_opponent_wants_again_English");
    p2.Send("tap btnClose");
    ASSERT_TRUE(duo.Until(
        [](const auto& a, const auto& b) {
            return HasDialog(a, "NativeMessageBox") && b["page"] == "Rooms";
        },
        10))
        << duo.da << "\n"
        << duo.db;
    EXPECT_EQ(duo.db["scene"], "MainMenu");
    EXPECT_EQ(ResultOf(duo.da)["hasOpponentLeft"], true);
    EXPECT_EQ(ResultOf(duo.da)["canPlayAgain"], false);
    std::string told = Label(duo.da, "Message");
    std::replace(told.begin(), told.end(), '\n', ' ');
    EXPECT_EQ(told, EnglishText("pg_opponent_exit"));
    KeepShot(p1, "result_opponent_left_English");
    p1.Send("tap Button1");
    nlohmann::json d = p1.Poll([](const auto& x) { return x["page"] == "Rooms"; }, 10);
    EXPECT_EQ(d["scene"], "MainMenu") << d;
    EXPECT_EQ(d["page"], "Rooms") << d;
}

// ---- Each player's language ---------------------------------------------------------------

// A shown text with its wrapping taken out (Chinese breaks anywhere, the others at spaces).
std::string Unwrapped(std::string text, const std::string& language) {
    const bool chinese = language.find("Chinese") != std::string::npos;
    std::string out;
    for (char ch : text)
        if (ch != '\n')
            out += ch;
        else if (!chinese)
            out += ' ';
    return out;
}

struct LanguagePair {
    const char* name;
    const char* a;
    const char* b;
};

class ResultLanguageTest : public MatchResultTest,
                           public ::testing::WithParamInterface<LanguagePair> {};

// A match in the ratio zone at ratio 2 (one claim) between two players of 1500 coins: the
// winner's page and the bankrupt loser's page each in its player's language.
TEST_P(ResultLanguageTest, AWinAndABankruptLossReadInEachPlayersLanguage) {
    const LanguagePair& c = GetParam();
    OnlinePlayer p1(Address(), "", c.a), p2(Address(), "", c.b);
    Duo duo{p1, p2, {}, {}};
    LogIn(duo, 1500, 1500);
    Meet(duo, false, "1");
    auto deciding = [](const nlohmann::json& d) {
        return testing_support::HasLabel(d, "BtnWantFirst/Label");
    };
    for (const char* tap : {"tap BtnWantFirst", "tap BtnDontWantFirst"}) {
        ASSERT_TRUE(
            duo.Until([&](const auto& x, const auto& y) { return deciding(x) != deciding(y); }, 12))
            << duo.da << "\n"
            << duo.db;
        (deciding(duo.da) ? p1 : p2).Send(tap);
        duo.Step(0.5);
    }
    WaitPlaying(duo);
    const int winner = PlayToKingCapture(duo, false, 41);
    ASSERT_GE(winner, 0);
    WaitServerFigures(duo);
    for (int i = 0; i < 2; ++i) {
        const nlohmann::json& d = i == 0 ? duo.da : duo.db;
        const std::string language = i == 0 ? c.a : c.b;
        const bool won = d["online"]["myIndex"] == winner;
        SCOPED_TRACE(language + (won ? " winner" : " loser"));
        const nlohmann::json& r = ResultOf(d);
        EXPECT_EQ(r["message"], TextIn(won ? "you_win" : "you_lose", language));
        EXPECT_EQ(r["myChange"], won ? 1350 : -1500);
        EXPECT_EQ(r["charge"], 150);
        EXPECT_EQ(Label(d, "lblCharge"), TextIn("bet_charge", language) + "150");
        EXPECT_EQ(Unwrapped(Label(d, won ? "lblOpponentResult" : "lblMyResult"), language),
                  "-1,500" + TextIn("result_bankrupted", language));
        EXPECT_EQ(Label(d, "btnClose/Label"), TextIn("close", language));
        EXPECT_EQ(Label(d, "btnPlayAgain/Label"), TextIn("play_again", language));
        KeepShot(i == 0 ? p1 : p2,
                 std::string("result_") + (won ? "win_" : "bankrupt_") + language);
    }
    ExpectAgreement(duo.da, duo.db);
}

// An accepted draw in the standard zone (base 10): both pay the base, the charge is what
// both paid, each page in its player's language.
TEST_P(ResultLanguageTest, AnAcceptedDrawCostsEachTheBaseInEachPlayersLanguage) {
    const LanguagePair& c = GetParam();
    OnlinePlayer p1(Address(), "", c.a), p2(Address(), "", c.b);
    Duo duo{p1, p2, {}, {}};
    LogIn(duo, 1000, 1000);
    Meet(duo, true, "0");
    WaitPlaying(duo);
    const bool aFirst = duo.da["online"]["isFirstPlayer"] == true;
    OnlinePlayer& first = aFirst ? p1 : p2;
    OnlinePlayer& second = aFirst ? p2 : p1;
    // The chariots on the left edge step out and back, eight moves each: draw opens.
    for (int n = 0; n < 16; ++n) {
        const bool red = n % 2 == 0, out = (n / 2) % 2 == 0;
        // Each taps in its own view: the second mover's chariot at (0, 9) of the first
        // mover's view stands at its own (8, 0).
        OnlinePlayer& mover = red ? first : second;
        const std::string x = red ? "0" : "8";
        mover.Send("tap-grid " + x + (out ? " 0" : " 1"));
        mover.Send("wait 0.05");
        mover.Send("tap-grid " + x + (out ? " 1" : " 0"));
        ASSERT_TRUE(
            duo.BothUntil([n](const auto& d) { return d["online"]["lastMessageId"] == n + 1; }, 10))
            << "move " << n + 1 << "\n"
            << duo.da << "\n"
            << duo.db;
        duo.Step(0.35);
    }
    ASSERT_TRUE(duo.Until(
        [&](const auto& x, const auto& y) {
            const nlohmann::json& d = aFirst ? x : y;
            return d["online"]["controls"]["drawEnabled"] == true;
        },
        5));
    first.Send("tap btnArrow");
    first.Send("wait 0.5");
    first.Send("tap BtnDraw");
    ASSERT_TRUE(duo.Until(
        [&](const auto& x, const auto& y) {
            const nlohmann::json& d = aFirst ? y : x;
            return d["online"]["controls"]["board"] == "DrawRequest";
        },
        5));
    duo.Step(0.6);
    second.Send("tap btnYes");
    WaitServerFigures(duo);
    for (int i = 0; i < 2; ++i) {
        const nlohmann::json& d = i == 0 ? duo.da : duo.db;
        const std::string language = i == 0 ? c.a : c.b;
        SCOPED_TRACE(language);
        const nlohmann::json& r = ResultOf(d);
        EXPECT_EQ(r["endType"], "Draw");
        EXPECT_EQ(r["winnerIndex"], -1);
        EXPECT_EQ(r["hasWon"], false);
        EXPECT_EQ(r["message"], TextIn("you_draw", language));
        EXPECT_EQ(r["myChange"], -10);
        EXPECT_EQ(r["opponentChange"], -10);
        EXPECT_EQ(r["charge"], 20);
        EXPECT_EQ(Label(d, "lblMyResult"), "-10");
        EXPECT_EQ(Label(d, "lblOpponentResult"), "-10");
        KeepShot(i == 0 ? p1 : p2, std::string("result_draw_") + language);
    }
    ExpectAgreement(duo.da, duo.db);
    Db db(server.DbPath());
    EXPECT_EQ(db.Records(idA), "0|1|0");
    EXPECT_EQ(db.Records(idB), "0|1|0");
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ResultLanguageTest,
    ::testing::Values(LanguagePair{"traditional_and_vietnamese", "TraditionalChinese", "vi"},
                      LanguagePair{"simplified_and_english", "SimplifiedChinese", "English"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
