// Rooms, quick join, the HanvelKordo extension, invitations, private messages and
// resuming, between raw clients of a real server.

#include <gtest/gtest.h>

#include "support/test_server.h"
#include "wire/server_constants.h"

namespace {

using testing_support::RawClient;
using testing_support::TestServer;
using wire::MessageKind;
namespace k = wire::key;

// A client that logs in as a guest while it is constructed and keeps what the login answer gave
// it. If the login fails, the id stays -1 and the strings stay empty, which a test can check
// before it goes on. The name and token remain readable after the connection is gone, which
// resuming relies on.
struct Player {
    explicit Player(uint16_t port, const std::string& secret) : c(port) {
        auto r = c.Login("guest", secret);
        if (r && r->kind == MessageKind::LoginOk) {
            id = r->body.GetIntOr(k::UserId, -1);
            name = r->body.GetUtfStringOr(k::UserName, "");
            token = r->body.GetUtfStringOr(k::ResumeToken, "");
        }
    }
    RawClient c;
    int32_t id = -1;
    std::string name, token;
};

// Builds the request for a room with two seats, so the owner and one joiner fill it.
wire::Object RoomRequest(const std::string& name, const std::string& password = "",
                         const std::string& extension = "HanvelKordo") {
    wire::Object o;
    o.PutUtfString(k::Name, name).PutUtfString(k::Group, "NR1").PutShort(k::MaxUsers, 2);
    // Without a password both keys are left out, rather than sent as an empty string and false.
    // With one, the room also calls itself private; a test that wants a password on a room not
    // marked private has to set the two keys itself.
    if (!password.empty()) o.PutUtfString(k::Password, password).PutBool(k::IsPrivate, true);
    o.PutUtfString(k::ExtensionId, extension)
        .PutUtfString(k::ExtensionClass, std::string(wire::kRoomExtensionClass))
        .PutObject(k::RoomProperties, wire::Object().PutInt("base", 50));
    return o;
}

wire::Object Extension(const std::string& cmd, const wire::Object& params, int32_t room) {
    wire::Object o;
    o.PutUtfString(k::Command, cmd).PutObject(k::Params, params);
    // A negative room leaves the room id out of the request.
    if (room >= 0) o.PutInt(k::RoomId, room);
    return o;
}

// The next extension response with this command.
std::optional<wire::Object> Response(RawClient& c, const std::string& cmd) {
    // Responses with another command are read and not kept, so a test must ask for the commands in
    // the order in which they arrive: asking for a later one first loses those before it. The
    // search gives up after ten responses, or as soon as one wait brings nothing.
    for (int i = 0; i < 10; ++i) {
        auto m = c.WaitFor(MessageKind::ExtensionResponse);
        if (!m) return std::nullopt;
        if (*m->body.GetUtfString(k::Command) == cmd) return *m->body.GetObject(k::Params);
    }
    return std::nullopt;
}

class RoomsTest : public ::testing::Test {
protected:
    // Each test gets a fixture, and with it a server, of its own. The fatal assertion makes gtest
    // skip the test body when the server does not start, and the server's log then explains the
    // failure.
    void SetUp() override { ASSERT_TRUE(server.Start()) << server.Log(); }
    TestServer server;
};

TEST_F(RoomsTest, QuickJoinPairsTwoPlayersWhoseMovesAreRelayedToBoth) {
    Player a(server.Port(), "secret-of-player-a-1"), b(server.Port(), "secret-of-player-b-1");
    ASSERT_GT(a.id, 0);
    ASSERT_GT(b.id, 0);

    // Nothing to join yet: the lobby then creates a room.
    const std::string expr = "$gameStarted == false and $isPrivate == false and $name != 'NR1_old'";
    b.c.Send(
        MessageKind::QuickJoin,
        wire::Object().PutUtfString(k::Expression, expr).PutUtfStringArray(k::Groups, {"NR1"}));
    auto none = b.c.WaitFor(MessageKind::RoomJoinError);
    ASSERT_TRUE(none);
    EXPECT_EQ(*none->body.GetUtfString(k::ErrorCode), "4");

    a.c.Send(MessageKind::CreateRoom, RoomRequest("NR1_2312"));
    // The creator is sent both the new room's announcement and its own join. The room's id is
    // taken from the join, and the later requests in this test use it.
    auto added = a.c.WaitFor(MessageKind::RoomAdd);
    auto joined = a.c.WaitFor(MessageKind::RoomJoin);
    ASSERT_TRUE(added && joined);
    int32_t room = *joined->body.GetInt(k::RoomId);
    EXPECT_EQ(*joined->body.GetUtfString(k::Name), "NR1_2312");

    // The very request that was refused above now succeeds: the new room has not started, is not
    // marked private and bears a name other than the one the expression excludes.
    b.c.Send(
        MessageKind::QuickJoin,
        wire::Object().PutUtfString(k::Expression, expr).PutUtfStringArray(k::Groups, {"NR1"}));
    auto bJoined = b.c.WaitFor(MessageKind::RoomJoin);
    ASSERT_TRUE(bJoined);
    EXPECT_EQ(*bJoined->body.GetInt(k::RoomId), room);
    // The joiner's list of users already includes the joiner itself, hence two ids.
    EXPECT_EQ(bJoined->body.GetIntArray(k::UserIds)->size(), 2u);
    auto entered = a.c.WaitFor(MessageKind::UserEnterRoom);
    ASSERT_TRUE(entered);
    EXPECT_EQ(*entered->body.GetInt(k::UserId), b.id);

    // Both announce themselves; the extension pairs them with "ig", their data from the
    // database whatever "init.i" claims.
    for (Player* p : {&a, &b})
        p->c.Send(
            MessageKind::ExtensionRequest,
            Extension("init.i",
                      wire::Object().PutUtfString("pnn", "nick" + p->name).PutInt("gt", 0), room));
    for (Player* p : {&a, &b}) {
        auto ig = Response(p->c, "ig");
        ASSERT_TRUE(ig);
        // Both clients must see the same order, the room's creator first, whichever of them is
        // reading.
        EXPECT_EQ(*ig->GetUtfStringArray("id"), (std::vector<std::string>{a.name, b.name}));
        EXPECT_EQ(*ig->GetUtfStringArray("pnn"),
                  (std::vector<std::string>{a.name, b.name}));  // no names chosen: the ids
        // The keys end in a user name, so one object can carry the values of both players.
        EXPECT_EQ(ig->GetLong("con" + a.name), 1000);
        EXPECT_EQ(ig->GetIntArray("gre" + b.name)->size(), 3u);
    }
    // The started room is no longer offered to a quick join.
    Player c(server.Port(), "secret-of-player-c-1");
    c.c.Send(MessageKind::QuickJoin,
             wire::Object().PutUtfString(k::Expression, "$gameStarted == false"));
    ASSERT_TRUE(c.c.WaitFor(MessageKind::RoomJoinError));

    // The first mover's board (every piece on its own start point), then the start.
    std::vector<int32_t> layout(32);
    for (int i = 0; i < 32; ++i) layout[i] = i;
    a.c.Send(
        MessageKind::ExtensionRequest,
        Extension("init.bi", wire::Object().PutIntArray("chl", layout).PutBool("sp", false), room));
    // Waiting until both have the board makes sure the server has handled it before the start is
    // sent. The two requests travel on different connections, so sending them one after the other
    // would not settle their order.
    for (Player* p : {&a, &b}) ASSERT_TRUE(Response(p->c, "bi"));
    b.c.Send(
        MessageKind::ExtensionRequest,
        Extension("init.sg",
                  wire::Object().PutUtfString("zn", "NR1").PutUtfString("zt", "N").PutInt("zb", 50),
                  room));
    for (Player* p : {&a, &b}) {
        auto sg = Response(p->c, "sg");
        ASSERT_TRUE(sg);
        // The getter gives an optional, so a missing "pi" fails this check too instead of passing
        // for 0. Index 0 is the first mover, the first name in the "ig" lists.
        EXPECT_EQ(sg->GetInt("pi"), 0);
    }

    // The horse's first move carries its kind's ratio (2); the relay adds who moves next
    // and the seconds since the start.
    wire::Object move;
    move.PutInt("gx", 1).PutInt("gy", 0).PutInt("tgx", 2).PutInt("tgy", 2).PutInt("si", 0).PutInt(
        "mi", 1);
    move.PutInt("br", 2);
    a.c.Send(MessageKind::ExtensionRequest, Extension("game.mc", move, room));
    // The expected relay is the move as sent plus two fields: "pi" goes from 0 to 1, as the second
    // player is next, and "tm" is 0 because the move follows the start at once. Whole objects are
    // compared, so an extra or missing field fails as well, and a slow step added between the
    // start and the move would change "tm".
    wire::Object relayed = move;
    relayed.PutInt("pi", 1).PutInt("tm", 0);
    for (Player* p : {&a, &b}) {
        auto mc = Response(p->c, "mc");
        ASSERT_TRUE(mc);
        EXPECT_EQ(*mc, relayed);
    }
    b.c.Send(MessageKind::ExtensionRequest,
             Extension("game.ak", wire::Object().PutInt("mi", 1), room));
    // The request came from the second player and is read here at the first, with the "mi" of the
    // move just made.
    auto ak = Response(a.c, "ak");
    ASSERT_TRUE(ak);
    EXPECT_EQ(ak->GetInt("mi"), 1);

    // A request for a room the sender is not in is dropped.
    c.c.Send(MessageKind::ExtensionRequest, Extension("game.mc", move, room));
    b.c.Send(MessageKind::ExtensionRequest, Extension("gm", wire::Object(), room));
    auto gm = Response(b.c, "gm");
    ASSERT_TRUE(gm);
    EXPECT_EQ(gm->GetBool("dsl"), false);
    EXPECT_EQ(gm->GetLong("con"), 1000);
    for (const auto& m : b.c.skipped) {
        if (m.kind == MessageKind::ExtensionResponse) {
            EXPECT_NE(*m.body.GetUtfString(k::Command), "mc");
        }
    }

    // The one who leaves and the one who stays get different messages: the leaver a confirmation,
    // the other a notice with the leaver's id.
    b.c.Send(MessageKind::LeaveRoom, wire::Object().PutInt(k::RoomId, room));
    EXPECT_TRUE(b.c.WaitFor(MessageKind::RoomLeft));
    auto exited = a.c.WaitFor(MessageKind::UserExitRoom);
    ASSERT_TRUE(exited);
    EXPECT_EQ(*exited->body.GetInt(k::UserId), b.id);
}

// A quick join passes the full rooms by and takes the one with a free seat; a room a
// member left is offered again.
TEST_F(RoomsTest, QuickJoinPassesFullRoomsAndFindsOneAgainWhenAMemberLeaves) {
    // Held by pointer, so that the Player pointers handed out by the helper below stay valid when
    // the vector grows.
    std::vector<std::unique_ptr<Player>> players;
    auto player = [&] {
        // The count is read before the new player is added, so the secrets end in 0, 1, 2 and so
        // on, and no two players share one.
        players.push_back(std::make_unique<Player>(
            server.Port(), "secret-of-quick-player-" + std::to_string(players.size())));
        return players.back().get();
    };
    // Gives the id of the room joined, or -1 when no join came, so a refused join fails the
    // comparison with the expected room id.
    auto quickJoin = [](Player* p) {
        p->c.Send(MessageKind::QuickJoin, wire::Object()
                                              .PutUtfString(k::Expression, "$isPrivate == false")
                                              .PutUtfStringArray(k::Groups, {"NR1"}));
        auto joined = p->c.WaitFor(MessageKind::RoomJoin);
        return joined ? joined->body.GetIntOr(k::RoomId, -1) : -1;
    };
    std::vector<int32_t> full;
    Player* leaver = nullptr;
    // Each round opens a room and fills its second seat at once, so earlier rooms are full when
    // the next quick join is made and only one answer is possible. Afterwards `leaver` is the
    // joiner of the third room, the last entry in `full`.
    for (int i = 0; i < 3; ++i) {
        Player* owner = player();
        owner->c.Send(MessageKind::CreateRoom, RoomRequest("NR1_full" + std::to_string(i)));
        auto joined = owner->c.WaitFor(MessageKind::RoomJoin);
        ASSERT_TRUE(joined);
        full.push_back(*joined->body.GetInt(k::RoomId));
        leaver = player();
        ASSERT_EQ(quickJoin(leaver), full.back());  // the only room with a seat
    }
    Player* owner = player();
    owner->c.Send(MessageKind::CreateRoom, RoomRequest("NR1_free"));
    auto freeRoom = owner->c.WaitFor(MessageKind::RoomJoin);
    ASSERT_TRUE(freeRoom);
    // Three full rooms and one with a seat are open at this point. This join takes that seat,
    // which leaves four rooms with none.
    EXPECT_EQ(quickJoin(player()), *freeRoom->body.GetInt(k::RoomId));

    // Every room is full now, until the last joiner leaves its room again.
    Player* late = player();
    // Sent by hand because the helper waits for a join, while a refusal is expected here.
    late->c.Send(MessageKind::QuickJoin, wire::Object()
                                             .PutUtfString(k::Expression, "$isPrivate == false")
                                             .PutUtfStringArray(k::Groups, {"NR1"}));
    ASSERT_TRUE(late->c.WaitFor(MessageKind::RoomJoinError));
    leaver->c.Send(MessageKind::LeaveRoom, wire::Object().PutInt(k::RoomId, full.back()));
    // The confirmation has to arrive before the next quick join: that one comes over another
    // connection and could otherwise reach the server while the seat is still taken.
    ASSERT_TRUE(leaver->c.WaitFor(MessageKind::RoomLeft));
    EXPECT_EQ(quickJoin(late), full.back());
}

TEST_F(RoomsTest, RoomErrorsCarryTheirCodes) {
    Player a(server.Port(), "secret-of-player-a-1"), b(server.Port(), "secret-of-player-b-1");
    // The password also marks the room private, and it is the only room while the cases below run,
    // so a quick join among them has nothing else to find.
    a.c.Send(MessageKind::CreateRoom, RoomRequest("FD_1", "fd42"));
    auto joined = a.c.WaitFor(MessageKind::RoomJoin);
    ASSERT_TRUE(joined);
    int32_t room = *joined->body.GetInt(k::RoomId);

    // One request with the error it must bring: both the kind of message and the code in it are
    // checked.
    struct Case {
        const char* name;
        wire::MessageKind kind;
        wire::Object body;
        wire::MessageKind errorKind;
        const char* code;
    };
    // Each request is made to fail for a single reason. "FD_1" is the name of the room opened
    // above, while "X_1" is still free, so only the unknown extension can be what is refused
    // there. No case lets the sender into a room, so one client can run through them all.
    const Case cases[] = {
        {"wrong password", MessageKind::JoinRoom,
         wire::Object().PutInt(k::RoomId, room).PutUtfString(k::Password, "fd41"),
         MessageKind::RoomJoinError, "2"},
        {"no such room", MessageKind::JoinRoom, wire::Object().PutInt(k::RoomId, 999),
         MessageKind::RoomJoinError, "1"},
        {"bad expression", MessageKind::QuickJoin,
         wire::Object().PutUtfString(k::Expression, "$isPrivate =="), MessageKind::RoomJoinError,
         "6"},
        {"private room not offered", MessageKind::QuickJoin,
         wire::Object().PutUtfString(k::Expression, "$isPrivate == false"),
         MessageKind::RoomJoinError, "4"},
        {"name taken", MessageKind::CreateRoom, RoomRequest("FD_1"), MessageKind::RoomCreationError,
         "7"},
        {"unknown extension", MessageKind::CreateRoom, RoomRequest("X_1", "", "NoSuchThing"),
         MessageKind::RoomCreationError, "9"},
    };
    for (const Case& c : cases) {
        b.c.Send(c.kind, c.body);
        // The answer is awaited before the next request goes out, so an error cannot be taken for
        // that of another case.
        auto e = b.c.WaitFor(c.errorKind);
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(*e->body.GetUtfString(k::ErrorCode), c.code) << c.name;
    }
    // The right password still works after the wrong one was refused. This join also takes the
    // second and last seat, which the final check of this test needs.
    b.c.Send(MessageKind::JoinRoom,
             wire::Object().PutInt(k::RoomId, room).PutUtfString(k::Password, "fd42"));
    EXPECT_TRUE(b.c.WaitFor(MessageKind::RoomJoin));
    Player c(server.Port(), "secret-of-player-c-1");

    // A room with a password that does not call itself private (as the lobby creates a
    // friend's room) is still no room for a quick join, even one that asks for anything.
    Player d(server.Port(), "secret-of-player-d-1");
    // Built without a password, the request holds neither key, and the next line sets both: a
    // password together with an explicit false for private.
    wire::Object open = RoomRequest("FD_2");
    open.PutUtfString(k::Password, "fd43").PutBool(k::IsPrivate, false);
    // The room has two seats and only its creator in it, so the refusals below cannot come from
    // its being full.
    d.c.Send(MessageKind::CreateRoom, open);
    ASSERT_TRUE(d.c.WaitFor(MessageKind::RoomJoin));
    // Going by the values it was created with, the new room fits each of these expressions, so it
    // must be the password that keeps it from being offered.
    for (const char* expression :
         {"$isPrivate == false", "$gameStarted == false", "$maxUsers == 2"}) {
        c.c.Send(MessageKind::QuickJoin, wire::Object().PutUtfString(k::Expression, expression));
        auto none = c.c.WaitFor(MessageKind::RoomJoinError);
        ASSERT_TRUE(none) << expression;
        EXPECT_EQ(*none->body.GetUtfString(k::ErrorCode), "4") << expression;
    }

    // The password is right and the room exists, so only the missing seat is left as a reason to
    // refuse.
    c.c.Send(MessageKind::JoinRoom,
             wire::Object().PutInt(k::RoomId, room).PutUtfString(k::Password, "fd42"));
    auto full = c.c.WaitFor(MessageKind::RoomJoinError);
    ASSERT_TRUE(full);
    EXPECT_EQ(*full->body.GetUtfString(k::ErrorCode), "3");
}

TEST_F(RoomsTest, InvitationsFindAndPrivateMessages) {
    Player a(server.Port(), "secret-of-player-a-1"), b(server.Port(), "secret-of-player-b-1");
    a.c.Send(MessageKind::FindUsers,
             wire::Object().PutUtfString(k::UserName, b.name).PutShort(k::MaxResults, 1));
    auto found = a.c.WaitFor(MessageKind::UserFindResult);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found->body.GetIntArray(k::UserIds), std::vector<int32_t>{b.id});
    // An unknown name is not an error: the answer is an ordinary result with an empty list.
    a.c.Send(MessageKind::FindUsers, wire::Object().PutUtfString(k::UserName, "nobody"));
    found = a.c.WaitFor(MessageKind::UserFindResult);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->body.GetIntArray(k::UserIds)->empty());

    // This test creates no room, yet the invitation must arrive with exactly these values: the
    // server hands the object on as it is and does not look for a room behind "ri".
    wire::Object invite =
        wire::Object().PutInt("ri", 7).PutUtfString("pw", "fd1").PutUtfString("pnn", "A");
    a.c.Send(MessageKind::InviteUsers, wire::Object()
                                           .PutUtfStringArray(k::UserNames, {b.name})
                                           .PutShort(k::Seconds, 60)
                                           .PutObject(k::Params, invite));
    auto inv = b.c.WaitFor(MessageKind::Invitation);
    ASSERT_TRUE(inv);
    EXPECT_EQ(*inv->body.GetObject(k::Params), invite);
    EXPECT_EQ(*inv->body.GetUtfString(k::UserName), a.name);
    // The server gives the invitation its id, and the invitee has to name it in the reply.
    int32_t invitationId = *inv->body.GetInt(k::InvitationId);
    b.c.Send(MessageKind::InvitationReply,
             wire::Object().PutInt(k::InvitationId, invitationId).PutShort(k::Reply, 1));
    auto reply = a.c.WaitFor(MessageKind::InvitationReplyReceived);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body.GetShort(k::Reply), 1);
    EXPECT_EQ(*reply->body.GetUtfString(k::UserName), b.name);
    // The first reply used the invitation up, so a second one is refused even though it gives a
    // different answer.
    b.c.Send(MessageKind::InvitationReply,
             wire::Object().PutInt(k::InvitationId, invitationId).PutShort(k::Reply, 0));
    EXPECT_TRUE(b.c.WaitFor(MessageKind::InvitationReplyError));

    wire::Object pg =
        wire::Object().PutInt("ri", 3).PutUtfString("pw", "rp77").PutUtfString("pnn", "A");
    a.c.Send(MessageKind::PrivateMessage, wire::Object()
                                              .PutUtfString(k::Text, "/pg_rm")
                                              .PutInt(k::ToUserId, b.id)
                                              .PutObject(k::Params, pg));
    for (Player* p : {&b, &a}) {  // the sender gets its own copy
        auto pm = p->c.WaitFor(MessageKind::PrivateMessageReceived);
        ASSERT_TRUE(pm);
        EXPECT_EQ(*pm->body.GetUtfString(k::Text), "/pg_rm");
        // Both copies name the sender, including the one that goes back to the sender.
        EXPECT_EQ(*pm->body.GetInt(k::UserId), a.id);
        EXPECT_EQ(*pm->body.GetObject(k::Params), pg);
    }
}

// The time to answer an invitation is kept within 5..300 s (60 when absent): the
// invitee is told the clamped time, and the inviter hears "expired" no sooner.
TEST_F(RoomsTest, InvitationTimeIsClampedIntoItsRange) {
    Player a(server.Port(), "secret-of-player-a-1"), b(server.Port(), "secret-of-player-b-1");
    struct Case {
        // When empty, the request leaves the time out altogether, which is not the same as asking
        // for 0.
        std::optional<int16_t> asked;
        int16_t told;
    };
    // 1 and -30 are raised to 5, 301 and 32767 (the largest value the type holds) are lowered to
    // 300, and the limits 5 and 300 themselves stay as they are.
    const Case cases[] = {{std::nullopt, 60}, {1, 5},     {-30, 5},    {5, 5},
                          {300, 300},         {301, 300}, {32767, 300}};
    for (const Case& c : cases) {
        wire::Object request = wire::Object().PutUtfStringArray(k::UserNames, {b.name});
        if (c.asked) request.PutShort(k::Seconds, *c.asked);
        a.c.Send(MessageKind::InviteUsers, request);
        auto inv = b.c.WaitFor(MessageKind::Invitation);
        ASSERT_TRUE(inv) << c.asked.value_or(0);
        EXPECT_EQ(inv->body.GetShort(k::Seconds), c.told) << "asked " << c.asked.value_or(0);
        // Answering each invitation closes it before the next round. One left open could expire
        // later, and its notice might be taken for the one awaited at the end.
        b.c.Send(MessageKind::InvitationReply,
                 wire::Object()
                     .PutInt(k::InvitationId, *inv->body.GetInt(k::InvitationId))
                     .PutShort(k::Reply, 1));
        ASSERT_TRUE(a.c.WaitFor(MessageKind::InvitationReplyReceived));
    }
    // Asked for 1 s, the invitation lives its 5 s before it expires.
    a.c.Send(MessageKind::InviteUsers,
             wire::Object().PutUtfStringArray(k::UserNames, {b.name}).PutShort(k::Seconds, 1));
    ASSERT_TRUE(b.c.WaitFor(MessageKind::Invitation));
    // The clock starts only when the invitee's copy has arrived, a little after the server began
    // to count, so the bound below is 4000 ms and not the full 5000.
    auto start = std::chrono::steady_clock::now();
    // The wait is well beyond the 5 s of the invitation, so a somewhat late expiry is still heard.
    auto expired = a.c.WaitFor(MessageKind::InvitationReplyReceived, 9000);
    ASSERT_TRUE(expired);
    // No client sends a 2 in this test: the server itself answers with it when the time runs out.
    EXPECT_EQ(expired->body.GetShort(k::Reply), 2);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4000));
}

TEST_F(RoomsTest, ADroppedUserResumesWithItsTokenAndKeepsItsRoom) {
    Player a(server.Port(), "secret-of-player-a-1");
    a.c.Send(MessageKind::CreateRoom, RoomRequest("NR1_resume"));
    auto joined = a.c.WaitFor(MessageKind::RoomJoin);
    ASSERT_TRUE(joined);
    int32_t room = *joined->body.GetInt(k::RoomId);
    // The connection ends without a request to leave the room, which is why the seat can still be
    // there on return. The pause gives the server time to notice the loss before anyone tries to
    // resume.
    a.c.Abort();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // The right name with a wrong token is refused, and the failed try must not use up the
    // session, since the real token has to work right after it.
    RawClient thief(server.Port());
    thief.Send(
        MessageKind::Resume,
        wire::Object().PutUtfString(k::UserName, a.name).PutUtfString(k::ResumeToken, "0000"));
    EXPECT_TRUE(thief.WaitFor(MessageKind::ResumeError));

    // A fresh connection that never logs in: the name and the token from the first login take the
    // place of that step.
    RawClient back(server.Port());
    back.Send(
        MessageKind::Resume,
        wire::Object().PutUtfString(k::UserName, a.name).PutUtfString(k::ResumeToken, a.token));
    auto ok = back.WaitFor(MessageKind::ResumeOk);
    ASSERT_TRUE(ok);
    // The user comes back under the same id, and the answer names the room, so the client can go
    // on without joining again.
    EXPECT_EQ(ok->body.GetInt(k::UserId), a.id);
    EXPECT_EQ(ok->body.GetInt(k::RoomId), room);
    // Requests from outside a room are dropped, so getting an answer here shows that the new
    // connection really counts as a member.
    back.Send(MessageKind::ExtensionRequest, Extension("ctz", wire::Object(), room));
    auto ctz = Response(back, "ctz");
    ASSERT_TRUE(ctz);
    EXPECT_EQ(ctz->GetInt("cnt"), 1);
}

}  // namespace
