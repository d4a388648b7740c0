// The treasure box of the main menu against a real hanvel-server: the server's clock (its
// test clock moved with the admin command) decides a take, the box only shows its answer.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "integration/headless_client.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace {

using testing_support::HeadlessClient;
using testing_support::MakeTempDir;
using testing_support::TestServer;

struct Installation {
    std::string dir = MakeTempDir("client");
    ~Installation() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

bool HasDialog(const nlohmann::json& dump, const std::string& name) {
    for (const auto& d : dump["dialogs"])
        if (d == name) return true;
    return false;
}

int CountLedger(const TestServer& server, const std::string& id, const std::string& type) {
    std::string out;
    server.Admin({"ledger", id}, &out);
    int n = 0;
    for (std::size_t at = out.find(type); at != std::string::npos; at = out.find(type, at + 1))
        ++n;
    return n;
}

TEST(TreasureBoxTest, RefusedBeforeFourHoursByTheServersClockAndPaidAfter) {
    TestServer server(nlohmann::json{{"economy", {{"testClock", true}}}});
    ASSERT_TRUE(server.Start()) << server.Log();
    Installation inst;
    HeadlessClient client(inst.dir, "127.0.0.1:" + std::to_string(server.Port()));
    auto dump = client.WaitUntil("loggedIn", "true");
    ASSERT_TRUE(dump && (*dump)["loggedIn"] == true) << client.Stderr() << server.Log();
    const std::string id = (*dump)["myId"];
    const long long start = (*dump)["coins"];

    // Never taken: expired, without the expiry message; tapping it restarts the count-down.
    dump = client.WaitUntil("treasureBox.status", "Expired");
    ASSERT_TRUE(dump && dump->contains("treasureBox")) << client.Stderr();
    EXPECT_EQ((*dump)["treasureBox"]["status"], "Expired");
    EXPECT_EQ((*dump)["treasureBox"]["message"], "");
    client.Send("tap btnTreasureBoxAction");
    dump = client.WaitUntil("treasureBox.status", "CountingDown");
    ASSERT_TRUE(dump) << client.Stderr();
    ASSERT_EQ((*dump)["treasureBox"]["status"], "CountingDown") << client.Stderr() << server.Log();
    EXPECT_GT((*dump)["treasureBox"]["secondsLeft"].get<int>(), 14390);
    EXPECT_LE((*dump)["treasureBox"]["secondsLeft"].get<int>(), 14400);
    // Hours without a leading zero, then minutes and seconds with two digits.
    const int left = (*dump)["treasureBox"]["secondsLeft"];
    char shown[16];
    std::snprintf(shown, sizeof shown, "%d:%02d:%02d", left / 3600, left / 60 % 60, left % 60);
    EXPECT_EQ((*dump)["labels"]["lblTreasureBoxTimer"], shown);

    // Counting down: a tap explains the box and asks the server nothing.
    client.Send("tap btnTreasureBox");
    dump = client.WaitUntil("dialogs", "DialogTreasureBox");
    ASSERT_TRUE(dump && HasDialog(*dump, "DialogTreasureBox")) << client.Stderr();
    client.Send("wait 0.5");
    dump = client.Dump();
    ASSERT_TRUE(dump);
    EXPECT_EQ((*dump)["labels"]["lblDialogTimer"],
              (*dump)["labels"]["lblTreasureBoxTimer"]);
    client.Send("tap btnClose\nwait 1");
    dump = client.Dump();
    ASSERT_TRUE(dump);
    EXPECT_FALSE(HasDialog(*dump, "DialogTreasureBox"));

    // Four hours later on this phone only: the box is full, the server refuses the take.
    client.Send("background 14400");
    dump = client.WaitUntil("treasureBox.status", "ReadyToTakeCoins");
    ASSERT_TRUE(dump);
    ASSERT_EQ((*dump)["treasureBox"]["status"], "ReadyToTakeCoins") << client.Stderr();
    client.Send("tap btnTreasureBoxAction");
    dump = client.WaitUntil("dialogs", "DialogMessage2");
    ASSERT_TRUE(dump && HasDialog(*dump, "DialogMessage2")) << client.Stderr() << server.Log();
    EXPECT_EQ((*dump)["coins"], start);
    EXPECT_EQ((*dump)["treasureBox"]["status"], "ReadyToTakeCoins");
    EXPECT_EQ(CountLedger(server, id, "tb_take"), 0);
    client.Send("tap button1\nwait 1");
    dump = client.Dump();
    ASSERT_TRUE(dump);
    EXPECT_FALSE(HasDialog(*dump, "DialogMessage2"));
    EXPECT_EQ((*dump)["treasureBox"]["waiting"], false);

    // Four hours later on the server too: the take pays the server's amount.
    ASSERT_EQ(server.Admin({"clock-offset", "14400"}), 0);
    client.Send("tap btnTreasureBoxAction");
    dump = client.WaitUntil("treasureBox.status", "CountingDown");
    ASSERT_TRUE(dump);
    EXPECT_EQ((*dump)["treasureBox"]["status"], "CountingDown") << client.Stderr() << server.Log();
    EXPECT_EQ((*dump)["coins"], start + 500);
    EXPECT_EQ(CountLedger(server, id, "tb_take"), 1);
    EXPECT_EQ(client.Quit(), 0);
}

}  // namespace
