// Friend invitations end to end: a real hanvel-server on loopback and real headless
// clients. The inviter types the friend's id on the friend list; the friend answers the
// invitation dialog; an accepted invitation brings both into the same match.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <vector>

#include "integration/localized_text.h"
#include "integration/online_players.h"
#include "wire/message.h"
#include "wire/server_constants.h"

namespace {

using testing_support::Duo;
using testing_support::EnglishText;
using testing_support::EnterZone;
using testing_support::HasDialog;
using testing_support::Label;
using testing_support::Mirrored;
using testing_support::OnlinePlayer;
using testing_support::TestServer;

// An inviter speaking the protocol itself: it logs in as a new guest, creates a two-seat
// room of our extension and invites the friend into it with the room's password, as an
// inviter's client would.
struct RawInvitation {
    std::string secret, room, group, password, nickname;
};
void InviteFromRawClient(testing_support::RawClient& raw, const RawInvitation& invitation,
                         const std::string& friendId) {
    namespace k = wire::key;
    using wire::MessageKind;
    auto login = raw.Login("guest", invitation.secret);
    ASSERT_TRUE(login && login->kind == MessageKind::LoginOk);
    raw.Send(MessageKind::CreateRoom,
             wire::Object()
                 .PutUtfString(k::Name, invitation.room)
                 .PutUtfString(k::Group, invitation.group)
                 .PutUtfString(k::Password, invitation.password)
                 .PutShort(k::MaxUsers, 2)
                 .PutUtfString(k::ExtensionId, std::string(wire::kRoomExtensionId))
                 .PutUtfString(k::ExtensionClass, std::string(wire::kRoomExtensionClass)));
    auto joined = raw.WaitFor(MessageKind::RoomJoin);
    ASSERT_TRUE(joined);
    raw.Send(MessageKind::InviteUsers,
             wire::Object()
                 .PutUtfStringArray(k::UserNames, {friendId})
                 .PutShort(k::Seconds, 60)
                 .PutObject(k::Params, wire::Object()
                                           .PutInt("ri", *joined->body.GetInt(k::RoomId))
                                           .PutUtfString("pw", invitation.password)
                                           .PutUtfString("pnn", invitation.nickname)));
}

// A shown text as one line: the dialogs wrap long texts at spaces.
std::string Flat(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

std::string Address(const TestServer& server) {
    return "127.0.0.1:" + std::to_string(server.Port());
}

// Logs in and opens the friend list from the zone list; returns the player's own id.
std::string OpenFriendList(OnlinePlayer& p) {
    nlohmann::json d = p.WaitUntil("loggedIn", "true", 15);
    p.Send("tap BtnOnlinePlay");
    p.Send("wait 0.3");
    p.Send("tap btnHanvel");
    p.Send("wait 0.3");
    p.Send("tap btnPlayWithFriend");
    p.Send("wait 0.3");
    return d.value("myId", "");
}

// Polls p's dump until `ok` while the others run the same real time (their events, the
// invitation among them, are handled only while they run).
nlohmann::json PollWhileRunning(OnlinePlayer& p, std::vector<OnlinePlayer*> others,
                                const std::function<bool(const nlohmann::json&)>& ok,
                                double seconds) {
    nlohmann::json d;
    for (double t = 0; t <= seconds; t += 0.05) {
        for (OnlinePlayer* o : others) o->Send("wait-real 0.05");
        d = p.Dump();
        if (ok(d)) break;
        p.Send("wait-real 0.05");
    }
    return d;
}

// Types the id into the (empty) id input and presses the search button.
void Search(OnlinePlayer& p, const std::string& id) {
    p.Send("tap lblSearchKey");
    if (!id.empty()) p.Send("type " + id);
    p.Send("tap BtnSearch");
    p.Send("wait 0.3");
}

class FriendInvitationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Start()) << server.Log(); }

    // The inviter opens the friend list and invites the friend, who waits on the main
    // menu; returns once the invitation dialog is up on the friend's side.
    void Invite(OnlinePlayer& inviter, OnlinePlayer& invitee) {
        const std::string friendId = invitee.WaitUntil("loggedIn", "true", 15).value("myId", "");
        ASSERT_EQ(friendId.size(), 8u) << "player ids have 8 digits";
        OpenFriendList(inviter);
        Search(inviter, friendId);
        nlohmann::json d = inviter.Poll(
            [](const auto& x) { return x.contains("lobby") && x["lobby"]["room"] != ""; }, 10);
        ASSERT_EQ(d["page"], "Lobby") << d;
        EXPECT_EQ(d["lobby"]["room"].get<std::string>().rfind("FD_", 0), 0u) << d;
        EXPECT_EQ(Label(d, "lblZone"), "");
        nlohmann::json e =
            invitee.Poll([](const auto& x) { return HasDialog(x, "DialogFdInvitedToPlay"); }, 10);
        ASSERT_TRUE(e.contains("invitation")) << e << invitee.client.Stderr();
        invitation = e["invitation"];
    }

    TestServer server;
    nlohmann::json invitation;
};

TEST_F(FriendInvitationTest, AnAcceptedInvitationBringsBothIntoTheSameMatch) {
    OnlinePlayer a(Address(server)), b(Address(server));
    const std::string inviterId = a.WaitUntil("loggedIn", "true", 15).value("myId", "");
    Invite(a, b);
    if (HasFatalFailure()) return;
    EXPECT_EQ(invitation["inviter"], inviterId);
    const std::string nickname = invitation["nickname"];
    EXPECT_FALSE(nickname.empty());
    EXPECT_EQ(Flat(invitation["message"]), nickname + EnglishText("fd_invited_msg"));
    EXPECT_GT(invitation["timeLeft"].get<double>(), 55.0);

    b.Send("tap BtnAccept");
    b.Send("wait 0.3");
    Duo duo{a, b, {}, {}};
    ASSERT_TRUE(duo.BothUntil(
        [](const auto& d) { return d["scene"] == "Game" && d.value("isPlaying", false); }, 40))
        << duo.da << "\n"
        << duo.db << "\n"
        << a.client.Stderr() << b.client.Stderr();
    // One match: the two boards mirror each other, one player on each side, no zone.
    EXPECT_NE(duo.da["online"]["myIndex"], duo.db["online"]["myIndex"]);
    EXPECT_EQ(duo.da["online"]["zone"], "");
    EXPECT_EQ(duo.da["online"]["variant"], "hidden");
    EXPECT_TRUE(Mirrored(duo.da, duo.db));

    // A third player's invitation reaches a player in a match: it is refused at once, the
    // match goes on undisturbed and the inviter hears the refusal.
    OnlinePlayer c(Address(server));
    OpenFriendList(c);
    Search(c, inviterId);
    nlohmann::json d = PollWhileRunning(
        c, {&a, &b}, [](const auto& x) { return HasDialog(x, "DialogMessage"); }, 15);
    EXPECT_EQ(Flat(Label(d, "lblMessage")), inviterId + " " + EnglishText("fd_ivt_rejected"))
        << d << c.client.Stderr() << a.client.Stderr();
    duo.Step(0.2);
    EXPECT_EQ(duo.da["scene"], "Game");
    EXPECT_FALSE(HasDialog(duo.da, "DialogFdInvitedToPlay"));
    EXPECT_TRUE(duo.da["online"]["ended"] == false);
}

TEST_F(FriendInvitationTest, ARefusalSendsTheInviterBackToTheFriendList) {
    OnlinePlayer a(Address(server)), b(Address(server));
    Invite(a, b);
    if (HasFatalFailure()) return;
    const std::string friendId = b.Dump().value("myId", "");
    b.Send("tap btnClose");
    b.Send("wait 1");
    nlohmann::json e = b.Dump();
    EXPECT_FALSE(HasDialog(e, "DialogFdInvitedToPlay")) << e;
    EXPECT_EQ(e["page"], "MainMenu");

    nlohmann::json d = a.Poll([](const auto& x) { return HasDialog(x, "DialogMessage"); }, 10);
    EXPECT_EQ(Flat(Label(d, "lblMessage")), friendId + " " + EnglishText("fd_ivt_rejected")) << d;
    EXPECT_EQ(d["lobby"]["isConnecting"], false) << d;
    a.Send("tap btnYes");
    a.Send("wait 1");
    d = a.Dump();
    EXPECT_EQ(d["page"], "FriendList") << d;
    EXPECT_FALSE(HasDialog(d, "DialogMessage"));
    // The id searched last is offered again.
    EXPECT_EQ(d["friendList"]["searchKey"], friendId) << d;
}

// Another dialog that takes the invitation's place (here a moderator's message) refuses
// it: the inviter is not left waiting for an answer nobody can give.
TEST_F(FriendInvitationTest, AnInvitationPushedAsideByAnotherDialogIsRefused) {
    OnlinePlayer a(Address(server)), b(Address(server));
    Invite(a, b);
    if (HasFatalFailure()) return;
    const std::string friendId = b.Dump().value("myId", "");
    std::string out;
    ASSERT_EQ(server.Admin({"moderator-message", "Maintenance at noon"}, &out), 0) << out;
    nlohmann::json e = b.Poll([](const auto& x) { return HasDialog(x, "DialogMessage"); }, 10);
    EXPECT_FALSE(HasDialog(e, "DialogFdInvitedToPlay")) << e;
    nlohmann::json d = PollWhileRunning(
        a, {&b}, [](const auto& x) { return HasDialog(x, "DialogMessage"); }, 10);
    EXPECT_EQ(Flat(Label(d, "lblMessage")), friendId + " " + EnglishText("fd_ivt_rejected")) << d;
}

TEST_F(FriendInvitationTest, AnUnansweredInvitationClosesWhenItsTimeIsOverAndSendsNothing) {
    OnlinePlayer a(Address(server)), b(Address(server));
    Invite(a, b);
    if (HasFatalFailure()) return;
    b.Send("wait 58");
    EXPECT_TRUE(HasDialog(b.Dump(), "DialogFdInvitedToPlay"));
    b.Send("wait 3");
    nlohmann::json e = b.Dump();
    EXPECT_FALSE(HasDialog(e, "DialogFdInvitedToPlay")) << e;
    EXPECT_EQ(e["page"], "MainMenu");
    // No answer went out: the inviter still waits for one.
    nlohmann::json d = a.Poll([](const auto&) { return false; }, 1);
    EXPECT_EQ(d["page"], "Lobby") << d;
    EXPECT_EQ(d["lobby"]["isConnecting"], true) << d;
    EXPECT_EQ(d["lobby"]["status"].get<std::string>().rfind(EnglishText("fd_ivt_invitor_wait"), 0),
              0u)
        << d;
    EXPECT_FALSE(HasDialog(d, "DialogMessage"));
}

// The inviter gives up (the lobby's back button) before the friend accepts: the friend's
// lobby finds the room gone and says so, instead of waiting in a room of its own.
TEST_F(FriendInvitationTest, AcceptingAfterTheInviterGaveUpEndsOnTheFriendList) {
    OnlinePlayer a(Address(server)), b(Address(server));
    Invite(a, b);
    if (HasFatalFailure()) return;
    a.Send("wait 3.5");
    a.Send("tap btnBack");
    a.Send("wait 0.5");
    nlohmann::json d = a.Poll([](const auto& x) { return x["page"] == "FriendList"; }, 5);
    ASSERT_EQ(d["page"], "FriendList") << d;
    b.Send("tap BtnAccept");
    nlohmann::json e = b.Poll([](const auto& x) { return HasDialog(x, "DialogMessage"); }, 10);
    EXPECT_EQ(Flat(Label(e, "lblMessage")), EnglishText("fd_room_gone")) << e;
    EXPECT_EQ(e["page"], "FriendList") << e << b.client.Stderr();
    EXPECT_FALSE(e.contains("lobby")) << e;
}

// An invitation is the inviter's word: one that names a room of a zone (where the match
// would play for the zone's stakes) is not followed into it.
TEST_F(FriendInvitationTest, AnInvitationIntoAZonesRoomIsLeftAtOnce) {
    using wire::MessageKind;
    OnlinePlayer b(Address(server));
    const std::string friendId = b.WaitUntil("loggedIn", "true", 15).value("myId", "");
    testing_support::RawClient raw(server.Port());
    InviteFromRawClient(
        raw, {"secret-of-the-raw-inviter-1", "NR1_stakes", "NR1", "fd77", "Mallory"}, friendId);
    if (HasFatalFailure()) return;
    nlohmann::json e =
        b.Poll([](const auto& x) { return HasDialog(x, "DialogFdInvitedToPlay"); }, 10);
    ASSERT_TRUE(e.contains("invitation")) << e;
    b.Send("tap BtnAccept");
    e = b.Poll([](const auto& x) { return HasDialog(x, "DialogMessage"); }, 10);
    EXPECT_EQ(Flat(Label(e, "lblMessage")), EnglishText("fd_room_gone")) << e;
    EXPECT_EQ(e["page"], "FriendList") << e << b.client.Stderr();
    // It was in the room for a moment, and left it without announcing itself.
    EXPECT_TRUE(raw.WaitFor(MessageKind::UserEnterRoom));
    EXPECT_TRUE(raw.WaitFor(MessageKind::UserExitRoom));
}

// The invitee whose match does not start in its 100 s may try again: a new connection, and
// the same friend's room joined again.
TEST_F(FriendInvitationTest, TheInviteesRetryJoinsTheFriendsRoomAgain) {
    using wire::MessageKind;
    OnlinePlayer b(Address(server));
    const std::string friendId = b.WaitUntil("loggedIn", "true", 15).value("myId", "");
    // An inviter that never announces itself in its room: no match can start there.
    testing_support::RawClient raw(server.Port());
    InviteFromRawClient(raw, {"secret-of-the-raw-inviter-2", "FD_silent", "FD", "fd78", "Quiet"},
                        friendId);
    if (HasFatalFailure()) return;
    b.Poll([](const auto& x) { return HasDialog(x, "DialogFdInvitedToPlay"); }, 10);
    b.Send("tap BtnAccept");
    nlohmann::json e =
        b.Poll([](const auto& x) { return x.contains("lobby") && x["lobby"]["room"] != ""; }, 10);
    ASSERT_EQ(e["lobby"]["room"], "FD_silent") << e;
    ASSERT_TRUE(raw.WaitFor(MessageKind::UserEnterRoom));
    b.Send("wait 101");
    e = b.Dump();
    ASSERT_TRUE(HasDialog(e, "DialogNoMatch")) << e;
    EXPECT_EQ(Flat(Label(e, "lblMessage")), EnglishText("fd_invitee_fail"));
    b.Send("tap btnYes");
    e = b.Poll([](const auto& x) { return x.contains("lobby") && x["lobby"]["room"] != ""; }, 15);
    EXPECT_EQ(e["lobby"]["room"], "FD_silent") << e << b.client.Stderr();
    EXPECT_TRUE(raw.WaitFor(MessageKind::UserEnterRoom));
}

TEST_F(FriendInvitationTest, APlayerWaitingInTheLobbyRefusesAutomatically) {
    OnlinePlayer a(Address(server)), b(Address(server));
    const std::string friendId = b.WaitUntil("loggedIn", "true", 15).value("myId", "");
    EnterZone(b, false, "0");
    nlohmann::json e = b.Poll([](const auto& x) { return x.contains("lobby"); }, 10);
    ASSERT_EQ(e["page"], "Lobby") << e;
    OpenFriendList(a);
    Search(a, friendId);
    nlohmann::json d = PollWhileRunning(
        a, {&b}, [](const auto& x) { return HasDialog(x, "DialogMessage"); }, 15);
    EXPECT_EQ(Flat(Label(d, "lblMessage")), friendId + " " + EnglishText("fd_ivt_rejected")) << d;
    e = b.Dump();
    EXPECT_EQ(e["page"], "Lobby");
    EXPECT_FALSE(HasDialog(e, "DialogFdInvitedToPlay")) << e;
    EXPECT_EQ(e["lobby"]["isConnecting"], true) << e;
}

// A search without a connection waits for a new one: the connection controller keeps the
// id, reconnects, and after the login the search and the invitation go out.
TEST_F(FriendInvitationTest, ASearchWithoutAConnectionReconnectsAndInvitesAfterTheLogin) {
    OnlinePlayer a(Address(server));
    OpenFriendList(a);
    server.Kill();
    nlohmann::json d = a.Poll([](const auto& x) { return x["loggedIn"] == false; }, 10);
    ASSERT_EQ(d["loggedIn"], false) << d;
    ASSERT_TRUE(server.Restart()) << server.Log();
    // The friend comes online after the restart.
    OnlinePlayer b(Address(server));
    const std::string friendId = b.WaitUntil("loggedIn", "true", 15).value("myId", "");

    Search(a, friendId);
    d = a.Poll([](const auto& x) { return x.contains("lobby") && x["lobby"]["room"] != ""; }, 15);
    EXPECT_EQ(d["loggedIn"], true) << d;
    ASSERT_EQ(d["page"], "Lobby") << d << a.client.Stderr();
    nlohmann::json e =
        b.Poll([](const auto& x) { return HasDialog(x, "DialogFdInvitedToPlay"); }, 10);
    ASSERT_TRUE(e.contains("invitation")) << e;
    EXPECT_EQ(e["invitation"]["inviter"], d["myId"]);
}

// What the search says for ids it refuses and for a friend who is not online; nothing
// leaves the friend list.
TEST_F(FriendInvitationTest, TheSearchRefusesBadIdsAndReportsAFriendWhoIsNotOnline) {
    OnlinePlayer a(Address(server));
    const std::string myId = OpenFriendList(a);
    nlohmann::json d = a.Dump();
    ASSERT_EQ(d["page"], "FriendList") << d;
    EXPECT_EQ(d["friendList"]["myId"], EnglishText("fd_my_id") + myId);
    EXPECT_EQ(d["friendList"]["hint"], EnglishText("fd_enter_id"));
    struct Case {
        std::string typed;
        std::string message;
    } cases[] = {
        {"", EnglishText("userid_empty")},
        {"1234567", EnglishText("userid_empty")},
        {"00000100", EnglishText("userid_empty")},
        {"12a45678", EnglishText("userid_empty")},
        {"99999998", EnglishText("fd_not_online")},
        {myId, EnglishText("fd_not_online")},  // the player's own id
    };
    for (const Case& c : cases) {
        Search(a, c.typed);
        d = a.Poll([](const auto& x) { return HasDialog(x, "DialogMessage"); }, 5);
        EXPECT_EQ(Flat(Label(d, "lblMessage")), c.message) << "typed '" << c.typed << "': " << d;
        EXPECT_EQ(d["page"], "FriendList") << d;
        a.Send("tap btnYes");
        a.Send("wait 0.5");
        // Empty the input for the next case.
        a.Send("tap lblSearchKey");
        for (int i = 0; i < 8; ++i) a.Send("key backspace");
    }
}

// The refusal is closed by the back key as by its button, and the next back key leaves
// the friend list for the zone list: the page is not held by a dead dialog.
TEST_F(FriendInvitationTest, TheBackKeyClosesTheSearchsMessageAndThenLeavesTheFriendList) {
    OnlinePlayer a(Address(server));
    OpenFriendList(a);
    Search(a, "123");
    nlohmann::json d = a.Poll([](const auto& x) { return HasDialog(x, "DialogMessage"); }, 5);
    ASSERT_TRUE(HasDialog(d, "DialogMessage")) << d;
    a.Send("wait 0.7");  // its entrance
    a.Send("key back");
    a.Send("wait 0.8");
    d = a.Dump();
    EXPECT_FALSE(HasDialog(d, "DialogMessage")) << d;
    EXPECT_EQ(d["page"], "FriendList") << d;
    a.Send("key back");
    a.Send("wait 0.5");
    d = a.Dump();
    EXPECT_EQ(d["page"], "Rooms") << d;
}

}  // namespace
