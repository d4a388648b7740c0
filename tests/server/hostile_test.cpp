// What a hostile or unlucky client tries against a real hanvel-server, through a raw
// protocol client: each attack costs the attacker, never anyone else.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <algorithm>
#include <sstream>

#include "support/frames.h"
#include "support/test_server.h"

namespace {

using testing_support::Frame;
using testing_support::RawClient;
using testing_support::TestServer;
using wire::MessageKind;
namespace k = wire::key;

const std::string kSecret = "hostile-test-secret-0123456789";

// The well-behaved client gets its "ctz" answer: the server carries on.
void ExpectServed(RawClient& c, const char* when) {
    c.Send(MessageKind::ExtensionRequest, wire::Object().PutUtfString(k::Command, "ctz"));
    EXPECT_TRUE(c.WaitFor(MessageKind::ExtensionResponse)) << when;
}

// A close that the server sees at once, whatever is still queued: a reset.
void Reset(RawClient& c, int fd) {
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    c.Abort();
}

struct Account {
    std::string id, token;
};

Account Register(uint16_t port) {
    RawClient c(port);
    auto r = c.Login("guest", kSecret);
    Account a;
    if (r && r->kind == MessageKind::LoginOk) {
        a.id = *r->body.GetUtfString(k::UserName);
        a.token = *r->body.GetUtfString(k::ResumeToken);
    }
    c.Abort();
    return a;
}

// A resume whose connection goes away before ResumeOk comes back (a reset, or a
// broken frame right behind the Resume) must leave the account free: the next
// login is served, never refused with "6" for a ghost.
TEST(HostileTest, AResumeThatDropsNeverLocksTheAccount) {
    TestServer server(nlohmann::json::parse(R"({"threads": 4, "limits": {"reconnectSeconds": 30}})"));
    ASSERT_TRUE(server.Start()) << server.Log();
    Account a = Register(server.Port());
    ASSERT_FALSE(a.id.empty()) << server.Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string resume =
        Frame(MessageKind::Resume,
              wire::Object().PutUtfString(k::UserName, a.id).PutUtfString(k::ResumeToken, a.token));
    int refused = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        {
            RawClient c(server.Port());
            if (attempt % 2 == 0) {
                c.SendBytes(resume);
                Reset(c, c.NativeHandle());
            } else {
                c.SendBytes(resume + std::string(4, '\0'));  // a zero-length frame behind it
                c.Abort();
            }
        }
        // The next login takes the account over, whatever the resume left behind. The
        // server may not have seen the close yet ("6" for a moment); a ghost is "6"
        // for good, so a second of retries tells them apart.
        std::unique_ptr<RawClient> again;
        std::optional<wire::Message> r;
        for (int retry = 0; retry < 6; ++retry) {
            if (retry > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
            again = std::make_unique<RawClient>(server.Port());
            r = again->Login(a.id, kSecret);
            ASSERT_TRUE(r) << "attempt " << attempt << "\n" << server.Log();
            if (r->kind == MessageKind::LoginOk) break;
        }
        if (r->kind != MessageKind::LoginOk) {
            ++refused;
            break;
        }
        a.token = *r->body.GetUtfString(k::ResumeToken);
        Reset(*again, again->NativeHandle());  // lost again: detached, ready for a resume
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(refused, 0) << "the account stayed locked after a dropped resume";
    // The zone counts one user at most: the last login's, waiting for a resume.
    RawClient counter(server.Port());
    ASSERT_EQ(counter.Login("guest", kSecret)->kind, MessageKind::LoginOk);
    counter.Send(MessageKind::ExtensionRequest, wire::Object().PutUtfString(k::Command, "ctz"));
    auto ctz = counter.WaitFor(MessageKind::ExtensionResponse);
    ASSERT_TRUE(ctz);
    EXPECT_LE(ctz->body.GetObject(k::Params)->GetIntOr("cnt", 99), 2);
}

// A frame full of keys is refused as a whole instead of costing the loop a
// look-up per key per key; the other clients are served meanwhile.
TEST(HostileTest, AnObjectWithTooManyKeysIsRefused) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    RawClient good(server.Port());
    ASSERT_EQ(good.Login("guest", kSecret)->kind, MessageKind::LoginOk);
    struct Case {
        const char* name;
        int keys;
        const char* reason;  // empty: accepted
    };
    const Case cases[] = {
        {"12,000 keys in one keep-alive", 12000, "exceeds the limit of 1024"},
        {"1,025 keys", 1025, "exceeds the limit of 1024"},
        {"1,024 keys", 1024, ""},
    };
    for (const Case& c : cases) {
        // Written by hand: the encoder refuses what the decoder would. Distinct keys of
        // one, two, then three printable characters, each holding bool false, and "q"
        // true last: 12,000 entries fill a 64 KiB frame.
        std::ostringstream object;
        object.put(static_cast<char>(c.keys >> 8)).put(static_cast<char>(c.keys & 0xff));
        auto key = [](int n) {
            std::string k;
            int length = n < 94 ? 1 : n < 94 + 94 * 94 ? 2 : 3;
            if (length == 2) n -= 94;
            if (length == 3) n -= 94 + 94 * 94;
            for (int i = 0; i < length; ++i, n /= 94) k += static_cast<char>('!' + n % 94);
            return k;
        };
        for (int i = 0, written = 0; written < c.keys - 1; ++i) {
            std::string name = key(i);
            if (name == "q") continue;
            object.put(static_cast<char>(name.size())) << name;
            object.put('\x01').put('\x00');
            ++written;
        }
        object.put('\x01') << "q";
        object.put('\x01').put('\x01');
        RawClient attacker(server.Port());
        attacker.SendBytes(testing_support::RawFrame(
            static_cast<uint8_t>(MessageKind::KeepAlive), object.str()));
        if (std::string(c.reason).empty()) {
            EXPECT_TRUE(attacker.WaitFor(MessageKind::KeepAlive)) << c.name;
        } else {
            std::string reason;
            EXPECT_TRUE(attacker.WaitClosed(3000, &reason)) << c.name;
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        }
        ExpectServed(good, c.name);
    }
}

struct Player {
    Player(uint16_t port) : c(port) {
        auto r = c.Login("guest", kSecret);
        if (r && r->kind == MessageKind::LoginOk) name = *r->body.GetUtfString(k::UserName);
    }
    RawClient c;
    std::string name;
};

int CountInvitations(RawClient& c, int waitMs) {
    int n = 0;
    while (c.WaitFor(MessageKind::Invitation, waitMs)) ++n;
    return n;
}

// A burst of invitations naming one victim many times: the victim is told once per
// invitation in flight, the flood closes the sender, and the victim stays online.
TEST(HostileTest, AnInvitationFloodIsChargedToTheSender) {
    TestServer server(nlohmann::json::parse(R"({"limits": {"maxRequestsPerSecond": 100000}})"));
    ASSERT_TRUE(server.Start()) << server.Log();
    Player attacker(server.Port()), victim(server.Port());
    ASSERT_FALSE(victim.name.empty());
    std::string burst;
    for (int i = 0; i < 1000; ++i)
        burst += Frame(MessageKind::InviteUsers,
                       wire::Object()
                           .PutUtfStringArray(k::UserNames, std::vector<std::string>(8, victim.name))
                           .PutShort(k::Seconds, 300)
                           .PutObject(k::Params, wire::Object().PutUtfString(
                                                     "pad", std::string(3000, 'p'))));
    attacker.c.SendBytes(burst);
    std::string reason;
    EXPECT_TRUE(attacker.c.WaitClosed(5000, &reason));
    EXPECT_EQ(reason, "too many invitations");
    // At most one request a minute's worth of invitations reached the victim.
    EXPECT_LE(CountInvitations(victim.c, 500), 30);
    ExpectServed(victim.c, "the victim after the flood");
}

// One invitation per inviter and invitee in flight: a name listed twice is invited
// once, a second request replaces the first, and an inviter has at most
// maxInvitees invitations waiting.
TEST(HostileTest, InvitationsAreDeduplicatedAndBoundedPerInviter) {
    TestServer server(nlohmann::json::parse(R"({"limits": {"maxInvitees": 2}})"));
    ASSERT_TRUE(server.Start()) << server.Log();
    Player a(server.Port()), b(server.Port()), c(server.Port()), d(server.Port());
    auto invite = [&](std::vector<std::string> names) {
        a.c.Send(MessageKind::InviteUsers, wire::Object().PutUtfStringArray(k::UserNames, names));
    };
    invite({b.name, b.name, b.name});
    EXPECT_EQ(CountInvitations(b.c, 300), 1) << "a name listed three times";
    invite({b.name});
    auto second = b.c.WaitFor(MessageKind::Invitation);
    ASSERT_TRUE(second) << "a second request replaces the first";
    invite({c.name});
    EXPECT_EQ(CountInvitations(c.c, 300), 1);
    invite({d.name});  // two in flight already (b and c)
    EXPECT_EQ(CountInvitations(d.c, 300), 0) << "over maxInvitees in flight";
    // b answers: one slot is free again, and d can be invited.
    b.c.Send(MessageKind::InvitationReply, wire::Object()
                                               .PutInt(k::InvitationId, *second->body.GetInt(k::InvitationId))
                                               .PutShort(k::Reply, 1));
    ASSERT_TRUE(a.c.WaitFor(MessageKind::InvitationReplyReceived));
    invite({d.name});
    EXPECT_EQ(CountInvitations(d.c, 300), 1);
}

// The login time-out counts from the connection's start: keep-alives do not hold
// an anonymous connection open.
TEST(HostileTest, KeepAlivesDoNotPostponeTheLoginTimeout) {
    TestServer server(nlohmann::json::parse(R"({"limits": {"loginTimeoutSeconds": 1}})"));
    ASSERT_TRUE(server.Start()) << server.Log();
    // Sent one byte every 300 ms, over and over.
    struct Case {
        const char* name;
        std::string stream;
    };
    RawClient probe(server.Port());
    const Case cases[] = {
        {"keep-alives", Frame(MessageKind::KeepAlive, wire::Object())},
        {"a login a byte at a time", Frame(MessageKind::Login, probe.LoginMessage("guest", kSecret).body)},
    };
    for (const Case& c : cases) {
        RawClient lurker(server.Port());
        bool closed = false;
        std::string reason;
        for (size_t i = 0; i < 20 && !closed; ++i) {  // at most 6 s
            lurker.SendBytes(c.stream.substr(i % c.stream.size(), 1));
            closed = lurker.WaitClosed(300, &reason);
        }
        EXPECT_TRUE(closed) << c.name;
        EXPECT_EQ(reason, "no login in time") << c.name;
    }
}

// Unfinished frames are bounded in total: past the budget, a connection holding one
// is closed; once they are gone the budget is free again.
TEST(HostileTest, UnfinishedFramesAreBoundedInTotal) {
    TestServer server(nlohmann::json::parse(R"({"limits": {"maxUnfinishedInputBytes": 150000}})"));
    ASSERT_TRUE(server.Start()) << server.Log();
    RawClient good(server.Port());
    ASSERT_EQ(good.Login("guest", kSecret)->kind, MessageKind::LoginOk);
    // A frame announcing 60,000 bytes, of which 50,000 come.
    std::string head("\x00\x00\xea\x60\x32", 5);
    std::string partial = head + std::string(50000, '\0');
    std::vector<std::unique_ptr<RawClient>> holders;
    int closed = 0;
    for (int i = 0; i < 4; ++i) {
        holders.push_back(std::make_unique<RawClient>(server.Port()));
        holders.back()->SendBytes(partial);
        std::string reason;
        if (holders.back()->WaitClosed(300, &reason)) {
            ++closed;
            EXPECT_EQ(reason, "server busy: too much unfinished input");
        }
    }
    EXPECT_GE(closed, 1) << "four unfinished 60 KB frames against a 150 KB budget";
    EXPECT_LE(closed, 2);
    ExpectServed(good, "while frames are held");
    holders.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Given back: two more fit again.
    RawClient one(server.Port()), two(server.Port());
    one.SendBytes(partial);
    two.SendBytes(partial);
    EXPECT_FALSE(one.WaitClosed(300));
    EXPECT_FALSE(two.WaitClosed(300));
}

// Types the protocol document gives are checked for these keys too.
TEST(HostileTest, VersionAndQueryAreTypeChecked) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    RawClient probe(server.Port());
    wire::Message login = probe.LoginMessage("guest", kSecret);
    struct Case {
        const char* name;
        wire::MessageKind kind;
        wire::Object body;
        const char* reason;
    };
    const Case cases[] = {
        {"\"v\" as int", MessageKind::Login, wire::Object(login.body).PutInt(k::Version, 1),
         "\"v\" must be short, not int"},
        {"\"q\" as int", MessageKind::KeepAlive, wire::Object().PutInt(k::Query, 1),
         "\"q\" must be bool, not int"},
    };
    for (const Case& c : cases) {
        RawClient bad(server.Port());
        bad.Send(c.kind, c.body);
        std::string reason;
        EXPECT_TRUE(bad.WaitClosed(3000, &reason)) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
    }
    // The well-typed forms are served.
    RawClient fine(server.Port());
    fine.Send(MessageKind::KeepAlive, wire::Object().PutBool(k::Query, true));
    EXPECT_TRUE(fine.WaitFor(MessageKind::KeepAlive));
    auto r = fine.Login("guest", kSecret);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, MessageKind::LoginOk);
}

// A room whose record could not be sent is refused at creation, with a reply.
TEST(HostileTest, RoomPropertiesThatFillAFrameAreRefusedAtCreation) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Player a(server.Port());
    struct Case {
        const char* name;
        int16_t maxUsers;
        size_t propertyBytes;
        bool created;
    };
    const Case cases[] = {
        {"small properties", 2, 100, true},
        {"properties that fill a frame", 64, 64000, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        wire::Object room;
        room.PutUtfString(k::Name, "room" + std::to_string(n++))
            .PutShort(k::MaxUsers, c.maxUsers)
            .PutObject(k::RoomProperties,
                       wire::Object().PutUtfString("big", std::string(c.propertyBytes, 'x')));
        a.c.Send(MessageKind::CreateRoom, room);
        if (c.created) {
            EXPECT_TRUE(a.c.WaitFor(MessageKind::RoomJoin)) << c.name;
        } else {
            auto e = a.c.WaitFor(MessageKind::RoomCreationError);
            ASSERT_TRUE(e) << c.name;
            EXPECT_EQ(*e->body.GetUtfString(k::ErrorCode), "6") << c.name;
        }
    }
    ExpectServed(a.c, "after the refused room");
}

// The admin command line refuses what it cannot do, with a message and exit code.
TEST(HostileTest, AdminRefusesMessagesAndAmountsItCannotCarry) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    Player a(server.Port());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"message over 65,535 bytes", {"moderator-message", std::string(65536, 'm')}, 2, "at most"},
        {"message not UTF-8", {"moderator-message", "caf\xc3"}, 2, "UTF-8"},
        {"coins past the largest balance", {"coins", a.name, "9223372036854775807"}, 2, "overflow"},
        {"coins past int64", {"coins", a.name, "9223372036854775808"}, 2, "integer"},
        {"coins of nobody", {"coins", "nobody", "5"}, 1, "no account"},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(server.Admin(c.args, &out), c.exitCode) << c.name << ": " << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
    }
    // The balance is the integer it was.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(server.DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT typeof(coins), coins FROM accounts WHERE player_id = ?1", -1,
                       &st, nullptr);
    sqlite3_bind_text(st, 1, a.name.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "integer");
    EXPECT_EQ(sqlite3_column_int64(st, 1), 1000);
    sqlite3_finalize(st);
    sqlite3_close(db);

    // A newline in a message cannot forge a log line.
    std::string out;
    ASSERT_EQ(server.Admin({"moderator-message", "hello\n[info] forged line"}, &out), 0) << out;
    auto m = a.c.WaitFor(MessageKind::ModeratorMessage);
    ASSERT_TRUE(m);
    EXPECT_EQ(*m->body.GetUtfString(k::Text), "hello\n[info] forged line");
    std::string log = server.Log();
    EXPECT_EQ(log.find("\n[info] forged line"), std::string::npos) << log;
    EXPECT_NE(log.find("hello\\n[info] forged line"), std::string::npos) << log;
}

// Settings out of range, unknown settings and usage errors stop the start with a
// message and a non-zero exit code; nothing is created by a typo.
TEST(HostileTest, CommandLineAndSettingsAreRangeChecked) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* config;  // written to the config file when not null
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"port -1", {"--port", "-1"}, nullptr, 2, "not in range"},
        {"port 65536", {"--port", "65536"}, nullptr, 2, "not in range"},
        {"threads 0", {"--threads", "0"}, nullptr, 2, "not in range"},
        {"log level loud", {"--log-level", "loud"}, nullptr, 2, "loud not in"},
        {"admin poll 0", {}, R"({"adminPollSeconds": 0})", 1, "adminPollSeconds"},
        {"unknown setting", {}, R"({"prot": 9933})", 2, "unknown setting \"prot\""},
        {"unknown limit", {}, R"({"limits": {"maxUser": 3}})", 2, "unknown setting \"maxUser\""},
        {"port 70000 in the file", {}, R"({"port": 70000})", 2, "out of range"},
        {"admin without an action", {"admin"}, nullptr, 2, "required"},
    };
    std::string dir = testing_support::MakeTempDir("cli");
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        if (c.config) {
            std::ofstream(dir + "/config.json") << c.config;
            args.insert(args.end(), {"--config", dir + "/config.json"});
        }
        args.insert(args.end(), {"--db", dir + "/hanvel.db"});
        bool admin = !c.args.empty() && c.args[0] == "admin";
        if (!admin && std::find(args.begin(), args.end(), "--port") == args.end())
            args.insert(args.end(), {"--port", "0"});
        std::string out;
        // Ranges are checked before the server would start listening; a start that
        // passed them would block here, so each case gets its own time limit.
        std::vector<std::string> all = {"-k", "3", "5"};
        all.push_back(std::string(HANVEL_BIN_DIR) + "/hanvel-server");
        all.insert(all.end(), args.begin(), args.end());
        int code = testing_support::RunCommand("timeout", all, &out);
        EXPECT_EQ(code, c.exitCode) << c.name << ": " << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
    }
    // admin --db on a missing file refuses and creates nothing.
    std::string out;
    std::string missing = dir + "/typo.db";
    EXPECT_EQ(testing_support::RunTool("hanvel-server", {"admin", "--db", missing, "ban", "1"}, &out),
              1)
        << out;
    EXPECT_NE(out.find("no database"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(missing));
    std::filesystem::remove_all(dir);
}

}  // namespace
