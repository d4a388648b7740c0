// hanvel-loadgen against a real server: a short, small run must pair every client,
// relay in both directions and report without errors.

#include <gtest/gtest.h>

#include "support/test_server.h"

namespace {

TEST(LoadgenTest, ASmallRunPairsRelaysAndReports) {
    testing_support::TestServer server(nlohmann::json::parse(R"({"match": {"relayRooms": true}})"));
    ASSERT_TRUE(server.Start()) << server.Log();
    std::string cmd = std::string(HANVEL_BIN_DIR) + "/hanvel-loadgen --port " +
                      std::to_string(server.Port()) +
                      " --clients 6 --rate 300 --duration 0.5 --warmup 0.2 --run t1 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    int status = pclose(p);
    ASSERT_EQ(WEXITSTATUS(status), 0) << out;
    auto r = nlohmann::json::parse(out.substr(out.find('{')));
    EXPECT_EQ(r["logged_in"], 6);
    EXPECT_EQ(r["pairs"], 3);
    EXPECT_EQ(r["errors"], 0);
    EXPECT_GT(r["rtt_samples"].get<int>(), 0);
    // Every move is relayed to both players and acknowledged, relayed to both again.
    EXPECT_GT(r["relayed_per_second"].get<double>(),
              2 * r["requests_per_second"].get<double>() * 0.8);
    EXPECT_GT(r["rtt_ms"]["p50"].get<double>(), 0.0);
}

TEST(LoadgenTest, RefusesAnAddressThatIsNotLoopback) {
    std::string cmd =
        std::string(HANVEL_BIN_DIR) + "/hanvel-loadgen --host 192.0.2.1 --clients 2 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    int status = pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(out.find("not a loopback"), std::string::npos) << out;
}

}  // namespace
