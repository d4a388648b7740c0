// The connection controller inside a main-menu scene on the virtual clock, against a real
// hanvel-server process (or a silent listener where an attempt must hang).

#include "online/connection_controller.h"

#include <gtest/gtest.h>

#include <thread>

#include "online/connection_scene.h"
#include "online/dialog_no_internet.h"
#include "online/dialog_server_error.h"
#include "online/net_server_connection.h"
#include "platform/application.h"
#include "platform/save_file.h"
#include "shell/dialog_base.h"
#include "shell/dialog_loading.h"
#include "shell/dialog_message.h"
#include "shell/game_util.h"
#include "shell/gui_main_menu.h"
#include "shell/main_menu_scene.h"
#include "shell/prefs_util.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace {

using online::ConnectionController;
using online::ConnectionSettings;
using online::ReconnectionType;
using shell::GameUtil;
using shell::PrefsUtil;
using testing_support::TempDir;
using testing_support::TestServer;

// Gives each test its own save directory, clock and application, and resets the process-wide
// objects around them. A test first starts a server or listener, then calls Open with its port,
// then steps frames with RunUntil or Advance.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameUtil::ResetInstance();
        shell::DialogUtil::ResetInstance();
        PrefsUtil::Bind(&store);
        // The settings are shared by the process, so they go back to their defaults here;
        // otherwise useTls from one test would reach the next.
        ConnectionSettings::Current() = ConnectionSettings();
        ConnectionSettings::Current().host = "127.0.0.1";
        GameUtil::GetInstance().BindApplication(&app);
        // The menu is built first and the connection nodes are added to the same root, so the
        // controller and the menu live in one scene.
        app.Scenes().Register("MainMenu", [](platform::Node& root) {
            shell::BuildMainMenuScene(root);
            online::AddConnectionNodes(root);
        });
    }
    void TearDown() override {
        // The menu scene is replaced while the application and the store still exist, because its
        // nodes use both. Open is what registers "Empty".
        app.Scenes().LoadNow("Empty");
        app.Step();
        GameUtil::GetInstance().serverConnection.reset();
        GameUtil::GetInstance().BindApplication(nullptr);
        // PrefsUtil holds a pointer to this fixture's store, which is destroyed right after
        // TearDown.
        PrefsUtil::Bind(nullptr);
        GameUtil::ResetInstance();
    }

    // Loads the scene; the controller starts connecting in its first frame.
    ConnectionController& Open(uint16_t port) {
        // The port has to be set before the scene loads, since the first Step already starts the
        // attempt.
        ConnectionSettings::Current().port = port;
        app.Scenes().Register("Empty", [](platform::Node&) {});
        app.Scenes().LoadNow("MainMenu");
        app.Step();
        auto* c =
            GameUtil::GetInstance().FindSceneObjectAs<ConnectionController>("ConnectionController");
        EXPECT_NE(c, nullptr);
        // The reference points into the current scene and is dead once a scene is loaded again.
        return *c;
    }

    // Frames on the virtual clock, paced by the real one, until the condition holds.
    bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
        // The limit counts real seconds, because the server and the sockets run in real time
        // whatever the virtual clock says.
        auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            app.Advance(platform::Application::kHeadlessFrame);
            // Gives the server process time to answer; without the pause, virtual time would race
            // ahead and timeouts could fire before a reply arrives.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One last look, so that a condition met by the final frame still counts.
        return done();
    }

    // Needs both the open dialog and the key, since a hidden dialog may still hold the key of an
    // earlier error.
    bool ErrorShown(ConnectionController& c, const std::string& key) {
        return c.dialogServerError->ActiveSelf() && c.dialogServerError->messageKey == key;
    }

    // The order matters: the store is built from the directory and the application from the clock,
    // and they are destroyed in reverse.
    TempDir dir;
    platform::SaveStore store{dir.Path()};
    platform::VirtualClock clock;
    platform::Application app{clock};
};

// Accepts TCP connections and never says a word, so a TLS handshake waits for ever.
struct SilentListener {
    asio::io_context io;
    // Port 0 lets the system pick a free port, which Port() reads back. The constructor already
    // listens, so the system completes TCP connections even though accept is not called here.
    asio::ip::tcp::acceptor acceptor{io, {asio::ip::make_address("127.0.0.1"), 0}};
    uint16_t Port() const { return acceptor.local_endpoint().port(); }
};

TEST_F(ControllerTest, LogsInAsGuestAndFillsTheSharedState) {
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    ConnectionController& c = Open(server.Port());
    GameUtil& util = GameUtil::GetInstance();
    EXPECT_TRUE(c.dialogLoading->ActiveSelf());  // shown while connecting
    ASSERT_TRUE(RunUntil([&] { return util.isLoggedIn; })) << server.Log();
    EXPECT_FALSE(c.dialogLoading->ActiveSelf());
    // An assertion and not an expectation, because the lines below dereference it.
    ASSERT_TRUE(util.me);
    EXPECT_EQ(util.me->id, util.myId);
    EXPECT_EQ(util.me->nickname, util.myId);  // no name chosen yet: the id
    EXPECT_EQ(util.me->photoId, "avatar_red");
    EXPECT_EQ(util.me->gender, "N");
    EXPECT_EQ(util.me->coins, 1000);
    EXPECT_EQ(util.serverVersion, "1.0.0");
    ASSERT_TRUE(util.availableRoomGroupsHanvel);
    EXPECT_EQ(util.availableRoomGroupsHanvel->size(), 4u);
    EXPECT_EQ(util.GetChessTypeRatio(2), 2);  // the server's "1,2,2,2,1,1,1"
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::Nickname, "", false), util.myNickName);
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::BankruptRedeemDate, "", false), "2022-01-01");
    EXPECT_EQ(c.treasureBoxLastTakeTime, "");
    EXPECT_TRUE(c.IsConnectedToServer());

    // A later login already holds a zone list: "zl" false is no longer sent, nor "ra".
    wire::Object params = c.BuildLoginParams();
    EXPECT_FALSE(params.Contains("zl"));
    EXPECT_FALSE(params.Contains("ra"));
    EXPECT_EQ(params.GetUtfStringOr("rd", ""), "A");
    EXPECT_EQ(params.GetIntOr("vi", 0), ConnectionController::kClientVersionCode);
}

TEST_F(ControllerTest, TheFirstLoginRequestCarriesTheLanguageAndAsksForZones) {
    TestServer server;
    ASSERT_TRUE(server.Start());
    ConnectionController& c = Open(server.Port());
    // Built right after Open, before a login reply has been handled, so no zone list is held yet.
    wire::Object params = c.BuildLoginParams();
    EXPECT_EQ(params.GetUtfStringOr("ra", ""), "tc");
    // Present with the value false is not the same as absent: the key itself asks for the zones.
    // The later login in the test above leaves it out.
    ASSERT_TRUE(params.GetBool("zl"));
    EXPECT_FALSE(*params.GetBool("zl"));
    EXPECT_FALSE(params.Contains("dv"));
    // The secret is made once and kept enciphered.
    std::string secret = params.GetUtfStringOr("pwd", "");
    EXPECT_GE(secret.size(), 20u);
    // A second build has to give the same secret, or the next login would not match the account
    // made by the first.
    EXPECT_EQ(c.BuildLoginParams().GetUtfStringOr("pwd", ""), secret);
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::Password, "", true), secret);
    // Reads the raw file, past PrefsUtil, to show that the plain text is not in it.
    EXPECT_EQ(testing_support::ReadFile(dir / "savedata1.txt").find(secret), std::string::npos);
}

TEST_F(ControllerTest, AReplyWithoutDataSavesTheIdButLeavesLoggedOut) {
    // The silent peer sends no reply of its own, so the state below comes only from the call to
    // HandleLogin.
    SilentListener silent;
    ConnectionController& c = Open(silent.Port());
    c.HandleLogin("100042", nullptr);
    GameUtil& util = GameUtil::GetInstance();
    EXPECT_FALSE(util.isLoggedIn);
    EXPECT_FALSE(util.me);
    EXPECT_EQ(util.myId, "100042");
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::UserId, "", false), "100042");
    // The id is stored twice, once plain and once enciphered (the last argument is true), and both
    // copies must agree.
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::UserIdValidator, "", true), "100042");
}

TEST_F(ControllerTest, AReplyWithDataAppliesEveryKeyAndItsDefaults) {
    SilentListener silent;
    ConnectionController& c = Open(silent.Port());
    wire::Object data;
    // Some keys are left out on purpose of the test, such as the photo and the zone list, to show
    // what stands in for them.
    data.PutUtfString("pnn", "Mia")
        .PutUtfString("ps", "f")
        .PutUtfString("bd", "2026-12-20")
        .PutInt("bt", 2)
        .PutInt("sic", 3)
        .PutUtfString("tbt", "2026-12-22 8:00:00")
        .PutIntArray("gre", {5, 1, 2})
        .PutLong("con", 4321)
        .PutUtfString("br", "1,1,1,3,1,1,1");
    c.HandleLogin("100042", &data);
    GameUtil& util = GameUtil::GetInstance();
    ASSERT_TRUE(util.isLoggedIn);
    EXPECT_EQ(util.myNickName, "Mia");
    EXPECT_EQ(util.me->photoId, "avatar_red");  // absent: the default photo
    // The lower-case "f" of the reply is stored in upper case.
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::Gender, "", false), "F");
    // The win count is the first number of "gre", here 5 of {5, 1, 2}.
    EXPECT_EQ(util.me->winCount, 5);
    EXPECT_EQ(util.me->coins, 4321);
    EXPECT_EQ(util.me->signInCardCount, 3);
    EXPECT_EQ(GameUtil::GetCoinsFromSave(), 4321);
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::BankruptRedeemDate, "", false), "2026-12-20");
    EXPECT_EQ(PrefsUtil::GetInt(PrefsUtil::BankruptRedeemTimes, -1, false), 2);
    EXPECT_EQ(c.treasureBoxLastTakeTime, "2026-12-22 8:00:00");
    // Ratios are counted from 1: type 4 reads the fourth number of "1,1,1,3,1,1,1", which is 3.
    EXPECT_EQ(util.GetChessTypeRatio(4), 3);
    EXPECT_FALSE(util.availableRoomGroupsHanvel);  // no "zl" in this reply
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::OriginalPID, "", true), "100042");
}

TEST_F(ControllerTest, APauseOfOverAMinuteEndsTheAttemptWithoutAMessage) {
    SilentListener silent;
    // Set before Open, because the attempt takes the settings when it starts.
    ConnectionSettings::Current().useTls = true;  // the handshake never ends
    ConnectionController& c = Open(silent.Port());
    app.Advance(0.6);
    ASSERT_TRUE(c.isConnecting);
    // 61 is just over the one-minute limit. The attempt is dropped whole: flag, connection and
    // loading dialog.
    c.OnPausedEvent(61);
    EXPECT_FALSE(c.isConnecting);
    EXPECT_FALSE(GameUtil::GetInstance().serverConnection);
    EXPECT_FALSE(c.dialogLoading->ActiveSelf());
    // Runs on for a second to catch an error that the dropped attempt might still report late.
    app.Advance(1);
    EXPECT_FALSE(c.dialogServerError->ActiveSelf());
}

TEST_F(ControllerTest, AShorterPauseCountsAgainstTheTimeout) {
    SilentListener silent;
    ConnectionSettings::Current().useTls = true;
    ConnectionController& c = Open(silent.Port());
    app.Advance(0.6);
    ASSERT_TRUE(c.isConnecting);
    // The pause is added to the time already used. Of the first 0.6 s about 0.1 s counts, so 0.1 +
    // 8 + 1.5 = 9.6 s is still within 10, and one second more makes 10.6 and ends the attempt.
    c.OnPausedEvent(8);
    EXPECT_TRUE(c.isConnecting);
    EXPECT_GE(c.connectionTimeUsed, 8);
    app.Advance(1.5);
    EXPECT_TRUE(c.isConnecting);  // 9.6 s used of 10
    app.Advance(1);
    EXPECT_FALSE(c.isConnecting);
    EXPECT_TRUE(ErrorShown(c, "fail_to_connect"));
    EXPECT_TRUE(c.dialogServerError->reConnect);
    EXPECT_FALSE(c.dialogLoading->ActiveSelf());
    EXPECT_FALSE(GameUtil::GetInstance().serverConnection);
}

TEST_F(ControllerTest, PlayOnlineWhileLoggedOutWaitsForTheLoginThatItsReconnectGets) {
    TestServer server;
    ASSERT_TRUE(server.Start());
    ConnectionController& c = Open(server.Port());
    GameUtil& util = GameUtil::GetInstance();
    ASSERT_TRUE(RunUntil([&] { return util.isLoggedIn; }));
    util.isLoggedIn = false;  // the connection stands, the login does not
    // Both flags are cleared first, so that true below can only be the work of PlayOnline.
    util.isOnline = false;
    c.startGameAfterConnection = false;
    c.PlayOnline(shell::GameType::QuickPlay);
    EXPECT_TRUE(util.isOnline);
    EXPECT_TRUE(c.startGameAfterConnection);
    EXPECT_TRUE(ErrorShown(c, "login_fail"));
    EXPECT_TRUE(c.dialogServerError->reConnect);

    c.dialogServerError->BtnYesClicked();
    ASSERT_TRUE(RunUntil([&] { return util.isLoggedIn; }));
    // The wish to play survives the error dialog and the reconnect; a login that cleared it would
    // leave the player on the menu.
    EXPECT_TRUE(c.startGameAfterConnection);
    EXPECT_FALSE(c.dialogServerError->ActiveSelf());
}

TEST_F(ControllerTest, AnAccountRequestWhileLoggedOutReconnectsAndIsSentAfterTheLogin) {
    // The debug level is needed because the test finds the request in the server's log.
    TestServer server(nlohmann::json::object(), {"--log-level", "debug"});
    ASSERT_TRUE(server.Start());
    ConnectionController& c = Open(server.Port());
    GameUtil& util = GameUtil::GetInstance();
    ASSERT_TRUE(RunUntil([&] { return util.isLoggedIn; }));
    c.CloseServerConnection();
    util.isLoggedIn = false;

    c.accountRequests.TreasureBoxTakeCoins(true);
    // The request is remembered by its type while the reconnect runs. The login sends it and sets
    // the type back to None, so a later login does not send it again.
    EXPECT_EQ(c.accountRequests.reconnectType, ReconnectionType::TreasureBoxTakeCoin);
    ASSERT_TRUE(RunUntil([&] { return util.isLoggedIn; }));
    EXPECT_EQ(c.accountRequests.reconnectType, ReconnectionType::None);
    ASSERT_TRUE(
        RunUntil([&] { return server.Log().find("treasure box take") != std::string::npos; }, 3))
        << server.Log();

    // Without the reconnect flag nothing is kept or sent.
    c.CloseServerConnection();
    util.isLoggedIn = false;
    c.accountRequests.GetDailyRewardData(false);
    EXPECT_EQ(c.accountRequests.reconnectType, ReconnectionType::None);
    // With false the call must not even open a connection.
    EXPECT_FALSE(c.serverConnection);
}

TEST_F(ControllerTest, APendingFreeCoinRequestIsSentOnceAfterTheLogin) {
    TestServer server(nlohmann::json::object(), {"--log-level", "debug"});
    ASSERT_TRUE(server.Start());
    ConnectionController& c = Open(server.Port());
    GameUtil& util = GameUtil::GetInstance();
    ASSERT_TRUE(RunUntil([&] { return util.isLoggedIn; }));
    c.CloseServerConnection();
    util.isLoggedIn = false;
    c.accountRequests.AddFreeCoins(true, "rwf2", 50);
    // The type and the amount are both kept until the login. Clearing them afterwards is what
    // stops the coins from being asked for twice.
    EXPECT_EQ(c.accountRequests.addFreeCoinsType, "rwf2");
    EXPECT_EQ(c.accountRequests.addFreeCoinsCount, 50);
    ASSERT_TRUE(RunUntil([&] { return util.isLoggedIn; }));
    EXPECT_EQ(c.accountRequests.addFreeCoinsCount, 0);
    EXPECT_EQ(c.accountRequests.addFreeCoinsType, "");
    // The server answered a request of type "rwf": "rwf2" never reaches it.
    ASSERT_TRUE(RunUntil([&] { return server.Log().find("type \"rwf\"") != std::string::npos; }, 3))
        << server.Log();
}

TEST_F(ControllerTest, TheLoginReplyRunsTheMainMenusAfterLoginRedirect) {
    // Back from an online result: the zone list is the page to open once the connection is
    // live, and at the scene's start it is not yet.
    GameUtil& util = GameUtil::GetInstance();
    // Set before Open, since the menu looks at its target page when the scene starts.
    util.targetMainMenuScenePage = shell::GamePage::Rooms;
    TestServer server;
    ASSERT_TRUE(server.Start()) << server.Log();
    ConnectionController& c = Open(server.Port());
    ASSERT_TRUE(c.guiMainMenu->isToRedirect) << "no live connection at the start: it waits";
    EXPECT_EQ(util.CurrentGamePage(), shell::GamePage::MainMenu);
    ASSERT_TRUE(RunUntil([&] { return util.isLoggedIn; })) << server.Log();
    // The login reply opens the page, without a tap. The waiting flag is then cleared, so the
    // redirect happens once.
    EXPECT_EQ(util.CurrentGamePage(), shell::GamePage::Rooms);
    EXPECT_TRUE(app.Scenes().SceneRoot()->FindChild("GUIRooms")->ActiveSelf());
    EXPECT_FALSE(c.guiMainMenu->ActiveSelf());
    EXPECT_FALSE(c.guiMainMenu->isToRedirect);
}

TEST_F(ControllerTest, AModeratorMessageIsShownInTheMessageDialog) {
    TestServer server;
    ASSERT_TRUE(server.Start());
    ConnectionController& c = Open(server.Port());
    // The login comes first, because the message is delivered to the player over the live
    // connection.
    ASSERT_TRUE(RunUntil([&] { return GameUtil::GetInstance().isLoggedIn; }));
    ASSERT_EQ(server.Admin({"moderator-message", "Server restarts at noon"}), 0);
    ASSERT_TRUE(RunUntil([&] { return c.dialogMessage->ActiveSelf(); }, 5));
    EXPECT_EQ(c.dialogMessage->lblMessage->ShownText(), "Server restarts at noon");
}

TEST_F(ControllerTest, AConnectionLostBeforeTheLoginAnswersEndsTheWaitWithLoginFail) {
    // Accepts one connection, reads the login request and hangs up without an answer.
    SilentListener hangUp;
    // accept and read_some block, so they need a thread of their own while the test steps frames.
    // The error_code forms are used because an exception leaving the thread would end the process.
    std::thread server([&] {
        asio::ip::tcp::socket s(hangUp.io);
        asio::error_code ec;
        hangUp.acceptor.accept(s, ec);
        char buf[512];
        // Waits for the first bytes, so the hang-up comes after the client has sent something and
        // not during the connect.
        s.read_some(asio::buffer(buf), ec);
        s.close(ec);
    });
    ConnectionController& c = Open(hangUp.Port());
    GameUtil& util = GameUtil::GetInstance();
    bool shown = RunUntil([&] { return ErrorShown(c, "login_fail"); }, 5);
    // Joined before the results are checked, because destroying a thread that was not joined ends
    // the process.
    server.join();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(util.isLoggedIn);
    EXPECT_FALSE(c.dialogLoading->ActiveSelf());
    EXPECT_TRUE(c.dialogServerError->reConnect);
}

TEST_F(ControllerTest, AFreshMainMenuKeepsTheLiveLoginAndHearsItsEvents) {
    TestServer server;
    ASSERT_TRUE(server.Start());
    Open(server.Port());
    GameUtil& util = GameUtil::GetInstance();
    ASSERT_TRUE(RunUntil([&] { return util.isLoggedIn; }));
    // Holding a share keeps the old client's address from being reused, so the comparison below
    // proves that it is the same object.
    std::shared_ptr<shell::ServerConnection> live = util.serverConnection;

    // Back from a match, say: the scene is built again around the same client.
    app.Scenes().LoadNow("MainMenu");
    app.Step();
    // The first controller went away with its scene, so the new one is looked up.
    auto* c = util.FindSceneObjectAs<ConnectionController>("ConnectionController");
    ASSERT_NE(c, nullptr);
    // Leaves time for a fresh connection attempt to show itself, should the new controller start
    // one.
    app.Advance(1);
    EXPECT_EQ(util.serverConnection, live);
    EXPECT_TRUE(util.isLoggedIn);
    EXPECT_FALSE(c->dialogLoading->ActiveSelf());
    ASSERT_EQ(server.Admin({"moderator-message", "still here"}), 0);
    // The message has to reach the new scene's dialog, which shows that the new controller listens
    // to the old client.
    ASSERT_TRUE(RunUntil([&] { return c->dialogMessage->ActiveSelf(); }, 5));
    EXPECT_EQ(c->dialogMessage->lblMessage->ShownText(), "still here");
}

TEST_F(ControllerTest, ALoginErrorOfAnotherCodeShowsLoginFailOnlyWhenErrorsAreShown) {
    SilentListener silent;
    ConnectionController& c = Open(silent.Port());
    // With errors switched off the failure is handled silently; the same switch is turned on for
    // the next two codes.
    c.showErrorDialog = false;
    c.HandleLoginError("3", "wrong secret");
    EXPECT_FALSE(c.dialogServerError->ActiveSelf());
    c.showErrorDialog = true;
    c.HandleLoginError("9", "server error");
    EXPECT_TRUE(ErrorShown(c, "login_fail"));
    EXPECT_TRUE(c.dialogServerError->reConnect);
    // Code "8" replaces the text of the dialog that is already open and withdraws the offer to
    // reconnect, which code "9" had made.
    c.HandleLoginError("8", "maintenance");
    EXPECT_TRUE(ErrorShown(c, "server_mainten"));
    EXPECT_FALSE(c.dialogServerError->reConnect);
}

}  // namespace
