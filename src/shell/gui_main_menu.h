#pragma once
// GUIMainMenu: the first page of the main-menu scene and the hub of the others. It shows
// the player's summary (name, coins, player count), starts a local match, and opens the
// pages and dialogs of the other features. A button whose page or dialog is not part of
// the scene yet shows a toast with the localized "coming_soon" text instead. The back key
// opens the exit dialog.
//
// Buttons (named as scripts tap them): BtnOnlinePlay, BtnLocalPlay, BtnComputer,
// BtnSettings, BtnRanking, BtnFreeCoins, BtnRewardedVideo, BtnNews, BtnSubmitAdvice,
// BtnDailyReward, BtnHowToPlay, imgPlayerPhoto. Each plays the click sound at once and acts
// 0.1 s later.

#include <functional>
#include <memory>
#include <string>

#include "platform/audio.h"
#include "platform/button.h"
#include "platform/input.h"
#include "platform/label.h"
#include "platform/sprite.h"

namespace shell {

class DialogExit;
class DialogComputer;
class DialogLoading;
class DialogMessage2;
class DialogBase;
class ToastMessageController;
class GameUtil;
struct Player;

class GUIMainMenu : public platform::Node {
public:
    static constexpr double kDragonTurnSeconds = 15;
    static constexpr const char* kDragonTweenId = "ani_dragon_r";
    static constexpr double kNewsAutoShowDelay = 2;

    explicit GUIMainMenu(std::string name = "GUIMainMenu");

    // ---- Scene wiring (absent pages and dialogs come with later features) ------------
    platform::NodeRef guiGameSelection, guiRooms, guiSettings, guiRanking, guiLobby;
    platform::NodeRef dialogFreeCoins, dialogWatchRewardedVideo, panNews;
    platform::NodeRef dialogUpdateName, dialogDailyReward, dialogNewVersionFound, treasureBox;
    platform::NodeRef guiHTP;  // the how-to-play panel
    DialogExit* dialogExit = nullptr;
    DialogComputer* dialogComputer = nullptr;  // how local play plays: two players or the computer
    DialogLoading* dialogLoading = nullptr;
    DialogMessage2* dialogMessage = nullptr;
    ToastMessageController* toast = nullptr;
    // The connection controller's no-internet message (a page of this layer cannot reach
    // the connection itself); set by the scene.
    std::function<void()> showNoInternetMessage;
    // Asks the server how many players are online (its answer reaches RefreshPlayerCount);
    // set by the scene that holds the connection.
    std::function<void()> requestPlayerCount;
    // Account linking (set by the scene when the run has a social login), and the
    // connection's fresh reconnect that logs in again with the saved identity.
    std::function<void(GUIMainMenu*)> loginWithFacebook, logoutSocialAccount;
    std::function<void()> reconnectFromScratch;
    // The photo change the web client offers (the picker, then the upload); without it
    // the photo button says "coming soon".
    std::function<void()> changePhoto;

    // ---- Widgets --------------------------------------------------------------------
    platform::Sprite* imgBackground = nullptr;
    platform::Sprite* ImgDragon = nullptr;
    platform::Label* lblPlayerName = nullptr;
    platform::Label* lblPlayerCoins = nullptr;
    platform::Label* lblPlayerCount = nullptr;
    platform::Button* imgPlayerPhoto = nullptr;  // the player's photo; a tap changes it
    platform::Button* btnNews = nullptr;
    std::unique_ptr<platform::AudioSource> bgAudio;

    // ---- State ----------------------------------------------------------------------
    bool isDisplayingExitDialog = false;
    bool hasStarted = false;
    bool isToRedirect = false;
    bool isSubmitting = false;

    // ---- Operations -----------------------------------------------------------------
    void LoadMyInfoLocally();  // saved nickname "nn" (when not empty), then the coins
    void LoadCoinsFromSave();  // the saved balance with its unit
    void RefreshPlayerCount(int playerCount);
    void RefreshMyPhoto();  // the logged-in player's photo, else the default picture
    void CancelExitDialog() { isDisplayingExitDialog = false; }
    bool RedirectPage();  // to the page named by GameUtil.targetMainMenuScenePage
    // After a login reply on this page: the summary, the redirect, then the name prompt
    // or the player's name, the treasure box and the daily-reward reminder.
    void AfterLoggedIn(const std::shared_ptr<Player>& player);
    // A player who has played more than twice under the id as name must choose one.
    static bool NeedsToChooseName(const Player& player);
    void ShowDailyRewardReminder();
    // Around a rewarded video: the page's music stops one frame later, and starts again
    // 2 s after the video (both only while the page is shown and music is on).
    void MuteBGMusic();
    void UnPauseBackgorundMusic();
    void ShowComingSoon();

    // Account linking: the busy indicator and the social login; its result (1 linked: log
    // in again; 0 failed, -1 cancelled: unlink and say so); unlinking after a confirmation.
    void ConnectToFacebook();
    void ConnectAccountLoginResult(int resultCode, const std::string& socialIDType);
    void LogoutSocialAccount(const std::string& socialAccType);
    void LogoutSocialAccountNow();

    // Button handlers (0.1 s after the click)
    void BtnOnlinePlayClicked();
    void BtnLocalPlayClicked();
    void BtnComputerClicked();  // the small page: two players or the computer, side, level
    void BtnSettingsClicked();
    void BtnRankingClicked();
    void BtnFreeCoinsClicked();
    void BtnRewardedVideoClicked();
    void BtnNewsClicked();
    void BtnSubmitAdviceClicked();
    void BtnDailyRewardClicked();
    void BtnHowToPlayClicked();
    void BtnPhotoClicked();

    void Start() override;
    void Update(float dt) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Shown();
    void SwitchTo(platform::Node* page, int pageType);
    void OpenDialog(platform::Node* dialog);
    GameUtil* gameUtil = nullptr;
    std::uint64_t dragonTween = 0;
};

}  // namespace shell
