// The identity a login sends, read from a real save store: which state each kind of damage
// gives, and that no state but a fresh installation's writes a secret or a validator.

#include "online/saved_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/save_file.h"
#include "shell/prefs_util.h"
#include "support/temp_dir.h"

namespace {

using online::ReadSavedIdentity;
using online::SavedIdentity;
using platform::SaveStore;
using platform::SaveValue;
using shell::PrefsUtil;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using State = SavedIdentity::State;

// Builds installations in different states of damage and checks which identity a login would get
// from each. A case writes its files through one store, which is closed before a second store
// opens the same folder and ReadSavedIdentity runs on it. The plain user id, its sealed validator
// and the sealed password together decide the state, and the sealed ones need save.key to open.
// The last test goes on from a lost key to a new account. PrefsUtil holds a bare pointer to the
// store, so each test must unbind it.
struct IdentityCase {
    const char* name;
    // Builds the installation in dir through store (which stays bound).
    std::function<void(const std::filesystem::path& dir, SaveStore& store)> make;
    State state;
    const char* loginId;  // when Ready or Mismatch
};

void PrintTo(const IdentityCase& c, std::ostream* os) {
    *os << c.name;
}

// Gives the entry name for a tag, so that the cases can write straight to a store while PrefsUtil
// has none bound.
std::string P(std::string_view tag, bool sealed) {
    return PrefsUtil::GetPath(tag, sealed);
}

// An installation that registered as player 100001.
void Registered(const std::filesystem::path&, SaveStore& store) {
    // The id is saved twice, plain here and sealed as the validator below; the cases rely on the
    // two being equal at first. A failed ASSERT leaves only this helper, and the calling case
    // carries on.
    ASSERT_TRUE(store.Save(P(PrefsUtil::UserId, false), SaveValue(std::string("100001"))).Ok());
    ASSERT_TRUE(
        store.Save(P(PrefsUtil::UserIdValidator, true), SaveValue(std::string("100001"))).Ok());
    ASSERT_TRUE(
        store.Save(P(PrefsUtil::Password, true), SaveValue(std::string("the-secret"))).Ok());
}

class SavedIdentityTest : public ::testing::TestWithParam<IdentityCase> {
protected:
    // The bound store is a local of the test body and already gone by now, so the pointer must not
    // survive into the next test.
    void TearDown() override { PrefsUtil::Bind(nullptr); }
    TempDir dir;
};

TEST_P(SavedIdentityTest, ReadsTheStateAndReplacesNothingThatDoesNotOpen) {
    const IdentityCase& c = GetParam();
    {
        // The inner scope closes this store before the next one opens, so the reading starts from
        // what is on disk and not from anything held in memory.
        SaveStore maker(dir.Path());
        c.make(dir.Path(), maker);
    }
    auto store = std::make_unique<SaveStore>(dir.Path());
    PrefsUtil::Bind(store.get());
    // Taken after the store has opened, so a difference found later comes from ReadSavedIdentity.
    std::string before = ReadFile(dir / "savedata1.txt");
    SavedIdentity identity = ReadSavedIdentity();
    EXPECT_EQ(identity.state, c.state) << identity.message;
    // The other states give no id to log in with, and their rows carry an empty text that is not
    // compared.
    if (c.state == State::Ready || c.state == State::Mismatch) {
        EXPECT_EQ(identity.loginId, c.loginId);
    }
    if (c.state != State::Ready) {
        EXPECT_FALSE(identity.message.empty());
    }
    // This covers KeyLost, SecretLost and FileUnreadable: writing a new secret there would replace
    // one that might still be recovered. Ready is left out because a fresh installation does
    // write.
    if (c.state != State::Ready && c.state != State::Mismatch) {
        EXPECT_EQ(ReadFile(dir / "savedata1.txt"), before) << "nothing written";
    }
    EXPECT_EQ(identity.message.find("the-secret"), std::string::npos) << "never the secret";
}

INSTANTIATE_TEST_SUITE_P(
    Installations, SavedIdentityTest,
    ::testing::Values(IdentityCase{"Fresh", [](const auto&, SaveStore&) {}, State::Ready, "guest"},
                      IdentityCase{"Registered", Registered, State::Ready, "100001"},
                      IdentityCase{"KeyRemoved",
                                   [](const std::filesystem::path& d, SaveStore& s) {
                                       // Registering first matters: with sealed entries present a
                                       // missing key means KeyLost, whereas the Fresh row has
                                       // neither and is Ready as "guest".
                                       Registered(d, s);
                                       std::filesystem::remove(d / "save.key");
                                   },
                                   State::KeyLost, ""},
                      IdentityCase{"KeyReplaced",
                                   [](const std::filesystem::path& d, SaveStore& s) {
                                       Registered(d, s);
                                       // A readable key of 32 characters, but not the one the
                                       // entries were sealed with, so they do not open.
                                       WriteFile(d / "save.key", std::string(32, 'k'));
                                   },
                                   State::KeyLost, ""},
                      IdentityCase{"KeyTruncated",
                                   [](const std::filesystem::path& d, SaveStore& s) {
                                       Registered(d, s);
                                       WriteFile(d / "save.key", "0123456789");
                                   },
                                   State::KeyLost, ""},
                      IdentityCase{"KeyAFolder",
                                   [](const std::filesystem::path& d, SaveStore& s) {
                                       Registered(d, s);
                                       // The key file has to go first, because a folder cannot be
                                       // created under a name that a file holds.
                                       std::filesystem::remove(d / "save.key");
                                       std::filesystem::create_directory(d / "save.key");
                                   },
                                   State::KeyLost, ""},
                      IdentityCase{"KeyLostBeforeTheFirstReply",
                                   [](const std::filesystem::path& d, SaveStore& s) {
                                       // Registered a secret, but no id came back yet.
                                       ASSERT_TRUE(s.Save(P(PrefsUtil::Password, true),
                                                          SaveValue(std::string("the-secret")))
                                                       .Ok());
                                       // No user id exists in this case. The sealed password alone
                                       // must keep the installation from passing as a fresh one.
                                       std::filesystem::remove(d / "save.key");
                                   },
                                   State::KeyLost, ""},
                      IdentityCase{"SecretEntryLost",
                                   [](const std::filesystem::path& d, SaveStore& s) {
                                       Registered(d, s);
                                       // The key and the validator still work and only the
                                       // password entry is gone, which is reported as SecretLost
                                       // and not filled with a new secret.
                                       ASSERT_TRUE(s.Remove(P(PrefsUtil::Password, true)).Ok());
                                   },
                                   State::SecretLost, ""},
                      IdentityCase{"PlainIdLost",
                                   [](const std::filesystem::path& d, SaveStore& s) {
                                       Registered(d, s);
                                       // The validator still holds 100001, so the id is taken from
                                       // there and the state stays Ready.
                                       ASSERT_TRUE(s.Remove(P(PrefsUtil::UserId, false)).Ok());
                                   },
                                   State::Ready, "100001"},
                      IdentityCase{"IdEditedByHand",
                                   [](const std::filesystem::path& d, SaveStore& s) {
                                       Registered(d, s);
                                       // The plain id now says 999 and the validator 100001. The
                                       // result is Mismatch, and loginId carries the plain one,
                                       // 999.
                                       ASSERT_TRUE(s.Save(P(PrefsUtil::UserId, false),
                                                          SaveValue(std::string("999")))
                                                       .Ok());
                                   },
                                   State::Mismatch, "999"},
                      IdentityCase{"FileAFolder",
                                   [](const std::filesystem::path& d, SaveStore&) {
                                       std::filesystem::create_directory(d / "savedata1.txt");
                                   },
                                   State::FileUnreadable, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Coins are saved unsealed, so they can outlive the key. After StartNewAccount the identity reads
// as a guest's while the 1500 coins remain.
TEST(SavedIdentityNewAccount, GivesUpTheOldIdentityAfterKeepingACopy) {
    TempDir dir;
    {
        SaveStore maker(dir.Path());
        Registered(dir.Path(), maker);
        ASSERT_TRUE(maker.Save(P(PrefsUtil::Coins, false), SaveValue(std::int64_t{1500})).Ok());
    }
    std::filesystem::remove(dir / "save.key");
    SaveStore store(dir.Path());
    PrefsUtil::Bind(&store);
    // Confirms the starting point, so that the later Ready is the work of StartNewAccount.
    ASSERT_EQ(ReadSavedIdentity().state, State::KeyLost);
    std::string error;
    ASSERT_TRUE(online::StartNewAccount(&error)) << error;
    SavedIdentity fresh = ReadSavedIdentity();
    EXPECT_EQ(fresh.state, State::Ready);
    EXPECT_EQ(fresh.loginId, "guest");
    EXPECT_EQ(PrefsUtil::GetLong(PrefsUtil::Coins, 0, false), 1500) << "the rest stays";
    // Exactly one copy of the old save file is kept, under a name that begins with this prefix.
    EXPECT_EQ(testing_support::CountFiles(dir.Path(), "savedata1.txt.given-up-"), 1);
    // The store is a local of this test, so it must be unbound before it goes out of scope.
    PrefsUtil::Bind(nullptr);
}

}  // namespace
