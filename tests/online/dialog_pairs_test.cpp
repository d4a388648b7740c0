// The one-dialog rule on the main menu, for every pair of its dialogs: logged in on the
// main menu, dialog A is opened as the game opens it, dialog B replaces it, and B is
// closed with its own button. Afterwards nothing may be left dimmed or waiting: no
// dialog background is shown, every tap reaches the menu (BtnLocalPlay), and the back key
// opens the exit dialog again. The exit dialog replaces only a dialog that lets the back key
// through to the page (the busy indicator, which has no back button of its own).

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "online/connection_controller.h"
#include "online/connection_scene.h"
#include "online/dialog_no_internet.h"
#include "online/dialog_server_error.h"
#include "platform/application.h"
#include "platform/save_file.h"
#include "shell/dialog_base.h"
#include "shell/dialog_exit.h"
#include "shell/dialog_loading.h"
#include "shell/dialog_message.h"
#include "shell/dialog_message2.h"
#include "shell/game_util.h"
#include "shell/gui_main_menu.h"
#include "shell/main_menu_scene.h"
#include "shell/prefs_util.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace {

using online::ConnectionController;
using online::ConnectionSettings;
using shell::GameUtil;
using shell::PrefsUtil;

struct Scene {
    shell::GUIMainMenu* menu = nullptr;
    ConnectionController* controller = nullptr;
};

// How the game opens a dialog, and how the player closes it with its own button.
struct DialogWay {
    const char* name;
    std::function<void(platform::Application&, Scene&)> open;
    const char* closeButton;  // tapped to close; none: its owner hides it
    std::function<void(Scene&)> closeByOwner;
    bool takesBackKey = true;  // while it shows, the back key is its own (no exit dialog)
};

const std::vector<DialogWay>& Ways() {
    static const std::vector<DialogWay> ways = {
        {"DialogExit", [](platform::Application& app, Scene&) { app.Input().BackKey(); }, "btnNo",
         nullptr},
        {"DialogMessage",
         [](platform::Application&, Scene& s) {
             s.controller->dialogMessage->SetMessage(shell::DialogMessageType::GeneralMessage,
                                                     "Server restarts at noon");
             s.controller->dialogMessage->ShowDialog();
         },
         "btnYes", nullptr},
        {"DialogMessage2",
         [](platform::Application&, Scene& s) {
             s.menu->dialogMessage->ShowDialog("T", "M", {"ok"}, nullptr);
         },
         "button1", nullptr},
        {"DialogServerError",
         [](platform::Application&, Scene& s) {
             s.controller->ShowServerErrorMessage("server_mainten", false);
         },
         "BtnServerErrorNo", nullptr},
        {"DialogNoInternet",
         [](platform::Application&, Scene& s) { s.controller->dialogNoInternet->ShowDialog(); },
         "BtnNoInternetOk", nullptr},
        {"DialogLoading",
         [](platform::Application&, Scene& s) { s.controller->dialogLoading->ShowDialog(true); },
         nullptr, [](Scene& s) { s.controller->dialogLoading->HideDialog(true); }, false},
    };
    return ways;
}

struct Pair {
    std::size_t first, second;
};

void PrintTo(const Pair& p, std::ostream* os) {
    *os << Ways()[p.first].name << " replaced by " << Ways()[p.second].name;
}

std::vector<Pair> AllPairs() {
    std::vector<Pair> pairs;
    for (std::size_t a = 0; a < Ways().size(); ++a)
        for (std::size_t b = 0; b < Ways().size(); ++b)
            // The exit dialog opens with the back key, which a dialog that takes it keeps.
            if (a != b && (Ways()[b].name != std::string("DialogExit") || !Ways()[a].takesBackKey))
                pairs.push_back({a, b});
    return pairs;
}

class DialogPairTest : public ::testing::TestWithParam<Pair> {
protected:
    static void SetUpTestSuite() {
        server = new testing_support::TestServer();
        ASSERT_TRUE(server->Start()) << server->Log();
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        GameUtil::ResetInstance();
        shell::DialogUtil::ResetInstance();
        PrefsUtil::Bind(&store);
        ConnectionSettings::Current() = ConnectionSettings();
        ConnectionSettings::Current().host = "127.0.0.1";
        ConnectionSettings::Current().port = server->Port();
        GameUtil::GetInstance().BindApplication(&app);
        // These pairs are about the dialogs of the connection; the daily reward stays shut.
        GameUtil::GetInstance().dailyRewardReminderOff = true;
        app.Scenes().Register("Empty", [](platform::Node&) {});
        app.Scenes().Register("MainMenu", [](platform::Node& root) {
            shell::BuildMainMenuScene(root);
            online::AddConnectionNodes(root);
        });
        app.Scenes().Register("Game", [](platform::Node&) {});
        app.Scenes().LoadNow("MainMenu");
        app.Step();
        scene.menu = GameUtil::GetInstance().GetGUIMainMenu();
        scene.controller =
            GameUtil::GetInstance().FindSceneObjectAs<ConnectionController>("ConnectionController");
        ASSERT_TRUE(scene.menu && scene.controller);
        // Logged in on the main menu, the loading dialog gone.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!GameUtil::GetInstance().isLoggedIn && std::chrono::steady_clock::now() < deadline) {
            app.Advance(platform::Application::kHeadlessFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(GameUtil::GetInstance().isLoggedIn) << server->Log();
        app.Advance(1);
    }
    void TearDown() override {
        app.Scenes().LoadNow("Empty");
        app.Step();
        GameUtil::GetInstance().serverConnection.reset();
        GameUtil::GetInstance().BindApplication(nullptr);
        PrefsUtil::Bind(nullptr);
        GameUtil::ResetInstance();
    }

    platform::Node* Named(const char* name) { return app.Scenes().SceneRoot()->FindChild(name); }
    // A tap at the centre of the node, through the input router as a player's tap.
    platform::Node* TapCentreOf(platform::Node* n) {
        platform::Rect r = n->LocalRect();
        platform::Vec2 centre = n->WorldTransform().Apply({r.x + r.w / 2, r.y + r.h / 2});
        return app.Input().Tap(platform::WorldToCanvas(centre));
    }
    std::vector<std::string> ShownBackgrounds() {
        std::vector<std::string> shown;
        for (auto& child : app.Scenes().SceneRoot()->Children()) {
            const std::string& n = child->name;
            if (n.size() > 10 && n.compare(n.size() - 10, 10, "Background") == 0 &&
                child->ActiveSelf())
                shown.push_back(n);
        }
        return shown;
    }
    std::vector<std::string> DisplayingDialogs() {
        std::vector<std::string> shown;
        for (auto& child : app.Scenes().SceneRoot()->Children())
            if (auto* d = dynamic_cast<shell::DialogBase*>(child.get()))
                if (d->IsDisplaying() || d->ActiveSelf()) shown.push_back(d->name);
        return shown;
    }

    static testing_support::TestServer* server;
    testing_support::TempDir dir;
    platform::SaveStore store{dir.Path()};
    platform::VirtualClock clock;
    platform::Application app{clock};
    Scene scene;
};

testing_support::TestServer* DialogPairTest::server = nullptr;

TEST_P(DialogPairTest, TheReplacedDialogLeavesNothingBehind) {
    const DialogWay& a = Ways()[GetParam().first];
    const DialogWay& b = Ways()[GetParam().second];
    a.open(app, scene);
    app.Advance(0.7);
    ASSERT_TRUE(Named(a.name)->ActiveSelf()) << a.name << " did not open";
    b.open(app, scene);
    app.Advance(0.7);
    ASSERT_TRUE(Named(b.name)->ActiveSelf()) << b.name << " did not open";
    EXPECT_FALSE(Named(a.name)->ActiveSelf()) << "the one-dialog rule removes " << a.name;
    auto* removed = dynamic_cast<shell::DialogBase*>(Named(a.name));
    EXPECT_FALSE(removed->IsDisplaying());
    EXPECT_FALSE(removed->IsActive());

    if (b.closeButton) {
        platform::Node* button = Named(b.name)->Find(b.closeButton, false);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(TapCentreOf(button), button) << "the tap reaches " << b.name << "'s button";
    } else {
        b.closeByOwner(scene);
    }
    app.Advance(1.2);

    EXPECT_EQ(DisplayingDialogs(), std::vector<std::string>{});
    EXPECT_EQ(ShownBackgrounds(), std::vector<std::string>{}) << "the menu is left dimmed";
    EXPECT_FALSE(scene.menu->isDisplayingExitDialog);

    // The back key opens the exit dialog again, and No closes it.
    app.Input().BackKey();
    app.Advance(0.7);
    ASSERT_TRUE(Named("DialogExit")->ActiveSelf()) << "the back key is dead";
    TapCentreOf(Named("DialogExit")->Find("btnNo", false));
    app.Advance(1.2);
    EXPECT_EQ(ShownBackgrounds(), std::vector<std::string>{});

    // And a tap on local play reaches the button.
    platform::Node* local = scene.menu->FindChild("BtnLocalPlay");
    EXPECT_EQ(TapCentreOf(local), local) << "BtnLocalPlay is covered";
}

INSTANTIATE_TEST_SUITE_P(EveryPair, DialogPairTest, ::testing::ValuesIn(AllPairs()),
                         [](const ::testing::TestParamInfo<Pair>& info) {
                             return std::string(Ways()[info.param.first].name) + "_then_" +
                                    Ways()[info.param.second].name;
                         });

}  // namespace

namespace {

// The other pages' dialogs of this scene (zone list, lobby, the saved identity), each
// replaced by a moderator message and that closed with its button: nothing of theirs may
// stay behind either.
class OtherDialogTest : public DialogPairTest {};

TEST_F(OtherDialogTest, EachIsReplacedByAMessageWithoutLeavingItsBackground) {
    for (const char* name : {"DialogZoneNote", "DialogTutorialRatio", "DialogCoinsNotEnough",
                             "DialogNoMatch", "DialogSavedIdentityLost"}) {
        SCOPED_TRACE(name);
        auto* dialog = dynamic_cast<shell::DialogBase*>(Named(name));
        ASSERT_NE(dialog, nullptr) << "not in the scene";
        dialog->ShowDialog();
        app.Advance(0.7);
        ASSERT_TRUE(dialog->IsActive());
        Ways()[1].open(app, scene);  // the moderator message
        app.Advance(0.7);
        EXPECT_FALSE(dialog->IsDisplaying());
        TapCentreOf(Named("DialogMessage")->Find("btnYes", false));
        app.Advance(1.2);
        EXPECT_EQ(DisplayingDialogs(), std::vector<std::string>{});
        EXPECT_EQ(ShownBackgrounds(), std::vector<std::string>{});
    }
}

}  // namespace
