// The client's start-up requests to the web API: a real hanvel-server serving the game port
// and the web port, and real headless hanvel clients.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "integration/headless_client.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace {

using testing_support::HeadlessClient;
using testing_support::MakeTempDir;
using testing_support::TestServer;

// The titles differ so that a shown one tells which text the server picked: sc and en carry a
// suffix, tc is bare, and vi has no entry. The id is what a test changes to make the news count as
// new.
nlohmann::json NewsSettings(const std::string& id) {
    return {{"web",
             {{"news",
               {{"id", id},
                {"title",
                 {{"tc", "Festival news"}, {"sc", "Festival news sc"}, {"en", "Festival news en"}}},
                {"text",
                 {{"tc", "Double coins today"},
                  {"sc", "Double coins today sc"},
                  {"en", "Double coins today en"}}},
                {"auto", true}}}}}};
}

std::vector<std::string> WebOption(const TestServer& server) {
    return {"--web", "127.0.0.1:" + std::to_string(server.HttpPort())};
}

bool Asked(const nlohmann::json& dump, const std::string& request) {
    const nlohmann::json& http = dump["http"];
    return std::find(http.begin(), http.end(), request) != http.end();
}

// Dumps until `reached` holds (seconds of real time at most); the last dump.
template <class F>
std::optional<nlohmann::json> DumpUntil(HeadlessClient& client, F reached, int seconds = 10) {
    // The steady clock keeps the time limit right even when the system clock is set.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::optional<nlohmann::json> dump;
    while (std::chrono::steady_clock::now() < deadline) {
        dump = client.Dump();
        // A client that gives no dump ends the wait at once. A timeout returns its last dump just
        // as a success does, so a caller that depends on the condition must check it again.
        if (!dump || reached(*dump)) return dump;
        // The pause of 0.2 s limits the default 10 s to about 50 dumps.
        client.Send("wait-real 0.2");
    }
    return dump;
}

std::optional<nlohmann::json> DumpOnceAsked(HeadlessClient& client, const std::string& request,
                                            int seconds = 10) {
    return DumpUntil(
        client, [&](const nlohmann::json& d) { return Asked(d, request); }, seconds);
}

// Empty when no lblTitle label is shown, which the tests read as no news being open.
std::string NewsTitle(const nlohmann::json& dump) {
    return dump["labels"].value("lblTitle", "");
}

// Holds no running server, since the tests configure their own; the server member is just the
// address prefix that a port is appended to. Clients started one after another in a test share
// dataDir and so act as restarts of one installation.
class WebClientTest : public ::testing::Test {
protected:
    std::string server = "127.0.0.1:";
    std::string dataDir = MakeTempDir("webclient");
    void TearDown() override { std::filesystem::remove_all(dataDir); }
};

// The language is written to the client's file and also becomes the suffix of the test's name, so
// it must be unique and made of letters, digits or underscores. The query is the exact text
// expected after the question mark.
struct LanguageCase {
    const char* language;
    const char* query;
    const char* title;
};

class VersionQueryTest : public WebClientTest,
                         public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(VersionQueryTest, TheVersionCheckAsksWithTheClientsVersionAndLanguage) {
    TestServer web(NewsSettings("n-" + std::string(GetParam().language)));
    ASSERT_TRUE(web.Start());
    // Written before the client is constructed, since its version request at start-up already
    // carries the language.
    std::ofstream(dataDir + "/language") << GetParam().language << "\n";
    HeadlessClient client(dataDir, server + std::to_string(web.Port()), WebOption(web));
    std::string request = std::string("GET /hanvel/get_info.php?") + GetParam().query;
    auto dump = DumpOnceAsked(client, request);
    ASSERT_TRUE(dump);
    EXPECT_TRUE(Asked(*dump, request)) << dump->dump();
    // The answer is the server's news in that language: the query arrived as sent.
    dump = DumpUntil(client, [](const nlohmann::json& d) { return !NewsTitle(d).empty(); });
    ASSERT_TRUE(dump);
    EXPECT_EQ(NewsTitle(*dump), GetParam().title) << dump->dump();
}

// TraditionalChinese and vi expect the same title, so for these two it is the query that tells the
// cases apart.
INSTANTIATE_TEST_SUITE_P(
    Languages, VersionQueryTest,
    ::testing::Values(LanguageCase{"SimplifiedChinese", "dev=A&ver=39&lan=sc", "Festival news sc"},
                      LanguageCase{"TraditionalChinese", "dev=A&ver=39&lan=tc", "Festival news"},
                      LanguageCase{"English", "dev=A&ver=39&lan=en", "Festival news en"},
                      // No news text in Vietnamese: the traditional Chinese one.
                      LanguageCase{"vi", "dev=A&ver=39&lan=vi", "Festival news"}),
    [](const ::testing::TestParamInfo<LanguageCase>& info) { return info.param.language; });

// Each run builds a new server but keeps dataDir, so it is the client that has to remember a seen
// id: n1 opens, n1 again stays shut, n2 opens.
TEST_F(WebClientTest, ANewsItemOpensByItselfOnceAndANewOneOpensAgain) {
    const std::string ask = "GET /hanvel/get_info.php?dev=A&ver=39&lan=tc";
    std::ofstream(dataDir + "/language") << "TraditionalChinese\n";
    auto run = [&](const std::string& newsId) {
        TestServer web(NewsSettings(newsId));
        EXPECT_TRUE(web.Start());
        HeadlessClient client(dataDir, server + std::to_string(web.Port()), WebOption(web));
        // The returned dump is dropped; the call is here to wait until the request has gone out.
        DumpOnceAsked(client, ask);
        // The answer takes a loopback round trip; the panel opens 0.4 s of animation later.
        client.Send("wait-real 2");
        auto dump = client.Dump();
        client.Send("quit");
        // "<no dump>" differs from the empty title, so a lost client is not taken for one that
        // showed no news.
        return dump ? NewsTitle(*dump) : "<no dump>";
    };
    EXPECT_EQ(run("n1"), "Festival news") << "first start: the news opens by itself";
    EXPECT_EQ(run("n1"), "") << "the same news never opens by itself again";
    EXPECT_EQ(run("n2"), "Festival news") << "a news item of another id opens";
}

TEST_F(WebClientTest, TheDeviceIdIsPostedWithTheLoginTokenAndOnlyUntilItWasTaken) {
    const std::string post = "POST /hanvel/update_device_id.php";
    TestServer web;
    ASSERT_TRUE(web.Start());
    // Each call destroys its client on return while the one server lives on, so what the second
    // start knows of the first comes from dataDir or the server.
    auto start = [&] {
        HeadlessClient client(dataDir, server + std::to_string(web.Port()), WebOption(web));
        auto dump = client.WaitUntil("loggedIn", "true");
        EXPECT_TRUE(dump && (*dump)["loggedIn"] == true);
        client.Send("wait 22");  // the device id goes 21.5 s after start
        dump = DumpOnceAsked(client, post, 5);
        bool asked = dump && Asked(*dump, post);
        // Quitting earlier could lose the answer, and the next start would then post the id again.
        client.Send("wait-real 1");  // its answer
        client.Dump();
        client.Send("quit");
        return asked;
    };
    EXPECT_TRUE(start()) << "the first start posts the device id";
    // Only an accepted post (2xx, so the token was right) marks it sent.
    EXPECT_FALSE(start()) << "the server took it: a later start does not post it again";
}

struct UpdateCase {
    const char* name;
    // Both are weighed against the client's version 39: 40 with minimum 0 offers an update, while
    // 40 with minimum 40 demands it, because 39 is below the minimum.
    int latest, minimum;
    // noButton is true when the dialog has a "no" button, not when it lacks one: Newer expects
    // true, Forced false. For Current it is not read, because the test returns once no dialog is
    // expected.
    bool dialog, noButton;
    const char* message;
};

class NewVersionTest : public WebClientTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(NewVersionTest, TheVersionAnswerDecidesTheNewVersionDialog) {
    const UpdateCase& c = GetParam();
    TestServer web(
        nlohmann::json{{"web", {{"latestVersionCode", c.latest}, {"minVersionCode", c.minimum}}}});
    ASSERT_TRUE(web.Start());
    std::ofstream(dataDir + "/language") << "English\n";
    HeadlessClient client(dataDir, server + std::to_string(web.Port()), WebOption(web));
    DumpOnceAsked(client, "GET /hanvel/get_info.php?dev=A&ver=39&lan=tc");
    client.Send("wait-real 1.5");
    auto dump = client.Dump();
    ASSERT_TRUE(dump);
    const nlohmann::json& dialogs = (*dump)["dialogs"];
    bool shown =
        std::find(dialogs.begin(), dialogs.end(), "DialogNewVersionFound") != dialogs.end();
    EXPECT_EQ(shown, c.dialog) << dump->dump();
    if (!c.dialog) return;
    const nlohmann::json& labels = (*dump)["labels"];
    std::string message = labels.value("lblMessage", "");
    std::replace(message.begin(), message.end(), '\n', ' ');  // as the label wraps it
    EXPECT_EQ(message, c.message);
    // The button's label may be listed under its bare key or under one prefixed with the dialog's
    // name; either counts as the button being there.
    EXPECT_EQ(
        labels.contains("btnNo/Label") || labels.contains("DialogNewVersionFound/btnNo/Label"),
        c.noButton)
        << labels.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, NewVersionTest,
    ::testing::Values(UpdateCase{"Current", 39, 0, false, true, ""},
                      UpdateCase{"Newer", 40, 0, true, true,
                                 "A new version is available. Update now?"},
                      UpdateCase{"Forced", 40, 40, true, false,
                                 "A new version is required. Please update to keep playing."}),
    [](const ::testing::TestParamInfo<UpdateCase>& info) { return info.param.name; });

// Login goes through the game port, so it must succeed although the web address does not answer.
// The failed check must also leave no dialog open over the menu.
TEST_F(WebClientTest, NoWebServerLeavesTheMenuWorking) {
    TestServer game;
    ASSERT_TRUE(game.Start());
    // A port with nothing listening: the check fails at once and is only logged.
    HeadlessClient client(dataDir, server + std::to_string(game.Port()), {"--web", "127.0.0.1:1"});
    auto dump = DumpOnceAsked(client, "GET /hanvel/get_info.php?dev=A&ver=39&lan=tc");
    ASSERT_TRUE(dump);
    dump = client.WaitUntil("loggedIn", "true");
    ASSERT_TRUE(dump);
    EXPECT_EQ((*dump)["page"], "MainMenu");
    EXPECT_TRUE((*dump)["dialogs"].empty()) << dump->dump();
}

}  // namespace
