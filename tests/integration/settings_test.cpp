// The settings page against a real hanvel-server serving both ports: the nickname goes
// through the web API and the server's rules, the language switches every shown text, and
// the privacy page shows the server's policy.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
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

std::string StoredNickname(const TestServer& server, const std::string& playerId) {
    std::string nickname = "<none>";
    sqlite3* db = nullptr;
    // Read-only, so the helper cannot change the running server's data, and a missing file is an
    // error instead of being created empty.
    if (sqlite3_open_v2(server.DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT nickname FROM accounts WHERE player_id = ?", -1, &st,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, playerId.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW)
                nickname = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        // Finalizing a null statement does nothing, so a failed prepare needs no branch of its
        // own. It has to come before the close, which refuses while a statement is still open.
        sqlite3_finalize(st);
    }
    // Outside the if, because SQLite usually hands out a connection even when opening fails, and
    // that one must be closed too.
    sqlite3_close(db);
    return nickname;
}

// GoogleTest builds a new fixture for each test, so the tests share neither a server nor client
// directories. Within one test, several clients may talk to the same server.
class SettingsTest : public ::testing::Test {
protected:
    TestServer server{
        nlohmann::json{{"web",
                        {{"privacyFile", std::string(HANVEL_SOURCE_DIR) +
                                             "/assets/privacy/privacy_{lang}.txt"}}}}};
    std::vector<std::string> dirs;

    void SetUp() override { ASSERT_TRUE(server.Start()); }
    // Runs after the test body has returned and its local clients are destroyed, so no directory
    // is removed under a client the test still holds.
    void TearDown() override {
        for (const auto& d : dirs) std::filesystem::remove_all(d);
    }

    // A logged-in English client on the settings page.
    std::unique_ptr<HeadlessClient> OpenSettings() {
        dirs.push_back(MakeTempDir("settings"));
        // The temporary stream closes at the end of this statement, so the language is on disk
        // before the client is constructed.
        std::ofstream(dirs.back() + "/language") << "English\n";
        auto client = std::make_unique<HeadlessClient>(
            dirs.back(), "127.0.0.1:" + std::to_string(server.Port()),
            std::vector<std::string>{"--web", "127.0.0.1:" + std::to_string(server.HttpPort())});
        auto dump = client->WaitUntil("loggedIn", "true");
        EXPECT_TRUE(dump && (*dump)["loggedIn"] == true);
        client->Send("wait 1\ntap BtnSettings\nwait 1");
        dump = client->Dump();
        EXPECT_TRUE(dump && (*dump)["page"] == "Settings") << (dump ? dump->dump() : "");
        return client;
    }
    // Replaces the nickname field's text, confirms, and waits for the web API's answer.
    static nlohmann::json Confirm(HeadlessClient& client, const std::string& nickname) {
        client.Send("tap InputNickname");
        // Enough backspaces for an old name of up to 24 characters; anything left over would mix
        // with the newly typed one.
        for (int i = 0; i < 24; ++i) client.Send("key backspace\nwait 0.02");
        // The name runs to the end of its command line, so "two words" arrives with its space. The
        // wait-real between the two waits gives the server real time to answer before the dump is
        // taken.
        client.Send("type " + nickname + "\ntap BtnConfirm\nwait 0.5\nwait-real 1\nwait 1");
        auto dump = client.Dump();
        return dump ? *dump : nlohmann::json();
    }
    // The message dialog's text, as one line (the label wraps it).
    static std::string Message(const nlohmann::json& dump) {
        std::string text = dump["labels"].value("lblMessage", "<none>");
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text;
    }
    // Compares whole entries, method and query string included, so "GET /x?a=1" does not match
    // "GET /x?a=1&b=2".
    static bool Asked(const nlohmann::json& dump, const std::string& request) {
        const nlohmann::json& http = dump["http"];
        return std::find(http.begin(), http.end(), request) != http.end();
    }
};

// Two clients on one server, the first still held while the second asks. Three names are followed:
// "Alpha9" is stored, "alpha9" is refused as taken, and "two words" is stopped in the client.
TEST_F(SettingsTest, ANicknameIsCheckedSavedByTheServerAndRefusedWhenTaken) {
    auto first = OpenSettings();
    nlohmann::json dump = Confirm(*first, "Alpha9");
    EXPECT_EQ(Message(dump), "Profile updated!") << dump.dump();
    // The id the client reports for itself is the key into the server's table, which ties the
    // shown result to the stored row.
    const std::string firstId = dump["settings"].value("userId", "");
    EXPECT_EQ(StoredNickname(server, firstId), "Alpha9");
    first->Send("tap btnYes\nwait 1");
    dump = *first->Dump();
    EXPECT_EQ(dump["page"], "MainMenu") << "the message's button returns to the main menu";
    EXPECT_EQ(dump["labels"].value("lblPlayerName", ""), "Alpha9");

    auto second = OpenSettings();
    // Differs from the first name only in case, so the refusal shows that the check for taken
    // names ignores case.
    dump = Confirm(*second, "alpha9");
    EXPECT_EQ(Message(dump), "This nickname is already taken.") << dump.dump();
    EXPECT_EQ(dump["page"], "Settings") << "a refused name stays on the page";
    const std::string secondId = dump["settings"].value("userId", "");
    EXPECT_NE(StoredNickname(server, secondId), "alpha9");

    second->Send("tap btnYes\nwait 1");
    // The dump is still the one from the refused "alpha9", taken before btnYes was tapped. Closing
    // the message and confirming "two words" must therefore together add no request.
    size_t asked = dump["http"].size();
    dump = Confirm(*second, "two words");
    EXPECT_EQ(Message(dump),
              "Nicknames may only use letters, digits and underscores, with no spaces.");
    EXPECT_EQ(dump["http"].size(), asked) << "a name the page refuses is never sent";
}

TEST_F(SettingsTest, ALanguageButtonSwitchesEveryShownTextAtOnceAndIsKept) {
    auto client = OpenSettings();
    client->Send("tap BtnTab2\nwait 0.5\ntap BtnSChinese\nwait 0.5");
    nlohmann::json dump = *client->Dump();
    EXPECT_EQ(dump["settings"]["language"], "SimplifiedChinese");
    EXPECT_EQ(dump["labels"].value("BtnTab1/Label", ""), "个人资料") << dump.dump();
    EXPECT_EQ(dump["labels"].value("lblTitle", ""), "设置");
    client->Send("tap BtnConfirm\nwait 1");
    dump = *client->Dump();
    EXPECT_EQ(dump["page"], "MainMenu") << "an unchanged nickname goes straight back";
    EXPECT_EQ(dump["labels"].value("BtnOnlinePlay/Label", ""), "线上对战") << dump.dump();
    client->Send("quit");
    // The file OpenSettings wrote "English" into, so any other word found here was written by the
    // client. Reading with >> drops the line end.
    std::ifstream saved(dirs.back() + "/language");
    std::string language;
    saved >> language;
    EXPECT_EQ(language, "SimplifiedChinese");
}

TEST_F(SettingsTest, ThePrivacyPageShowsTheServersPolicyAndGoesBackToTheSettings) {
    auto client = OpenSettings();
    client->Send("tap BtnTab3\nwait 0.5\ntap BtnPrivacyPolicy\nwait 1\nwait-real 1\nwait 0.5");
    nlohmann::json dump = *client->Dump();
    EXPECT_EQ(dump["page"], "Privacy");
    EXPECT_TRUE(Asked(dump, "GET /hanvel/privacy_policy.php?lang=tc")) << dump.dump();
    // A search limited to position 0 can match only at the start, so 0 means the text begins with
    // "Hanvel"; anything else gives npos.
    EXPECT_EQ(dump["labels"].value("lblContent", "").rfind("Hanvel", 0), 0u) << dump.dump();
    client->Send("key back\nwait 1");
    dump = *client->Dump();
    EXPECT_EQ(dump["page"], "Settings");
}

// Builds its own server, because the fixture's one is configured with the policy files of the
// source tree.
TEST(SettingsPrivacyTest, APolicyTheServerCannotGiveIsSaidNotLoadedForEver) {
    // The server's policy file is missing: its answer is an error.
    TestServer server(
        nlohmann::json{{"web", {{"privacyFile", "/nonexistent/privacy_{lang}.txt"}}}});
    ASSERT_TRUE(server.Start());
    const std::string dir = MakeTempDir("settings");
    std::ofstream(dir + "/language") << "vi\n";
    {
        // The inner block destroys the client before its directory is removed below.
        HeadlessClient client(
            dir, "127.0.0.1:" + std::to_string(server.Port()),
            std::vector<std::string>{"--web", "127.0.0.1:" + std::to_string(server.HttpPort())});
        ASSERT_TRUE(client.WaitUntil("loggedIn", "true"));
        client.Send("wait 2\ntap BtnSettings\nwait 1\ntap BtnTab3\nwait 0.5\ntap BtnPrivacyPolicy");
        client.Send("wait 1\nwait-real 1\nwait 0.5");
        nlohmann::json dump = *client.Dump();
        EXPECT_EQ(dump["page"], "Privacy") << dump.dump();
        std::string shown = dump["labels"].value("lblContent", "");
        std::replace(shown.begin(), shown.end(), '\n', ' ');  // wrapped to the page
        EXPECT_EQ(shown, "Chưa tải được chính sách riêng tư. Vui lòng thử lại sau.") << dump.dump();
        client.Send("key back\nwait 1");
        EXPECT_EQ((*client.Dump())["page"], "Settings") << "the page still goes back";
        client.Send("quit");
    }
    std::filesystem::remove_all(dir);
}

TEST_F(SettingsTest, TheQuickOverlayChecksItsOwnWayAndSendsAChangedNickname) {
    auto client = OpenSettings();
    client->Send("tap BtnCancel\nwait 1\ntap BtnTmpSetting\nwait 1");
    // The counterpart of Confirm for the overlay: BtnClose both submits the name and closes, so a
    // refused name has to keep the overlay open.
    auto set = [&](const std::string& nickname) {
        client->Send("tap InputNickname");
        for (int i = 0; i < 24; ++i) client->Send("key backspace\nwait 0.02");
        client->Send("type " + nickname + "\ntap BtnClose\nwait 0.5\nwait-real 1\nwait 1");
        auto dump = client->Dump();
        return dump ? *dump : nlohmann::json();
    };
    nlohmann::json dump = set("x y");
    EXPECT_EQ(Message(dump),
              "Nicknames may only use letters, digits and underscores, with no spaces.");
    // This label serves as the sign that the overlay is open: present after the refusal, gone
    // after "Quick7".
    EXPECT_TRUE(dump["labels"].contains("BtnHTP/Label")) << "the overlay stays open";
    client->Send("tap button1\nwait 1");
    dump = set("Quick7");
    EXPECT_FALSE(dump["labels"].contains("BtnHTP/Label")) << "closed";
    EXPECT_EQ(dump["labels"].value("lblPlayerName", ""), "Quick7") << dump.dump();
    const std::string id = dump["myId"].get<std::string>();
    EXPECT_EQ(StoredNickname(server, id), "Quick7");
}

}  // namespace
