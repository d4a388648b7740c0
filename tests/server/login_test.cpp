// Login against a real hanvel-server process with a temporary database.

#include <gtest/gtest.h>

#include "support/test_server.h"
#include "wire/server_constants.h"

namespace {

using testing_support::RawClient;
using testing_support::TestServer;
using wire::MessageKind;
namespace k = wire::key;

// Logs raw clients in to a server process started for each test, and checks the kind, the keys and
// the error code of every reply it waits for. A guest login creates an account, and the id from
// that reply is what later connections log in with. Server.Admin runs admin commands beside the
// running server, so a test can change coins, bans or maintenance and then see the effect through
// a client. The LoginTest fixture starts a server with default settings, while the LoginLimitTest
// cases build their own.
const std::string kSecret = "s3cret-of-this-installation-0123456789";

class LoginTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against a server that
    // did not start.
    void SetUp() override { ASSERT_TRUE(server.Start()) << server.Log(); }
    // gtest builds a new fixture for each test, so accounts made in one test do not exist in the
    // next.
    TestServer server;
};

// Follows one account over two connections: created as a guest with 1000 coins, given 250 by the
// admin command, then read back as 1250 by a login with its id.
TEST_F(LoginTest, GuestCreatesAnAccountAndTheReplyCarriesEveryKey) {
    RawClient c(server.Port());
    auto reply = c.Login("guest", kSecret);
    ASSERT_TRUE(reply);
    // Has to be fatal: the lines below dereference keys that a refusal would not carry.
    ASSERT_EQ(reply->kind, MessageKind::LoginOk) << reply->body.ToString();
    const std::string id = *reply->body.GetUtfString(k::UserName);
    // Holds because this is the first account on a fresh server; an earlier login in this test
    // would shift the number.
    EXPECT_EQ(id, "10000001");
    EXPECT_GT(reply->body.GetIntOr(k::UserId, 0), 0);
    const wire::Object* data = reply->body.GetObject(k::Params);
    ASSERT_NE(data, nullptr);
    struct Key {
        const char* name;
        wire::ValueType type;
    };
    using T = wire::ValueType;
    // Compares the wire type and not just the value, so an Int sent where a Long belongs fails
    // even if the number is right. EXPECT lets the loop go on and report each wrong key by name.
    for (Key key : {Key{"pnn", T::UtfString},
                    {"ps", T::UtfString},
                    {"ppi", T::UtfString},
                    {"sv", T::UtfString},
                    {"cnt", T::Int},
                    {"bd", T::UtfString},
                    {"bt", T::Int},
                    {"sic", T::Int},
                    {"tbt", T::UtfString},
                    {"gre", T::IntArray},
                    {"con", T::Long},
                    {"br", T::UtfString},
                    {"zl", T::UtfStringArray}})
        EXPECT_EQ(data->TypeOfKey(key.name), key.type) << key.name;
    EXPECT_EQ(data->GetLong("con"), 1000);
    EXPECT_EQ(data->GetIntArray("gre")->size(), 3u);
    EXPECT_EQ(*data->GetUtfString("br"), "1,2,2,2,1,1,1");
    EXPECT_EQ(data->GetUtfStringArray("zl")->size(), 4u);
    EXPECT_EQ(data->GetInt("cnt"), 1);

    // A second connection logs in with the id and the same secret; coins come from the database.
    c.Abort();
    std::string out;
    // The command adds to the balance instead of setting it: 1000 + 250 gives the 1250 expected
    // below.
    ASSERT_EQ(server.Admin({"coins", id, "250"}, &out), 0) << out;
    // Gives the server time to notice the aborted connection. While the id still counts as logged
    // in, a second login with it is refused with code 6, as the next test shows.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    RawClient again(server.Port());
    auto second = again.Login(id, kSecret);
    ASSERT_TRUE(second) << server.Log();
    ASSERT_EQ(second->kind, MessageKind::LoginOk) << second->body.ToString();
    EXPECT_EQ(*second->body.GetUtfString(k::UserName), id);
    EXPECT_EQ(second->body.GetObject(k::Params)->GetLong("con"), 1250);
}

// The owner's connection stays open through all cases, which the "already logged in" case depends
// on. It also shows the order of the checks: a wrong secret for an id that is online gets 3, not
// 6.
TEST_F(LoginTest, RefusalsCarryTheirCodes) {
    RawClient owner(server.Port());
    auto first = owner.Login("guest", kSecret);
    ASSERT_TRUE(first && first->kind == MessageKind::LoginOk);
    const std::string id = *first->body.GetUtfString(k::UserName);

    struct Case {
        const char* name;
        std::string user;
        std::string secret;
        const char* code;
    };
    const Case cases[] = {
        {"wrong secret for a known id", id, "someone-else-guessing-1234", "3"},
        {"known id with the placeholder", id, "ABCDEFGHIJ", "3"},
        {"unknown id", "999999", kSecret, "2"},
        {"guest without a usable secret", "guest", "short", "1"},
        {"already logged in", id, kSecret, "6"},
    };
    for (const Case& c : cases) {
        // A new connection for each case, so that no refusal can come from an earlier login on the
        // same connection.
        RawClient client(server.Port());
        auto r = client.Login(c.user, c.secret);
        ASSERT_TRUE(r) << c.name;
        ASSERT_EQ(r->kind, MessageKind::LoginError) << c.name;
        EXPECT_EQ(*r->body.GetUtfString(k::ErrorCode), c.code)
            << c.name << ": " << r->body.ToString();
        // Asks for some message text but does not pin its wording.
        EXPECT_FALSE(r->body.GetUtfStringOr(k::ErrorMessage, "").empty()) << c.name;
    }
    // The wrong zone is refused too.
    RawClient zone(server.Port());
    // Starts from a valid login and changes the zone alone, so code 5 can have no other cause.
    wire::Message m = zone.LoginMessage("guest", kSecret);
    m.body.PutUtfString(k::Zone, "Other");
    zone.Send(m.kind, m.body);
    auto r = zone.WaitFor(MessageKind::LoginError);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r->body.GetUtfString(k::ErrorCode), "5");
}

// A connection carries one login: a second Login on it, whether the first is done
// or still being checked, gets "6" and leaves the first login standing.
TEST_F(LoginTest, ASecondLoginOnTheSameConnectionGetsCode6) {
    struct Case {
        const char* name;
        bool waitForFirst;  // false: both frames go out in one write
    };
    for (Case c : {Case{"after LoginOk", true}, Case{"while the first is checked", false}}) {
        RawClient client(server.Port());
        wire::Message login = client.LoginMessage("guest", kSecret);
        std::string frame;
        // The frame is encoded by hand because two copies of it must be able to go out in a single
        // write.
        ASSERT_TRUE(wire::EncodeFrame(login.kind, login.body, frame));
        if (c.waitForFirst) {
            auto first = client.Login("guest", kSecret);
            ASSERT_TRUE(first && first->kind == MessageKind::LoginOk) << c.name;
            client.SendBytes(frame);
        } else {
            client.SendBytes(frame + frame);
        }
        // WaitFor passes over messages of other kinds and keeps them in client.skipped, which the
        // check below relies on.
        auto refused = client.WaitFor(MessageKind::LoginError);
        ASSERT_TRUE(refused) << c.name << "\n" << server.Log();
        EXPECT_EQ(*refused->body.GetUtfString(k::ErrorCode), "6") << c.name;
        // With both frames sent at once the order of the two replies is not fixed. LoginOk may
        // have come before the refusal, and is then in skipped, or may still be on its way.
        if (!c.waitForFirst) {
            bool ok = false;
            for (const wire::Message& m : client.skipped) ok |= m.kind == MessageKind::LoginOk;
            if (!ok) ok = client.WaitFor(MessageKind::LoginOk).has_value();
            EXPECT_TRUE(ok) << c.name << ": the first login must still complete";
        }
        // The first login stands: the connection is served as that user.
        client.Send(MessageKind::ExtensionRequest, wire::Object().PutUtfString(k::Command, "ctz"));
        EXPECT_TRUE(client.WaitFor(MessageKind::ExtensionResponse)) << c.name;
    }
}

// Each state is switched on, seen through a login and switched off again, so the last login proves
// that neither the ban nor the maintenance mode lingers.
TEST_F(LoginTest, BanAndMaintenanceComeFromTheAdminCommandLine) {
    RawClient player(server.Port());
    auto first = player.Login("guest", kSecret);
    ASSERT_TRUE(first && first->kind == MessageKind::LoginOk);
    const std::string id = *first->body.GetUtfString(k::UserName);

    std::string out;
    ASSERT_EQ(server.Admin({"ban", id}, &out), 0) << out;
    std::string reason;
    EXPECT_TRUE(player.WaitClosed(3000, &reason));  // a banned player online is sent away
    EXPECT_EQ(reason, "banned");
    RawClient banned(server.Port());
    // The secret is right and the account's old connection is closed, so the ban is what the
    // refusal reports.
    auto r = banned.Login(id, kSecret);
    ASSERT_TRUE(r && r->kind == MessageKind::LoginError);
    EXPECT_EQ(*r->body.GetUtfString(k::ErrorCode), "4");
    // Lifted before maintenance starts; otherwise the login below could be refused for the ban and
    // not with code 8.
    ASSERT_EQ(server.Admin({"unban", id}, &out), 0) << out;

    ASSERT_EQ(server.Admin({"maintenance", "on"}, &out), 0) << out;
    // The admin command runs beside the server, so the test leaves the server time to take up the
    // switch before the next login.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    RawClient during(server.Port());
    r = during.Login(id, kSecret);
    ASSERT_TRUE(r && r->kind == MessageKind::LoginError);
    EXPECT_EQ(*r->body.GetUtfString(k::ErrorCode), "8");
    ASSERT_EQ(server.Admin({"maintenance", "off"}, &out), 0) << out;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    RawClient after(server.Port());
    r = after.Login(id, kSecret);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, MessageKind::LoginOk) << r->body.ToString();

    // An unknown player, an amount that is no number and an unknown command must each end with a
    // non-zero exit code.
    EXPECT_NE(server.Admin({"ban", "nobody"}, &out), 0);
    EXPECT_NE(server.Admin({"coins", id, "lots"}, &out), 0);
    EXPECT_NE(server.Admin({"frobnicate"}, &out), 0);
}

// Both connections are open before anyone logs in, so the limit of 1 counts logged-in users and
// not connections. The second client gets a proper LoginError reply.
TEST(LoginLimitTest, TooManyUsersGetsCode7) {
    TestServer server(nlohmann::json::parse(R"({"limits": {"maxUsers": 1}})"));
    ASSERT_TRUE(server.Start()) << server.Log();
    RawClient a(server.Port()), b(server.Port());
    auto ra = a.Login("guest", kSecret);
    ASSERT_TRUE(ra && ra->kind == MessageKind::LoginOk);
    auto rb = b.Login("guest", kSecret);
    ASSERT_TRUE(rb && rb->kind == MessageKind::LoginError);
    EXPECT_EQ(*rb->body.GetUtfString(k::ErrorCode), "7");
}

TEST(LoginLimitTest, ModeratorMessageReachesEveryoneOnline) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    RawClient a(server.Port()), b(server.Port());
    // Both guests use the same secret and are online together, so each guest login makes an
    // account of its own; one shared account would be refused with code 6.
    ASSERT_EQ(a.Login("guest", kSecret)->kind, MessageKind::LoginOk);
    ASSERT_EQ(b.Login("guest", kSecret)->kind, MessageKind::LoginOk);
    std::string out;
    ASSERT_EQ(server.Admin({"moderator-message", "Server restarts at 06:00"}, &out), 0) << out;
    for (RawClient* c : {&a, &b}) {
        auto m = c->WaitFor(MessageKind::ModeratorMessage);
        ASSERT_TRUE(m);
        EXPECT_EQ(*m->body.GetUtfString(k::Text), "Server restarts at 06:00");
    }
}

TEST(LoginLimitTest, SecretsAreStoredOnlyAsHashes) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    RawClient a(server.Port());
    ASSERT_EQ(a.Login("guest", kSecret)->kind, MessageKind::LoginOk);
    // Stopped first, so that the files are read when the server no longer writes to them.
    server.Stop();
    // SQLite can keep recent writes in the "-wal" file beside the database, so both are searched.
    std::string bytes = testing_support::ReadFile(server.DbPath()) +
                        testing_support::ReadFile(server.DbPath() + "-wal");
    EXPECT_EQ(bytes.find(kSecret), std::string::npos);
    // Guards the check above, which would also pass on empty files: an encoded Argon2id hash must
    // really be there.
    EXPECT_NE(bytes.find("$argon2id$"), std::string::npos);
}

}  // namespace
