/*
 * Loads small in-memory tables into a Localization and checks what comes back: texts by key and
 * language, the fall-back for empty cells and unknown keys, the language choice and the refusal of
 * malformed tables. The tests share only the constant kTable; each builds its own Localization, so
 * a load or a switch in one cannot reach another. Two parameterized suites sit beside them, one
 * feeding broken tables over a good one, the other mapping locale names through the free function
 * LanguageForLocale.
 */
#include "platform/localization.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace platform {
namespace {

// The odd rows are deliberate. In two_lines the table holds a backslash and an n, which must come
// back as a real newline, and its row ends in CR LF, so a carriage return left on the last cell
// would show up in the English text. The row only_english has three empty cells, and none has no
// cells at all.
const char* const kTable =
    "# comment line\n"
    "key\tTraditionalChinese\tSimplifiedChinese\tvi\tEnglish\n"
    "you_win\t你贏了\t你赢了\tBạn thắng\tYou win\n"
    "two_lines\t一\\n二\t一\\n二\tmột\\nhai\tone\\ntwo\r\n"
    "only_english\t\t\t\tEnglish only\n"
    "none\n";

TEST(Localization, TextInEachLanguage) {
    Localization loc;
    std::string error;
    ASSERT_TRUE(loc.LoadTableText(kTable, &error)) << error;
    EXPECT_EQ(loc.Languages(), (std::vector<std::string>{"TraditionalChinese", "SimplifiedChinese",
                                                         "vi", "English"}));
    EXPECT_EQ(loc.CurrentLanguage(), "TraditionalChinese");
    EXPECT_EQ(loc.Text("you_win"), "你贏了");
    EXPECT_EQ(loc.Text("you_win", "vi"), "Bạn thắng");
    EXPECT_EQ(loc.Text("two_lines", "English"), "one\ntwo");
    EXPECT_EQ(loc.Text("two_lines", "SimplifiedChinese"), "一\n二");
}

// An unknown key is its own text, so it stays visible on screen. Two lookups of the same key must
// leave one entry in MissingKeys().
TEST(Localization, MissingKeyShowsTheKeyAndIsLoggedOnce) {
    Localization loc;
    ASSERT_TRUE(loc.LoadTableText(kTable));
    EXPECT_EQ(loc.Text("no_such_key"), "no_such_key");
    EXPECT_EQ(loc.Text("no_such_key"), "no_such_key");
    EXPECT_EQ(loc.MissingKeys(), std::vector<std::string>{"no_such_key"});
}

TEST(Localization, EmptyCellFallsBackToEnglishThenTheKey) {
    Localization loc;
    ASSERT_TRUE(loc.LoadTableText(kTable));
    EXPECT_EQ(loc.Text("only_english", "vi"), "English only");
    EXPECT_EQ(loc.Text("none", "vi"), "none");
    EXPECT_TRUE(loc.MissingKeys().empty()) << "the keys exist, only texts are missing";
}

TEST(Localization, SwitchingLanguage) {
    Localization loc;
    ASSERT_TRUE(loc.LoadTableText(kTable));
    auto revision = loc.Revision();
    EXPECT_TRUE(loc.SetCurrentLanguage("vi"));
    EXPECT_EQ(loc.Text("you_win"), "Bạn thắng");
    // Code that caches texts can compare revisions, so a successful switch has to raise the
    // number.
    EXPECT_GT(loc.Revision(), revision);
    EXPECT_FALSE(loc.SetCurrentLanguage("Klingon"));
    EXPECT_EQ(loc.CurrentLanguage(), "vi");
}

TEST(Localization, ChoiceIsKeptAcrossRuns) {
    testing_support::TempDir dir;
    {
        Localization loc;
        ASSERT_TRUE(loc.LoadTableText(kTable));
        loc.KeepLanguageIn(dir / "language");
        ASSERT_TRUE(loc.SetCurrentLanguage("SimplifiedChinese"));
    }
    Localization next;
    // The file is named before the table is loaded here, while the first run did it after loading.
    // The saved choice has to win over the default, TraditionalChinese, in this order.
    next.KeepLanguageIn(dir / "language");
    ASSERT_TRUE(next.LoadTableText(kTable));
    EXPECT_EQ(next.CurrentLanguage(), "SimplifiedChinese");
    EXPECT_EQ(next.Text("you_win"), "你赢了");
}

struct BadTable {
    const char* name;
    const char* text;
};

void PrintTo(const BadTable& c, std::ostream* os) {
    *os << c.name;
}

class LocalizationBadTableTest : public ::testing::TestWithParam<BadTable> {};

// A good table goes in first, so a failed load that cleared or half replaced it would lose the
// text of you_win.
TEST_P(LocalizationBadTableTest, RejectedAndTheOldTableKept) {
    Localization loc;
    ASSERT_TRUE(loc.LoadTableText(kTable));
    std::string error;
    EXPECT_FALSE(loc.LoadTableText(GetParam().text, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(loc.Text("you_win", "English"), "You win");
}

// Each table breaks one rule. In TooManyCells the header names one language, so the row with a, x
// and y has one cell too many; in RepeatedKey the second row for a is an error, not an override.
INSTANTIATE_TEST_SUITE_P(Tables, LocalizationBadTableTest,
                         ::testing::Values(BadTable{"Empty", ""},
                                           BadTable{"NoHeader", "you_win\ta\tb\n"},
                                           BadTable{"HeaderOnlyKey", "key\n"},
                                           BadTable{"RepeatedKey", "key\tEnglish\na\tx\na\ty\n"},
                                           BadTable{"TooManyCells", "key\tEnglish\na\tx\ty\n"},
                                           BadTable{"EmptyKey", "key\tEnglish\n\tx\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Localization, MissingTableFileIsAClearError) {
    Localization loc;
    std::string error;
    EXPECT_FALSE(loc.LoadTable("/nonexistent/localization.tsv", &error));
    // The message has to name the path, or a wrong asset folder would be hard to find.
    EXPECT_NE(error.find("/nonexistent/localization.tsv"), std::string::npos);
}

struct LocaleCase {
    const char* locale;
    const char* language;
};

void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.locale;
}

class LanguageForLocaleTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LanguageForLocaleTest, Maps) {
    EXPECT_EQ(LanguageForLocale(GetParam().locale), GetParam().language);
}

// The region decides between the two Chinese scripts, with or without an encoding suffix. Locales
// that name no language, "C" and the empty string, give TraditionalChinese.
INSTANTIATE_TEST_SUITE_P(Locales, LanguageForLocaleTest,
                         ::testing::Values(LocaleCase{"zh_CN.UTF-8", "SimplifiedChinese"},
                                           LocaleCase{"zh_SG", "SimplifiedChinese"},
                                           LocaleCase{"zh_TW.UTF-8", "TraditionalChinese"},
                                           LocaleCase{"zh_HK", "TraditionalChinese"},
                                           LocaleCase{"vi_VN.UTF-8", "vi"},
                                           LocaleCase{"en_US.UTF-8", "English"},
                                           LocaleCase{"C", "TraditionalChinese"},
                                           LocaleCase{"", "TraditionalChinese"}));

}  // namespace
}  // namespace platform
