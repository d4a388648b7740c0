// The game's analytics events and remote values against a real hanvel-server: events made
// while the server is away wait on disk, across runs, and arrive in order once it is back.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "integration/headless_client.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace {

using testing_support::HeadlessClient;
using testing_support::MakeTempDir;
using testing_support::TestServer;

struct StoredEvent {
    long long seq;
    std::string name, params;
};

std::vector<StoredEvent> StoredEvents(const TestServer& server) {
    std::vector<StoredEvent> events;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(server.DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT seq, name, params FROM events ORDER BY seq", -1, &st,
                               nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                events.push_back({sqlite3_column_int64(st, 0),
                                  reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                  reinterpret_cast<const char*>(sqlite3_column_text(st, 2))});
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return events;
}

class AnalyticsTest : public ::testing::Test {
protected:
    std::string dataDir = MakeTempDir("analytics");
    void TearDown() override { std::filesystem::remove_all(dataDir); }

    std::unique_ptr<HeadlessClient> StartClient(const TestServer& server) {
        auto client = std::make_unique<HeadlessClient>(
            dataDir, "127.0.0.1:" + std::to_string(server.Port()),
            std::vector<std::string>{"--web", "127.0.0.1:" + std::to_string(server.HttpPort())});
        auto dump = client->WaitUntil("analytics.ready", "true");
        EXPECT_TRUE(dump && (*dump)["analytics"]["ready"] == true) << (dump ? dump->dump() : "");
        // Without the game server the menu asks to reconnect first: not now.
        client->Send("wait-real 1");
        dump = client->Dump();
        const nlohmann::json& dialogs = (*dump)["dialogs"];
        if (std::find(dialogs.begin(), dialogs.end(), "DialogServerError") != dialogs.end())
            client->Send("tap BtnServerErrorNo\nwait 1");
        return client;
    }
    // The main menu's news button reports itself; the panel it opens is closed again.
    static void News(HeadlessClient& client) {
        client.Send("tap BtnNews\nwait 0.5\ntap btnClose\nwait 1");
    }
    // Runs the game's clock on until the queue is empty (a minute of game time at most).
    static nlohmann::json SendAll(HeadlessClient& client) {
        std::optional<nlohmann::json> dump;
        for (int i = 0; i < 12; ++i) {
            client.Send("wait 11");
            client.Send("wait-real 0.5");
            dump = client.Dump();
            if (!dump || (*dump)["analytics"]["queued"] == 0) break;
        }
        return dump ? *dump : nlohmann::json();
    }
};

TEST_F(AnalyticsTest, EventsMadeWhileTheServerIsAwayArriveInOrderOnceItIsBack) {
    TestServer server;
    ASSERT_TRUE(server.Start());
    server.Stop();  // its ports are known; nothing answers on them now

    {
        auto client = StartClient(server);
        News(*client);
        News(*client);
        client->Send("wait 6");  // the batch goes, and finds nobody
        client->Send("wait-real 1");
        auto dump = client->Dump();
        ASSERT_TRUE(dump);
        EXPECT_GE((*dump)["analytics"]["queued"].get<int>(), 2) << dump->dump();
        EXPECT_EQ((*dump)["analytics"]["sent"], 0);
        client->Send("quit");
    }
    ASSERT_TRUE(std::filesystem::exists(dataDir + "/analytics.json"));

    // The next run still has them, and sends them once the server is back.
    auto client = StartClient(server);
    News(*client);
    ASSERT_TRUE(server.Restart());
    nlohmann::json dump = SendAll(*client);
    EXPECT_EQ(dump["analytics"]["queued"], 0) << dump.dump();
    News(*client);
    dump = SendAll(*client);
    EXPECT_EQ(dump["analytics"]["queued"], 0) << dump.dump();
    EXPECT_EQ(dump["analytics"]["dropped"], 0);

    std::vector<StoredEvent> stored = StoredEvents(server);
    ASSERT_FALSE(stored.empty());
    std::vector<std::string> presses;
    for (size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].seq, static_cast<long long>(i)) << "no event lost or doubled";
        if (stored[i].name == "main_menu_btn") presses.push_back(stored[i].params);
    }
    EXPECT_EQ(presses, std::vector<std::string>(4, R"({"type":"news"})")) << dump.dump();
    EXPECT_EQ(dump["analytics"]["nextSeq"], stored.size());
}

TEST_F(AnalyticsTest, ABrokenQueueFileIsKeptAsideAndTheRunGoesOn) {
    TestServer server;
    ASSERT_TRUE(server.Start());
    { std::ofstream(dataDir + "/analytics.json") << "{\"iid\": \"x\", \"queue\": [tru"; }
    auto client = StartClient(server);
    News(*client);
    nlohmann::json dump = SendAll(*client);
    EXPECT_EQ(dump["analytics"]["queued"], 0) << dump.dump();
    bool keptAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir))
        keptAside |= entry.path().filename().string().rfind("analytics.json.broken-", 0) == 0;
    EXPECT_TRUE(keptAside) << "the unreadable file is kept for a look, not overwritten";
    std::vector<StoredEvent> stored = StoredEvents(server);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored[0].seq, 0) << "a new installation id numbers from 0";
    EXPECT_EQ(dump["analytics"]["sent"], stored.size());
}

TEST_F(AnalyticsTest, RemoteValuesFetchedInOneRunAreActiveInTheNext) {
    TestServer server(nlohmann::json{
        {"web",
         {{"remoteConfig", {{"bk_redeem_max_times", "3"}, {"daily_reward_video", "250"}}}}}});
    ASSERT_TRUE(server.Start());
    {
        auto client = StartClient(server);
        client->Send("wait-real 1");
        auto dump = client->Dump();
        ASSERT_TRUE(dump);
        EXPECT_EQ((*dump)["analytics"]["remote"]["daily_reward_video"], "250") << dump->dump();
        client->Send("quit");
    }
    server.Stop();
    // With the server away, the next run reads what the last one activated.
    auto client = StartClient(server);
    client->Send("wait-real 1");
    auto dump = client->Dump();
    ASSERT_TRUE(dump);
    EXPECT_EQ((*dump)["analytics"]["remote"]["bk_redeem_max_times"], "3") << dump->dump();
}

}  // namespace
