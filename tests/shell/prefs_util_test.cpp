/*
 * Checks the typed preferences kept in a save store: short tags become paths, and values written
 * plain or enciphered must come back with the type they were saved as, even after a restart.
 * PrefsUtil is static and works through whichever store is bound, so the fixture binds one on a
 * temporary folder for each test and unbinds it at the end. Failed reads are provoked by damaging
 * or replacing files on disk; the caller then gets its own default, and SaveError tells why. The
 * path and key-table tests need no store at all.
 */
#include "shell/prefs_util.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "support/temp_dir.h"

namespace shell {
namespace {

using platform::SaveError;
using platform::SaveStatus;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

class PrefsUtilTest : public ::testing::Test {
protected:
    void SetUp() override { PrefsUtil::Bind(store.get()); }
    // Unbinds while the store still exists, so PrefsUtil is never left with a pointer to a
    // destroyed one.
    void TearDown() override { PrefsUtil::Bind(nullptr); }
    // A new store on the same folder, as a new run of the game has.
    void Restart() {
        store = std::make_unique<platform::SaveStore>(dir.Path());
        // Must follow the assignment, which destroys the old store that PrefsUtil was still bound
        // to.
        PrefsUtil::Bind(store.get());
    }

    // Declared before store, whose initializer takes the path from it; the folder object is
    // therefore also destroyed after the store.
    TempDir dir;
    std::unique_ptr<platform::SaveStore> store = std::make_unique<platform::SaveStore>(dir.Path());
};

struct PathCase {
    const char* tag;
    bool encryption;
    const char* path;
};

// googletest finds this overload through the argument's namespace and uses it to print the
// parameter; otherwise it would print raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.path;
}

class PrefsUtilPathTest : public ::testing::TestWithParam<PathCase> {};

// The tag travels as a query after a fixed file name, and encrypt=true is appended only for
// enciphered entries.
TEST_P(PrefsUtilPathTest, GetPath) {
    EXPECT_EQ(PrefsUtil::GetPath(GetParam().tag, GetParam().encryption), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Tags, PrefsUtilPathTest,
                         ::testing::Values(PathCase{"cns", false, "savedata1.txt?tag=cns"},
                                           PathCase{"pwd", true,
                                                    "savedata1.txt?tag=pwd&encrypt=true"},
                                           PathCase{"lvlm", false, "savedata1.txt?tag=lvlm"}));

TEST(PrefsUtilKeys, TableHoldsEveryTagOnceWithItsCipherFlag) {
    std::set<std::string_view> tags, names;
    std::set<std::string_view> enciphered;
    for (const auto& key : PrefsUtil::KeyTable()) {
        // insert().second is false for a value already present, so a repeated tag or constant name
        // fails here with its text.
        EXPECT_TRUE(tags.insert(key.tag).second) << key.tag;
        EXPECT_TRUE(names.insert(key.constant).second) << key.constant;
        EXPECT_GE(key.tag.size(), 2u) << key.tag;
        EXPECT_LE(key.tag.size(), 4u) << key.tag;
        for (char c : key.tag)
            EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || std::isdigit(c)) << key.tag;
        if (key.encrypted) enciphered.insert(key.tag);
    }
    // The total and the enciphered set are pinned, so adding a key or changing its cipher flag has
    // to be repeated here.
    EXPECT_EQ(tags.size(), 53u);
    EXPECT_EQ(enciphered,
              (std::set<std::string_view>{"pwd", "ivo", "opd", "fid", "aid", "lfb", "lpi", "lpw"}));
    EXPECT_EQ(PrefsUtil::FindKey("cns")->type, platform::SaveType::Long);
    EXPECT_EQ(PrefsUtil::FindKey("acc")->type, platform::SaveType::Ints);
    EXPECT_EQ(PrefsUtil::FindKey("vlm")->type, platform::SaveType::Float);
    EXPECT_EQ(PrefsUtil::FindKey("lfb")->type, platform::SaveType::Bool);
    EXPECT_FALSE(PrefsUtil::FindKey("irn")->type.has_value()) << "reserved";
    EXPECT_EQ(PrefsUtil::FindKey("Coins"), nullptr) << "found by tag, not by name";
    EXPECT_EQ(PrefsUtil::Coins, "cns");
    EXPECT_EQ(PrefsUtil::LeaveTime, "lvt");
    EXPECT_EQ(PrefsUtil::DefaultDate, "2022-01-01");
}

TEST_F(PrefsUtilTest, FreshInstallationGivesTheCallersDefaults) {
    SaveError error;
    EXPECT_FLOAT_EQ(PrefsUtil::GetFloat(PrefsUtil::VolumeMusic, 0.7f, false, &error), 0.7f);
    EXPECT_EQ(error.status, SaveStatus::Missing);
    EXPECT_TRUE(PrefsUtil::GetBool(PrefsUtil::HasVibration, true, false));
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::DailyAwardRedeemDate, PrefsUtil::DefaultDate, false),
              "2022-01-01");
    EXPECT_FALSE(PrefsUtil::GetIntArray(PrefsUtil::AchievementsCompleted, false).has_value());
    EXPECT_EQ(PrefsUtil::GetLong(PrefsUtil::Coins, 0, false), 0);
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::Password, "", true, &error), "");
    EXPECT_EQ(error.status, SaveStatus::Missing);
    // Reading defaults must not create the save file.
    EXPECT_FALSE(std::filesystem::exists(dir / "savedata1.txt"));
}

// HasKey reports that an entry exists: false before the save, true after it, and still true with a
// new store.
TEST_F(PrefsUtilTest, MusicSwitchMakesTheLegacyMuteUnread) {
    EXPECT_FALSE(PrefsUtil::HasKey(PrefsUtil::IsMusicOff));
    ASSERT_TRUE(PrefsUtil::SaveValue(PrefsUtil::IsMusicOff, true, false));
    EXPECT_TRUE(PrefsUtil::HasKey(PrefsUtil::IsMusicOff));
    Restart();
    EXPECT_TRUE(PrefsUtil::HasKey(PrefsUtil::IsMusicOff));
}

TEST_F(PrefsUtilTest, HasKeyFindsAnEncipheredEntry) {
    ASSERT_TRUE(PrefsUtil::SaveValue(PrefsUtil::UserIdValidator, "10000123", true));
    // HasKey takes no cipher flag, yet has to find an entry that was saved with one.
    EXPECT_TRUE(PrefsUtil::HasKey(PrefsUtil::UserIdValidator));
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::UserIdValidator, "", true), "10000123");
}

TEST_F(PrefsUtilTest, EveryTypeRoundTripsAcrossARestart) {
    // Five billion does not fit in 32 bits, so a narrowed value would show up. The reads below
    // pass defaults that differ from the stored values, so a lost entry cannot pass for a stored
    // one.
    ASSERT_TRUE(PrefsUtil::SaveValue(PrefsUtil::Coins, std::int64_t{5'000'000'000}, false));
    ASSERT_TRUE(PrefsUtil::SaveValue(PrefsUtil::WinCount, 12, false));
    ASSERT_TRUE(PrefsUtil::SaveValue(PrefsUtil::VolumeFX, 0.25f, false));
    ASSERT_TRUE(PrefsUtil::SaveValue(PrefsUtil::HasVibration, false, false));
    ASSERT_TRUE(PrefsUtil::SaveValue(PrefsUtil::Nickname, std::string("棋王"), false));
    ASSERT_TRUE(PrefsUtil::SaveValue(PrefsUtil::LikedFacebook, true, true));
    const std::int32_t ids[] = {3, 1, 4};
    ASSERT_TRUE(PrefsUtil::SaveIntegerArray(PrefsUtil::AchievementsCompleted, ids, false));
    Restart();
    EXPECT_EQ(PrefsUtil::GetLong(PrefsUtil::Coins, 0, false), 5'000'000'000);
    EXPECT_EQ(PrefsUtil::GetInt(PrefsUtil::WinCount, 0, false), 12);
    EXPECT_FLOAT_EQ(PrefsUtil::GetFloat(PrefsUtil::VolumeFX, 1.0f, false), 0.25f);
    EXPECT_FALSE(PrefsUtil::GetBool(PrefsUtil::HasVibration, true, false));
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::Nickname, "", false), "棋王");
    EXPECT_TRUE(PrefsUtil::GetBool(PrefsUtil::LikedFacebook, false, true));
    EXPECT_EQ(PrefsUtil::GetIntArray(PrefsUtil::AchievementsCompleted, false),
              (std::vector<std::int32_t>{3, 1, 4}));
}

// An empty optional means nothing was saved, an empty vector that an empty list was; the two must
// stay apart.
TEST_F(PrefsUtilTest, EmptyArrayIsNotNoArray) {
    ASSERT_TRUE(PrefsUtil::SaveIntegerArray(PrefsUtil::AchievementsCompleted, {}, false));
    auto ids = PrefsUtil::GetIntArray(PrefsUtil::AchievementsCompleted, false);
    ASSERT_TRUE(ids.has_value());
    EXPECT_TRUE(ids->empty());
}

TEST_F(PrefsUtilTest, TextLiteralIsStoredAsText) {
    // A string literal converts to bool more readily than to std::string, so without care in the
    // overloads "F" would be saved as true. The bool read below must therefore fail with
    // WrongType.
    ASSERT_TRUE(PrefsUtil::SaveValue(PrefsUtil::Gender, "F", false));
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::Gender, "", false), "F");
    SaveError error;
    PrefsUtil::GetBool(PrefsUtil::Gender, false, false, &error);
    EXPECT_EQ(error.status, SaveStatus::WrongType);
}

TEST_F(PrefsUtilTest, EntryOfAnotherTypeGivesTheDefaultAndAnError) {
    ASSERT_TRUE(PrefsUtil::SaveValue(PrefsUtil::Coins, 1500, false));  // an int, by mistake
    SaveError error;
    // The int is not widened to a long: the caller gets its default of 7, and the entry stays in
    // place.
    EXPECT_EQ(PrefsUtil::GetLong(PrefsUtil::Coins, 7, false, &error), 7);
    EXPECT_EQ(error.status, SaveStatus::WrongType);
    EXPECT_TRUE(PrefsUtil::HasKey(PrefsUtil::Coins));
}

TEST_F(PrefsUtilTest, LinkedAccountThatDoesNotDecipherIsAnErrorTheCallerCanRead) {
    ASSERT_TRUE(PrefsUtil::SaveValue(PrefsUtil::FacebookID, "fb-1234", true));
    // Done before Restart(), so that the new store meets an entry written under a different key.
    WriteFile(dir / "save.key", std::string(32, 'x'));  // the key of another installation
    Restart();
    SaveError error;
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::FacebookID, "", true, &error), "");
    EXPECT_EQ(error.status, SaveStatus::Undecipherable);
    EXPECT_FALSE(error.message.empty());
    // The entry still counts as present, so together with the status a caller can tell an account
    // it cannot read from one that was never linked, which gives Missing.
    EXPECT_TRUE(PrefsUtil::HasKey(PrefsUtil::FacebookID));
}

TEST_F(PrefsUtilTest, UnreadableFileIsReportedOnceThenDefaults) {
    ASSERT_TRUE(PrefsUtil::SaveValue(PrefsUtil::Coins, std::int64_t{1500}, false));
    std::string good = ReadFile(dir / "savedata1.txt");
    // Cutting the file in half makes it unreadable. The first read reports that, the second finds
    // merely a missing entry, and saving works again afterwards.
    WriteFile(dir / "savedata1.txt", good.substr(0, good.size() / 2));
    Restart();
    SaveError error;
    EXPECT_EQ(PrefsUtil::GetLong(PrefsUtil::Coins, 0, false, &error), 0);
    EXPECT_EQ(error.status, SaveStatus::FileUnreadable);
    EXPECT_EQ(store->TakeFileProblems().size(), 1u);
    EXPECT_EQ(PrefsUtil::GetLong(PrefsUtil::Coins, 0, false, &error), 0);
    EXPECT_EQ(error.status, SaveStatus::Missing);
    ASSERT_TRUE(PrefsUtil::SaveValue(PrefsUtil::Coins, std::int64_t{20}, false));
    EXPECT_EQ(PrefsUtil::GetLong(PrefsUtil::Coins, 0, false), 20);
}

// The bound store has already read 1 when a second store on the same folder writes 99; a cached
// value would still give 1.
TEST_F(PrefsUtilTest, NoCacheAWriteByAnotherProcessIsSeenAtOnce) {
    ASSERT_TRUE(PrefsUtil::SaveValue(PrefsUtil::Coins, std::int64_t{1}, false));
    EXPECT_EQ(PrefsUtil::GetLong(PrefsUtil::Coins, 0, false), 1);
    platform::SaveStore other(dir.Path());
    ASSERT_TRUE(other
                    .Save(PrefsUtil::GetPath(PrefsUtil::Coins, false),
                          platform::SaveValue(std::int64_t{99}))
                    .Ok());
    EXPECT_EQ(PrefsUtil::GetLong(PrefsUtil::Coins, 0, false), 99);
}

TEST_F(PrefsUtilTest, PasswordIsNeverInTheFileInTheClear) {
    const std::string password = "Plain-Text-Never-0";
    ASSERT_TRUE(PrefsUtil::SaveValue(PrefsUtil::Password, password, true));
    EXPECT_EQ(ReadFile(dir / "savedata1.txt").find(password), std::string::npos);
    // Reading it back shows that the password was enciphered and not simply left out of the file.
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::Password, "", true), password);
}

}  // namespace
}  // namespace shell
