#pragma once
// GameUtil: the one shared-state object of the run. Who the player is, whether play is
// online, the current match's arrangement, the current page, the redirect target after a
// match, the screen class, and small services (page switching, internet check, language
// code, name rules, the support e-mail, remote values, analytics events, coins).
//
// It is not a scene object: it lives for the whole run and keeps its fields across scene
// loads. Main thread only. Services of later features (the server connection, analytics,
// remote configuration, opening a link) are reached through the small hooks below; while a
// hook is absent the operation does what the game does without that service.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/input.h"
#include "rules/setup.h"
#include "shell/player.h"
#include "shell/room_group.h"
#include "wire/object.h"

namespace platform {
class Application;
class Node;
}  // namespace platform

namespace shell {

class GUIMainMenu;
class MainController;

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

enum class GameType : int {
    QuickPlay = 0,
    FriendInvitor = 1,
    FriendInvitee = 2,
    ReplayInvitor = 4,
    ReplayInvitee = 5,
};

enum class ScreenRatio : int { General = 1, IPad = 2, S8 = 3, IPhoneX = 4, S21 = 5 };
// Longer side over shorter side: < 1.35 IPad; > 2.19 S21; > 2.1 IPhoneX; > 1.9 S8; else General.
ScreenRatio ClassifyScreen(float width, float height);

// The live connection to the game server, as the shell sees it (the online layer
// implements it).
class ServerConnection {
public:
    virtual ~ServerConnection() = default;
    virtual bool IsConnected() const = 0;
    virtual void Disconnect() = 0;
};

// One analytics parameter value.
using EventValue = std::variant<int, float, std::string>;
using EventParams = std::vector<std::pair<std::string, EventValue>>;

class GameUtil {
public:
    // ---- Constants ------------------------------------------------------------------
    static constexpr std::string_view SCENE_MAIN_MENU = "MainMenu";
    static constexpr std::string_view SCENE_GAME = "Game";
    static constexpr std::string_view LANGUAGE_EN_US = "English";
    static constexpr std::string_view LANGUAGE_ZH_HK = "TraditionalChinese";
    static constexpr std::string_view LANGUAGE_ZH_CN = "SimplifiedChinese";
    static constexpr std::string_view LANGUAGE_VIETNAMESE = "vi";
    static constexpr std::string_view ROOM_GROUP_DONT_RECORD = "O";
    static constexpr std::string_view ROOM_GROUP_NO_RATIO = "N";
    static constexpr std::string_view ROOM_GROUP_RATIO = "R";
    static constexpr std::string_view ROOM_GROUP_NOT_OPEN = "X";
    static constexpr std::string_view ROOM_GROUP_CHINESE_CHESS = "C";
    static constexpr std::string_view DEFAULT_PHOTO = "avatar_red";

    // ---- Instance -------------------------------------------------------------------
    // The instance; the first call constructs it and runs Init.
    static GameUtil& GetInstance();
    // Drops the instance so that the next GetInstance builds a fresh one (tests).
    static void ResetInstance();
    void Init();  // isOnline true, isLoggedIn false, betRatio 1, classifies the screen

    // The application whose scenes the lookups search; bound by the app at start-up.
    void BindApplication(platform::Application* application) { app = application; }
    platform::Application* App() const { return app; }

    // ---- Identity and login ---------------------------------------------------------
    bool isOnline = true;
    bool isLoggedIn = false;
    std::string myId;
    std::string myNickName;
    std::shared_ptr<Player> me;
    bool isDeveloperVersion = false;
    std::string serverVersion;
    std::string playerCountStr;

    // ---- Server connection and current match ----------------------------------------
    std::shared_ptr<ServerConnection> serverConnection;
    GameType gameType = GameType::QuickPlay;
    bool isChineseChess = false;  // true: standard Chinese chess; false: the hidden-piece game
    std::optional<RoomGroup> currentRoomGroup;  // none for matches between friends
    // Zones of the hidden-piece game from the login reply; absent until one carries them.
    std::optional<std::vector<RoomGroup>> availableRoomGroupsHanvel;
    std::optional<std::vector<RoomGroup>> availableRoomGroupsChineseChess;  // the built-in zone
    std::optional<std::vector<std::int32_t>> chessTypeRatios;
    std::int32_t betRatio = 1;
    bool isFirstPlayer = false;
    int replayOpponentID = -1;
    bool isPlayAgainInvitor = true;
    int playedOnlineGameTimes = 0;
    // The match room the lobby joined (-1: none) and the server's "ig" for the match scene.
    int kordoRoomId = -1;
    std::optional<wire::Object> initGameData;
    bool needDisplayInterstitial = false;

    // ---- Navigation and display -----------------------------------------------------
    GamePage currentGamePage = GamePage::MainMenu;
    platform::NodeRef currentGamePageObj;
    GamePage targetMainMenuScenePage = GamePage::MainMenu;
    bool firstOnlineConnect = true;
    bool hasDisplayedDailyAwardReminder = false;
    ScreenRatio screenRatio = ScreenRatio::General;
    bool hasInitedAnalytics = false;

    GamePage CurrentGamePage() const { return currentGamePage; }
    platform::Node* CurrentGamePageObj() const { return currentGamePageObj.Get(); }

    // ---- Configuration (deployment settings) ----------------------------------------
    // The screen the class is taken from (the canvas until a window reports its size).
    float screenWidth = 720, screenHeight = 1280;
    std::string serverHost = "127.0.0.1";
    std::string supportEmail = "support@hanvel.local";
    std::string appVersion = "0.1.0";

    // ---- Hooks of later services ----------------------------------------------------
    std::function<void(const std::string& url)> openUrl;  // absent: the link is logged
    // Analytics sink and remote values; used only once hasInitedAnalytics is set.
    std::function<void(const std::string& name, const EventParams& params)> analyticsSink;
    std::function<std::optional<std::string>(const std::string& key)> remoteConfig;
    // The social-login service's current user id (empty when none).
    std::function<std::string()> socialLoginUserId;

    // ---- Random draws ---------------------------------------------------------------
    // Every random draw of the client goes through this source; --seed fixes it.
    rules::UniformIntSource& Random() { return *random; }
    void SeedRandom(std::uint64_t seed);
    int RandomRange(int minInclusive, int maxExclusive) {
        return random->Range(minInclusive, maxExclusive);
    }

    // ---- Pages ----------------------------------------------------------------------
    // Records target as the current page, activates it, then deactivates me (when given).
    void GoToPage(platform::Node* me, platform::Node* targetPage, GamePage targetPageType);
    // Records the current page without showing or hiding anything.
    void SetCurrentGamePage(GamePage page, platform::Node* pageObj);

    // ---- Player ---------------------------------------------------------------------
    bool IsMyIndexZero() const { return me && me->index == 0; }
    int MyIndex() const { return me ? me->index : -1; }
    bool NotPlayWithFriend() const {
        return gameType != GameType::FriendInvitor && gameType != GameType::FriendInvitee;
    }
    std::string GetMyPhotoId() const { return me ? me->photoId : std::string(DEFAULT_PHOTO); }
    std::string GetServerName() const { return serverHost; }

    // ---- Scene lookups (none when the current scene has no such object) --------------
    // An active object of that name in the current scene or among the kept objects.
    platform::Node* FindSceneObject(std::string_view name) const;
    template <class T>
    T* FindSceneObjectAs(std::string_view name) const {
        return dynamic_cast<T*>(FindSceneObject(name));
    }
    GUIMainMenu* GetGUIMainMenu() const;        // "GUIMainMenu"
    MainController* GetMainController() const;  // "MainController"
    platform::Node* GetGameController() const { return FindSceneObject("Game"); }
    platform::Node* GetConnectionController() const {
        return FindSceneObject("ConnectionController");
    }
    platform::Node* GetConnectAccountController() const {
        return FindSceneObject("ConnectAccountController");
    }
    platform::Node* GetDialogFreeCoins() const { return FindSceneObject("DialogFreeCoins"); }

    // ---- Services -------------------------------------------------------------------
    bool HasInternetConnection() const;
    std::string GetMySavedId() const;            // "id", plain
    std::string GetOriginalPID() const;          // "opd", enciphered
    std::string GetCurrentLanguageCode() const;  // "sc" for simplified Chinese, else "tc"
    bool IsSimpliedChinese() const;
    bool HasDailyReward() const;                 // "dad" at least one whole day before today
    void SendEmail() const;                      // the support "mailto:" link
    void OpenURL(const std::string& url) const;  // in the browser or the mail program
    std::string SupportEmailLink() const;        // what SendEmail opens
    static void SaveGender(std::string_view genderStr);  // "gd": "M", "F" or "N"
    bool HasLoggedInFacebook() const;
    bool HasSignedInWithApple() const;
    static bool IsValidName(std::string_view name);     // not admin, guest or fuck
    static bool HasInvalidChar(std::string_view name);  // see game_util.cpp
    void TuneBackGroundImage(platform::Node& imgBackground) const;
    bool CheckNeedCacheInterstitial() {
        needDisplayInterstitial = true;
        return true;
    }
    int GetRemoteConfigValue(const std::string& key, int defaultValue) const;
    std::string GetRemoteConfigValue(const std::string& key, const std::string& defaultValue) const;
    void TrackEvent(const std::string& name, const EventParams& params = {}) const;
    void TrackEvent(const std::string& name, const std::string& param, EventValue value) const {
        TrackEvent(name, EventParams{{param, std::move(value)}});
    }

    // ---- Zones and bet ratios ---------------------------------------------------------
    // The zone list of the login reply ("zl"): an absent or empty list makes the
    // hidden-piece list absent; otherwise it is rebuilt in order, the first zone of a code
    // winning, unreadable zone strings dropped, and the Chinese-chess list is the built-in
    // zone alone.
    void UpdateAvailableZones(const std::vector<std::string>* zonesStrArr);
    static bool IsRoomGroupExist(const std::vector<RoomGroup>* list, const RoomGroup* zone);
    // "br" of the login reply: seven comma-separated integers, Soldier to King. Fewer
    // than seven pieces, or a piece that is not a decimal integer, leaves every ratio 1.
    void SetChessTypeRatios(std::string_view ratioStr);
    int GetChessTypeRatio(int chessType) const;  // 1 without a table of seven
    int GetBetRatio(int chessType1, int chessType2) const;

    // ---- Coins ----------------------------------------------------------------------
    static std::int64_t GetCoinsFromSave();  // "cns", 0 when missing
    static void SaveCoins(std::int64_t coins);
    static void AddCoins(std::int64_t coinsToAdd);                      // no lower bound
    static std::string FormatCoins(std::int64_t coins);                 // "1,234,567", "-500"
    static std::string GetCoinsStr(std::int64_t coins, bool withUnit);  // "coin_e" in front

private:
    GameUtil();
    platform::Application* app = nullptr;
    std::unique_ptr<rules::UniformIntSource> random;
};

}  // namespace shell
