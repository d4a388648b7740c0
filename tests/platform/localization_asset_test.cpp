// The shipped localization table: every key the game looks up is there, in every
// language, with the placeholders the code fills in.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/localization.h"
#include "support/text_keys_scan.h"

namespace platform {
namespace {

const char* const kAssetTable = HANVEL_BIN_DIR "/../assets/localization.tsv";

// The client's layers: every key their code asks for must be in the table.
std::vector<std::filesystem::path> ClientSources() {
    const std::filesystem::path src = std::filesystem::path(HANVEL_SOURCE_DIR) / "src";
    std::vector<std::filesystem::path> roots;
    for (const char* layer :
         {"platform", "art", "shell", "match", "economy", "online", "profile", "app"})
        if (std::filesystem::exists(src / layer)) roots.push_back(src / layer);
    return roots;
}

class LocalizationAssetTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(table.LoadTable(kAssetTable, &error)) << error;
    }
    Localization table;
};

TEST_F(LocalizationAssetTest, HasTheFourLanguagesInOrder) {
    EXPECT_EQ(table.Languages(), (std::vector<std::string>{"TraditionalChinese",
                                                           "SimplifiedChinese", "vi", "English"}));
}

TEST_F(LocalizationAssetTest, TheScanFindsKeysByEveryRouteTheCodeUses) {
    // One key of each route, so a scanner that finds nothing cannot pass the test below.
    testing_support::KeyUses uses = testing_support::ScanTextKeys(ClientSources());
    for (const char* key : {"coming_soon",      // ui::Text("...")
                            "fail_to_connect",  // ShowServerErrorMessage("...", ...)
                            "online_play",      // .textKey = "..." in the main menu's table
                            "bf_draw",          // ui::Text(a ? "..." : ...) over lines
                            "fd_invitee_fail",  // const char* textKey = ... ? "..." : ...
                            "conn_try_rejoin",  // a constructor's textKey parameter
                            "option_on"})       // services::Text("...")
        EXPECT_TRUE(uses.count(key)) << key;
    EXPECT_FALSE(uses.count("month_")) << "a prefix glued to a number is not a key";
}

TEST_F(LocalizationAssetTest, EveryKeyTheCodeAsksForIsThere) {
    testing_support::KeyUses uses = testing_support::ScanTextKeys(ClientSources());
    ASSERT_GT(uses.size(), 50u);
    for (const auto& [key, where] : uses)
        EXPECT_TRUE(table.HasKey(key)) << key << " asked at " << where;
    for (int month = 1; month <= 12; ++month)
        EXPECT_TRUE(table.HasKey("month_" + std::to_string(month)));
    for (int sentence = 1; sentence <= 12; ++sentence)
        EXPECT_TRUE(table.HasKey("sentence_" + std::to_string(sentence)));
}

TEST_F(LocalizationAssetTest, EveryKeyHasATextInEveryLanguage) {
    for (const auto& key : table.Keys())
        for (const auto& language : table.Languages()) {
            std::string text = table.Text(key, language);
            EXPECT_FALSE(text.empty()) << key << " " << language;
            EXPECT_NE(text, key) << key << " has no " << language << " text";
        }
    EXPECT_TRUE(table.MissingKeys().empty());
}

TEST_F(LocalizationAssetTest, PlaceholdersAreKeptInEveryLanguage) {
    for (const auto& key : table.Keys()) {
        std::string english = table.Text(key, "English");
        for (char mark : {'#', '%'}) {
            auto count = std::count(english.begin(), english.end(), mark);
            for (const auto& language : table.Languages()) {
                std::string text = table.Text(key, language);
                EXPECT_EQ(std::count(text.begin(), text.end(), mark), count)
                    << key << " " << language << " '" << mark << "'";
            }
        }
    }
    std::string bankrupt = table.Text("bankrupt_msg", "vi");
    EXPECT_EQ(std::count(bankrupt.begin(), bankrupt.end(), '#'), 1);
}

TEST_F(LocalizationAssetTest, ChineseColumnsAreTraditionalAndSimplified) {
    // A few characters that differ between the two scripts.
    EXPECT_EQ(table.Text("you_win", "TraditionalChinese"), "你贏了！");
    EXPECT_EQ(table.Text("you_win", "SimplifiedChinese"), "你赢了！");
    EXPECT_NE(table.Text("network_error", "TraditionalChinese"),
              table.Text("network_error", "SimplifiedChinese"));
}

}  // namespace
}  // namespace platform
