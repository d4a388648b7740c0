/*
 * Checks nicknames typed by players and names made by the generator. NicknameProblem returns a
 * message key, or nothing when the name is accepted, and its answer depends on which of three rule
 * sets is asked. The generator's names are passed through the same function, so a change to the
 * rules can fail both groups of tests.
 */
#include "profile/nickname_rules.h"

#include <gtest/gtest.h>

#include "profile/name_generator.h"
#include "rules/setup.h"

namespace profile {
namespace {

// One nickname with the key expected from each rule set. Keys are compared letter for letter:
// nickname_invaid_char and nickname_invalid_char are two different keys.
struct NicknameCase {
    const char* nickname;
    const char* settingsPage;  // nullptr: accepted
    const char* nameDialog;
    const char* quickOverlay;
};

TEST(NicknameRules, EachPlaceChecksAsItsPlayersExpect) {
    // The two sides of the length limit: 15 letters pass and 16 are too long. The table keeps
    // pointers into these strings, so they must outlive it.
    const std::string fifteen(15, 'a'), sixteen(16, 'a');
    const NicknameCase cases[] = {
        {"Alpha_9", nullptr, nullptr, nullptr},
        {"棋王小龍", nullptr, nullptr, nullptr},
        {"Nguyễn", nullptr, nullptr, nullptr},
        {"two words", "nickname_invaid_char", nullptr, "nickname_invaid_char"},
        {" leading", "nickname_invaid_char", "nickname_invalid_char", "nickname_invaid_char"},
        {"trailing ", "nickname_invaid_char", "nickname_invalid_char", "nickname_invaid_char"},
        {"a-b", "nickname_invaid_char", "nickname_invalid_char", "nickname_invaid_char"},
        {"smile😀", "nickname_invaid_char", "nickname_invalid_char", "nickname_invaid_char"},
        {"Admin", "nickname_invalid", "nickname_invalid", nullptr},
        {"guest", "nickname_invalid", "nickname_invalid", "nickname_invalid"},
        {"Guest", "nickname_invalid", "nickname_invalid", nullptr},
        {fifteen.c_str(), nullptr, nullptr, nullptr},
        {sixteen.c_str(), "nickname_too_long", "nickname_too_long", "nickname_too_long"},
        {"", "nickname_empty", "nickname_empty", "nickname_empty"},
    };
    // The player id is fixed and not empty, which keeps userid_empty out of the table. Turning no
    // problem into "accepted" gives both outcomes a text to compare and print.
    auto problem = [](NicknameRules rules, const std::string& name) {
        auto p = NicknameProblem(rules, "10000001", name);
        return p ? *p : std::string("accepted");
    };
    for (const NicknameCase& c : cases) {
        EXPECT_EQ(problem(NicknameRules::SettingsPage, c.nickname),
                  c.settingsPage ? c.settingsPage : "accepted")
            << "settings page: \"" << c.nickname << "\"";
        EXPECT_EQ(problem(NicknameRules::NameDialog, c.nickname),
                  c.nameDialog ? c.nameDialog : "accepted")
            << "name dialog: \"" << c.nickname << "\"";
        EXPECT_EQ(problem(NicknameRules::QuickOverlay, c.nickname),
                  c.quickOverlay ? c.quickOverlay : "accepted")
            << "quick overlay: \"" << c.nickname << "\"";
    }
}

TEST(NicknameRules, WithoutAPlayerIdOnlyTheOverlayGoesOn) {
    EXPECT_EQ(NicknameProblem(NicknameRules::SettingsPage, "", "Alpha"), "userid_empty");
    EXPECT_EQ(NicknameProblem(NicknameRules::NameDialog, "", "Alpha"), "userid_empty");
    // The overlay accepts the name even without an id, where the other two stop with userid_empty.
    EXPECT_EQ(NicknameProblem(NicknameRules::QuickOverlay, "", "Alpha"), std::nullopt);
}

TEST(NameGenerator, NamesAreMadeFromTheListsCellsWithTheHeaderAndBlanksLeftOut) {
    NameGenerator names;
    // Each column is read on its own, with cells trimmed and blank ones skipped. The second row
    // has no ending and the third no surname, so the lists end up with 2, 3 and 2 entries and
    // their indexes do not line up.
    names.LoadList("surname,name,ending\r\n陳,小龍,棋王\n林, 阿明 ,\n ,志強,大師\n");
    EXPECT_EQ(names.surnameList, (std::vector<std::string>{"陳", "林"}));
    EXPECT_EQ(names.nameList, (std::vector<std::string>{"小龍", "阿明", "志強"}));
    EXPECT_EQ(names.nameExtList, (std::vector<std::string>{"棋王", "大師"}));

    // The fixed seed gives the same 50 names on each run.
    rules::SeededIntSource random(3);
    bool sawEnding = false, sawSurname = false;
    for (int i = 0; i < 50; ++i) {
        std::string name = names.GetName(random);
        ASSERT_EQ(NicknameProblem(NicknameRules::NameDialog, "1", name), std::nullopt) << name;
        bool ending = name.ends_with("棋王") || name.ends_with("大師");
        bool surname = name.starts_with("陳") || name.starts_with("林");
        // For two bools, not equal means exactly one is true, so a name with both a surname and an
        // ending fails, as does one with neither.
        EXPECT_NE(ending, surname)
            << "either a name and an ending or a surname and a name: " << name;
        sawEnding |= ending;
        sawSurname |= surname;
    }
    EXPECT_TRUE(sawEnding && sawSurname) << "both forms come up";
}

TEST(NameGenerator, AMissingListGivesNoName) {
    NameGenerator names;
    // LoadList is not called here, and the directory does not exist, so GetName has no cells to
    // choose from and must return an empty name.
    names.assetsDir = "/nonexistent";
    rules::SeededIntSource random(1);
    EXPECT_EQ(names.GetName(random), "");
    EXPECT_FALSE(names.Loaded());
}

}  // namespace
}  // namespace profile
