/*
 * Drives the main-menu scene headless on a virtual clock and checks its start, its buttons, its
 * dialogs, the news panel and the work done after a login. A typical test prepares shared state
 * such as preferences, GameUtil fields or hooks, calls Open() to load the scene and run one frame,
 * then clicks and advances the clock past the button's 0.1 s delay before it looks at the result.
 * Nodes that the page must find in its first frame are added through beforeStart. The news and
 * login fixtures extend the menu fixture, while the name-choice test needs no scene, because it
 * calls a static function on stored preferences.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message_box.h"
#include "shell/dialog_exit.h"
#include "shell/dialog_message2.h"
#include "shell/gui_main_menu.h"
#include "shell/main_menu_scene.h"
#include "shell/pan_news.h"
#include "shell/toast_message_controller.h"
#include "shell_fixture.h"

namespace shell {
namespace {

// A fake connection that starts out connected. Disconnect() clears the public flag, so a test can
// pass the page's connection check and later see whether the app hung up.
class Connection : public ServerConnection {
public:
    bool IsConnected() const override { return connected; }
    void Disconnect() override { connected = false; }
    bool connected = true;
};

class MainMenuTest : public test::ShellTest {
protected:
    // The "Game" scene gets nothing but a Board node, which is enough to observe that a match was
    // loaded.
    MainMenuTest() {
        app.Scenes().Register("MainMenu", BuildMainMenuScene);
        app.Scenes().Register("Game", [](platform::Node& root) { root.Add("Board"); });
    }
    // Loading alone makes the page available through GameUtil; its start work happens in the
    // single Step(). beforeStart has to run between the two, because a redirect is already carried
    // out in that first frame. The return type is void because ASSERT_NE requires it.
    void Open() {
        app.Scenes().LoadNow("MainMenu");
        menu = GameUtil::GetInstance().GetGUIMainMenu();
        ASSERT_NE(menu, nullptr);
        if (beforeStart) beforeStart();
        app.Step();
    }
    // The cast gives null for a child that is not a button, so the name must be that of a real
    // button in the scene.
    platform::Button* ButtonNamed(const char* name) {
        return dynamic_cast<platform::Button*>(menu->FindChild(name));
    }
    ToastMessageController* Toast() { return menu->toast; }

    GUIMainMenu* menu = nullptr;
    // Empty by default, in which case Open() skips it. It must be set before Open() is called.
    std::function<void()> beforeStart;
};

// The page is set to InGame beforehand so that the MainMenu check proves the menu recorded itself
// and did not merely find a default. The coin label joins coin_e with the balance in groups of
// three digits.
TEST_F(MainMenuTest, ShowsThePlayerSummaryAndRecordsThePage) {
    PrefsUtil::SaveValue(PrefsUtil::Nickname, "Mia", false);
    GameUtil::SaveCoins(1234567);
    GameUtil::GetInstance().playerCountStr = "42";
    GameUtil::GetInstance().currentGamePage = GamePage::InGame;
    Open();
    EXPECT_EQ(menu->lblPlayerName->Text(), "Mia");
    EXPECT_EQ(menu->lblPlayerCoins->Text(), "coin_e1,234,567");
    EXPECT_EQ(menu->lblPlayerCount->Text(), "42");
    EXPECT_EQ(GameUtil::GetInstance().CurrentGamePage(), GamePage::MainMenu);
    EXPECT_EQ(GameUtil::GetInstance().CurrentGamePageObj(), menu);
    EXPECT_TRUE(menu->bgAudio->IsPlaying());
    EXPECT_EQ(menu->bgAudio->Clip(), "audio/BG1");
}

TEST_F(MainMenuTest, TheDragonTurnsWhileThePageIsShown) {
    Open();
    // One turn in 15 s is 24 degrees per second, so 7.5 s gives 180. The tolerance of 2 degrees is
    // worth about 0.08 s, which leaves room for time advancing in whole frames.
    app.Advance(7.5);
    EXPECT_NEAR(menu->ImgDragon->rotation, 180, 2) << "a full turn every 15 s";
    menu->SetActive(false);
    float stopped = menu->ImgDragon->rotation;
    // A dragon that kept turning on the hidden page would gain 24 degrees in this second.
    app.Advance(1);
    EXPECT_FLOAT_EQ(menu->ImgDragon->rotation, stopped);
}

// The parameter is the button's node name. WithParamInterface is used instead of TestWithParam
// because MainMenuTest already brings in the ::testing::Test base.
class ComingSoonTest : public MainMenuTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ComingSoonTest, ButtonWithoutItsPageShowsAToast) {
    Open();
    // Drops whatever was recorded while the page opened, so the sounds after the click can be
    // compared as a complete list.
    Audio().ClearEvents();
    ButtonNamed(GetParam())->Click();
    EXPECT_EQ(Audio().OneShots(), std::vector<std::string>{"audio/ButtonClick"})
        << "the click sound plays at once";
    // The two advances straddle the delay: at 0.08 s nothing has happened yet, at 0.12 s the toast
    // is up.
    app.Advance(0.08);
    EXPECT_FALSE(Toast()->ActiveSelf()) << "the button acts 0.1 s after the click";
    app.Advance(0.04);
    EXPECT_TRUE(Toast()->ActiveSelf());
    EXPECT_EQ(Toast()->lblMessage->Text(), "coming_soon");
    EXPECT_EQ(app.Scenes().ActiveScene(), "MainMenu");
    EXPECT_EQ(GameUtil::GetInstance().CurrentGamePage(), GamePage::MainMenu);
}

// In the scene as opened here these buttons have no page to go to. BtnSettings appears again in
// AvailablePageIsSwitchedTo, where a page is supplied and no toast may show.
INSTANTIATE_TEST_SUITE_P(Buttons, ComingSoonTest,
                         ::testing::Values("BtnSettings", "BtnRanking",
                                           "BtnFreeCoins", "BtnRewardedVideo"));

TEST_F(MainMenuTest, OnlinePlayChoosesTheHiddenPieceGame) {
    // Starts from true so that the false below can only come from the button.
    GameUtil::GetInstance().isChineseChess = true;
    Open();
    ButtonNamed("BtnOnlinePlay")->Click();
    app.Advance(0.12);
    EXPECT_FALSE(GameUtil::GetInstance().isChineseChess);
}

TEST_F(MainMenuTest, AvailablePageIsSwitchedTo) {
    platform::Node* settings = nullptr;
    // The page node starts inactive, otherwise its activation by the button could not be seen.
    beforeStart = [&] {
        settings = app.Scenes().SceneRoot()->Add("GUISettings");
        settings->SetActive(false);
        menu->guiSettings = platform::NodeRef(settings);
    };
    Open();
    ButtonNamed("BtnSettings")->Click();
    app.Advance(0.12);
    EXPECT_TRUE(settings->ActiveSelf());
    EXPECT_FALSE(menu->ActiveSelf());
    EXPECT_EQ(GameUtil::GetInstance().CurrentGamePage(), GamePage::Settings);
    EXPECT_FALSE(Toast()->ActiveSelf());
}

TEST_F(MainMenuTest, LocalPlayLoadsTheMatchScene) {
    Open();
    ButtonNamed("BtnLocalPlay")->Click();
    app.Advance(0.12);
    // From here on only shared state is read, since menu belongs to the scene that was just
    // replaced. The new scene holds no controller of its own, so the one found has outlived the
    // menu scene.
    GameUtil& util = GameUtil::GetInstance();
    EXPECT_FALSE(util.isOnline);
    EXPECT_FALSE(util.firstOnlineConnect);
    EXPECT_EQ(app.Scenes().ActiveScene(), "Game");
    EXPECT_NE(util.GetMainController(), nullptr) << "the controller lives on in the match";
}

// Follows one full cycle: open, a second back key that must not stack another dialog or quit,
// close with No, and open again. The last step fails if isDisplayingExitDialog is not cleared on
// closing.
TEST_F(MainMenuTest, BackKeyOpensTheExitDialogOnce) {
    Open();
    app.Input().BackKey();
    app.Advance(0.05);
    EXPECT_TRUE(menu->isDisplayingExitDialog);
    EXPECT_TRUE(menu->dialogExit->IsDisplaying());
    // Gives the dialog time to finish its entrance before the next key arrives.
    app.Advance(0.7);
    app.Input().BackKey();  // the open dialog takes it
    app.Advance(0.7);
    EXPECT_TRUE(menu->dialogExit->IsActive());

    menu->dialogExit->btnNo->Click();
    // The flag is cleared once the button has acted, but the node is checked only 0.6 s later,
    // when the dialog has had time to leave.
    app.Advance(0.12);
    EXPECT_FALSE(menu->isDisplayingExitDialog);
    app.Advance(0.6);
    EXPECT_FALSE(menu->dialogExit->ActiveSelf());
    EXPECT_FALSE(app.QuitRequested());

    app.Input().BackKey();
    app.Advance(0.05);
    EXPECT_TRUE(menu->dialogExit->IsDisplaying()) << "opens again after No";
}

TEST_F(MainMenuTest, ConfirmingTheExitDialogQuitsCleanly) {
    // The test keeps its own shared_ptr, so the flag can still be read after the quit handling,
    // whatever the app does with its copy.
    auto link = std::make_shared<Connection>();
    GameUtil::GetInstance().serverConnection = link;
    bool advertRemoved = false;
    AdsHooks::Get().destroyExitAds = [&] { advertRemoved = true; };
    Open();
    app.Input().BackKey();
    app.Advance(0.7);
    menu->dialogExit->btnYes->Click();
    // Checked without advancing the clock: Yes acts within the click, unlike the page's own
    // buttons with their 0.1 s delay.
    EXPECT_TRUE(app.QuitRequested());
    EXPECT_TRUE(advertRemoved);
    EXPECT_FALSE(link->connected) << "the quit handling ran";
    EXPECT_FALSE(app.keepScreenOn);
}

TEST_F(MainMenuTest, ExitAdvertMovesTheContentOnATablet) {
    AdsHooks::Get().displayAds = [] { return true; };
    AdsHooks::Get().isTablet = [] { return true; };
    // A counter instead of a flag, so that requesting the advert twice for one opening would fail
    // as well.
    int shown = 0;
    AdsHooks::Get().displayExitAds = [&] { ++shown; };
    Open();
    app.Input().BackKey();
    app.Advance(0.1);
    EXPECT_EQ(shown, 1);
    EXPECT_FLOAT_EQ(menu->dialogExit->transContainer->position.y, -280);
}

TEST_F(MainMenuTest, SubmitAdviceAsksInTheNativeMessageBox) {
    std::string opened;
    GameUtil::GetInstance().openUrl = [&](const std::string& url) { opened = url; };
    Open();
    // Clicks, waits out the button delay and looks for the box under the world, not under the menu
    // page. A missing box comes back as null, which the ASSERT after each call catches. Every
    // answer needs a fresh box, hence the three calls.
    auto openBox = [&] {
        ButtonNamed("BtnSubmitAdvice")->Click();
        app.Advance(0.12);
        return dynamic_cast<platform::MessageBox*>(app.World().FindChild("NativeMessageBox"));
    };
    platform::MessageBox* box = openBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Request().caption, "submit_advise");
    EXPECT_EQ(box->Request().message, "email_alert");
    EXPECT_EQ(box->Request().buttons, (std::vector<std::string>{"submit_advise", "cancel"}));
    EXPECT_TRUE(box->Request().cancellable);
    // The index follows the order of Request().buttons: 0 is submit_advise, 1 is cancel.
    box->Press(1);
    app.Step();
    EXPECT_TRUE(opened.empty()) << "cancel does nothing more";

    box = openBox();
    ASSERT_NE(box, nullptr);
    box->Cancel();  // the back key
    app.Step();
    EXPECT_TRUE(opened.empty());

    box = openBox();
    ASSERT_NE(box, nullptr);
    box->Press(0);
    // rfind with position 0 can match only at the very start, so this is a prefix test; any other
    // text gives npos.
    EXPECT_EQ(opened.rfind("mailto:", 0), 0u) << opened;
}

// Target and connection are both in place before Open(), so the redirect is complete after the
// first frame and the clock need not advance.
TEST_F(MainMenuTest, RedirectsAfterAMatchWhenConnected) {
    GameUtil& util = GameUtil::GetInstance();
    util.targetMainMenuScenePage = GamePage::Rooms;
    util.serverConnection = std::make_shared<Connection>();
    platform::Node* rooms = nullptr;
    beforeStart = [&] {
        rooms = app.Scenes().SceneRoot()->Add("GUIRooms");
        rooms->SetActive(false);
        menu->guiRooms = platform::NodeRef(rooms);
    };
    Open();
    EXPECT_TRUE(rooms->ActiveSelf());
    EXPECT_FALSE(menu->ActiveSelf());
    // The page's own flag is used up while the shared target keeps its value, so a target that is
    // still set does not mean that a redirect is pending.
    EXPECT_FALSE(menu->isToRedirect);
    EXPECT_EQ(util.CurrentGamePage(), GamePage::Rooms);
    EXPECT_EQ(util.targetMainMenuScenePage, GamePage::Rooms) << "the shared target stays";
}

TEST_F(MainMenuTest, RedirectWaitsForTheConnection) {
    GameUtil& util = GameUtil::GetInstance();
    util.targetMainMenuScenePage = GamePage::Lobby;
    Open();
    EXPECT_TRUE(menu->ActiveSelf());
    EXPECT_TRUE(menu->isToRedirect);
    // Without the pending redirect the dragon would have turned 48 degrees in these 2 s.
    app.Advance(2);
    EXPECT_FLOAT_EQ(menu->ImgDragon->rotation, 0) << "no dragon while a redirect is pending";
}

struct CountCase {
    int count;
    // The endings accepted after the "server_player" prefix; the random draw may produce any one
    // of them.
    std::vector<std::string> allowed;
};

class PlayerCountTest : public MainMenuTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(PlayerCountTest, ShownCountIsAboutTwiceTheRealOne) {
    Open();
    // Twenty seeds vary the random draw. Each result has to be among the allowed ones, but the
    // test does not demand that every allowed value turns up.
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        GameUtil::GetInstance().SeedRandom(seed);
        menu->RefreshPlayerCount(GetParam().count);
        std::string shown = menu->lblPlayerCount->Text();
        bool ok = false;
        for (auto& a : GetParam().allowed) ok = ok || shown == "server_player" + a;
        EXPECT_TRUE(ok) << GetParam().count << " shown as " << shown;
        // The text is also kept in GameUtil, and the first test shows that a newly opened menu
        // takes its label from there.
        EXPECT_EQ(GameUtil::GetInstance().playerCountStr, shown);
    }
}

// The allowed values fit twice the count, less 0 or 1, with a floor of 1: 10 gives 19 or 20, 1
// gives 1 or 2, and 0 gives 1.
INSTANTIATE_TEST_SUITE_P(Counts, PlayerCountTest,
                         ::testing::Values(CountCase{0, {"1"}}, CountCase{1, {"1", "2"}},
                                           CountCase{10, {"19", "20"}}));

TEST_F(MainMenuTest, DeveloperBuildShowsTheExactCountAndVersion) {
    Open();
    // Setting these after Open() is early enough, because RefreshPlayerCount looks at them when
    // called. The 7 stays 7 here, where a normal build would show about twice that.
    GameUtil::GetInstance().isDeveloperVersion = true;
    GameUtil::GetInstance().serverVersion = "1.2";
    menu->RefreshPlayerCount(7);
    EXPECT_EQ(menu->lblPlayerCount->Text(), "7 - 1.2");
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

class NewsPanelTest : public MainMenuTest {
protected:
    // Null if the referenced node is not a PanNews. It reads through menu, so it is valid only
    // after Open().
    PanNews* News() { return dynamic_cast<PanNews*>(menu->panNews.Get()); }
};

TEST_F(NewsPanelTest, WithoutNewsThePanelSaysSoAndGrowsIntoPlace) {
    Open();
    menu->btnNews->Click();
    app.Advance(0.12);
    PanNews* pan = News();
    ASSERT_NE(pan, nullptr);
    EXPECT_TRUE(pan->ActiveSelf());
    EXPECT_FALSE(menu->btnNews->ActiveSelf()) << "the news button hides while it is open";
    // The button acted at 0.1 s, so this point lies about 0.07 s into the growth. The 0.4 s that
    // follow carry it past the end.
    app.Advance(0.05);
    EXPECT_LT(pan->scale.x, 0.9f) << "it grows from 0.01 over 0.4 s";
    app.Advance(0.4);
    EXPECT_EQ(pan->lblTitle->Text(), "no_news");
    EXPECT_FLOAT_EQ(pan->position.x, -320);
    EXPECT_FLOAT_EQ(pan->position.y, -548);
    EXPECT_FLOAT_EQ(pan->scale.x, 1);
    EXPECT_FALSE(Toast()->ActiveSelf());

    pan->btnClose->Click();
    // Closing takes effect within the click, with no frame in between, and also takes the panel
    // away from its open place at (-320, -548).
    EXPECT_FALSE(pan->ActiveSelf());
    EXPECT_TRUE(menu->btnNews->ActiveSelf());
    EXPECT_FLOAT_EQ(pan->position.x, -620.3258f);
    EXPECT_FLOAT_EQ(pan->position.y, 40);
}

TEST_F(NewsPanelTest, NewsIsShownAndRemembered) {
    // The fields are the id that gets remembered, the title, the content and whether the panel
    // opens by itself.
    NewsInfo::Get() = {"n7", "Update", "New zones", false};
    GameUtil::GetInstance().screenWidth = 1080;
    GameUtil::GetInstance().screenHeight = 2400;
    // Runs after the screen size is written and before the page opens. On this screen the open
    // panel ends at y -505, against -548 in the test above.
    GameUtil::GetInstance().Init();  // an S21 screen
    Open();
    News()->ShowNews();
    app.Advance(1.0 / 60);  // never started: its first frame animates it
    EXPECT_FLOAT_EQ(News()->scale.x, 0.01f);
    app.Advance(0.05);
    News()->ShowNews();  // already open: nothing restarts
    app.Advance(0.4);
    EXPECT_EQ(News()->lblTitle->Text(), "Update");
    EXPECT_EQ(News()->lblContent->Text(), "New zones");
    EXPECT_EQ(PrefsUtil::GetString(PrefsUtil::LastNewsId, "", false), "n7");
    EXPECT_FLOAT_EQ(News()->position.y, -505);
    // The fixture's reset does not cover NewsInfo, so each test that fills it empties it again.
    // Left behind, it would reach later tests, such as the one that expects "no_news".
    NewsInfo::Get() = {};
}

TEST_F(NewsPanelTest, NewsThatShouldOpenByItselfOpensTwoSecondsLater) {
    NewsInfo::Get() = {"n8", "T", "C", true};
    Open();
    // 1.9 s and then 2.1 s lie on either side of the two-second wait.
    app.Advance(1.9);
    EXPECT_FALSE(News()->ActiveSelf());
    app.Advance(0.2);
    EXPECT_TRUE(News()->ActiveSelf());
    NewsInfo::Get() = {};
}

TEST_F(NewsPanelTest, AutomaticNewsWaitsForThePageToStayShown) {
    NewsInfo::Get() = {"n8", "T", "C", true};
    Open();
    // Hides the page during the wait; 2.5 s then pass, more than the two seconds after which the
    // news would have opened.
    menu->SetActive(false);
    app.Advance(2.5);
    EXPECT_FALSE(News()->ActiveSelf());
    NewsInfo::Get() = {};
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

struct NameCase {
    const char* what;
    bool updatedName;
    const char* nickname;
    int wins, draws, losses;
    bool needsName;
};

// Builds on the plain shell fixture: NeedsToChooseName is static and works from the player and the
// stored preferences, so no scene is loaded.
class ChooseNameTest : public test::ShellTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ChooseNameTest, OnlyPlayersStillNamedByTheirIdWithMoreThanTwoGames) {
    const NameCase& c = GetParam();
    PrefsUtil::SaveValue(PrefsUtil::UpdatedName, c.updatedName, false);
    PrefsUtil::SaveValue(PrefsUtil::Nickname, c.nickname, false);
    PrefsUtil::SaveValue(PrefsUtil::WinCount, c.wins, false);
    PrefsUtil::SaveValue(PrefsUtil::DrawCount, c.draws, false);
    PrefsUtil::SaveValue(PrefsUtil::LoseCount, c.losses, false);
    // The id "u42" is what the stored nicknames are measured against: an equal or empty nickname
    // means the player has not chosen a name.
    Player player(0, "u42", "", "avatar_red", 0, "N");
    EXPECT_EQ(GUIMainMenu::NeedsToChooseName(player), c.needsName) << c.what;
}

// Draws do not count as games: 2 wins and 1 loss make 3, which is more than 2, while 2 wins and 5
// draws still make 2. A total of exactly 2 is not enough, and a set UpdatedName rules the question
// out whatever the name is.
INSTANTIATE_TEST_SUITE_P(
    Players, ChooseNameTest,
    ::testing::Values(NameCase{"name is the id, 2 wins 1 loss", false, "u42", 2, 0, 1, true},
                      NameCase{"2 wins and 5 draws", false, "u42", 2, 5, 0, false},
                      NameCase{"no name yet, 3 wins", false, "", 3, 0, 0, true},
                      NameCase{"a chosen name", false, "Mia", 5, 0, 5, false},
                      NameCase{"named by the player", true, "u42", 5, 0, 5, false},
                      NameCase{"exactly 2 games", false, "u42", 1, 0, 1, false}));

// Adds the dialogs and nodes that AfterLoggedIn may show, all hidden, so that any active one was
// shown by the code under test. The pointers stay null until Open() runs beforeStart.
class AfterLoginTest : public MainMenuTest {
protected:
    AfterLoginTest() {
        beforeStart = [this] {
            auto* root = app.Scenes().SceneRoot();
            nameDialog = root->Add<DialogBase>("DialogUpdateName");
            dailyDialog = root->Add<DialogBase>("DialogDailyReward");
            newVersion = root->Add<DialogBase>("DialogNewVersionFound");
            box = root->Add("TreasureBox");
            lobby = root->Add("GUILobby");
            // The list type is spelled out because the pointers have two different types, from
            // which the loop could not deduce one.
            for (platform::Node* n : std::initializer_list<platform::Node*>{nameDialog, dailyDialog,
                                                                            newVersion, box, lobby})
                n->SetActive(false);
            menu->dialogUpdateName = platform::NodeRef(nameDialog);
            menu->dialogDailyReward = platform::NodeRef(dailyDialog);
            menu->dialogNewVersionFound = platform::NodeRef(newVersion);
            menu->treasureBox = platform::NodeRef(box);
            menu->guiLobby = platform::NodeRef(lobby);
        };
        player = std::make_shared<Player>(0, "u42", "Mia", "avatar_red", 0, "F");
    }
    DialogBase *nameDialog = nullptr, *dailyDialog = nullptr, *newVersion = nullptr;
    platform::Node *box = nullptr, *lobby = nullptr;
    std::shared_ptr<Player> player;
};

TEST_F(AfterLoginTest, ShowsTheNameTheBoxAndTheReminderOnce) {
    Open();
    GameUtil::SaveCoins(900);
    menu->AfterLoggedIn(player);
    EXPECT_EQ(menu->lblPlayerName->Text(), "Mia");
    EXPECT_EQ(menu->lblPlayerCoins->Text(), "coin_e900");
    EXPECT_TRUE(box->ActiveSelf());
    EXPECT_TRUE(dailyDialog->ActiveSelf()) << "a fresh install has a reward due";
    EXPECT_TRUE(GameUtil::GetInstance().hasDisplayedDailyAwardReminder);
    // Without hiding it first, the check after the second login would find the dialog still open
    // from the first.
    dailyDialog->HideDialog(true);
    menu->AfterLoggedIn(player);
    EXPECT_FALSE(dailyDialog->ActiveSelf()) << "once per run";
    EXPECT_FALSE(nameDialog->ActiveSelf());
}

// The reminder is held back and the flag stays false, so it is not used up. Compare the lobby case
// below, where it is withheld as well but counted as shown.
TEST_F(AfterLoginTest, NoReminderWhileTheNewVersionDialogIsDisplayed) {
    Open();
    newVersion->ShowDialog(true);
    app.Step();
    menu->AfterLoggedIn(player);
    EXPECT_FALSE(dailyDialog->ActiveSelf());
    EXPECT_FALSE(GameUtil::GetInstance().hasDisplayedDailyAwardReminder);
}

TEST_F(AfterLoginTest, NoReminderOverTheLobbyButItCountsAsShown) {
    Open();
    lobby->SetActive(true);
    menu->AfterLoggedIn(player);
    EXPECT_FALSE(dailyDialog->ActiveSelf());
    EXPECT_TRUE(GameUtil::GetInstance().hasDisplayedDailyAwardReminder);
}

TEST_F(AfterLoginTest, NoReminderWhenTheRewardWasTakenToday) {
    // Pins the local day so that it matches the stored redeem day whenever the test is run.
    UseFixedLocalTime({2026, 5, 6, 12, 0, 0});
    PrefsUtil::SaveValue(PrefsUtil::DailyAwardRedeemDate, "2026-05-06", false);
    Open();
    menu->AfterLoggedIn(player);
    EXPECT_FALSE(dailyDialog->ActiveSelf());
}

TEST_F(AfterLoginTest, ANewPlayerIsAskedForANameFirst) {
    // Three wins with no stored nickname exceed the limit of two games, so the name is due. The
    // treasure box and the reminder then stay hidden for this login.
    PrefsUtil::SaveValue(PrefsUtil::WinCount, 3, false);
    Open();
    menu->AfterLoggedIn(std::make_shared<Player>(0, "u42", "", "avatar_red", 0, "N"));
    EXPECT_TRUE(nameDialog->ActiveSelf());
    EXPECT_FALSE(box->ActiveSelf());
    EXPECT_FALSE(dailyDialog->ActiveSelf());
}

TEST_F(AfterLoginTest, APendingRedirectHappensAtTheLogin) {
    GameUtil& util = GameUtil::GetInstance();
    util.targetMainMenuScenePage = GamePage::Lobby;
    Open();
    EXPECT_TRUE(menu->isToRedirect) << "no connection yet";
    // The connection arrives only after the page has started, so the first frame could not
    // redirect and AfterLoggedIn has to do it.
    util.serverConnection = std::make_shared<Connection>();
    menu->AfterLoggedIn(player);
    EXPECT_TRUE(lobby->ActiveSelf());
    EXPECT_FALSE(menu->ActiveSelf());
    EXPECT_FALSE(dailyDialog->ActiveSelf());
    EXPECT_EQ(util.CurrentGamePage(), GamePage::Lobby);
}

// A null player must leave the stored name on the label and the treasure box hidden.
TEST_F(AfterLoginTest, NoPlayerNoChange) {
    PrefsUtil::SaveValue(PrefsUtil::Nickname, "Kept", false);
    Open();
    menu->AfterLoggedIn(nullptr);
    EXPECT_EQ(menu->lblPlayerName->Text(), "Kept");
    EXPECT_FALSE(box->ActiveSelf());
}

}  // namespace
}  // namespace shell
