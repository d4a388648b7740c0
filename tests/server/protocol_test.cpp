// Bad input closes only the connection that sent it, with a logged reason.

#include <gtest/gtest.h>

#include <random>

#include "support/frames.h"
#include "support/test_server.h"

namespace {

using testing_support::Frame;
using testing_support::RawClient;
using testing_support::RawFrame;
using testing_support::TestServer;
using wire::MessageKind;
namespace k = wire::key;

// The well-behaved client gets its "ctz" answer: the server carries on.
void ExpectAlive(RawClient& c) {
    c.Send(MessageKind::ExtensionRequest, wire::Object().PutUtfString(k::Command, "ctz"));
    auto r = c.WaitFor(MessageKind::ExtensionResponse);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r->body.GetUtfString(k::Command), "ctz");
}

TEST(ProtocolTest, BadInputClosesOnlyTheOffendingConnection) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    RawClient good(server.Port());
    ASSERT_EQ(good.Login("guest", "good-client-secret-123")->kind, MessageKind::LoginOk);

    wire::Object wrongType;
    wrongType.PutInt(k::UserName, 5).PutUtfString(k::Password, "1").PutUtfString(k::Zone, "Hanvel");
    struct Case {
        const char* name;
        bool loginFirst;
        std::string bytes;
        const char* reason;  // in the Disconnect frame and the log
    };
    const Case cases[] = {
        {"oversized length", false, std::string("\x7f\xff\xff\xff", 4), "exceeds the limit"},
        {"zero length", false, std::string(4, '\0'), "length 0"},
        {"unknown kind", false, RawFrame(77, std::string(2, '\0')), "unknown message kind 77"},
        {"broken object", false, RawFrame(1, std::string("\x00\x03\x01", 3)), "malformed frame"},
        {"wrong value type", false, Frame(MessageKind::Login, wrongType),
         "\"u\" must be utf, not int"},
        {"missing key", false, Frame(MessageKind::Login, wire::Object()), "Login needs \"u\""},
        {"server message from a client", false, Frame(MessageKind::LoginOk, wire::Object()),
         "not a client message"},
        {"request before login", false,
         Frame(MessageKind::JoinRoom, wire::Object().PutInt(k::RoomId, 1)), "before login"},
        {"wrong type after login", true,
         Frame(MessageKind::ExtensionRequest,
               wire::Object().PutUtfString(k::Command, "gm").PutUtfString(k::RoomId, "1")),
         "\"r\" must be int"},
    };
    for (const Case& c : cases) {
        RawClient bad(server.Port());
        if (c.loginFirst) {
            ASSERT_EQ(bad.Login("guest", "bad-client-secret-123")->kind, MessageKind::LoginOk);
        }
        bad.SendBytes(c.bytes);
        std::string reason;
        EXPECT_TRUE(bad.WaitClosed(3000, &reason)) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        ExpectAlive(good);
    }
    std::string log = server.Log();
    for (const Case& c : cases) EXPECT_NE(log.find(c.reason), std::string::npos) << c.name;
}

TEST(ProtocolTest, RandomAndTruncatedFramesLeaveOthersServed) {
    TestServer server(nlohmann::json::parse(R"({"limits": {"loginTimeoutSeconds": 1}})"));
    ASSERT_TRUE(server.Start()) << server.Log();
    RawClient good(server.Port());
    ASSERT_EQ(good.Login("guest", "good-client-secret-123")->kind, MessageKind::LoginOk);
    std::mt19937 rng(7);
    for (int i = 0; i < 20; ++i) {
        RawClient bad(server.Port());
        std::string junk(1 + rng() % 200, '\0');
        for (char& ch : junk) ch = static_cast<char>(rng());
        bad.SendBytes(junk);
        bad.Abort();
    }
    // A frame cut short and left hanging: the server waits for the rest, then times
    // the silent connection out, without harm to anyone else.
    RawClient hanging(server.Port());
    std::string login =
        Frame(MessageKind::Login, hanging.LoginMessage("guest", "abcdefghijkl").body);
    hanging.SendBytes(login.substr(0, login.size() / 2));
    ExpectAlive(good);
    std::string reason;
    EXPECT_TRUE(hanging.WaitClosed(4000, &reason));
    EXPECT_EQ(reason, "no login in time");
    ExpectAlive(good);
}

TEST(ProtocolTest, IdleConnectionsAreClosedWithAnIdleReason) {
    TestServer server(nlohmann::json::parse(R"({"limits": {"idleTimeoutSeconds": 1}})"));
    ASSERT_TRUE(server.Start()) << server.Log();
    RawClient c(server.Port());
    ASSERT_EQ(c.Login("guest", "idle-client-secret-1")->kind, MessageKind::LoginOk);
    std::string reason;
    EXPECT_TRUE(c.WaitClosed(4000, &reason));
    EXPECT_NE(reason.find("idle"), std::string::npos) << reason;
}

TEST(ProtocolTest, KeepAliveIsAnsweredWhenAsked) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    RawClient c(server.Port());
    c.Send(MessageKind::KeepAlive, wire::Object().PutBool(k::Query, true));
    EXPECT_TRUE(c.WaitFor(MessageKind::KeepAlive));
}

TEST(ProtocolTest, FloodingClientIsClosed) {
    TestServer server(nlohmann::json::parse(R"({"limits": {"maxRequestsPerSecond": 50}})"));
    ASSERT_TRUE(server.Start()) << server.Log();
    RawClient c(server.Port());
    std::string burst;
    for (int i = 0; i < 200; ++i) burst += Frame(MessageKind::KeepAlive, wire::Object());
    c.SendBytes(burst);
    std::string reason;
    EXPECT_TRUE(c.WaitClosed(3000, &reason));
    EXPECT_EQ(reason, "too many requests");
}

// A burst of requests read in large chunks: the replies queued in one turn go out
// together in large sends. Every reply arrives whole, and the connection stays open.
TEST(ProtocolTest, ABurstOfRepliesArrivesWhole) {
    TestServer server(nlohmann::json::parse(
        R"({"limits": {"maxRequestsPerSecond": 100000, "maxOutputBytes": 1048576}})"));
    ASSERT_TRUE(server.Start()) << server.Log();
    RawClient c(server.Port());
    constexpr int kQueries = 20000;
    std::string burst;
    for (int i = 0; i < kQueries; ++i)
        burst += Frame(MessageKind::KeepAlive, wire::Object().PutBool(k::Query, true));
    c.SendBytes(burst);
    for (int i = 0; i < kQueries; ++i) {
        wire::Message m;
        ASSERT_EQ(c.Receive(m), RawClient::Result::Got) << "reply " << i << "\n" << server.Log();
        ASSERT_EQ(m.kind, MessageKind::KeepAlive) << "reply " << i;
    }
    c.Send(MessageKind::KeepAlive, wire::Object().PutBool(k::Query, true));
    EXPECT_TRUE(c.WaitFor(MessageKind::KeepAlive));
}

// A client that stops reading while two threads queue output to it (its own
// keep-alive answers on its connection's strand, private messages from the zone's)
// is closed alone once its backlog passes the limit; the sender carries on.
TEST(ProtocolTest, AClientThatStopsReadingIsClosedWhileTwoThreadsWriteToIt) {
    TestServer server(nlohmann::json::parse(R"({"threads": 4, "limits": {
        "maxOutputBytes": 131072, "maxRequestsPerSecond": 100000, "maxTextLength": 20000}})"));
    ASSERT_TRUE(server.Start()) << server.Log();
    // Connections go to the loops in turn: the zone's strand runs on the first loop,
    // so each victim sits on another. Three victims, so that a race shows in one run.
    RawClient sender(server.Port());
    ASSERT_EQ(sender.Login("guest", "sender-client-secret-1")->kind, MessageKind::LoginOk);
    std::string queries;
    for (int i = 0; i < 4000; ++i)
        queries += Frame(MessageKind::KeepAlive, wire::Object().PutBool(k::Query, true));
    for (int victimNumber = 0; victimNumber < 3; ++victimNumber) {
        RawClient victim(server.Port());
        victim.SetReceiveBuffer(1024);
        auto v = victim.Login("guest", "victim-client-secret-1");
        ASSERT_TRUE(v && v->kind == MessageKind::LoginOk);
        const std::string message =
            Frame(MessageKind::PrivateMessage, wire::Object()
                                                   .PutUtfString(k::Text, std::string(20000, 'x'))
                                                   .PutInt(k::ToUserId, *v->body.GetInt(k::UserId)));
        std::thread flood([&] { victim.SendBytes(queries); });
        // Four at a time (the sender's own copies of one round fit its buffer), reading
        // the copies between, so that only the victim falls behind; once the victim is
        // gone no copies come back.
        constexpr int kPerRound = 4, kRounds = 400;
        int copies = 0;
        for (int round = 0; round < kRounds && copies == round * kPerRound; ++round) {
            std::string some;
            for (int i = 0; i < kPerRound; ++i) some += message;
            sender.SendBytes(some);
            for (int i = 0; i < kPerRound && sender.WaitFor(MessageKind::PrivateMessageReceived, 1000);
                 ++i)
                ++copies;
        }
        flood.join();
        EXPECT_LT(copies, kPerRound * kRounds) << "the victim was never closed";
        // The server's side: the victim is closed. (The victim itself may wait long
        // for the close, behind what its tiny window still has to take.)
        auto closed = [&] {
            std::string log = server.Log();
            int n = 0;
            for (size_t at = log.find("output buffer over its limit"); at != std::string::npos;
                 at = log.find("output buffer over its limit", at + 1))
                ++n;
            return n;
        };
        for (int wait = 0; wait < 50 && closed() <= victimNumber; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(closed(), victimNumber + 1) << copies << " copies\n" << server.Log();
        ExpectAlive(sender);
    }
}

TEST(ProtocolTest, PlainTcpOnAPublicAddressNeedsInsecure) {
    TestServer server(nlohmann::json::object(), {"--bind", "0.0.0.0"});
    EXPECT_FALSE(server.Start());
    EXPECT_NE(server.Log().find("--insecure"), std::string::npos) << server.Log();
}

TEST(ProtocolTest, ABadZoneStringStopsTheStart) {
    TestServer server(nlohmann::json::parse(R"({"zones": ["1#NR1#a#b#100#50#N#T"]})"));
    EXPECT_FALSE(server.Start());
    EXPECT_NE(server.Log().find("not 9"), std::string::npos) << server.Log();
}

}  // namespace
