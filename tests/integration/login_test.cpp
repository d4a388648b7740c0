// Connection and login of the game: real hanvel-server processes on loopback with their
// own SQLite files, driven by real headless hanvel clients.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "integration/headless_client.h"
#include "integration/localized_text.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace {

using testing_support::EnglishLine;
using testing_support::HeadlessClient;
using testing_support::MakeTempDir;
using testing_support::ReadFile;
using testing_support::RunTool;
using testing_support::TestServer;

// The English text of a localization key, from the table the client shows, as one line
// (its line breaks as spaces; see Label).
// A fresh installation folder, removed at the end.
struct Installation {
    std::string dir = MakeTempDir("client");
    ~Installation() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string Get(const std::string& tag, bool encrypted = false) const {
        std::string out;
        std::vector<std::string> args = {"--data-dir", dir, "get", tag};
        if (encrypted) args.push_back("--encrypted");
        RunTool("hanvel-save", args, &out);
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }
    int Set(const std::string& tag, const std::string& type, const std::string& value,
            bool encrypted) const {
        std::vector<std::string> args = {"--data-dir", dir, "set", tag, type, value};
        if (encrypted) args.push_back("--encrypted");
        return RunTool("hanvel-save", args);
    }
};

std::string Address(const TestServer& server) {
    return "127.0.0.1:" + std::to_string(server.Port());
}

int CountAccounts(const TestServer& server) {
    sqlite3* db = nullptr;
    int n = -1;
    if (sqlite3_open_v2(server.DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM accounts", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

bool HasDialog(const nlohmann::json& dump, const std::string& name) {
    for (const auto& d : dump["dialogs"])
        if (d == name) return true;
    return false;
}

// A label's text as one line: dialog messages wrap to their width, at a space.
std::string Label(const nlohmann::json& dump, const std::string& name) {
    std::string text = dump["labels"].contains(name) ? dump["labels"][name].get<std::string>() : "";
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Logs a fresh installation in once (registering it) and returns its player id.
std::string Register(const TestServer& server, const Installation& inst) {
    HeadlessClient client(inst.dir, Address(server));
    auto dump = client.WaitUntil("loggedIn", "true");
    client.Quit();
    return dump && (*dump)["loggedIn"] == true ? (*dump)["myId"].get<std::string>() : "";
}

TEST(GameLoginTest, FirstRunRegistersAsGuestAndTheSecondLogsInWithTheSavedIdentity) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Installation inst;

    HeadlessClient first(inst.dir, Address(server));
    auto dump = first.WaitUntil("loggedIn", "true");
    ASSERT_TRUE(dump) << first.Stderr();
    ASSERT_EQ((*dump)["loggedIn"], true) << first.Stderr() << server.Log();
    std::string id = (*dump)["myId"];
    EXPECT_NE(id, "");
    EXPECT_NE(id, "guest");
    EXPECT_EQ((*dump)["coins"], 1000);  // the server's start balance, saved as "cns"
    // Until the player chooses a name, the id is the name (the name prompt looks for it).
    EXPECT_EQ(Label(*dump, "lblPlayerName"), id);
    EXPECT_FALSE(HasDialog(*dump, "DialogLoading"));
    EXPECT_EQ(first.Quit(), 0);

    // The reply's player id became the saved id and its enciphered validator.
    EXPECT_EQ(inst.Get("id"), id);
    EXPECT_EQ(inst.Get("ivo", true), id);
    EXPECT_EQ(inst.Get("opd", true), id);
    EXPECT_EQ(CountAccounts(server), 1);

    // The installation's secret: long, random, and never in the clear anywhere.
    std::string secret = inst.Get("pwd", true);
    EXPECT_GE(secret.size(), 20u);
    std::string saveFile = ReadFile(inst.dir + "/savedata1.txt");
    EXPECT_EQ(saveFile.find(secret), std::string::npos);
    EXPECT_EQ(first.Stderr().find(secret), std::string::npos);
    EXPECT_EQ(server.Log().find(secret), std::string::npos);
    EXPECT_EQ(ReadFile(server.DbPath()).find(secret), std::string::npos);

    // The second run logs in with the saved id and secret: no new account.
    HeadlessClient second(inst.dir, Address(server));
    dump = second.WaitUntil("loggedIn", "true");
    ASSERT_TRUE(dump);
    EXPECT_EQ((*dump)["loggedIn"], true) << second.Stderr();
    EXPECT_EQ((*dump)["myId"], id);
    EXPECT_EQ(Label(*dump, "lblPlayerName"), id) << "the same name at every login";
    EXPECT_EQ(second.Quit(), 0);
    EXPECT_EQ(CountAccounts(server), 1);
    EXPECT_EQ(inst.Get("pwd", true), secret);
}

TEST(GameLoginTest, TwoInstallationsGetTwoAccountsWithTheirOwnSecrets) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Installation a, b;
    std::string idA = Register(server, a), idB = Register(server, b);
    ASSERT_NE(idA, "");
    ASSERT_NE(idB, "");
    EXPECT_NE(idA, idB);
    EXPECT_NE(a.Get("pwd", true), b.Get("pwd", true));
}

TEST(GameLoginTest, AKnownIdWithAnotherSecretIsRefused) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Installation owner, thief;
    std::string id = Register(server, owner);
    ASSERT_NE(id, "");
    // Another installation that knows the id but not the secret.
    ASSERT_EQ(thief.Set("id", "text", id, false), 0);
    ASSERT_EQ(thief.Set("ivo", "text", id, true), 0);
    ASSERT_EQ(thief.Set("pwd", "text", "a-guessed-secret-of-some-length", true), 0);

    HeadlessClient client(thief.dir, Address(server));
    auto dump = client.WaitUntil("dialogs", "DialogServerError");
    ASSERT_TRUE(dump);
    EXPECT_EQ((*dump)["loggedIn"], false);
    EXPECT_TRUE(HasDialog(*dump, "DialogServerError")) << client.Stderr();
    EXPECT_EQ(Label(*dump, "lblServerError"), EnglishLine("login_fail"));
    EXPECT_NE(client.Stderr().find("Login error: "), std::string::npos);
    client.Quit();
    EXPECT_EQ(CountAccounts(server), 1);
}

TEST(GameLoginTest, ASavedIdThatDiffersFromItsValidatorIsNotSent) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Installation inst;
    std::string id = Register(server, inst);
    ASSERT_NE(id, "");
    ASSERT_EQ(inst.Set("id", "text", "999999", false), 0);  // edited by hand

    HeadlessClient client(inst.dir, Address(server));
    auto dump = client.WaitUntil("dialogs", "DialogServerError");
    ASSERT_TRUE(dump);
    EXPECT_EQ(Label(*dump, "lblServerError"), EnglishLine("account_wrong"));
    EXPECT_EQ((*dump)["loggedIn"], false);
    EXPECT_EQ((*dump)["myId"], id);  // the validator won
    client.Quit();
    EXPECT_EQ(inst.Get("id"), id);
    EXPECT_EQ(server.Log().find("999999"), std::string::npos);  // no login was sent
}

// ---- The key of the saved secret lost ---------------------------------------------------

// The sealed lines of the save file ("pwd", "ivo", ...), which no run may replace while the
// key does not open them.
std::string SealedLines(const Installation& inst) {
    std::string bytes = ReadFile(inst.dir + "/savedata1.txt"), out;
    for (size_t start = 0, end; (end = bytes.find('\n', start)) != std::string::npos;
         start = end + 1) {
        std::string line = bytes.substr(start, end - start);
        if (line.find(" sealed ") != std::string::npos) out += line + "\n";
    }
    return out;
}

struct KeyLoss {
    const char* name;
    void (*damage)(const std::string& key);
};

void PrintTo(const KeyLoss& c, std::ostream* os) {
    *os << c.name;
}

class KeyLossLoginTest : public ::testing::TestWithParam<KeyLoss> {};

TEST_P(KeyLossLoginTest, TheAccountIsKeptThePlayerToldAndTheKeyPutBackLogsIn) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Installation inst;
    std::string id = Register(server, inst);
    ASSERT_NE(id, "");
    const std::string key = inst.dir + "/save.key";
    const std::string goodKey = ReadFile(key);
    const std::string sealed = SealedLines(inst);
    ASSERT_NE(sealed.find("pwd text sealed"), std::string::npos);
    GetParam().damage(key);

    HeadlessClient client(inst.dir, Address(server));
    auto dump = client.WaitUntil("dialogs", "DialogSavedIdentityLost");
    ASSERT_TRUE(dump);
    ASSERT_TRUE(HasDialog(*dump, "DialogSavedIdentityLost")) << client.Stderr();
    EXPECT_EQ((*dump)["loggedIn"], false);
    EXPECT_EQ(Label(*dump, "lblTitle"), EnglishLine("save_key_lost_title"));
    EXPECT_EQ(Label(*dump, "lblMessage"), EnglishLine("save_key_lost"));
    EXPECT_EQ(Label(*dump, "lblButton1"), EnglishLine("btn_retry"));
    EXPECT_EQ(Label(*dump, "lblButton2"), EnglishLine("btn_new_account"));
    EXPECT_FALSE(HasDialog(*dump, "DialogLoading"));
    EXPECT_EQ(SealedLines(inst), sealed) << "nothing sealed over the old secret";
    EXPECT_EQ(server.Log().find("Login error"), std::string::npos);
    EXPECT_EQ(CountAccounts(server), 1) << "no new account without the player's choice";

    // Retry while the key is still gone: the same dialog, nothing changed.
    client.Send("wait 1\ntap button1\nwait 3");
    dump = client.WaitUntil("dialogs", "DialogSavedIdentityLost");
    ASSERT_TRUE(dump);
    EXPECT_TRUE(HasDialog(*dump, "DialogSavedIdentityLost")) << client.Stderr();
    EXPECT_EQ(SealedLines(inst), sealed);

    // The player puts the key back and retries: the old account logs in.
    std::filesystem::remove_all(key);
    testing_support::WriteFile(key, goodKey);
    ::chmod(key.c_str(), 0600);
    client.Send("wait 1\ntap button1");
    dump = client.WaitUntil("loggedIn", "true");
    ASSERT_TRUE(dump);
    EXPECT_EQ((*dump)["loggedIn"], true) << client.Stderr() << server.Log();
    EXPECT_EQ((*dump)["myId"], id);
    client.Send("wait 1.5");
    dump = client.Dump();
    ASSERT_TRUE(dump);
    EXPECT_FALSE(HasDialog(*dump, "DialogSavedIdentityLost")) << "gone with its background";
    EXPECT_FALSE(HasDialog(*dump, "DialogServerError"));
    EXPECT_EQ(client.Quit(), 0);
    EXPECT_EQ(CountAccounts(server), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyLossLoginTest,
    ::testing::Values(KeyLoss{"Removed",
                              [](const std::string& key) { std::filesystem::remove(key); }},
                      KeyLoss{"Replaced",
                              [](const std::string& key) {
                                  testing_support::WriteFile(key, std::string(32, 'k'));
                              }},
                      KeyLoss{"Truncated",
                              [](const std::string& key) {
                                  testing_support::WriteFile(key, ReadFile(key).substr(0, 16));
                              }},
                      KeyLoss{"Folder",
                              [](const std::string& key) {
                                  std::filesystem::remove(key);
                                  std::filesystem::create_directory(key);
                              }}),
    [](const ::testing::TestParamInfo<KeyLoss>& info) { return std::string(info.param.name); });

TEST(KeyLossLoginTest, ANewAccountOnlyWhenThePlayerChoosesIt) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Installation inst;
    std::string id = Register(server, inst);
    ASSERT_NE(id, "");
    std::filesystem::remove(inst.dir + "/save.key");

    HeadlessClient client(inst.dir, Address(server));
    auto dump = client.WaitUntil("dialogs", "DialogSavedIdentityLost");
    ASSERT_TRUE(dump && HasDialog(*dump, "DialogSavedIdentityLost")) << client.Stderr();
    client.Send("wait 1\ntap button2");
    dump = client.WaitUntil("loggedIn", "true");
    ASSERT_TRUE(dump);
    ASSERT_EQ((*dump)["loggedIn"], true) << client.Stderr() << server.Log();
    std::string fresh = (*dump)["myId"];
    EXPECT_NE(fresh, id);
    EXPECT_EQ(client.Quit(), 0);
    EXPECT_EQ(CountAccounts(server), 2);
    EXPECT_EQ(inst.Get("id"), fresh);
    EXPECT_EQ(inst.Get("ivo", true), fresh);
    // The old file was kept aside before anything was given up.
    int copies = 0;
    for (const auto& item : std::filesystem::directory_iterator(inst.dir))
        if (item.path().filename().string().rfind("savedata1.txt.given-up-", 0) == 0) ++copies;
    EXPECT_EQ(copies, 1);
}

// One damaged byte in the line of the plain id: the sealed copy restores it, and the same
// account logs in without asking the player anything.
TEST(GameLoginTest, ADamagedIdLineCostsNothing) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Installation inst;
    std::string id = Register(server, inst);
    ASSERT_NE(id, "");
    std::string path = inst.dir + "/savedata1.txt";
    std::string bytes = ReadFile(path);
    size_t line = bytes.find("\nid text plain ");
    ASSERT_NE(line, std::string::npos);
    bytes[bytes.find('\n', line + 1) - 1] ^= 0x01;  // the id's last digit
    testing_support::WriteFile(path, bytes);

    HeadlessClient client(inst.dir, Address(server));
    auto dump = client.WaitUntil("loggedIn", "true");
    ASSERT_TRUE(dump);
    EXPECT_EQ((*dump)["loggedIn"], true) << client.Stderr() << server.Log();
    EXPECT_EQ((*dump)["myId"], id);
    EXPECT_EQ(client.Quit(), 0);
    EXPECT_EQ(CountAccounts(server), 1);
}

// Each login error code of the server reaches its own text, without a reconnect.
struct LoginErrorCase {
    const char* name;
    const char* textKey;
    nlohmann::json config;
    // Runs after the installation registered; may keep a blocker alive in *keep.
    std::function<void(TestServer&, const Installation&, const std::string& id,
                       std::unique_ptr<HeadlessClient>* keep)>
        cause;
};

void PrintTo(const LoginErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class LoginErrorTest : public ::testing::TestWithParam<LoginErrorCase> {};

TEST_P(LoginErrorTest, ReachesTheDialogWithItsText) {
    const LoginErrorCase& c = GetParam();
    TestServer server(c.config);
    ASSERT_TRUE(server.Start()) << server.Log();
    Installation inst;
    std::string id = Register(server, inst);
    ASSERT_NE(id, "");
    std::unique_ptr<HeadlessClient> keep;
    c.cause(server, inst, id, &keep);

    HeadlessClient client(inst.dir, Address(server));
    auto dump = client.WaitUntil("dialogs", "DialogServerError");
    ASSERT_TRUE(dump);
    EXPECT_TRUE(HasDialog(*dump, "DialogServerError")) << client.Stderr() << server.Log();
    EXPECT_EQ(Label(*dump, "lblServerError"), EnglishLine(c.textKey));
    EXPECT_EQ((*dump)["loggedIn"], false);
    EXPECT_FALSE(HasDialog(*dump, "DialogLoading"));

    // Reconnect is off for these codes: Yes only closes the dialog.
    client.Send("wait 1\ntap BtnServerErrorYes\nwait 1.5");
    dump = client.Dump();
    ASSERT_TRUE(dump);
    EXPECT_FALSE(HasDialog(*dump, "DialogServerError"));
    EXPECT_FALSE(HasDialog(*dump, "DialogLoading"));
    EXPECT_EQ((*dump)["loggedIn"], false);
    client.Quit();
}

INSTANTIATE_TEST_SUITE_P(
    Codes, LoginErrorTest,
    ::testing::Values(
        LoginErrorCase{"Banned4", "user_banned", nlohmann::json::object(),
                       [](TestServer& s, const Installation&, const std::string& id, auto*) {
                           ASSERT_EQ(s.Admin({"ban", id}), 0);
                       }},
        LoginErrorCase{"AlreadyLoggedIn6", "already_logged_in", nlohmann::json::object(),
                       [](TestServer& s, const Installation& inst, const std::string&,
                          std::unique_ptr<HeadlessClient>* keep) {
                           // The same installation, copied, is logged in and stays.
                           static Installation copy;
                           std::filesystem::copy(
                               inst.dir, copy.dir,
                               std::filesystem::copy_options::recursive |
                                   std::filesystem::copy_options::overwrite_existing);
                           *keep = std::make_unique<HeadlessClient>(copy.dir, Address(s));
                           auto d = (*keep)->WaitUntil("loggedIn", "true");
                           ASSERT_TRUE(d && (*d)["loggedIn"] == true);
                       }},
        LoginErrorCase{
            "TooManyConnections7", "max_conn",
            // No resume window, so that a run that quit gives its place up.
            nlohmann::json::parse(R"({"limits": {"maxUsers": 1, "reconnectSeconds": 0}})"),
            [](TestServer& s, const Installation&, const std::string&,
               std::unique_ptr<HeadlessClient>* keep) {
                // Another installation takes the zone's only place.
                static Installation other;
                *keep = std::make_unique<HeadlessClient>(other.dir, Address(s));
                auto d = (*keep)->WaitUntil("loggedIn", "true");
                ASSERT_TRUE(d && (*d)["loggedIn"] == true);
            }},
        LoginErrorCase{"Maintenance8", "server_mainten", nlohmann::json::object(),
                       [](TestServer& s, const Installation&, const std::string&, auto*) {
                           ASSERT_EQ(s.Admin({"maintenance", "on"}), 0);
                       }}),
    [](const ::testing::TestParamInfo<LoginErrorCase>& info) { return info.param.name; });

TEST(GameConnectionTest, AKilledServerIsALostConnectionAndALaterReconnectLogsInAgain) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Installation inst;
    std::ofstream(inst.dir + "/settings.json") << R"({"resumeSeconds": 1})";
    HeadlessClient client(inst.dir, Address(server));
    auto dump = client.WaitUntil("loggedIn", "true");
    ASSERT_TRUE(dump && (*dump)["loggedIn"] == true) << client.Stderr();
    std::string id = (*dump)["myId"];

    server.Kill();
    dump = client.WaitUntil("loggedIn", "false", 20);
    ASSERT_TRUE(dump);
    EXPECT_EQ((*dump)["loggedIn"], false);
    EXPECT_NE(client.Stderr().find("Connection lost; reason: "), std::string::npos);
    EXPECT_FALSE(HasDialog(*dump, "DialogServerError"));  // nothing is shown

    ASSERT_TRUE(server.Restart()) << server.Log();
    // The next action that needs the server reconnects: here choosing a zone of the
    // zone list (the first login brought the zones), which then goes on to the lobby.
    client.Send("tap BtnOnlinePlay\nwait 0.2\ntap btnHanvel\nwait 0.2\ntap 0\nwait 0.2");
    dump = client.WaitUntil("loggedIn", "true");
    ASSERT_TRUE(dump);
    EXPECT_EQ((*dump)["loggedIn"], true) << client.Stderr();
    EXPECT_EQ((*dump)["myId"], id);
    EXPECT_EQ(client.Quit(), 0);
}

TEST(GameConnectionTest, AStoppedServerIsAFailedConnectionNotAMissingNetwork) {
    // A port where nothing listens, on a machine that has its network.
    TestServer server;
    ASSERT_TRUE(server.Start());
    std::string address = Address(server);
    server.Stop();
    Installation inst;
    HeadlessClient client(inst.dir, address);
    auto dump = client.WaitUntil("dialogs", "DialogServerError");
    ASSERT_TRUE(dump);
    EXPECT_EQ(Label(*dump, "lblServerError"), EnglishLine("fail_to_connect"));
    EXPECT_FALSE(HasDialog(*dump, "DialogLoading"));

    // Yes tries again: the server is still down, so it is the same failure, not "no internet".
    client.Send("wait 1\ntap BtnServerErrorYes\nwait 1");
    dump = client.WaitUntil("dialogs", "DialogServerError");
    ASSERT_TRUE(dump);
    EXPECT_FALSE(HasDialog(*dump, "DialogNoInternet")) << client.Stderr();
    EXPECT_EQ(Label(*dump, "lblServerError"), EnglishLine("fail_to_connect"));
    EXPECT_NE(client.Stderr().find("Can't connect to server!"), std::string::npos);
    // The ranking button does not claim a missing network either.
    client.Send("wait 1\ntap BtnServerErrorNo\nwait 1.5\ntap BtnRanking\nwait 1");
    dump = client.Dump();
    ASSERT_TRUE(dump);
    EXPECT_FALSE(HasDialog(*dump, "DialogNoInternet"));
    EXPECT_EQ(client.Quit(), 0);
}

// Whether this machine may make a private network namespace with loopback alone.
bool CanRunWithoutNetwork() {
    return std::system("unshare -rn true >/dev/null 2>&1") == 0;
}

TEST(GameConnectionTest, WithoutANetworkTheRetryAndTheRankingButtonSayNoInternet) {
    if (!CanRunWithoutNetwork()) GTEST_SKIP() << "unshare -rn is not permitted here";
    Installation inst;
    // No interface but a loopback that is down: the kernel's tables hold no route.
    HeadlessClient client(inst.dir, "127.0.0.1:9", {}, {"unshare", "-rn"});
    auto dump = client.WaitUntil("dialogs", "DialogServerError");
    ASSERT_TRUE(dump) << client.Stderr();
    EXPECT_EQ(Label(*dump, "lblServerError"), EnglishLine("fail_to_connect"));
    client.Send("wait 1\ntap BtnServerErrorYes\nwait 1");
    dump = client.WaitUntil("dialogs", "DialogNoInternet");
    ASSERT_TRUE(dump);
    EXPECT_TRUE(HasDialog(*dump, "DialogNoInternet")) << client.Stderr();
    EXPECT_EQ(Label(*dump, "lblNoInternet"), EnglishLine("no_internet"));
    client.Send("wait 1\ntap BtnNoInternetOk\nwait 1.5");
    dump = client.Dump();
    ASSERT_TRUE(dump);
    EXPECT_FALSE(HasDialog(*dump, "DialogNoInternet"));

    // The ranking button: the same message, not a toast.
    client.Send("tap BtnRanking\nwait 1");
    dump = client.Dump();
    ASSERT_TRUE(dump);
    EXPECT_TRUE(HasDialog(*dump, "DialogNoInternet")) << client.Stderr();
    EXPECT_EQ(client.Quit(), 0);
}

// ---- The main menu with a live connection --------------------------------------------------

TEST(GameMainMenuTest, AModeratorMessageOverTheExitDialogLeavesTheMenuUsable) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Installation inst;
    HeadlessClient client(inst.dir, Address(server));
    auto dump = client.WaitUntil("loggedIn", "true");
    ASSERT_TRUE(dump && (*dump)["loggedIn"] == true) << client.Stderr();
    client.Send("wait 1\nkey back\nwait 1");
    dump = client.Dump();
    ASSERT_TRUE(dump && HasDialog(*dump, "DialogExit"));

    ASSERT_EQ(server.Admin({"moderator-message", "Server restarts at noon"}), 0);
    dump = client.WaitUntil("dialogs", "DialogMessage");
    ASSERT_TRUE(dump && HasDialog(*dump, "DialogMessage")) << client.Stderr();
    EXPECT_FALSE(HasDialog(*dump, "DialogExit")) << "one dialog at a time";
    client.Send("wait 1\ntap btnYes\nwait 1.5");
    dump = client.Dump();
    ASSERT_TRUE(dump);
    EXPECT_EQ((*dump)["dialogs"], nlohmann::json::array()) << dump->dump();

    // The back key opens the exit dialog again, and No closes it.
    client.Send("key back\nwait 1");
    dump = client.Dump();
    ASSERT_TRUE(dump);
    EXPECT_TRUE(HasDialog(*dump, "DialogExit")) << "the back key is dead";
    client.Send("tap btnNo\nwait 1.5");

    // Local play starts a match: nothing covers the menu.
    client.Send("tap BtnLocalPlay\nwait 1");
    dump = client.Dump();
    ASSERT_TRUE(dump);
    EXPECT_EQ((*dump)["scene"], "Game") << dump->dump();
    EXPECT_EQ(client.Quit(), 0);
}

TEST(GameMainMenuTest, TheLoginRunsTheMainMenusAfterLoginStep) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Installation inst;
    std::string id = Register(server, inst);
    ASSERT_FALSE(id.empty());
    // A stale name in the save file: the after-login step shows the reply's nickname, and
    // the daily reward, never taken, is due.
    ASSERT_EQ(inst.Set("nn", "text", "Stale", false), 0);
    ASSERT_EQ(inst.Set("unm", "bool", "true", false), 0);
    HeadlessClient client(inst.dir, Address(server), {}, {}, /*dailyReminder=*/true);
    auto dump = client.WaitUntil("loggedIn", "true");
    ASSERT_TRUE(dump && (*dump)["loggedIn"] == true) << client.Stderr();
    client.Send("wait 1");
    dump = client.Dump();
    ASSERT_TRUE(dump);
    EXPECT_NE(Label(*dump, "lblPlayerName"), "Stale");
    bool reminded = false;
    for (const auto& d : (*dump)["dialogs"]) reminded = reminded || d == "DialogDailyReward";
    EXPECT_TRUE(reminded) << dump->dump();
    EXPECT_EQ(client.Quit(), 0);
}

TEST(GameMainMenuTest, TimeInTheBackgroundDuringAMatchReachesTheMatch) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Installation inst;
    HeadlessClient client(inst.dir, Address(server));
    auto dump = client.WaitUntil("loggedIn", "true");
    ASSERT_TRUE(dump && (*dump)["loggedIn"] == true) << client.Stderr();
    client.Send("wait 1\ntap BtnLocalPlay\nwait 1");
    dump = client.Dump();
    ASSERT_TRUE(dump && (*dump)["scene"] == "Game" && (*dump)["page"] == "InGame");
    client.Send("background 45\nwait 0.5");
    ASSERT_TRUE(client.Dump());
    std::string err = client.Stderr();
    std::size_t at = err.find("match: back after ");
    ASSERT_NE(at, std::string::npos) << err;
    // The leave time is kept to the second: 45, or 46 when a second ticked meanwhile.
    int seconds = std::atoi(err.c_str() + at + std::string("match: back after ").size());
    EXPECT_GE(seconds, 45);
    EXPECT_LE(seconds, 46);
    EXPECT_EQ(client.Quit(), 0);
}

TEST(GameConnectionTest, TheSettingsFileChoosesTheServerAndABadOneIsReported) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Installation inst;
    std::ofstream(inst.dir + "/settings.json") << R"({"server": ")" << Address(server) << R"("})";
    HeadlessClient client(inst.dir, "");
    auto dump = client.WaitUntil("loggedIn", "true");
    ASSERT_TRUE(dump);
    EXPECT_EQ((*dump)["loggedIn"], true) << client.Stderr();
    client.Quit();

    std::ofstream(inst.dir + "/settings.json") << R"({"server": "localhost:99999"})";
    HeadlessClient bad(inst.dir, "");
    EXPECT_FALSE(bad.Dump(5000));
    EXPECT_EQ(bad.Quit(), 1);
    EXPECT_NE(bad.Stderr().find("settings.json"), std::string::npos);
    EXPECT_NE(bad.Stderr().find("1 to 65535"), std::string::npos);
}

}  // namespace
