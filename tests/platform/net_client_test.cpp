// The client library against a real hanvel-server process on loopback.

#include "platform/net_client.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/cutting_proxy.h"
#include "support/test_server.h"

namespace {

using platform::NetClient;
using platform::NetEvent;
using platform::NetEventType;
using platform::NetSettings;
using testing_support::TestServer;

// Shared by all logins here. Logging in again under a name the server gave out earlier uses the
// same secret.
const std::string kSecret = "installation-secret-0123456789abcdef";

// Collects the events it is given and pumps the client like the fixed step does.
struct Recorder {
    // Registers one listener for each event type from 0 up to ModeratorMessage, so a type added
    // after that one would not be recorded. The listeners hold this object's address: it must not
    // be copied or moved, and the client must not be pumped after it is gone.
    explicit Recorder(NetClient& c) : client(c) {
        for (int t = 0; t <= static_cast<int>(NetEventType::ModeratorMessage); ++t)
            client.AddEventListener(static_cast<NetEventType>(t), [this](const NetEvent& e) {
                // Events have to arrive on the thread that built the recorder, which is the one
                // that pumps. That is also why the vector needs no lock.
                EXPECT_EQ(std::this_thread::get_id(), owner);
                events.push_back(e);
            });
    }
    // Pumps until an event of this type arrives; returns it.
    std::optional<NetEvent> Await(NetEventType type, int timeoutMs = 5000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            for (size_t i = seen; i < events.size(); ++i) {
                if (events[i].type == type) {
                    // Moves past the match, and so past any other events before it. If RoomAdd and
                    // then RoomJoin are recorded, awaiting RoomJoin first would make RoomAdd
                    // impossible to find, so tests have to await events in the order they arrive.
                    seen = i + 1;
                    return events[i];
                }
            }
            client.ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }
    NetClient& client;
    std::thread::id owner = std::this_thread::get_id();
    std::vector<NetEvent> events;
    size_t seen = 0;
};

// Returns the object by value so that a test can chain a further field onto it, as the first login
// does with "ra".
wire::Object LoginParams(const std::string& secret) {
    return wire::Object()
        .PutInt("vi", 1)
        .PutUtfString("rd", "A")
        .PutUtfString("rdi", "")
        .PutUtfString("pwd", secret);
}

// Short times keep the failure tests quick: giving up on a lost server has to fit into the 5 s
// that Await() allows. The host is left at its default, and tests that need another one set it
// afterwards.
NetSettings Local(uint16_t port) {
    NetSettings s;
    s.port = port;
    s.retrySeconds = 1;
    s.connectTimeoutSeconds = 2;
    return s;
}

TEST(NetClientTest, EventsWaitForThePumpAndThenDriveLoginAndRooms) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    NetClient client(Local(server.Port()));
    Recorder rec(client);
    client.Connect();
    // Time for the connection to be made with no pumping at all. IsConnected() is already true
    // then, while the event still waits in the client.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(client.IsConnected());
    EXPECT_TRUE(rec.events.empty());  // nothing is delivered before the owner pumps
    auto conn = rec.Await(NetEventType::Connection);
    ASSERT_TRUE(conn);
    EXPECT_TRUE(conn->success);

    client.Login("guest", "1", "Hanvel", LoginParams(kSecret).PutUtfString("ra", "vi"));
    auto login = rec.Await(NetEventType::Login);
    ASSERT_TRUE(login);
    // The login asked for "guest" and the server answers with a name of its own, the first one on
    // a fresh server. Later code must use this name and not the one it sent.
    EXPECT_EQ(login->user.name, "10000001");
    EXPECT_EQ(login->data.GetLong("con"), 1000);
    ASSERT_TRUE(client.MySelf());
    EXPECT_EQ(client.MySelf()->name, "10000001");

    platform::NetRoomRequest room;
    room.name = "NR1_0101";
    room.groupId = "NR1";
    room.extensionId = "HanvelKordo";
    client.CreateRoom(room);
    // RoomAdd is awaited before RoomJoin because Await() does not go back over events it has
    // passed.
    ASSERT_TRUE(rec.Await(NetEventType::RoomAdd));
    auto joined = rec.Await(NetEventType::RoomJoin);
    ASSERT_TRUE(joined);
    ASSERT_TRUE(client.LastJoinedRoom());
    EXPECT_EQ(client.LastJoinedRoom()->name, "NR1_0101");
    EXPECT_EQ(client.LastJoinedRoom()->users.size(), 1u);

    client.SendExtensionRequest("gm", wire::Object(), joined->room.id);
    auto gm = rec.Await(NetEventType::ExtensionResponse);
    ASSERT_TRUE(gm);
    EXPECT_EQ(gm->cmd, "gm");
    EXPECT_EQ(gm->roomId, joined->room.id);
    EXPECT_EQ(gm->params.GetLong("con"), 1000);

    client.LeaveRoom();
    ASSERT_TRUE(rec.Await(NetEventType::RoomLeft));
    // Leaving clears the last joined room, so no request can pick up a stale one.
    EXPECT_FALSE(client.LastJoinedRoom());
    client.Logout();
    ASSERT_TRUE(rec.Await(NetEventType::Logout));
    EXPECT_FALSE(client.IsLoggedIn());
    client.Disconnect();
    auto lost = rec.Await(NetEventType::ConnectionLost);
    ASSERT_TRUE(lost);
    // The client's own Disconnect() also ends in ConnectionLost; the reason is what tells it from
    // a failure.
    EXPECT_EQ(lost->reason, "manual");
}

TEST(NetClientTest, AKilledServerGivesConnectionLostAndALaterReconnectWorks) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    // Declared outside the block because the name has to outlive the first client.
    std::string id;
    {
        NetClient client(Local(server.Port()));
        Recorder rec(client);
        client.Connect();
        ASSERT_TRUE(rec.Await(NetEventType::Connection));
        client.Login("guest", "1", "Hanvel", LoginParams(kSecret));
        auto login = rec.Await(NetEventType::Login);
        ASSERT_TRUE(login);
        id = login->user.name;

        server.Kill();
        // The client reports the retry first and gives up only later. By then the login is gone
        // too, so IsLoggedIn() is false without a Logout event.
        ASSERT_TRUE(rec.Await(NetEventType::ConnectionRetry));
        EXPECT_FALSE(client.IsConnected());
        auto lost = rec.Await(NetEventType::ConnectionLost);
        ASSERT_TRUE(lost);
        EXPECT_FALSE(client.IsLoggedIn());
        // Requests while disconnected are dropped, not queued.
        client.SendExtensionRequest("ctz", wire::Object());
    }
    ASSERT_TRUE(server.Restart()) << server.Log();
    // A new client has no state of the old one. Getting the same name back shows that the account
    // outlived the killed process and is found by name and secret.
    NetClient client(Local(server.Port()));
    Recorder rec(client);
    client.Connect();
    auto conn = rec.Await(NetEventType::Connection);
    ASSERT_TRUE(conn && conn->success);
    client.Login(id, "1", "Hanvel", LoginParams(kSecret));
    auto login = rec.Await(NetEventType::Login);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->user.name, id);
}

TEST(NetClientTest, ABrokenConnectionIsRetriedAndResumedWithItsRoom) {
    TestServer server(nlohmann::json::parse(R"({"limits": {"reconnectSeconds": 5}})"));
    ASSERT_TRUE(server.Start()) << server.Log();
    // The client connects through the proxy, so the connection can be broken while the server
    // keeps running and still holds the session.
    testing_support::CuttingProxy proxy(server.Port());
    NetSettings s = Local(proxy.Port());
    // Stays below the server's reconnectSeconds of 5.
    s.retrySeconds = 3;
    NetClient client(s);
    Recorder rec(client);
    client.Connect();
    ASSERT_TRUE(rec.Await(NetEventType::Connection));
    client.Login("guest", "1", "Hanvel", LoginParams(kSecret));
    auto login = rec.Await(NetEventType::Login);
    ASSERT_TRUE(login);
    platform::NetRoomRequest room;
    room.name = "NR1_resume";
    room.extensionId = "HanvelKordo";
    client.CreateRoom(room);
    auto joined = rec.Await(NetEventType::RoomJoin);
    ASSERT_TRUE(joined);

    proxy.Cut();
    ASSERT_TRUE(rec.Await(NetEventType::ConnectionRetry));
    ASSERT_TRUE(rec.Await(NetEventType::ConnectionResume));
    EXPECT_TRUE(client.IsConnected());
    ASSERT_TRUE(client.MySelf());
    EXPECT_EQ(client.MySelf()->id, login->user.id);  // the same session, not a new login
    ASSERT_TRUE(client.LastJoinedRoom());
    // A resumed connection could look fine while the server had dropped the player from the room.
    // An answer carrying the same room id shows that the room still works.
    client.SendExtensionRequest("ctz", wire::Object(), joined->room.id);
    auto ctz = rec.Await(NetEventType::ExtensionResponse);
    ASSERT_TRUE(ctz);
    EXPECT_EQ(ctz->roomId, joined->room.id);
    // Goes over all the recorded events, since Await() would have skipped a ConnectionLost without
    // a word.
    for (const NetEvent& e : rec.events) EXPECT_NE(e.type, NetEventType::ConnectionLost);
}

TEST(NetClientTest, ConnectionRefusedAndNonLoopbackPlainTcpFailCleanly) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    // Starting and stopping a server yields a port that was just in use and now has no listener,
    // so the connection is refused.
    uint16_t port = server.Port();
    server.Stop();
    {
        NetClient client(Local(port));
        Recorder rec(client);
        client.Connect();
        auto conn = rec.Await(NetEventType::Connection);
        ASSERT_TRUE(conn);
        EXPECT_FALSE(conn->success);
        EXPECT_FALSE(conn->errorMessage.empty());
    }
    NetSettings s = Local(port);
    s.host = "192.0.2.10";  // refused before any packet is sent
    NetClient client(s);
    Recorder rec(client);
    client.Connect();
    auto conn = rec.Await(NetEventType::Connection);
    // A refusal by the client itself comes as an ordinary failed Connection event too, so callers
    // have one place to handle both.
    ASSERT_TRUE(conn);
    EXPECT_FALSE(conn->success);
    EXPECT_NE(conn->errorMessage.find("not loopback"), std::string::npos) << conn->errorMessage;
}

TEST(NetClientTest, ListenersRemovedDuringDeliveryAreNotCalled) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    NetClient client(Local(server.Port()));
    int second = 0;
    NetClient::ListenerId secondId = 0;
    // Both listeners are for the same event, and the first removes the second while that event is
    // being delivered. secondId is captured by reference because it gets its value only after this
    // listener has been added.
    client.AddEventListener(NetEventType::Connection,
                            [&](const NetEvent&) { client.RemoveEventListener(secondId); });
    secondId =
        client.AddEventListener(NetEventType::Connection, [&](const NetEvent&) { ++second; });
    client.Connect();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // ProcessEvents() returns 0 while nothing is waiting, so the loop ends with the first delivery
    // or after 5 s.
    while (client.ProcessEvents() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(second, 0);
}

// A throw-away certificate made with the openssl command.
bool MakeCertificate(const std::string& dir, const std::string& name) {
    std::string cmd =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost "
        "-addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout '" +
        dir + "/" + name + ".key' -out '" + dir + "/" + name + ".crt' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

TEST(NetClientTest, TlsVerifiesTheServerCertificate) {
    std::string dir = testing_support::MakeTempDir("tls");
    ASSERT_TRUE(MakeCertificate(dir, "server"));
    ASSERT_TRUE(MakeCertificate(dir, "stranger"));
    TestServer server(nlohmann::json::object(),
                      {"--cert", dir + "/server.crt", "--key", dir + "/server.key"});
    ASSERT_TRUE(server.Start()) << server.Log();
    EXPECT_NE(server.Log().find("(TLS)"), std::string::npos);

    NetSettings s = Local(server.Port());
    s.host = "localhost";
    s.useTls = true;
    // The certificate is self-signed, so it serves as its own authority.
    s.caFile = dir + "/server.crt";
    {
        NetClient client(s);
        Recorder rec(client);
        client.Connect();
        auto conn = rec.Await(NetEventType::Connection);
        ASSERT_TRUE(conn);
        ASSERT_TRUE(conn->success) << conn->errorMessage;
        client.Login("guest", "1", "Hanvel", LoginParams(kSecret));
        ASSERT_TRUE(rec.Await(NetEventType::Login));
    }
    // Both certificates carry the same subject and host names and differ in their keys. The
    // failure therefore comes from the missing trust and not from a wrong name.
    s.caFile = dir + "/stranger.crt";  // a server this client does not trust
    NetClient client(s);
    Recorder rec(client);
    client.Connect();
    auto conn = rec.Await(NetEventType::Connection);
    ASSERT_TRUE(conn);
    EXPECT_FALSE(conn->success);
    EXPECT_NE(conn->errorMessage.find("TLS"), std::string::npos) << conn->errorMessage;
    std::filesystem::remove_all(dir);
}

}  // namespace
