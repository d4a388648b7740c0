// The ranking page's reading of the web API's answers and its rows: places, trophies,
// scores, missing fields, nulls, broken answers, a shorter board after a longer one, and
// the own-rank line.

#include "profile/gui_ranking.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/localization.h"
#include "shell/game_util.h"
#include "shell/shell_fixture.h"

namespace {

using profile::GUIRanking;

// Holds one ranking page with the English texts loaded, so labels can be compared with literal
// strings. The tests pass answer texts straight to the page's handlers and then read the row nodes
// back through the helpers below.
class RankingTest : public shell::test::ShellTest {
protected:
    RankingTest() {
        auto& loc = platform::Localization::Shared();
        // These are EXPECT checks because the fatal ASSERT macros cannot be used in a constructor.
        EXPECT_TRUE(loc.LoadTable(std::string(HANVEL_SOURCE_DIR) + "/assets/localization.tsv"));
        EXPECT_TRUE(loc.SetCurrentLanguage("English"));
        page = app.World().Add<GUIRanking>("GUIRanking");
        page->tabId = 0;
    }
    // The shown text of a row's label ("" when the label is hidden).
    std::string Text(int row, const char* label) {
        // The row must already have been made: at() throws for an index past the end. A label that
        // is absent gives the same "" as a hidden one.
        auto* l = dynamic_cast<platform::Label*>(page->itemObjects.at(row)->FindChild(label));
        return l && l->ActiveSelf() ? l->ShownText() : "";
    }
    // Gives the sprite name of the row's trophy, or "" when the trophy is hidden or absent.
    std::string Trophy(int row) {
        auto* s =
            dynamic_cast<platform::Sprite*>(page->itemObjects.at(row)->FindChild("ImgTrophy"));
        return s && s->ActiveSelf() ? s->spriteName : "";
    }
    int ShownRows() {
        int n = 0;
        // Counts active rows, which can be fewer than itemObjects holds, because rows left over
        // from a longer board stay in the list but hidden.
        for (platform::Node* row : page->itemObjects) n += row->ActiveSelf();
        return n;
    }
    static std::string Name(int place) { return std::string("P").append(std::to_string(place)); }
    // A board answer of n entries, as the web API writes it (every value a text).
    static std::string Board(int n) {
        // Entry 0 has id 100001, name P1, 30 wins, 0 losses and 5,000,000,000 coins, a sum that
        // does not fit in 32 bits. Each later entry has one win and one coin less and one loss
        // more. No entry carries a place, so the page has to count places itself.
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < n; ++i)
            list.push_back({{"id", std::to_string(100001 + i)},
                            {"nickname", Name(i + 1)},
                            {"win", std::to_string(30 - i)},
                            {"draw", "1"},
                            {"lose", std::to_string(i)},
                            {"coin", std::to_string(5000000000LL - i)},
                            {"rate", "0.6667"},
                            {"photo_id", std::to_string(100001 + i) + "_1"}});
        return list.dump();
    }
    GUIRanking* page = nullptr;
};

TEST_F(RankingTest, FiftyEntriesShowPlacesOneToFiftyWithTrophiesOnTheFirstThree) {
    ASSERT_TRUE(page->OnRankListAnswer(Board(50)));
    ASSERT_EQ(page->players.size(), 50u);
    ASSERT_EQ(ShownRows(), 50);
    for (int k = 0; k < 50; ++k) {
        EXPECT_EQ(page->players[k].rank, k + 1);
        EXPECT_EQ(Text(k, "LblName"), Name(k + 1));
        // Places 1 to 3 expect badge_1 to badge_3 and no number; place 4 expects no trophy and the
        // text "4".
        const std::string trophy = k < 3 ? "badge_" + std::to_string(k + 1) : "";
        EXPECT_EQ(Trophy(k), trophy) << "place " << k + 1;
        // The trophy carries the place; below it the number shows.
        EXPECT_EQ(Text(k, "LblRank"), k < 3 ? "" : std::to_string(k + 1));
    }
    EXPECT_EQ(Text(0, "LblScore"), "$5,000,000,000") << "coins: 64-bit, without unit";
}

TEST_F(RankingTest, TheOtherBoardsScoreTheRecordsNotTheCoinsOrTheRate) {
    for (int tab : {1, 2, 3}) {
        page->tabId = tab;
        // players and rankId still hold what the previous answer left, so the test resets both
        // before it feeds the next board.
        page->players.clear();
        page->rankId = 0;
        ASSERT_TRUE(page->OnRankListAnswer(Board(2)));
        // Row 1 is the second entry of Board(2): 30 - 1 = 29 wins, 1 draw and 1 loss.
        EXPECT_EQ(Text(1, "LblScore"), shell::GameUtil::RecordsText(29, 1, 1)) << "board " << tab;
    }
    // The answer's "0.6667" is 66.67 percent, which rounds to 66.7.
    EXPECT_FLOAT_EQ(page->players[0].rate, 66.7f) << "kept as a percentage with one decimal";
}

TEST_F(RankingTest, AMissingFieldKeepsThePreviousEntrysValueAndNullsTakeNoPlace) {
    // Of the five elements, the null and the 7 are not objects and are skipped, which leaves three
    // players at places 1 to 3. The entry with id 2 has only its coins, so its name, wins and
    // photo come from Ann. In the last entry "x1" is not a number, so the 5 wins stay, while the
    // name is replaced by Cid.
    const char* answer = R"([
        {"id": "1", "nickname": "Ann", "win": "5", "draw": "0", "lose": "2", "coin": "900",
         "rate": "0.7143", "photo_id": "1_4"},
        null,
        {"id": "2", "coin": "800"},
        7,
        {"id": "3", "nickname": "Cid", "win": "x1", "coin": "12"}
    ])";
    ASSERT_TRUE(page->OnRankListAnswer(answer));
    ASSERT_EQ(page->players.size(), 3u);
    const shell::Player& second = page->players[1];
    EXPECT_EQ(second.rank, 2) << "the null took no place";
    EXPECT_EQ(second.id, "2");
    EXPECT_EQ(second.nickname, "Ann");
    EXPECT_EQ(second.winCount, 5);
    EXPECT_EQ(second.coins, 800);
    EXPECT_EQ(second.photoId, "1_4");
    EXPECT_EQ(page->players[2].rank, 3);
    EXPECT_EQ(page->players[2].winCount, 5) << "an unreadable number keeps the previous one";
    EXPECT_EQ(page->players[2].nickname, "Cid");
}

TEST_F(RankingTest, ABrokenAnswerChangesNoRow) {
    ASSERT_TRUE(page->OnRankListAnswer(Board(4)));
    const std::string before = Text(3, "LblName");
    // Two of these, the object and the quoted text, are valid JSON, so parsing alone is not
    // enough: the answer must be an array. The others are empty, cut off or not JSON.
    for (const char* broken :
         {"", "{\"id\": \"1\"}", "[{\"id\": ", "<html>502</html>", "\"text\""}) {
        // The player list is emptied but the rows are not touched, so four shown rows afterwards
        // prove that the refused answer left them as they were.
        page->players.clear();
        page->rankId = 0;
        EXPECT_FALSE(page->OnRankListAnswer(broken)) << broken;
        EXPECT_EQ(ShownRows(), 4) << broken;
        EXPECT_EQ(Text(3, "LblName"), before) << broken;
    }
}

TEST_F(RankingTest, AShorterBoardReusesTheRowsAndHidesTheRest) {
    ASSERT_TRUE(page->OnRankListAnswer(Board(10)));
    ASSERT_EQ(page->itemObjects.size(), 10u);
    // Kept to show that the second board fills the very same node and not a new one at the same
    // index.
    platform::Node* first = page->itemObjects[0];
    page->players.clear();
    page->rankId = 0;
    ASSERT_TRUE(page->OnRankListAnswer(Board(3)));
    EXPECT_EQ(page->itemObjects.size(), 10u) << "rows are made once";
    EXPECT_EQ(page->itemObjects[0], first);
    EXPECT_EQ(ShownRows(), 3) << "no row of the longer board stays";
    page->players.clear();
    page->rankId = 0;
    // An empty array is a valid answer, unlike the broken ones: the handler returns true, hides
    // every row and shows the empty label.
    ASSERT_TRUE(page->OnRankListAnswer("[]"));
    EXPECT_EQ(ShownRows(), 0);
    EXPECT_TRUE(page->lblEmpty->ActiveSelf()) << "an empty board says so";
}

TEST_F(RankingTest, AHugeBoardIsCutToTheRowLimit) {
    ASSERT_TRUE(page->OnRankListAnswer(Board(GUIRanking::kMaxRows + 20)));
    // The player list is cut as well as the rows, so the two keep the same length.
    EXPECT_EQ(page->players.size(), std::size_t(GUIRanking::kMaxRows));
    EXPECT_EQ(ShownRows(), GUIRanking::kMaxRows);
}

// One answer to the own-rank request and the line it must leave on the page.
struct MyRankCase {
    const char* answer;
    const char* shown;  // in English, with a balance of 1,234 coins
};

class MyRankTest : public RankingTest, public ::testing::WithParamInterface<MyRankCase> {};

TEST_P(MyRankTest, TheOwnRankLineReadsTheAnswer) {
    shell::GameUtil::SaveCoins(1234);
    // A marker text: the cases that expect "before" prove that the answer left the line alone.
    page->lblMyInfo->SetText("before");
    page->OnMyRankAnswer(GetParam().answer);
    EXPECT_EQ(page->lblMyInfo->ShownText(), GetParam().shown) << GetParam().answer;
}

// A rank of -1 reads as not ranked, and a missing or unreadable rank as a question mark, as long
// as the object has some member. An empty object, an array and a text that is not JSON change
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Answers, MyRankTest,
    ::testing::Values(MyRankCase{R"({"rank": "12", "freq": "5"})", "My rank: 12  (Coins 1,234)"},
                      MyRankCase{R"({"rank": "-1", "freq": "5"})",
                                 "My rank: Not ranked  (Coins 1,234)"},
                      MyRankCase{R"({"freq": "5"})", "My rank: ?  (Coins 1,234)"},
                      MyRankCase{R"({"rank": "twelve"})", "My rank: ?  (Coins 1,234)"},
                      MyRankCase{R"({})", "before"}, MyRankCase{"[1, 2]", "before"},
                      MyRankCase{"not json", "before"}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(RankingTest, TheFrequencyIsShownOnlyWhenTheAnswerHasIt) {
    // The answer without a frequency comes first, while the label has not been filled yet; the
    // second answer then fills it on the same page.
    page->OnMyRankAnswer(R"({"rank": "3"})");
    EXPECT_EQ(page->lblUpdateFrequency->ShownText(), "");
    page->OnMyRankAnswer(R"({"rank": "3", "freq": "5"})");
    EXPECT_EQ(page->lblUpdateFrequency->ShownText(), "5 minutes between updates");
}

}  // namespace
