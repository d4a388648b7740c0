// Online matches end to end: a real hanvel-server on loopback and two real headless
// clients that log in, pick the same zone through the pages, meet in the lobby and play.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "integration/localized_text.h"
#include "integration/online_players.h"

namespace {

using testing_support::ChooseMove;
using testing_support::Duo;
using testing_support::EnglishText;
using testing_support::EnterZone;
using testing_support::HasDialog;
using testing_support::HasLabel;
using testing_support::Label;
using testing_support::Mirrored;
using testing_support::OnlinePlayer;
using testing_support::PositionOf;
using testing_support::TestServer;

std::string Address(const TestServer& server) {
    return "127.0.0.1:" + std::to_string(server.Port());
}

class OnlineMatchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()) << server.Log(); }

    // Both players enter the zone; returns once both are in the match scene.
    void Meet(Duo& duo, bool chineseChess, const std::string& item) {
        // The first one is in its room before the second looks for one: two quick joins at
        // once would each make a room and wait for the next matching round.
        EnterZone(duo.a, chineseChess, item);
        nlohmann::json d = duo.a.Poll(
            [](const auto& x) { return x.contains("lobby") && x["lobby"]["room"] != ""; }, 10);
        ASSERT_TRUE(d.contains("lobby") && d["lobby"]["room"] != "") << d;
        EnterZone(duo.b, chineseChess, item);
        ASSERT_TRUE(duo.BothUntil([](const auto& d) { return d["scene"] == "Game"; }, 30))
            << duo.da << "\n"
            << duo.db << "\n"
            << duo.a.client.Stderr() << duo.b.client.Stderr();
    }
    // Until both play (the board is exchanged and the start banner is over).
    void WaitPlaying(Duo& duo) {
        ASSERT_TRUE(duo.BothUntil([](const auto& d) { return d["isPlaying"] == true; }, 30))
            << duo.da << "\n"
            << duo.db << "\n"
            << duo.a.client.Stderr() << duo.b.client.Stderr();
    }

    TestServer server{nlohmann::json::parse(R"({"limits": {"reconnectSeconds": 10}})")};
};

// A whole match: moves chosen on the first mover's view, tapped on the mover's own device
// (mirrored for the second mover); after each both boards mirror each other and both
// clients hold the same message id.
void PlayToKingCapture(OnlinePlayer& first, OnlinePlayer& second, bool chineseChess,
                       unsigned seed) {
    Duo duo{first, second, {}, {}};
    duo.Step(0);
    nlohmann::json a = duo.da, b = duo.db;
    ASSERT_TRUE(a.contains("online")) << a;
    ASSERT_EQ(a["online"]["myIndex"], 0);
    ASSERT_EQ(b["online"]["myIndex"], 1);
    ASSERT_EQ(a["online"]["variant"], chineseChess ? "standard" : "hidden");
    ASSERT_TRUE(Mirrored(a, b));
    // Each user's own side at the bottom; the second mover's pieces are dimmed until the
    // first move, the hidden variant's pieces face down but for the kings.
    for (const auto& p : a["pieces"]) {
        EXPECT_EQ(p["y"].get<int>() <= 4, p["owner"] == 0) << p;
        if (!chineseChess) {
            EXPECT_EQ(p["faceUp"].get<bool>(), p["type"] == 7) << p;
        }
    }
    rules::MatchState state = PositionOf(a, chineseChess);
    std::mt19937 rng(seed);
    for (int n = 1; n <= 400; ++n) {
        const bool firstMoves = state.currentPlayer == rules::Side::Red;
        OnlinePlayer& mover = firstMoves ? first : second;
        std::optional<rules::Move> move = ChooseMove(state, rng);
        ASSERT_TRUE(move) << "no move at " << n;
        const rules::Point from = firstMoves ? move->from : move->from.Mirrored();
        const rules::Point to = firstMoves ? move->to : move->to.Mirrored();
        mover.Send("tap-grid " + std::to_string(from.x) + " " + std::to_string(from.y));
        mover.Send("wait 0.05");
        mover.Send("tap-grid " + std::to_string(to.x) + " " + std::to_string(to.y));
        duo.BothUntil([n](const auto& d) { return d["online"]["lastMessageId"] == n; }, 10);
        a = duo.da;
        b = duo.db;
        ASSERT_EQ(a["online"]["lastMessageId"], n)
            << "move " << n << " " << from.x << "," << from.y << " -> " << to.x << "," << to.y
            << " by " << (firstMoves ? "first" : "second") << "\n"
            << a << "\n"
            << b << "\n"
            << first.client.Stderr() << second.client.Stderr();
        ASSERT_EQ(b["online"]["lastMessageId"], n) << second.client.Stderr();
        ASSERT_TRUE(Mirrored(a, b)) << "after move " << n;
        const rules::MoveOutcome out = state.MoveChess(move->from, move->to);
        ASSERT_NE(out.result, rules::MoveResult::Illegal);
        // The first mover's board is the reference position.
        for (const auto& p : a["pieces"]) {
            const rules::Chess& c =
                state.board.GetChess(static_cast<rules::ChessId>(p["index"].get<int>()));
            ASSERT_EQ(p["eaten"].get<bool>(), c.isEaten) << p;
            if (!c.isEaten) {
                ASSERT_EQ(rules::Point({p["x"].get<int>(), p["y"].get<int>()}), c.grid) << p;
            }
            ASSERT_EQ(p["faceUp"].get<bool>(), c.faceUp) << p;
        }
        if (out.result == rules::MoveResult::KingCaptured) {
            const int winner = firstMoves ? 0 : 1;
            duo.BothUntil([](const auto& d) { return d["online"]["ended"] == true; }, 10);
            a = duo.da;
            b = duo.db;
            EXPECT_EQ(a["online"]["winnerIndex"], winner);
            EXPECT_EQ(b["online"]["winnerIndex"], winner);
            EXPECT_EQ(a["online"]["endType"], "Normal");
            EXPECT_EQ(b["online"]["endType"], "Normal");
            EXPECT_TRUE(HasDialog(a, "DialogEndedOnline"));
            EXPECT_TRUE(HasDialog(b, "DialogEndedOnline"));
            return;
        }
        state.SwitchPlayer();
        duo.Step(0.35);  // the pieces finish moving before the next tap
        a = duo.da;
        b = duo.db;
        // The next mover's turn: its clock runs and it may act.
        const nlohmann::json& d = firstMoves ? b : a;
        ASSERT_EQ(d["online"]["currentPlayerIndex"], firstMoves ? 1 : 0);
        ASSERT_EQ(d["online"]["isCountingDown"], true);
    }
    FAIL() << "no king captured in 400 moves";
}

struct VariantCase {
    const char* name;
    bool chineseChess;
    const char* item;  // the zone item: NR1 of the hidden-piece list, CN1 of the standard one
    const char* zone;
    unsigned seed;
};

class OnlineMatchVariants : public OnlineMatchTest,
                            public ::testing::WithParamInterface<VariantCase> {};

TEST_P(OnlineMatchVariants, TwoPlayersMeetAndPlayToAKingCaptureWithMirroredBoards) {
    const VariantCase& c = GetParam();
    OnlinePlayer p1(Address(server)), p2(Address(server));
    Duo duo{p1, p2, {}, {}};
    Meet(duo, c.chineseChess, c.item);
    WaitPlaying(duo);
    nlohmann::json d1 = duo.da, d2 = duo.db;
    ASSERT_TRUE(d1.contains("online")) << d1;
    EXPECT_EQ(d1["online"]["zone"], c.zone);
    EXPECT_NE(d1["online"]["isFirstPlayer"], d2["online"]["isFirstPlayer"]);
    const bool oneFirst = d1["online"]["isFirstPlayer"].get<bool>();
    PlayToKingCapture(oneFirst ? p1 : p2, oneFirst ? p2 : p1, c.chineseChess, c.seed);
}

INSTANTIATE_TEST_SUITE_P(Variants, OnlineMatchVariants,
                         ::testing::Values(VariantCase{"hidden", false, "0", "NR1", 11},
                                           VariantCase{"standard", true, "0", "CN1", 12}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The bidding for the first move (ratio zone WR1: bidding on) ------------------------

struct BeFirstCase {
    const char* name;
    // The decisions in order: 'w' claim, 'n' decline, 't' let the 10 s run out.
    const char* decisions;
    bool deciderFirstMoves;  // the player who decided first moves first
    int betRatio;
    const char* deciderText;  // what each side reads when it is decided
    const char* otherText;
};

class BeFirst : public OnlineMatchTest, public ::testing::WithParamInterface<BeFirstCase> {};

TEST_P(BeFirst, TheDecisionsSetWhoMovesFirstAndTheRatio) {
    const BeFirstCase& c = GetParam();
    OnlinePlayer p1(Address(server)), p2(Address(server));
    Duo duo{p1, p2, {}, {}};
    Meet(duo, false, "1");
    auto deciding = [](const nlohmann::json& d) { return HasLabel(d, "BtnWantFirst/Label"); };
    ASSERT_TRUE(
        duo.Until([&](const auto& x, const auto& y) { return deciding(x) != deciding(y); }, 5))
        << duo.da << "\n"
        << duo.db;
    const bool oneDecides = deciding(duo.da);
    OnlinePlayer& decider = oneDecides ? p1 : p2;
    OnlinePlayer& other = oneDecides ? p2 : p1;
    auto dumpOf = [&](OnlinePlayer& p) -> const nlohmann::json& {
        return &p == &p1 ? duo.da : duo.db;
    };
    OnlinePlayer* turn = &decider;
    for (const char* step = c.decisions; *step; ++step) {
        ASSERT_TRUE(duo.Until([&](const auto&, const auto&) { return deciding(dumpOf(*turn)); }, 5))
            << "decision " << (step - c.decisions) << ": " << dumpOf(*turn);
        if (*step == 't') {
            duo.Step(10.5);  // nobody taps: the decline goes out by itself
        } else {
            turn->Send(*step == 'w' ? "tap BtnWantFirst" : "tap BtnDontWantFirst");
            duo.Step(0.3);
        }
        turn = turn == &decider ? &other : &decider;
    }
    // The dialog's text, its line breaks read as spaces.
    auto shows = [](const nlohmann::json& d, const std::string& text) {
        std::string shown = Label(d, "DialogBeFirst/lblMessage");
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        return shown == text;
    };
    const std::string deciderText = EnglishText(c.deciderText);
    const std::string otherText = EnglishText(c.otherText);
    bool deciderSaw = false, otherSaw = false;
    duo.Until(
        [&](const auto&, const auto&) {
            deciderSaw = deciderSaw || shows(dumpOf(decider), deciderText);
            otherSaw = otherSaw || shows(dumpOf(other), otherText);
            return deciderSaw && otherSaw;
        },
        5);
    EXPECT_TRUE(deciderSaw) << dumpOf(decider);
    EXPECT_TRUE(otherSaw) << dumpOf(other);
    WaitPlaying(duo);
    const nlohmann::json& dd = dumpOf(decider);
    const nlohmann::json& od = dumpOf(other);
    ASSERT_TRUE(dd.contains("online"));
    EXPECT_EQ(dd["online"]["isFirstPlayer"], c.deciderFirstMoves);
    EXPECT_EQ(od["online"]["isFirstPlayer"], !c.deciderFirstMoves);
    EXPECT_EQ(dd["online"]["betRatio"], c.betRatio);
    EXPECT_EQ(od["online"]["betRatio"], c.betRatio);
    EXPECT_EQ(dd["online"]["myIndex"], c.deciderFirstMoves ? 0 : 1);
    EXPECT_TRUE(Mirrored(dd, od));
    EXPECT_EQ(Label(dd, "lblBetRatio"), EnglishText("bet_ratio") + std::to_string(c.betRatio));
}

INSTANTIATE_TEST_SUITE_P(
    Decisions, BeFirst,
    ::testing::Values(
        // A claims (ratio 2), B claims (4), A declines in the third decision: B moves first.
        BeFirstCase{"worked_example", "wwn", false, 4, "bf_lose", "bf_win"},
        // Both decline: the first decider moves first, nobody doubled.
        BeFirstCase{"both_decline", "nn", true, 1, "bf_draw", "bf_draw"},
        // A lets the time run out (a decline), B claims: B first, ratio 2.
        BeFirstCase{"time_runs_out", "tw", false, 2, "bf_lose", "bf_win"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
