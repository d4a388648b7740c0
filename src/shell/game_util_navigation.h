#pragma once
// GameUtil's navigation part: the pages of the main-menu scene, the current page (which
// routes server events, pause events and invitations), the redirect target used when the
// main-menu scene is entered again after a match, page switching, and the lookups of the
// scene objects by name.

#include <string_view>

#include "platform/input.h"  // NodeRef
#include "platform/node.h"
#include "shell/local_time.h"

namespace platform {
class Application;
}  // namespace platform

namespace shell {

class GUIMainMenu;
class MainController;
class PausedEventReceiver;

enum class GamePage : int {
    MainMenu = 0,
    GameSelection = 1,
    Rooms = 2,
    Lobby = 3,
    Ranking = 4,
    FriendList = 5,
    Settings = 6,
    Privacy = 7,
    Shop = 8,  // no page bears it
    InGame = 9,
    DialogDailyReward = 10,  // reserved
};
const char* GamePageName(GamePage page);  // "MainMenu", "InGame", ...

class Navigation {
public:
    // Names of the scene objects the lookups find.
    static constexpr std::string_view kGameControllerName = "GameController";
    static constexpr std::string_view kConnectionControllerName = "ConnectionController";

    GamePage currentGamePage = GamePage::MainMenu;
    platform::NodeRef currentGamePageObj;
    GamePage targetMainMenuScenePage = GamePage::MainMenu;
    bool firstOnlineConnect = true;
    bool hasDisplayedDailyAwardReminder = false;
    // The main menu never opens the daily reward by itself (--no-daily-reminder, for
    // scripted runs of other pages); its button still opens it.
    bool dailyRewardReminderOff = false;
    // The treasure box's last take, kept here so that it outlives the main-menu scene.
    LocalDateTime treasureBoxLastGetTime = LocalDateTime::Earliest();

    GamePage CurrentGamePage() const { return currentGamePage; }
    platform::Node* CurrentGamePageObj() const { return currentGamePageObj.Get(); }

    // Records target as the current page, activates it, then deactivates me (when given).
    void GoToPage(platform::Node* me, platform::Node* targetPage, GamePage targetPageType);
    // Records the current page without showing or hiding anything.
    void SetCurrentGamePage(GamePage page, platform::Node* pageObj);

    // The application whose scenes the lookups search; bound by the app at start-up.
    void BindApplication(platform::Application* application) { app = application; }
    platform::Application* App() const { return app; }

    // ---- Scene lookups (none when the current scene has no such object) --------------
    // An active object of that name in the current scene or among the kept objects.
    platform::Node* FindSceneObject(std::string_view name) const;
    template <class T>
    T* FindSceneObjectAs(std::string_view name) const {
        return dynamic_cast<T*>(FindSceneObject(name));
    }
    GUIMainMenu* GetGUIMainMenu() const;        // "GUIMainMenu"
    MainController* GetMainController() const;  // "MainController"
    // The match scene's controller, "GameController"; it takes the seconds away.
    PausedEventReceiver* GetGameController() const;
    // "ConnectionController" of the main-menu scene; it takes the seconds away there.
    PausedEventReceiver* GetConnectionController() const;
    platform::Node* GetConnectAccountController() const {
        return FindSceneObject("ConnectAccountController");
    }
    platform::Node* GetDialogFreeCoins() const { return FindSceneObject("DialogFreeCoins"); }

private:
    platform::Application* app = nullptr;
};

}  // namespace shell
