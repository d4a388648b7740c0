// The in-match controls of an online match end to end: a real hanvel-server on loopback,
// two real headless clients in the standard-chess zone, the moves tapped on the mover's own
// device. Each ending these controls own (resignation, an accepted draw, the forced draw of
// the move-count rule, each chasing claim) shows on both clients and in the server's match
// record; refused offers, the automatic refusal and the three-offer limit leave the match
// running.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "integration/localized_text.h"
#include "integration/online_players.h"

namespace {

using testing_support::Duo;
using testing_support::EnglishText;
using testing_support::EnterZone;
using testing_support::HasDialog;
using testing_support::Label;
using testing_support::OnlinePlayer;
using testing_support::TestServer;
using testing_support::TextIn;
using Json = nlohmann::json;

// A move in the first mover's view (its side at the bottom, y 0 to 4).
struct Step {
    int fx, fy, tx, ty;
    rules::MoveResult expected = rules::MoveResult::Continue;
};

// The chariots on the left edge step out and back: no capture, no chase, no check. Moves
// `from` to `from + count - 1` of that dance (move 0 is red's first).
std::vector<Step> Shuffle(int from, int count) {
    std::vector<Step> out;
    for (int n = from; n < from + count; ++n) {
        const bool red = n % 2 == 0;
        const bool outward = (n / 2) % 2 == 0;
        if (red)
            out.push_back(outward ? Step{0, 0, 0, 1} : Step{0, 1, 0, 0});
        else
            out.push_back(outward ? Step{0, 9, 0, 8} : Step{0, 8, 0, 9});
    }
    return out;
}

// The server's record of the finished match: end type and winner (0 first mover, 1 the
// other, -1 a draw), or empty while it is not written.
std::string ServerRecord(const TestServer& server) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(server.DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT end_type, winner FROM match_records", -1, &s, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW) {
                const auto* t = sqlite3_column_text(s, 0);
                out += std::string(t ? reinterpret_cast<const char*>(t) : "") + "|" +
                       std::to_string(sqlite3_column_int(s, 1)) + ";";
            }
            sqlite3_finalize(s);
        }
    }
    sqlite3_close(db);
    return out;
}

// A label's text with the breaks of its wrapping taken out (the English texts break at spaces).
std::string Unwrapped(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

// The same with the breaks between characters taken out (Chinese texts break anywhere).
std::string Joined(std::string text) {
    std::erase(text, '\n');
    return text;
}

// With HANVEL_SCREENSHOT_DIR set, the player's frame goes to DIR/NAME.png to be looked at.
void Shot(OnlinePlayer& p, const std::string& name) {
    if (const char* dir = std::getenv("HANVEL_SCREENSHOT_DIR"))
        p.Send("screenshot " + std::string(dir) + "/" + name + ".png");
}

const Json& Controls(const Json& d) {
    static const Json empty = Json::object();
    return d.contains("online") ? d["online"]["controls"] : empty;
}

class MatchControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start()) << server.Log();
        const std::string address = "127.0.0.1:" + std::to_string(server.Port());
        player1 = std::make_unique<OnlinePlayer>(address, "", language);
        player2 = std::make_unique<OnlinePlayer>(address, "", language);
        duo = std::make_unique<Duo>(Duo{*player1, *player2, {}, {}});
        OnlinePlayer& p1 = *player1;
        OnlinePlayer& p2 = *player2;
        EnterZone(p1, standard, standard ? "0" : "1");
        Json d = p1.Poll(
            [](const auto& x) { return x.contains("lobby") && x["lobby"]["room"] != ""; }, 10);
        ASSERT_TRUE(d.contains("lobby") && d["lobby"]["room"] != "") << d;
        EnterZone(p2, standard, standard ? "0" : "1");
        if (!standard) DeclineTheBidding();
        ASSERT_TRUE(duo->BothUntil([](const auto& x) { return x["isPlaying"] == true; }, 40))
            << duo->da << "\n"
            << duo->db << "\n"
            << player1->client.Stderr() << player2->client.Stderr();
        const bool oneFirst = duo->da["online"]["isFirstPlayer"].get<bool>();
        first = oneFirst ? &p1 : &p2;
        second = oneFirst ? &p2 : &p1;
        duo->Step(0);
        state = testing_support::PositionOf(DFirst(), standard);
    }

    // In a zone with the bidding both players decline, each when its decision comes.
    void DeclineTheBidding() {
        auto deciding = [](const Json& d) {
            return testing_support::HasLabel(d, "BtnWantFirst/Label");
        };
        for (int decision = 0; decision < 2; ++decision) {
            ASSERT_TRUE(duo->Until(
                [&](const auto& a, const auto& b) { return deciding(a) || deciding(b); }, 10))
                << duo->da << "\n"
                << duo->db;
            (deciding(duo->da) ? *player1 : *player2).Send("tap BtnDontWantFirst");
            duo->Step(0.4);
        }
    }

    Json& D(OnlinePlayer* p) { return p == player1.get() ? duo->da : duo->db; }
    Json DFirst() { return D(first); }
    Json DSecond() { return D(second); }

    // Plays the moves on the mover's device; each is checked against the rules first.
    void Play(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            const bool redMoves = state.currentPlayer == rules::Side::Red;
            const rules::MoveOutcome out = state.MoveChess({s.fx, s.fy}, {s.tx, s.ty});
            ASSERT_EQ(out.result, s.expected) << "move " << played + 1;
            OnlinePlayer& mover = redMoves ? *first : *second;
            const rules::Point from =
                redMoves ? rules::Point{s.fx, s.fy} : rules::Point{s.fx, s.fy}.Mirrored();
            const rules::Point to =
                redMoves ? rules::Point{s.tx, s.ty} : rules::Point{s.tx, s.ty}.Mirrored();
            mover.Send("tap-grid " + std::to_string(from.x) + " " + std::to_string(from.y));
            mover.Send("wait 0.05");
            mover.Send("tap-grid " + std::to_string(to.x) + " " + std::to_string(to.y));
            ++played;
            const int n = played;
            ASSERT_TRUE(duo->BothUntil(
                [n](const auto& d) { return d["online"]["lastMessageId"] == n; }, 10))
                << "move " << n << "\n"
                << duo->da << "\n"
                << duo->db << "\n"
                << player1->client.Stderr() << player2->client.Stderr();
            if (out.result != rules::MoveResult::Continue) return;
            state.SwitchPlayer();
            duo->Step(0.35);  // the pieces settle before the next tap
        }
    }

    void TapMenuButton(OnlinePlayer* p, const std::string& name) {
        testing_support::TapMenuButton(*p, name);
    }

    // Until both clients' matches ended with that type and winner (the first mover's index
    // is 0), and the server's record says the same.
    void ExpectEnded(const std::string& endType, int winner, const std::string& serverEnd) {
        ASSERT_TRUE(duo->BothUntil([](const auto& d) { return d["online"]["ended"] == true; }, 10))
            << duo->da << "\n"
            << duo->db << "\n"
            << player1->client.Stderr() << player2->client.Stderr();
        for (const Json* d : {&duo->da, &duo->db}) {
            EXPECT_EQ((*d)["online"]["endType"], endType) << *d;
            if (winner >= 0) {
                EXPECT_EQ((*d)["online"]["winnerIndex"], winner) << *d;
            }
            EXPECT_EQ(Controls(*d)["board"], "");
            EXPECT_FALSE(Controls(*d)["drawEnabled"].get<bool>());
            EXPECT_FALSE(Controls(*d)["resignEnabled"].get<bool>());
        }
        const std::string want = serverEnd + "|" + std::to_string(winner) + ";";
        std::string got;
        for (int i = 0; i < 50 && got != want; ++i) {
            got = ServerRecord(server);
            if (got != want) duo->Step(0.1);
        }
        EXPECT_EQ(got, want);
        ExpectNothingRefused();
    }

    // The server took every request the clients sent (claims, answers, the ratio).
    void ExpectNothingRefused() {
        const std::string log = server.Log();
        EXPECT_NE(log.find("listening"), std::string::npos) << "the server's log is read";
        EXPECT_EQ(log.find("refused"), std::string::npos) << log;
    }

    // Waits until the first mover may act and its menu buttons opened.
    void WaitMenuOpen() {
        ASSERT_TRUE(duo->Until(
            [&](const auto&, const auto&) { return Controls(DFirst())["resignEnabled"] == true; },
            5))
            << DFirst();
    }

    TestServer server{nlohmann::json::parse(R"({"limits": {"reconnectSeconds": 10}})")};
    std::unique_ptr<OnlinePlayer> player1, player2;
    std::unique_ptr<Duo> duo;
    OnlinePlayer* first = nullptr;
    OnlinePlayer* second = nullptr;
    rules::MatchState state{rules::Variant::ChineseChess};
    int played = 0;
    std::string language;  // the installations' language; "" the machine's default
    bool standard = true;  // the standard-chess zone, else the first ratio zone (bidding)
};

// In the standard zone (entry 10 coins) draw and resign open on the own turn after eight own
// moves; before that a tap tells the player it cannot. The confirmed resignation ends the
// match on both clients and on the server.
TEST_F(MatchControlsTest, ResignationOpensAfterEightOwnMovesAndIsConfirmedOnTheBoard) {
    Play(Shuffle(0, 14));  // seven moves each: the first mover's turn, still closed
    duo->Step(0.3);
    EXPECT_EQ(Controls(DFirst())["movesToShowMenuButtons"], 0) << DFirst();
    EXPECT_FALSE(Controls(DFirst())["resignEnabled"].get<bool>());
    TapMenuButton(first, "BtnResign");
    duo->Step(0.3);
    EXPECT_TRUE(HasDialog(DFirst(), "DialogMessage")) << DFirst();
    EXPECT_EQ(Unwrapped(Label(DFirst(), "DialogMessage/lblMessage")), EnglishText("cannot_draw"));
    first->Send("tap btnYes");
    first->Send("tap btnArrow");  // the player closes the option bar again
    duo->Step(0.6);
    Play(Shuffle(14, 2));
    WaitMenuOpen();
    EXPECT_FALSE(Controls(DSecond())["resignEnabled"].get<bool>()) << "not the second's turn";
    // The confirmation: no closes it and resign opens again; yes resigns.
    first->Send("tap btnArrow");
    first->Send("wait 0.5");
    Shot(*first, "option-bar-en");
    first->Send("tap BtnResign");
    duo->Step(0.7);
    Shot(*first, "resign-confirm-en");
    EXPECT_EQ(Controls(DFirst())["board"], "ResignConfirm") << DFirst();
    EXPECT_EQ(Controls(DFirst())["boardText"], EnglishText("resign_confirm"));
    EXPECT_FALSE(Controls(DFirst())["resignEnabled"].get<bool>());
    first->Send("tap btnNo");
    duo->Step(0.8);
    EXPECT_EQ(Controls(DFirst())["board"], "");
    EXPECT_TRUE(Controls(DFirst())["resignEnabled"].get<bool>());
    TapMenuButton(first, "BtnResign");
    duo->Step(0.7);
    first->Send("tap btnYes");
    ExpectEnded("Resign", 1, "resigned");
}

// An offer the opponent accepts draws the match on both clients and on the server.
TEST_F(MatchControlsTest, AnAcceptedDrawOfferEndsTheMatchAsADraw) {
    Play(Shuffle(0, 16));
    WaitMenuOpen();
    TapMenuButton(first, "BtnDraw");
    ASSERT_TRUE(duo->Until(
        [&](const auto&, const auto&) { return Controls(DSecond())["board"] == "DrawRequest"; }, 5))
        << DSecond();
    EXPECT_EQ(Controls(DSecond())["boardText"], EnglishText("draw_request"));
    EXPECT_TRUE(Controls(DFirst())["isWaitingDrawReply"].get<bool>());
    EXPECT_FALSE(Controls(DFirst())["drawEnabled"].get<bool>());
    EXPECT_EQ(Controls(DFirst())["drawRequestTimesRemain"], 2);
    duo->Step(0.6);  // the board has slid in
    Shot(*second, "draw-offer-en");
    second->Send("tap btnYes");
    ExpectEnded("Draw", -1, "draw");
}

// Three offers at most: one refused by hand, one left to the automatic refusal after 10 s,
// one refused again; the rejection notice closes itself after 5 s; after the third the
// draw button stays closed and a tap tells the player it cannot. The match goes on.
TEST_F(MatchControlsTest, RefusedOffersTheAutomaticRefusalAndTheThreeOfferLimit) {
    Play(Shuffle(0, 16));
    WaitMenuOpen();
    auto offer = [&](int remainAfter) {
        TapMenuButton(first, "BtnDraw");
        ASSERT_TRUE(duo->Until(
            [&](const auto&, const auto&) { return Controls(DSecond())["board"] == "DrawRequest"; },
            5))
            << DSecond();
        EXPECT_EQ(Controls(DFirst())["drawRequestTimesRemain"], remainAfter);
        duo->Step(0.6);
    };
    auto rejected = [&](double within) {
        ASSERT_TRUE(duo->Until(
            [&](const auto&, const auto&) { return Controls(DFirst())["board"] == "DrawRejected"; },
            within))
            << DFirst();
        EXPECT_EQ(Controls(DFirst())["boardText"], EnglishText("draw_rejected"));
        EXPECT_EQ(Controls(DSecond())["board"], "");
        EXPECT_FALSE(Controls(DFirst())["isWaitingDrawReply"].get<bool>());
    };
    // 1: refused by hand; the notice's one button opens draw again.
    offer(2);
    second->Send("tap btnNo");
    rejected(3);
    duo->Step(0.6);
    first->Send("tap btnYes");
    duo->Step(0.8);
    EXPECT_TRUE(Controls(DFirst())["drawEnabled"].get<bool>()) << DFirst();
    // 2: nobody answers; the receiving client refuses after 10 s, the notice closes by
    // itself 5 s later.
    offer(1);
    duo->Step(8.5);
    EXPECT_EQ(Controls(DSecond())["board"], "DrawRequest") << "still asking after 9 s";
    rejected(3);
    duo->Step(4.0);
    EXPECT_EQ(Controls(DFirst())["board"], "DrawRejected") << "the notice stays 5 s";
    ASSERT_TRUE(duo->Until(
        [&](const auto&, const auto&) {
            return Controls(DFirst())["board"] == "" && Controls(DFirst())["drawEnabled"] == true;
        },
        3))
        << DFirst();
    // 3: the last offer; afterwards draw stays closed while resign is open.
    offer(0);
    second->Send("tap btnNo");
    rejected(3);
    duo->Step(0.6);
    first->Send("tap btnYes");
    duo->Step(0.8);
    EXPECT_FALSE(Controls(DFirst())["drawEnabled"].get<bool>());
    EXPECT_TRUE(Controls(DFirst())["resignEnabled"].get<bool>());
    TapMenuButton(first, "BtnDraw");
    duo->Step(0.3);
    EXPECT_EQ(Unwrapped(Label(DFirst(), "DialogMessage/lblMessage")), EnglishText("cannot_draw"));
    EXPECT_EQ(Controls(DSecond())["board"], "") << "no fourth offer reaches the opponent";
    first->Send("tap btnYes");
    first->Send("tap btnArrow");
    duo->Step(0.6);
    // The match goes on: the next move is played and nothing was recorded.
    Play(Shuffle(16, 2));
    EXPECT_FALSE(duo->da["online"]["ended"].get<bool>());
    EXPECT_EQ(ServerRecord(server), "");
    ExpectNothingRefused();
}

// Forty moves without a capture: the client whose move reaches the limit sends it and
// claims the draw; the other is told by the rule's message, whose confirmation ends it.
TEST_F(MatchControlsTest, FortyMovesWithoutACaptureForceTheDrawOnBothClients) {
    std::vector<Step> steps = Shuffle(0, 40);
    steps.back().expected = rules::MoveResult::Draw;  // the 40th, by the second mover
    Play(steps);
    ASSERT_TRUE(duo->Until(
        [&](const auto&, const auto&) {
            return DSecond()["online"]["ended"] == true && HasDialog(DFirst(), "DialogMessage");
        },
        5))
        << DFirst() << "\n"
        << DSecond();
    EXPECT_EQ(Unwrapped(Label(DFirst(), "DialogMessage/lblMessage")), EnglishText("rule_3_2_msg"));
    EXPECT_FALSE(DFirst()["online"]["ended"].get<bool>()) << "ends with the confirmation";
    duo->Step(0.6);
    first->Send("tap btnYes");
    ExpectEnded("Draw", -1, "draw");
}

// Chasing one piece: the first mover's cannon keeps moving while the horse it attacked
// keeps running; its eighth chasing move loses, and its claim reaches the other client.
TEST_F(MatchControlsTest, ChasingOnePieceTooOftenLosesOnBothClients) {
    std::vector<Step> steps = {{1, 2, 1, 5}};  // the cannon attacks the horse over a screen
    for (int n = 0; n < 7; ++n) {
        steps.push_back(n % 2 == 0 ? Step{1, 9, 2, 7} : Step{2, 7, 1, 9});  // the horse runs
        steps.push_back(n % 2 == 0 ? Step{1, 5, 1, 4} : Step{1, 4, 1, 5});  // the cannon moves
    }
    steps.back().expected = rules::MoveResult::LostByChase;
    Play(steps);
    ExpectEnded("ChasingSame8", 1, "chase limit");
}

// Checking on eight moves in a row: the cannon gives check over one screen and stays,
// the chariot steps out and back; the eighth checking move loses.
TEST_F(MatchControlsTest, CheckingEightTimesInARowLosesOnBothClients) {
    std::vector<Step> steps = {{1, 2, 1, 5}, {0, 9, 0, 8}, {1, 5, 4, 5}};  // check 1
    for (int n = 0; n < 7; ++n) {
        steps.push_back(n % 2 == 0 ? Step{0, 8, 0, 9} : Step{0, 9, 0, 8});
        steps.push_back(n % 2 == 0 ? Step{0, 0, 0, 1} : Step{0, 1, 0, 0});  // checks 2 to 8
    }
    steps.back().expected = rules::MoveResult::LostByKingChase;
    Play(steps);
    ExpectEnded("ChasingKing8", 1, "chase limit");
}

// The chat: the emotions in their order, the sentences on their tab; a choice shows on the
// own side, reaches the opponent's side of the other client and closes the panel.
TEST_F(MatchControlsTest, ChatEmotionsAndSentencesShowOnTheSenderSideOfBothClients) {
    first->Send("tap BtnChat");
    duo->Step(0.6);
    EXPECT_TRUE(Controls(DFirst())["chatOpen"].get<bool>()) << DFirst();
    EXPECT_EQ(Controls(DFirst())["chatTab"], 0);
    Shot(*first, "chat-emotions-en");
    first->Send("tap e418");
    ASSERT_TRUE(duo->Until(
        [&](const auto&, const auto&) { return Controls(DSecond())["chatShown"][1] == "e418"; }, 5))
        << DSecond();
    EXPECT_EQ(Controls(DFirst())["chatShown"][0], "e418");
    EXPECT_EQ(Controls(DFirst())["chatShown"][1], "");
    EXPECT_FALSE(Controls(DFirst())["chatOpen"].get<bool>());
    // The second player answers with a sentence from the other tab.
    duo->Step(0.5);
    second->Send("tap BtnChat");
    duo->Step(0.6);
    second->Send("tap btnTabSentences");
    duo->Step(0.3);
    EXPECT_EQ(Controls(DSecond())["chatTab"], 1);
    Shot(*second, "chat-sentences-en");
    EXPECT_EQ(Unwrapped(Label(DSecond(), "sentence_11/Label")), EnglishText("sentence_11"));
    second->Send("tap sentence_11");
    ASSERT_TRUE(
        duo->Until([&](const auto&,
                       const auto&) { return Controls(DFirst())["chatShown"][1] == "sentence_11"; },
                   5))
        << DFirst();
    duo->Step(0.4);
    Shot(*first, "chat-received-en");
    EXPECT_EQ(Label(DFirst(), "lblChatMsg2"), EnglishText("sentence_11")) << DFirst();
    EXPECT_EQ(Label(DSecond(), "lblChatMsg1"), EnglishText("sentence_11")) << DSecond();
    // The back key closes an open panel without sending anything.
    first->Send("tap BtnChat");
    duo->Step(0.6);
    first->Send("key back");
    duo->Step(0.6);
    EXPECT_FALSE(Controls(DFirst())["chatOpen"].get<bool>());
    EXPECT_EQ(Controls(DSecond())["chatShown"][1], "e418") << "nothing new was sent";
    EXPECT_FALSE(duo->da["online"]["ended"].get<bool>());
}

// The pages a player sees in each language, in the first ratio zone (hidden pieces, the
// bidding, the bet panel): the multiplier of the first move, the option bar with draw and
// resign, the chat's two tabs and a received sentence, the draw offer and its refusal.
// The texts are the language's own; HANVEL_SCREENSHOT_DIR keeps the frames to look at.
class MatchControlsLanguages : public MatchControlsTest,
                               public ::testing::WithParamInterface<const char*> {
protected:
    MatchControlsLanguages() {
        language = GetParam();
        standard = false;
    }
    // Quiet moves: the side to move's first move that captures nothing and breaks no limit.
    void PlayQuiet(int moves) {
        for (int n = 0; n < moves; ++n) {
            std::optional<Step> quiet;
            for (rules::ChessId id = 0; id < rules::kChessCount && !quiet; ++id) {
                const rules::Chess& c = state.board.GetChess(id);
                if (c.isEaten || c.owner != state.currentPlayer) continue;
                for (rules::Point to :
                     rules::MoveTargetsOf(state.board, state.currentPlayer, id).destinations) {
                    rules::MatchState trial = state;
                    if (state.board.ChessIdAt(to) != rules::kNoChess ||
                        trial.MoveChess(c.grid, to).result != rules::MoveResult::Continue)
                        continue;
                    quiet = Step{c.grid.x, c.grid.y, to.x, to.y};
                    break;
                }
            }
            ASSERT_TRUE(quiet) << "no quiet move at " << played;
            Play({*quiet});
        }
    }
};

TEST_P(MatchControlsLanguages, ThePagesShowTheLanguagesOwnTexts) {
    const std::string lang = GetParam();
    const std::string tag = lang == "TraditionalChinese"  ? "tc"
                            : lang == "SimplifiedChinese" ? "sc"
                            : lang == "vi"                ? "vi"
                                                          : "en";
    EXPECT_EQ(Label(DFirst(), "lblBetBase"), TextIn("bet_base", lang) + "200");
    PlayQuiet(1);
    Shot(*second, "bet-ratio-" + tag);
    EXPECT_EQ(
        Label(DFirst(), "lblBetRatio"),
        TextIn("bet_ratio", lang) + std::to_string(DFirst()["online"]["betRatio"].get<int>()));
    PlayQuiet(15);
    WaitMenuOpen();
    first->Send("tap btnArrow");
    first->Send("wait 0.5");
    Shot(*first, "option-bar-" + tag);
    first->Send("tap btnArrow");
    first->Send("tap BtnChat");
    duo->Step(0.6);
    Shot(*first, "chat-emotions-" + tag);
    first->Send("tap btnTabSentences");
    duo->Step(0.3);
    Shot(*first, "chat-sentences-" + tag);
    EXPECT_TRUE(Unwrapped(Label(DFirst(), "sentence_2/Label")) == TextIn("sentence_2", lang) ||
                Joined(Label(DFirst(), "sentence_2/Label")) == TextIn("sentence_2", lang))
        << Label(DFirst(), "sentence_2/Label");
    first->Send("tap sentence_2");
    ASSERT_TRUE(
        duo->Until([&](const auto&,
                       const auto&) { return Controls(DSecond())["chatShown"][1] == "sentence_2"; },
                   5))
        << DSecond();
    duo->Step(0.4);
    Shot(*second, "chat-received-" + tag);
    EXPECT_EQ(Label(DSecond(), "lblChatMsg2"), TextIn("sentence_2", lang));
    duo->Step(0.5);
    TapMenuButton(first, "BtnDraw");
    ASSERT_TRUE(duo->Until(
        [&](const auto&, const auto&) { return Controls(DSecond())["board"] == "DrawRequest"; }, 5))
        << DSecond();
    duo->Step(0.6);
    Shot(*second, "draw-offer-" + tag);
    EXPECT_EQ(Controls(DSecond())["boardText"], TextIn("draw_request", lang));
    EXPECT_EQ(Label(DSecond(), "btnYes/Label"), TextIn("yes", lang));
    EXPECT_EQ(Label(DSecond(), "btnNo/Label"), TextIn("no", lang));
    second->Send("tap btnNo");
    ASSERT_TRUE(duo->Until(
        [&](const auto&, const auto&) { return Controls(DFirst())["board"] == "DrawRejected"; }, 5))
        << DFirst();
    duo->Step(0.6);
    Shot(*first, "draw-rejected-" + tag);
    EXPECT_EQ(Controls(DFirst())["boardText"], TextIn("draw_rejected", lang));
    ExpectNothingRefused();  // the first mover's "game.sb" included
}

INSTANTIATE_TEST_SUITE_P(Languages, MatchControlsLanguages,
                         ::testing::Values("TraditionalChinese", "SimplifiedChinese", "vi",
                                           "English"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
