/*
 * Builds the main menu and leads from it to the other pages, the dialogs and a local match. Start
 * and later enables meet in Shown, which records the page and starts the dragon and the news timer
 * unless isToRedirect holds them back. A login enters through AfterLoggedIn, which refreshes the
 * summary, then either redirects, asks for a name, or brings up the treasure box and the daily
 * reminder. State that must outlive the scene sits in GameUtil. Pages, dialogs and service hooks
 * are wired from outside and may be absent, so they are tested before use.
 */
#include "shell/gui_main_menu.h"

#include <spdlog/spdlog.h>

#include "platform/application.h"
#include "platform/message_box.h"
#include "shell/audio_util.h"
#include "shell/dialog_base.h"
#include "shell/dialog_computer.h"
#include "shell/dialog_exit.h"
#include "shell/dialog_loading.h"
#include "shell/dialog_message2.h"
#include "shell/game_util.h"
#include "shell/gui_htp.h"
#include "shell/pan_news.h"
#include "shell/photo_view.h"
#include "shell/prefs_util.h"
#include "shell/toast_message_controller.h"
#include "shell/ui_build.h"

namespace shell {

// Creates the widgets with placeholder contents; the player's name, balance and photo come later,
// from Start and AfterLoggedIn. The buttons come from two local tables that pair a caption key
// with a member function.
GUIMainMenu::GUIMainMenu(std::string name) : Node(std::move(name)) {
    size = {platform::kCanvasWidth, platform::kCanvasHeight};
    imgBackground = ui::AddSprite(*this, "imgBackground", "bg_menu", {0, 0}, size);
    ImgDragon = ui::AddSprite(*this, "ImgDragon", "dragon", {0, 265}, {340, 340});

    // The player's summary: photo, name, balance, players online.
    ui::AddSprite(*this, "imgSummary", "panel_dark", {0, 500}, {680, 120});
    imgPlayerPhoto = ui::AddButton(*this, "imgPlayerPhoto", std::string(GameUtil::DEFAULT_PHOTO),
                                   {-282, 500}, {96, 96});
    imgPlayerPhoto->AddClickWithSound([this] { BtnPhotoClicked(); });
    lblPlayerName = ui::AddLabel(*this, "lblPlayerName", "", 30, {-80, 525}, {300, 44});
    lblPlayerName->align = platform::TextAlign::Left;
    ui::AddSprite(*this, "imgCoin", "coin", {-212, 474}, {34, 34});
    lblPlayerCoins = ui::AddLabel(*this, "lblPlayerCoins", "", 26, {-60, 474}, {270, 40});
    lblPlayerCoins->align = platform::TextAlign::Left;
    lblPlayerCoins->color = {1, 0.86f, 0.45f, 1};  // gold, as the coins are
    lblPlayerCount = ui::AddLabel(*this, "lblPlayerCount", "", 22, {200, 525}, {250, 36});
    lblPlayerCount->align = platform::TextAlign::Right;

    // The daily reward and how to play, small round buttons beside the dragon.
    struct Corner {
        const char* name;
        const char* sprite;
        const char* textKey;
        float y;
        void (GUIMainMenu::*handler)();
    };
    const Corner corners[] = {
        {.name = "BtnDailyReward",
         .sprite = "btn_daily_reward",
         .textKey = "daily_reward",
         .y = 345,
         .handler = &GUIMainMenu::BtnDailyRewardClicked},
        {.name = "BtnHowToPlay",
         .sprite = "btn_icon_help",
         .textKey = "how_to_play",
         .y = 195,
         .handler = &GUIMainMenu::BtnHowToPlayClicked},
    };
    for (const Corner& c : corners) {
        platform::Button* b = ui::AddButton(*this, c.name, c.sprite, {-282, c.y}, {96, 96});
        // Copied out of the table because the click runs long after the constructor, when the
        // table and the reference c no longer exist.
        auto handler = c.handler;
        b->AddClickWithSound([this, handler] { (this->*handler)(); });
        platform::Label* text = ui::AddLabel(*this, std::string(c.name) + "Text",
                                             ui::Text(c.textKey), 20, {-282, c.y - 64}, {150, 30});
        text->color = {1, 0.93f, 0.75f, 1};
        text->shrinkToFit = true;  // the Vietnamese captions are wider than the screen's margin
    }

    struct Entry {
        const char* name;
        const char* sprite;
        const char* textKey;
        platform::Vec2 at;
        platform::Vec2 size;
        void (GUIMainMenu::*handler)();
    };
    // Designated, so that the localization test finds each textKey.
    const Entry entries[] = {
        {.name = "BtnOnlinePlay",
         .sprite = "btn_red_l",
         .textKey = "online_play",
         .at = {0, 40},
         .size = {420, 104},
         .handler = &GUIMainMenu::BtnOnlinePlayClicked},
        {.name = "BtnLocalPlay",
         .sprite = "btn_gold_m",
         .textKey = "local_play",
         .at = {-140, -90},
         .size = {260, 88},
         .handler = &GUIMainMenu::BtnLocalPlayClicked},
        {.name = "BtnComputer",
         .sprite = "btn_blue_m",
         .textKey = "vs_computer",
         .at = {140, -90},
         .size = {260, 88},
         .handler = &GUIMainMenu::BtnComputerClicked},
        {.name = "BtnRanking",
         .sprite = "btn_wood_m",
         .textKey = "ranking",
         .at = {-140, -205},
         .size = {260, 88},
         .handler = &GUIMainMenu::BtnRankingClicked},
        {.name = "BtnSettings",
         .sprite = "btn_wood_m",
         .textKey = "settings",
         .at = {140, -205},
         .size = {260, 88},
         .handler = &GUIMainMenu::BtnSettingsClicked},
        {.name = "BtnFreeCoins",
         .sprite = "btn_green_m",
         .textKey = "free_coins",
         .at = {-140, -315},
         .size = {260, 88},
         .handler = &GUIMainMenu::BtnFreeCoinsClicked},
        {.name = "BtnRewardedVideo",
         .sprite = "btn_green_m",
         .textKey = "rewarded_video",
         .at = {140, -315},
         .size = {260, 88},
         .handler = &GUIMainMenu::BtnRewardedVideoClicked},
        {.name = "BtnNews",
         .sprite = "btn_blue_s",
         .textKey = "news",
         .at = {-140, -430},
         .size = {260, 72},
         .handler = &GUIMainMenu::BtnNewsClicked},
        {.name = "BtnSubmitAdvice",
         .sprite = "btn_blue_s",
         .textKey = "submit_advise",
         .at = {140, -430},
         .size = {260, 72},
         .handler = &GUIMainMenu::BtnSubmitAdviceClicked},
    };
    for (const Entry& e : entries) {
        platform::Button* b =
            ui::AddButton(*this, e.name, e.sprite, e.at, e.size, ui::Text(e.textKey));
        auto handler = e.handler;
        b->AddClickWithSound([this, handler] { (this->*handler)(); });
        // The news button is the one entry of this table whose pointer is kept in a member.
        if (std::string_view(e.name) == "BtnNews") btnNews = b;
    }
}

// ---- Life -------------------------------------------------------------------------------

void GUIMainMenu::Start() {
    gameUtil = &GameUtil::GetInstance();
    platform::Application* app = App();
    // Needs the application for its audio device, and an existing source is kept.
    if (app && !bgAudio) bgAudio = std::make_unique<platform::AudioSource>(app->Audio());
    // Must come before Shown, which reads the flag: a menu about to be left should start neither
    // the news timer nor the dragon.
    if (gameUtil->targetMainMenuScenePage != GamePage::MainMenu) isToRedirect = true;
    Shown();
    AudioUtil::GetInstance().PlayBGMusic(bgAudio.get());
    LoadMyInfoLocally();
    DialogComputer::LoadSavedChoice();
    // Set after the first Shown, which therefore skips its photo refresh; LoadMyInfoLocally has
    // just done that work. From here on OnEnable is live.
    hasStarted = true;
    if (!gameUtil->firstOnlineConnect) RefreshMyPhoto();
    // The text of the last count, kept in GameUtil, fills the label until a new answer arrives.
    lblPlayerCount->SetText(gameUtil->playerCountStr);
    RedirectPage();
    // RedirectPage clears the flag when it has switched pages or has no node for the target. The
    // flag is still set here when the redirect is waiting for a server connection, and
    // AfterLoggedIn then tries again.
    if (!isToRedirect) {
        gameUtil->TuneBackGroundImage(*imgBackground);
        platform::Node* box = treasureBox.Get();
        if (gameUtil->isLoggedIn && box && !box->ActiveSelf()) box->SetActive(true);
    }
}

void GUIMainMenu::OnEnable() {
    // An enable before Start is ignored, because Start calls Shown itself once the redirect flag
    // is known.
    if (hasStarted) Shown();
}

void GUIMainMenu::OnDisable() {
    // The turn loops without end, so it has to be cancelled by its id when the page is hidden;
    // Shown starts a new one.
    if (platform::Application* app = App()) app->Tweens().Cancel(dragonTween);
}

void GUIMainMenu::Shown() {
    GameUtil& util = GameUtil::GetInstance();
    // Routing by current page depends on this record, so it is renewed at each showing, even when
    // a redirect is about to replace it.
    util.SetCurrentGamePage(GamePage::MainMenu, this);
    if (hasStarted) RefreshMyPhoto();  // it may have changed on another page
    if (!isToRedirect) {
        NewsInfo& news = NewsInfo::Get();
        if (news.HasNews() && news.newsAutoShow) {
            if (platform::Application* app = App())
                app->Tasks().After(Life(), kNewsAutoShowDelay, [this] {
                    // The player may have left the menu during the delay, so the panel is looked
                    // up and the menu's visibility tested when the timer fires, not when it is
                    // set.
                    auto* pan = dynamic_cast<PanNews*>(panNews.Get());
                    if (pan && ActiveInHierarchy()) pan->ShowNews();
                });
        }
        if (platform::Application* app = App()) {
            // Cancels a turn that may still be running, so that two of them do not add up on the
            // same sprite.
            app->Tweens().Cancel(dragonTween);
            dragonTween = app->Tweens()
                              .RotateBy(*ImgDragon, 360, kDragonTurnSeconds)
                              .SetLoops(-1)
                              .SetId(kDragonTweenId)
                              .Id();
        }
    }
    // The saved balance can change while another page or a match is open, so it is reread at each
    // showing, redirect or not.
    LoadCoinsFromSave();
}

void GUIMainMenu::Update(float) {
    platform::Application* app = App();
    // isDisplayingExitDialog works as a latch: while it is set, further back keys do not open the
    // dialog again. Without a dialog the latch stays unset.
    if (!app || !app->Input().BackKeyUp() || isDisplayingExitDialog || !dialogExit) return;
    isDisplayingExitDialog = true;
    dialogExit->ShowDialog();
}

// ---- Player summary ---------------------------------------------------------------------

void GUIMainMenu::LoadMyInfoLocally() {
    std::string nickname = PrefsUtil::GetString(PrefsUtil::Nickname, "", false);
    // Without a saved nickname the label keeps its present text.
    if (!nickname.empty()) lblPlayerName->SetText(nickname);
    LoadCoinsFromSave();
    RefreshMyPhoto();
}

void GUIMainMenu::RefreshMyPhoto() {
    ShowPlayerPhoto(*imgPlayerPhoto, GameUtil::GetInstance().GetMyPhotoId(),
                    std::string(GameUtil::DEFAULT_PHOTO));
}

void GUIMainMenu::LoadCoinsFromSave() {
    lblPlayerCoins->SetText(GameUtil::GetCoinsStr(GameUtil::GetCoinsFromSave(), true));
}

// Writes the label and stores the same text in GameUtil, from which Start restores it when the
// scene is entered again. Developer builds show the unaltered count with the server version.
void GUIMainMenu::RefreshPlayerCount(int playerCount) {
    GameUtil& util = GameUtil::GetInstance();
    std::string text;
    if (util.isDeveloperVersion) {
        text = std::to_string(playerCount) + " - " + util.serverVersion;
    } else {
        // The count shown is a little above the real one, and never below 1.
        int r = util.RandomRange(0, 2);
        // The count is doubled and then lowered by r: 10 players with r = 1 show as 19. The 2LL
        // widens the product, so a large int count does not overflow.
        long long shown = 2LL * playerCount - r;
        // With 0 players and r = 1 the line above gives -1, which is shown as 1; a result of 2 or
        // more is left alone.
        if (shown < 2) shown = 1;
        text = ui::Text("server_player") + std::to_string(shown);
    }
    lblPlayerCount->SetText(text);
    util.playerCountStr = text;
}

// ---- Navigation -------------------------------------------------------------------------

bool GUIMainMenu::RedirectPage() {
    GameUtil& util = GameUtil::GetInstance();
    // Both Start and AfterLoggedIn call this. Without a live connection it returns with
    // isToRedirect untouched, so the attempt after login can still succeed.
    if (util.targetMainMenuScenePage == GamePage::MainMenu || !util.serverConnection ||
        !util.serverConnection->IsConnected())
        return false;
    platform::Node* target = nullptr;
    if (util.targetMainMenuScenePage == GamePage::Rooms) target = guiRooms.Get();
    if (util.targetMainMenuScenePage == GamePage::Lobby) target = guiLobby.Get();
    // Rooms and Lobby are the two pages that can be redirect targets. For another page, or one not
    // wired in this scene, the redirect is given up and the menu stays.
    if (!target) {
        isToRedirect = false;
        return false;
    }
    util.GoToPage(this, target, util.targetMainMenuScenePage);
    // Cleared so that the next return to the menu starts the dragon and the news timer as usual.
    isToRedirect = false;
    return true;
}

// Decides whether the player still goes by a default name and has finished enough games to be
// asked for one. A recorded name change settles it at once.
bool GUIMainMenu::NeedsToChooseName(const Player& player) {
    if (PrefsUtil::GetBool(PrefsUtil::UpdatedName, false, false)) return false;
    std::string nickname = PrefsUtil::GetString(PrefsUtil::Nickname, "", false);
    // A nickname that is empty or equal to the account id counts as not chosen; another one ends
    // the question. The game count follows: 2 wins and 1 loss make 3 and the dialog is due, while
    // 1 and 1 make 2 and it is not.
    if (!nickname.empty() && nickname != player.id) return false;
    // Draws do not count.
    return PrefsUtil::GetInt(PrefsUtil::WinCount, 0, false) +
               PrefsUtil::GetInt(PrefsUtil::LoseCount, 0, false) >
           2;
}

// Runs when the server has accepted the login. The order matters: the summary is refreshed first,
// and each later step may end the method so that no two of them compete for the screen.
void GUIMainMenu::AfterLoggedIn(const std::shared_ptr<Player>& player) {
    if (!player) return;
    // The final name is set further down, so the label stays blank when a redirect or the name
    // dialog ends the method early.
    lblPlayerName->SetText("");
    LoadCoinsFromSave();
    RefreshMyPhoto();
    // The shipped build never polls the count; one answer per login fills the summary.
    if (requestPlayerCount) requestPlayerCount();
    // After a redirect the menu is hidden, so neither the name dialog nor the daily reminder may
    // open over the new page.
    if (RedirectPage()) return;
    if (NeedsToChooseName(*player)) {
        if (auto* dialog = dynamic_cast<DialogBase*>(dialogUpdateName.Get()))
            dialog->ShowDialog();
        else
            spdlog::info("main menu: after login: the name dialog is due; it is not in this scene");
        // While a name is due, the treasure box and the daily reminder are left out for this
        // login, even if the dialog is not in the scene.
        return;
    }
    lblPlayerName->SetText(player->NickName());
    if (platform::Node* box = treasureBox.Get())
        box->SetActive(true);
    else
        spdlog::debug("main menu: after login: no treasure box in this scene");
    ShowDailyRewardReminder();
}

void GUIMainMenu::ShowDailyRewardReminder() {
    GameUtil& util = GameUtil::GetInstance();
    auto* newVersion = dynamic_cast<DialogBase*>(dialogNewVersionFound.Get());
    // The new-version dialog has precedence. The reminder is not marked as displayed in this case,
    // so a later login can still bring it.
    if (newVersion && newVersion->IsDisplaying()) return;
    if (!util.HasDailyReward() || util.hasDisplayedDailyAwardReminder) return;
    if (util.dailyRewardReminderOff) {
        spdlog::info(
            "main menu: after login: the daily-reward reminder is due; it is switched off");
        return;
    }
    // Marked before the lobby test, so a reminder held back by an open lobby counts as displayed
    // too. The flag lives in GameUtil and therefore holds across scene changes.
    util.hasDisplayedDailyAwardReminder = true;
    platform::Node* lobby = guiLobby.Get();
    if (lobby && lobby->ActiveInHierarchy()) return;
    if (auto* dialog = dynamic_cast<DialogBase*>(dialogDailyReward.Get()))
        dialog->ShowDialog(true);
    else
        spdlog::info(
            "main menu: after login: the daily-reward reminder is due; its dialog is not in "
            "this scene");
}

void GUIMainMenu::MuteBGMusic() {
    platform::Application* app = App();
    if (!app || !ActiveInHierarchy()) return;
    // The stop waits for the next frame, and the music setting is read then, not now. Life() goes
    // with the task because the lambda captures this.
    app->Tasks().NextFrame(Life(), [this] {
        if (bgAudio && !AudioUtil::GetInstance().IsMusicOff()) bgAudio->Stop();
    });
}

void GUIMainMenu::UnPauseBackgorundMusic() {
    // Cleared ahead of the checks, so it is reset even when the menu is hidden and no music is
    // resumed.
    isSubmitting = false;
    platform::Application* app = App();
    if (!app || !ActiveInHierarchy()) return;
    // The state is tested after the two seconds: music switched off meanwhile stays off, and a
    // track already playing is not started over.
    app->Tasks().After(Life(), 2, [this] {
        if (bgAudio && !AudioUtil::GetInstance().IsMusicOff() && !bgAudio->IsPlaying())
            AudioUtil::GetInstance().PlayBGMusic(bgAudio.get());
    });
}

void GUIMainMenu::ShowComingSoon() {
    if (toast) toast->Display(ui::Text("coming_soon"));
}

void GUIMainMenu::SwitchTo(platform::Node* page, int pageType) {
    // GoToPage would hide this menu even for a null target, so a page that is not wired gets the
    // toast and the menu remains.
    if (!page) {
        ShowComingSoon();
        return;
    }
    GameUtil::GetInstance().GoToPage(this, page, static_cast<GamePage>(pageType));
}

void GUIMainMenu::OpenDialog(platform::Node* dialog) {
    // A dynamic_cast of null gives null, so a missing node and a node that is not a DialogBase
    // both end in the toast.
    if (auto* d = dynamic_cast<DialogBase*>(dialog))
        d->ShowDialog();
    else
        ShowComingSoon();
}

// Online play opens the game selection, so that both variants are reachable online.
void GUIMainMenu::BtnOnlinePlayClicked() {
    // Gives the variant a defined value for the direct way to the rooms page below; the selection
    // page overwrites it with the player's choice.
    GameUtil::GetInstance().isChineseChess = false;
    if (platform::Node* selection = guiGameSelection.Get()) {
        SwitchTo(selection, static_cast<int>(GamePage::GameSelection));
        return;
    }
    SwitchTo(guiRooms.Get(), static_cast<int>(GamePage::Rooms));
}

void GUIMainMenu::BtnLocalPlayClicked() {
    GameUtil& util = GameUtil::GetInstance();
    if (util.firstOnlineConnect) util.firstOnlineConnect = false;
    util.TrackEvent("main_menu_btn", "type", std::string("play_locally"));
    // Set before the scene is loaded, so that the match scene finds a local match from its first
    // step.
    util.isOnline = false;
    platform::Application* app = App();
    // A missing application and a failed load are answered alike, with the toast.
    if (!app || !app->Scenes().Load(GameUtil::SCENE_GAME)) ShowComingSoon();
}

void GUIMainMenu::BtnComputerClicked() {
    GameUtil::GetInstance().TrackEvent("main_menu_btn", "type", std::string("computer"));
    if (dialogComputer) dialogComputer->ShowDialog();
}

void GUIMainMenu::BtnSettingsClicked() {
    GameUtil::GetInstance().TrackEvent("main_menu_btn", "type", std::string("settings"));
    SwitchTo(guiSettings.Get(), static_cast<int>(GamePage::Settings));
}

void GUIMainMenu::BtnRankingClicked() {
    GameUtil& util = GameUtil::GetInstance();
    util.TrackEvent("main_menu_btn", "type", std::string("ranking"));
    // Tested before the switch, so the player stays on the menu when offline. The message comes
    // from a hook, and without one a log line takes its place.
    if (!util.HasInternetConnection()) {
        if (showNoInternetMessage)
            showNoInternetMessage();
        else
            spdlog::info("main menu: no internet, and no connection controller to say so");
        return;
    }
    SwitchTo(guiRanking.Get(), static_cast<int>(GamePage::Ranking));
}

void GUIMainMenu::BtnPhotoClicked() {
    if (changePhoto)
        changePhoto();
    else
        ShowComingSoon();
}

void GUIMainMenu::BtnFreeCoinsClicked() {
    GameUtil::GetInstance().TrackEvent("free_coins_clicked");
    OpenDialog(dialogFreeCoins.Get());
}

void GUIMainMenu::BtnRewardedVideoClicked() {
    OpenDialog(dialogWatchRewardedVideo.Get());
    GameUtil::GetInstance().TrackEvent("watch_reward_free60");
}

void GUIMainMenu::BtnNewsClicked() {
    GameUtil::GetInstance().TrackEvent("main_menu_btn", "type", std::string("news"));
    if (auto* news = dynamic_cast<PanNews*>(panNews.Get()))
        news->ShowNews();
    else
        ShowComingSoon();
}

void GUIMainMenu::BtnSubmitAdviceClicked() {
    platform::Application* app = App();
    if (!app) return;
    // The caption is kept in one string because the box reports the pressed button by its text.
    // The callback compares against this copy, so the test still holds if the language changes
    // while the box is open.
    std::string submit = ui::Text("submit_advise");
    platform::MessageBoxRequest request;
    request.caption = submit;
    request.message = ui::Text("email_alert");
    request.buttons = {submit, ui::Text("cancel")};
    request.cancellable = true;
    platform::MessageBox::Show(
        *app, std::move(request), [submit](const std::string& pressed, const std::string&) {
            if (pressed != submit) return;  // cancel does nothing
            GameUtil& util = GameUtil::GetInstance();
            util.SendEmail();
            util.TrackEvent("main_menu_btn", "type", std::string("sub_advise"));
        });
}

// The daily reward opens from its button at any time, not only as the reminder.
void GUIMainMenu::BtnDailyRewardClicked() {
    GameUtil::GetInstance().TrackEvent("main_menu_btn", "type", std::string("daily_reward"));
    OpenDialog(dialogDailyReward.Get());
}

void GUIMainMenu::BtnHowToPlayClicked() {
    GameUtil::GetInstance().TrackEvent("main_menu_btn", "type", std::string("how_to_play"));
    if (auto* htp = dynamic_cast<GUIHTP*>(guiHTP.Get()))
        htp->Show();
    else
        ShowComingSoon();
}

// ---- Account linking -------------------------------------------------------------------

void GUIMainMenu::ConnectToFacebook() {
    // Shown before the login starts. A failed or cancelled result hides it again in
    // ConnectAccountLoginResult.
    if (dialogLoading) dialogLoading->ShowDialog(true);
    GameUtil::GetInstance().TrackEvent("main_menu_btn", "type", std::string("facebook_login"));
    // Without a login hook the attempt counts as failed: result 0 takes the error path, which also
    // removes the loading dialog.
    if (loginWithFacebook)
        loginWithFacebook(this);
    else
        ConnectAccountLoginResult(0, "F");
}

// Takes the outcome of a social login: 1 means success and starts a new connection, 0 is an error,
// and other values count as cancelled. On success the loading dialog is left up here, as the
// reconnect follows.
void GUIMainMenu::ConnectAccountLoginResult(int resultCode, const std::string& socialIDType) {
    if (resultCode == 1) {
        if (reconnectFromScratch) reconnectFromScratch();
        return;
    }
    // A failed or cancelled attempt is logged out before the message appears, so no half-made
    // social login is left behind.
    LogoutSocialAccountNow();
    if (dialogLoading) dialogLoading->HideDialog(true);
    platform::Application* app = App();
    if (!app) return;
    platform::MessageBoxRequest request;
    request.caption = socialIDType == "A" ? "Apple" : "Facebook";
    request.message = ui::Text(resultCode == 0 ? "sn_login_error" : "sn_login_cancelled");
    request.buttons = {ui::Text("ok")};
    request.cancellable = true;
    platform::MessageBox::Show(*app, std::move(request), nullptr);
}

void GUIMainMenu::LogoutSocialAccount(const std::string& socialAccType) {
    AudioUtil::GetInstance().PlayButtonClickSound();
    // With no dialog to ask the question, the logout goes ahead without confirmation.
    if (!dialogMessage) return LogoutSocialAccountNow();
    auto replaceHash = [&](std::string text) {
        const char* with = socialAccType == "A" ? "Apple" : "Facebook";
        // Puts the service's name in place of each '#': "Leave #?" with type "F" becomes "Leave
        // Facebook?". Going on from at + 1 lands inside the inserted name, which holds no '#', so
        // the loop ends.
        for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1))
            text.replace(at, 1, with);
        return text;
    };
    dialogMessage->ShowDialog(replaceHash(ui::Text("facebook_logout_title")),
                              replaceHash(ui::Text("facebook_logout_body")),
                              {ui::Text("ok"), ui::Text("cancel")},
                              [this](const std::string& button) {
                                  // The dialog hands back the text of the pressed button, so an
                                  // answer other than the OK caption leaves the account linked.
                                  if (button == ui::Text("ok")) LogoutSocialAccountNow();
                              });
}

void GUIMainMenu::LogoutSocialAccountNow() {
    // The hook is optional; without it the call does nothing, which the failure path above relies
    // on.
    if (logoutSocialAccount) logoutSocialAccount(this);
}

}  // namespace shell
