// Social linking against a real hanvel-server and two real installations: the server
// decides whose account a social account is, the second installation moves onto the first
// one's account (and stays there across restarts), and unlinking brings it back.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "integration/headless_client.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace {

using testing_support::HeadlessClient;
using testing_support::MakeTempDir;
using testing_support::TestServer;

std::string LinkedAccount(const TestServer& server, const std::string& socialId) {
    std::string player = "<none>";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(server.DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT player_id FROM social_accounts WHERE social_id = ?", -1,
                               &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, socialId.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW)
                player = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return player;
}

// A data directory stands for an installation: a second client on the same directory is a restart,
// one on the other directory a different installation. Both directories stay until TearDown, so
// what a client saved outlives its quit.
class SocialLinkTest : public ::testing::Test {
protected:
    TestServer server;
    std::string dirA = MakeTempDir("social-a"), dirB = MakeTempDir("social-b");

    void SetUp() override { ASSERT_TRUE(server.Start()); }
    void TearDown() override {
        std::filesystem::remove_all(dirA);
        std::filesystem::remove_all(dirB);
    }

    std::unique_ptr<HeadlessClient> Start(const std::string& dir) {
        // Rewrites the language file alone. Whatever else the directory holds stays, which lets a
        // second Start continue the same installation.
        std::ofstream(dir + "/language") << "English\n";
        auto client = std::make_unique<HeadlessClient>(
            dir, "127.0.0.1:" + std::to_string(server.Port()),
            std::vector<std::string>{"--web", "127.0.0.1:" + std::to_string(server.HttpPort())});
        auto dump = client->WaitUntil("loggedIn", "true");
        EXPECT_TRUE(dump && (*dump)["loggedIn"] == true);
        client->Send("wait 1");
        return client;
    }
    static std::string MyId(HeadlessClient& client) {
        auto dump = client.Dump();
        return dump ? (*dump)["myId"].get<std::string>() : "<no dump>";
    }
    // From the settings page: confirm the link, sign in as socialId, and wait for the new
    // login that follows a link.
    static nlohmann::json Link(HeadlessClient& client, const std::string& socialId) {
        client.Send(
            "tap BtnSettings\nwait 1\ntap BtnLoginWithFacebook\nwait 1\ntap button1\nwait 1");
        client.Send("tap InputSocialId\ntype " + socialId + "\ntap InputSocialName\ntype Alice");
        // loggedIn is already true before the link, so WaitUntil alone could be met by the old
        // login. These waits, two of them in real time, let the server answer and the new login
        // begin first.
        client.Send("tap BtnSignIn\nwait 0.5\nwait-real 1\nwait 1\nwait-real 1");
        auto dump = client.WaitUntil("loggedIn", "true");
        client.Send("wait 1");
        dump = client.Dump();
        return dump ? *dump : nlohmann::json();
    }
};

// The ids go like this: idA links alice.w and the row names idA; the second installation starts as
// idB, links the same social id and reports idA, also after a restart; unlinking gives idB back
// while the row still names idA.
TEST_F(SocialLinkTest, ASecondInstallationMovesOntoTheLinkedAccountAndUnlinkingBringsItBack) {
    std::string idA, idB;
    {
        auto a = Start(dirA);
        idA = MyId(*a);
        nlohmann::json dump = Link(*a, "alice.w");
        EXPECT_EQ(dump["myId"], idA) << "a social account of nobody is linked to this player";
        EXPECT_EQ(LinkedAccount(server, "alice.w"), idA);
        a->Send("quit");
    }
    auto b = Start(dirB);
    // Has to be read before the link: afterwards the client reports idA, and there would be
    // nothing to compare the unlinked id with.
    idB = MyId(*b);
    // With equal ids the checks below could pass without any move, so the test stops here.
    ASSERT_NE(idA, idB);
    nlohmann::json dump = Link(*b, "alice.w");
    EXPECT_EQ(dump["myId"], idA) << "the server named the first account: the second moves onto it"
                                 << dump.dump();
    EXPECT_EQ(dump["loggedIn"], true) << "logged in again with the secret the server gave";
    b->Send("quit");
    // Destroys the old client before the next one starts on the same directory; a plain assignment
    // would start the new one first.
    b.reset();

    // A restart logs in as the linked account again.
    b = Start(dirB);
    EXPECT_EQ(MyId(*b), idA);

    // Unlinking (settings, then the main menu's confirmation) returns to the first id.
    b->Send("tap BtnSettings\nwait 1\ntap BtnFacebookLogout\nwait 1\ntap button1\nwait 1");
    dump = *b->WaitUntil("loggedIn", "true");
    b->Send("wait 1");
    EXPECT_EQ(MyId(*b), idB) << "unlinked, the installation is its own first account again";
    EXPECT_EQ(LinkedAccount(server, "alice.w"), idA) << "the link itself stays the server's";
}

// Cancels in the sign-in form, after the link was already confirmed with button1, so the earlier
// step alone must not leave a row in the server's table.
TEST_F(SocialLinkTest, ACancelledSignInKeepsTheIdentityAndLeavesTheMenuUsable) {
    auto a = Start(dirA);
    std::string id = MyId(*a);
    a->Send("tap BtnSettings\nwait 1\ntap BtnLoginWithFacebook\nwait 1\ntap button1\nwait 1");
    a->Send("tap BtnCancel\nwait 1");
    auto dump = a->Dump();
    ASSERT_TRUE(dump);
    EXPECT_EQ((*dump)["myId"], id);
    EXPECT_EQ((*dump)["page"], "MainMenu");
    EXPECT_EQ(LinkedAccount(server, "alice.w"), "<none>");
    // A reference into the dump, so the dump must not be replaced while this is in use.
    const nlohmann::json& dialogs = (*dump)["dialogs"];
    EXPECT_EQ(std::find(dialogs.begin(), dialogs.end(), "DialogLoading"), dialogs.end())
        << "the busy indicator is gone: " << dump->dump();
}

}  // namespace
