/*
 * Keeps track of which main-menu page is current and finds live scene objects by name. GoToPage
 * and SetCurrentGamePage write the same pair, page type and node reference, and GoToPage also
 * changes what is visible. The typed getters all run through FindSceneObject and a dynamic_cast,
 * so an object that is missing or of another class comes back as null. The lookups need
 * BindApplication to have been called first.
 */
#include "shell/game_util_navigation.h"

#include "platform/application.h"
#include "shell/gui_main_menu.h"
#include "shell/main_controller.h"

namespace shell {

const char* GamePageName(GamePage page) {
    switch (page) {
        case GamePage::MainMenu:
            return "MainMenu";
        case GamePage::GameSelection:
            return "GameSelection";
        case GamePage::Rooms:
            return "Rooms";
        case GamePage::Lobby:
            return "Lobby";
        case GamePage::Ranking:
            return "Ranking";
        case GamePage::FriendList:
            return "FriendList";
        case GamePage::Settings:
            return "Settings";
        case GamePage::Privacy:
            return "Privacy";
        case GamePage::Shop:
            return "Shop";
        case GamePage::InGame:
            return "InGame";
        case GamePage::DialogDailyReward:
            return "DialogDailyReward";
    }
    return "?";
}

// The page is recorded before the target is activated, so handling that runs on activation already
// sees the new page as current. Callers test targetPage first: a null one would still be recorded
// and me still hidden.
void Navigation::GoToPage(platform::Node* me, platform::Node* targetPage, GamePage targetPageType) {
    currentGamePage = targetPageType;
    currentGamePageObj = platform::NodeRef(targetPage);
    // The target is shown before the old page is hidden, so its handling runs first.
    if (targetPage) targetPage->SetActive(true);
    // A page that switches to itself must stay visible, hence the comparison.
    if (me && me != targetPage) me->SetActive(false);
}

void Navigation::SetCurrentGamePage(GamePage page, platform::Node* pageObj) {
    currentGamePage = page;
    currentGamePageObj = platform::NodeRef(pageObj);
}

platform::Node* Navigation::FindSceneObject(std::string_view name) const {
    if (!app) return nullptr;
    platform::Node* sceneRoot = app->Scenes().SceneRoot();
    // Kept objects first (they sit beside the scene root), then the scene itself; the
    // scene root is not an object of the scene.
    for (auto& child : app->World().Children()) {
        platform::Node* c = child.get();
        // The scene root is skipped here because its own name must not match; its descendants are
        // searched after the loop. An inactive kept object hides its whole subtree from the
        // search.
        if (c == sceneRoot || c->IsDestroyed() || !c->ActiveSelf()) continue;
        if (c->name == name) return c;
        if (platform::Node* n = c->Find(name, false)) return n;
    }
    if (sceneRoot && !sceneRoot->IsDestroyed()) return sceneRoot->Find(name, false);
    return nullptr;
}

GUIMainMenu* Navigation::GetGUIMainMenu() const {
    return FindSceneObjectAs<GUIMainMenu>("GUIMainMenu");
}

MainController* Navigation::GetMainController() const {
    return FindSceneObjectAs<MainController>("MainController");
}

PausedEventReceiver* Navigation::GetGameController() const {
    return FindSceneObjectAs<PausedEventReceiver>(kGameControllerName);
}

PausedEventReceiver* Navigation::GetConnectionController() const {
    return FindSceneObjectAs<PausedEventReceiver>(kConnectionControllerName);
}

}  // namespace shell
