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

namespace {

nlohmann::json RunLoadgen(uint16_t port, const std::string& args, std::string* raw) {
    std::string cmd = std::string(HANVEL_BIN_DIR) + "/hanvel-loadgen --port " +
                      std::to_string(port) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    int status = p ? pclose(p) : -1;
    *raw = out + "\nexit " + std::to_string(WEXITSTATUS(status));
    auto brace = out.find('{');
    if (brace == std::string::npos || WEXITSTATUS(status) != 0) return nullptr;
    return nlohmann::json::parse(out.substr(brace));
}

// Matches of both variants through the lobby, the start and the server's checks: every
// random legal move is accepted, matches end and start again, nothing is refused.
TEST(LoadgenTest, MatchesOfBothVariantsPassTheServersChecks) {
    testing_support::TestServer server(nlohmann::json::parse(
        R"({"match": {"relayRooms": true, "maxCommandsPerSecond": 100000, "commandBurst": 100000},
            "limits": {"maxRequestsPerSecond": 1000000},
            "account": {"startCoins": 100000000}})"));
    // The server settles every match, so the players start rich enough that no entry fee
    // ever refuses them during the run.
    ASSERT_TRUE(server.Start()) << server.Log();
    struct Case {
        const char* name;
        const char* args;
    } cases[] = {{"validated", "--matches 4 --duration 1 --warmup 0.2 --run m1"},
                 {"relay only", "--matches 4 --duration 0.5 --warmup 0.2 --run m2 --relay-only"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string raw;
        auto r = RunLoadgen(server.Port(), c.args, &raw);
        ASSERT_FALSE(r.is_null()) << raw;
        EXPECT_EQ(r["mode"], c.name);
        EXPECT_EQ(r["logged_in"], 8);
        EXPECT_EQ(r["errors"], 0);
        EXPECT_EQ(r["matches_timed_out"], 0);
        EXPECT_GE(r["matches_started"].get<int>(), 4);
        EXPECT_GT(r["matches_completed"].get<int>(), 0);
        EXPECT_GT(r["moves_per_second"].get<double>(), 0);
        EXPECT_GT(r["move_rtt_samples"].get<int>(), 0);
        EXPECT_GT(r["move_rtt_ms"]["p99"].get<double>(), 0);
        // The timeline holds every sample once, second by second.
        int64_t inSeconds = 0;
        for (const auto& second : r["move_rtt_by_second"]) {
            inSeconds += second["samples"].get<int64_t>();
            EXPECT_LE(second["p50"].get<double>(), second["p99"].get<double>());
            EXPECT_LE(second["p99"].get<double>(), second["max"].get<double>());
        }
        EXPECT_EQ(inSeconds, r["move_rtt_samples"].get<int64_t>());
    }
    const std::string log = server.Log();
    EXPECT_EQ(log.find("refused"), std::string::npos) << log.substr(0, 4000);
    EXPECT_NE(log.find("(NR1, hidden)"), std::string::npos);
    EXPECT_NE(log.find("(CN1, standard)"), std::string::npos);
}

}  // namespace
