/*
 * Builds and runs a settings page with three tabs: personal info, options and about. The
 * constructor creates the widgets and wires their clicks once; each showing then fills them from
 * the saved preferences, the audio state and the current language. Language, music and sound
 * effects take effect at the click, while the nickname and the vibration choice wait for confirm.
 * Confirming checks the nickname first, then either shows a problem, leaves the page, or sends the
 * new name and reports the outcome in a dialog. Refreshes do nothing until Start has run, since
 * OnEnable returns before that.
 */
#include "profile/gui_settings.h"

#include <spdlog/spdlog.h>

#include "platform/application.h"
#include "platform/localization.h"
#include "profile/api_util.h"
#include "profile/choice_buttons.h"
#include "profile/nickname_rules.h"
#include "profile/personal_info_update.h"
#include "shell/android_common_plugins.h"
#include "shell/audio_util.h"
#include "shell/dialog_base.h"
#include "shell/dialog_loading.h"
#include "shell/dialog_message2.h"
#include "shell/game_util.h"
#include "shell/gui_main_menu.h"
#include "shell/language_switch.h"
#include "shell/photo_view.h"
#include "shell/prefs_util.h"
#include "shell/ui_build.h"

namespace profile {

namespace ui = shell::ui;
using shell::AudioUtil;
using shell::GameUtil;
using shell::PrefsUtil;

namespace {

// A row title on the left of a panel.
void AddRowTitle(platform::Node& panel, std::string name, std::string text, float y) {
    platform::Label* label =
        ui::AddLabel(panel, std::move(name), std::move(text), 28, {-185, y}, {190, 50});
    // Titles of different lengths, in whatever language, line up on one left edge.
    label->align = platform::TextAlign::Left;
    label->color = ui::kDialogInk;
}

// A value on the right of a row, in the panel's ink.
platform::Label* AddRowValue(platform::Node& panel, std::string name, float y) {
    // The label starts empty; RefreshPersonalInfo writes the value.
    platform::Label* label = ui::AddLabel(panel, std::move(name), "", 28, {90, y}, {380, 50});
    label->color = ui::kDialogInk;
    return label;
}

}  // namespace

// Creates the widgets only. No saved value is read here, so a new row also needs a line in the
// matching refresh method or it keeps its initial look.
GUISettings::GUISettings(std::string name) : Node(std::move(name)) {
    size = {platform::kCanvasWidth, platform::kCanvasHeight};
    imgBackground = ui::AddSprite(*this, "imgBackground", "bg_menu", {0, 0}, size);
    ui::AddPageTitle(*this, ui::Text("settings"), 600);
    ui::AddSprite(*this, "imgPanel", "panel_large", {0, -10}, {660, 860});

    // The order is the tab index used by tabs, panels and SelectTab: 0 profile, 1 settings, 2
    // about.
    const char* tabKeys[kTabCount] = {"tab_profile", "tab_settings", "tab_about"};
    for (int i = 0; i < kTabCount; ++i) {
        // The x positions come out as -215, 0 and 215 for i = 0, 1 and 2, while the names count
        // from 1.
        tabs[i] = ui::AddButton(*this, "BtnTab" + std::to_string(i + 1), "tab_inactive",
                                {-215.0f + 215.0f * i, 460}, {210, 76}, ui::Text(tabKeys[i]));
        // The index is captured by value, so each button keeps its own tab after the loop has
        // moved on.
        tabs[i]->AddClickWithSound([this, i] { SelectTab(i); });
        panels[i] = Add("PanTab" + std::to_string(i + 1));
        panels[i]->size = {600, 760};
        panels[i]->position = {0, -30, 0};
        // The panels start hidden, and SelectTab makes exactly one of them active.
        panels[i]->SetActive(false);
    }

    // Tab 0: personal info.
    platform::Node& info = *panels[0];
    // The avatar is a placeholder until RefreshPersonalInfo loads the player's own photo.
    imgPhoto = ui::AddSprite(info, "imgPhoto", "avatar_red", {0, 290}, {160, 160});
    btnChangePhoto = ui::AddButton(info, "BtnChangePhoto", "btn_blue_s", {0, 165}, {260, 72},
                                   ui::Text("change_photo"));
    btnChangePhoto->AddClickWithSound([this] { BtnChangePhotoClicked(); });
    AddRowTitle(info, "lblNicknameTitle", ui::Text("nickname"), 60);
    ui::AddSprite(info, "imgNicknameBg", "input_bg", {80, 60}, {400, 70});
    inputNickname = info.Add<platform::TextInput>("InputNickname");
    inputNickname->size = {380, 60};
    inputNickname->position = {80, 60, 0};
    // Limits typing only; the nickname rules themselves are checked in UpdatePersonalInfo.
    inputNickname->maxLength = 20;
    inputNickname->color = ui::kDialogInk;
    AddRowTitle(info, "lblUserIdTitle", ui::Text("player_id"), -30);
    lblUserId = AddRowValue(info, "lblUserId", -30);
    AddRowTitle(info, "lblRecordsTitle", ui::Text("records"), -110);
    lblRecords = AddRowValue(info, "lblRecords", -110);
    AddRowTitle(info, "lblWinRateTitle", ui::Text("win_rate"), -190);
    lblWinRate = AddRowValue(info, "lblWinRate", -190);
    AddRowTitle(info, "lblCoinsTitle", ui::Text("coins"), -270);
    lblCoins = AddRowValue(info, "lblCoins", -270);
    btnLoginWithFacebook = ui::AddButton(info, "BtnLoginWithFacebook", "btn_blue_m", {0, -360},
                                         {360, 88}, ui::Text("link_facebook"));
    btnLoginWithFacebook->AddClickWithSound([this] { BtnLoginWithFacebookClicked(); });
    // Sits at the same place as the login button. RefreshConnectAccountThings shows at most one of
    // the two, because one needs a Facebook login and the other needs its absence.
    btnFacebookLogout = ui::AddButton(info, "BtnFacebookLogout", "btn_wood_m", {0, -360}, {360, 88},
                                      ui::Text("unlink_facebook"));
    btnFacebookLogout->AddClickWithSound([this] { BtnFacebookLogoutClicked(); });

    // Tab 1: settings.
    platform::Node& set = *panels[1];
    AddRowTitle(set, "lblLanguage", ui::Text("language"), 320);
    // The field member points at the page's own button pointer, so the loop can store each new
    // button where MarkLanguage later looks for it.
    struct LanguageButton {
        const char* name;
        const char* textKey;
        std::string_view language;
        platform::Vec2 at;
        platform::Button** field;
    };
    const LanguageButton languages[] = {
        {"BtnTChinese", "lang_tc", platform::kLanguageTraditionalChinese, {-60, 320}, &btnTChinese},
        {"BtnSChinese", "lang_sc", platform::kLanguageSimplifiedChinese, {110, 320}, &btnSChinese},
        {"BtnVietnamese", "lang_vi", platform::kLanguageVietnamese, {-60, 240}, &btnVietnamese},
        {"BtnEnglish", "lang_en", platform::kLanguageEnglish, {110, 240}, &btnEnglish},
    };
    for (const LanguageButton& l : languages) {
        // Each language's name is written in that language.
        std::string label = platform::Localization::Shared().Text(l.textKey, l.language);
        *l.field = ui::AddButton(set, l.name, imgInActiveName, l.at, {150, 64}, label);
        // The listener gets its own std::string, which outlives the loop and is the type
        // BtnLanguageClicked takes.
        std::string language(l.language);
        (*l.field)->AddClickWithSound([this, language] { BtnLanguageClicked(language); });
    }
    // Makes an on/off pair at height y and hands both buttons back through the two pointers. Both
    // start with the inactive face until RefreshSettings marks one, and the caller must add the
    // click handlers.
    auto onOff = [&](const char* onName, const char* offName, float y, platform::Button** on,
                     platform::Button** off) {
        *on = ui::AddButton(set, onName, imgInActiveName, {-60, y}, {150, 64}, ui::Text("on"));
        *off = ui::AddButton(set, offName, imgInActiveName, {110, y}, {150, 64}, ui::Text("off"));
    };
    AddRowTitle(set, "lblMusic", ui::Text("music"), 130);
    onOff("BtnMusicOn", "BtnMusicOff", 130, &btnMusicOn, &btnMusicOff);
    // These switches use plain listeners because the sound depends on the choice: the "on"
    // handlers play the click themselves, at the right moment, and the "off" handlers play none.
    btnMusicOn->AddClickListener([this] { BtnMusicOnClicked(); });
    btnMusicOff->AddClickListener([this] { BtnMusicOffClicked(); });
    sliderMusic = set.Add<platform::Slider>("SliderMusic");
    sliderMusic->size = {420, 28};
    sliderMusic->position = {40, 60, 0};
    sliderMusic->trackSprite = "slider_track";
    sliderMusic->fillSprite = "slider_fill";
    sliderMusic->thumbSprite = "slider_knob";
    sliderMusic->AddValueListener([this](float v) { ChangeVolumeMusic(v); });
    AddRowTitle(set, "lblFX", ui::Text("sound_effects"), -40);
    onOff("BtnFXOn", "BtnFXOff", -40, &btnFXOn, &btnFXOff);
    btnFXOn->AddClickListener([this] { BtnFXOnClicked(); });
    btnFXOff->AddClickListener([this] { BtnFXOffClicked(); });
    sliderFX = set.Add<platform::Slider>("SliderFX");
    sliderFX->size = {420, 28};
    sliderFX->position = {40, -110, 0};
    sliderFX->trackSprite = "slider_track";
    sliderFX->fillSprite = "slider_fill";
    sliderFX->thumbSprite = "slider_knob";
    sliderFX->AddValueListener([this](float v) { ChangeVolumeFX(v); });
    AddRowTitle(set, "lblVibration", ui::Text("vibration"), -210);
    onOff("BtnVibrationOn", "BtnVibrationOff", -210, &btnVibrationOn, &btnVibrationOff);
    btnVibrationOn->AddClickListener([this] { BtnVibrationOnClicked(); });
    btnVibrationOff->AddClickListener([this] { BtnVibrationOffClicked(); });

    // Tab 2: about.
    platform::Node& about = *panels[2];
    ui::AddLabel(about, "lblGameName", ui::Text("game_name"), 36, {0, 300}, {560, 60})->color =
        ui::kDialogInk;
    lblVersion = ui::AddLabel(about, "lblVersion", "", 28, {0, 240}, {560, 50});
    lblVersion->color = ui::kDialogInk;
    // Holds a pointer to a member function, so one loop can wire buttons with different handlers.
    struct AboutButton {
        const char* name;
        const char* textKey;
        float y;
        void (GUISettings::*handler)();
    };
    const AboutButton buttons[] = {
        {"BtnEmail", "contact_us", 120, &GUISettings::BtnEmailClicked},
        {"BtnWeb", "web_site", 10, &GUISettings::BtnWebClicked},
        {"BtnBetRatioInfo", "bet_ratio_title", -100, &GUISettings::BtnBetRatioInfoClicked},
        {"BtnPrivacyPolicy", "privacy_policy", -210, &GUISettings::BtnPrivacyPolicyClicked},
    };
    for (const AboutButton& b : buttons) {
        // Copied out of the table because the lambda runs long after the constructor's local array
        // is gone.
        auto handler = b.handler;
        ui::AddButton(about, b.name, "btn_wood_m", {0, b.y}, {400, 88}, ui::Text(b.textKey))
            ->AddClickWithSound([this, handler] { (this->*handler)(); });
    }

    // Cancel and confirm are children of the page and not of a panel, so switching tabs never
    // hides them.
    ui::AddButton(*this, "BtnCancel", "btn_wood_m", {-150, -530}, {260, 88}, ui::Text("cancel"))
        ->AddClickWithSound([this] { BtnCancelClicked(); });
    ui::AddButton(*this, "BtnConfirm", "btn_green_m", {150, -530}, {260, 88}, ui::Text("ok"))
        ->AddClickWithSound([this] { BtnConfirmClicked(); });
}

// ---- Life -------------------------------------------------------------------------------

void GUISettings::Start() {
    // Finishes the one-time setup, then runs OnEnable by hand. hasStarted must be set before that
    // call, or OnEnable would return at its first line and the page would show unfilled widgets.
    lblVersion->SetText("V " + APIUtil::GetInstance().currentVersionString);
    GameUtil::GetInstance().TuneBackGroundImage(*imgBackground);
    hasStarted = true;
    OnEnable();
}

// Runs on each showing and reloads everything, so choices left unconfirmed last time are
// forgotten.
void GUISettings::OnEnable() {
    if (!hasStarted) return;
    targetLanguageCode = platform::Localization::Shared().CurrentLanguage();
    // Without this reset, SelectTab would return early when tabId equals the tab shown last time.
    // A tabId outside 0 to 2 leaves the panels as they were.
    selectedTab = -1;
    SelectTab(tabId);
    // Both tabs are refreshed whichever one opens, because confirming reads the nickname field and
    // the vibration choice even if the player never visited their tabs.
    RefreshPersonalInfo();
    RefreshSettings();
    RefreshConnectAccountThings();
}

// The back key confirms, it does not cancel, so a changed nickname is sent. While one of the three
// dialogs is up, the key is ignored here.
void GUISettings::Update(float) {
    platform::Application* app = App();
    if (!app || !app->Input().BackKeyUp()) return;
    if (dialogLoading && dialogLoading->IsDisplaying()) return;
    if (dialogMenuMessage && dialogMenuMessage->IsDisplaying()) return;
    if (dialogMessage && dialogMessage->IsDisplaying()) return;
    AudioUtil::GetInstance().PlayButtonClickSound();
    // The click sound starts first and the confirm follows after kClickActionDelay.
    app->Tasks().After(Life(), platform::kClickActionDelay, [this] { BtnConfirmClicked(); });
}

// ---- Tabs and refreshes -----------------------------------------------------------------

void GUISettings::SelectTab(int tab) {
    // Pressing the tab already shown does nothing. This matters on tab 0, where a refresh would
    // replace a nickname being typed with the saved one.
    if (tab < 0 || tab >= kTabCount || tab == selectedTab) return;
    selectedTab = tab;
    for (int i = 0; i < kTabCount; ++i) {
        tabs[i]->SetSprite(i == tab ? "tab_active" : "tab_inactive");
        // A tab without a child named "Label", or with a child of another type, gives null here
        // and just keeps its colour.
        if (auto* label = dynamic_cast<platform::Label*>(tabs[i]->FindChild("Label")))
            label->color = i == tab ? ui::kDialogInk : platform::Color::White();
        panels[i]->SetActive(i == tab);
    }
    if (tab == 0) RefreshPersonalInfo();
    if (tab == 1) RefreshSettings();
}

// Reads the saved profile into the widgets and resets currentNickname, the name UpdatePersonalInfo
// compares against. Each call overwrites the text in the nickname field.
void GUISettings::RefreshPersonalInfo() {
    GameUtil& util = GameUtil::GetInstance();
    currentNickname = PrefsUtil::GetString(PrefsUtil::Nickname, "", false);
    targetNickname = currentNickname;
    inputNickname->SetText(currentNickname);
    userId = util.GetMySavedId();
    lblUserId->SetText(userId);
    int wins = PrefsUtil::GetInt(PrefsUtil::WinCount, 0, false);
    int draws = PrefsUtil::GetInt(PrefsUtil::DrawCount, 0, false);
    int losses = PrefsUtil::GetInt(PrefsUtil::LoseCount, 0, false);
    lblRecords->SetText(GameUtil::RecordsText(wins, draws, losses));
    int games = wins + draws + losses;
    // Draws count as games played, and the division drops the fraction: 2 wins, 0 draws and 1 loss
    // give 200 / 3, shown as 66%. With no games a dash avoids dividing by zero.
    lblWinRate->SetText(games == 0 ? "-" : std::to_string(wins * 100 / games) + "%");
    lblCoins->SetText(GameUtil::GetCoinsStr(GameUtil::GetCoinsFromSave(), false));
    // Changing the photo needs both an upload callback and a saved id; otherwise the button is
    // hidden.
    btnChangePhoto->SetActive(static_cast<bool>(uploadPhoto) && !userId.empty());
    shell::ShowPlayerPhoto(*imgPhoto, util.GetMyPhotoId(), std::string(GameUtil::DEFAULT_PHOTO));
}

// Loads the target flags from the saved state. The sound handlers pass both flags to SetAudio, so
// they must be right before the first click.
void GUISettings::RefreshSettings() {
    MarkLanguage();
    AudioUtil& audio = AudioUtil::GetInstance();
    isTargetMusicOn = !audio.IsMusicOff();
    isTargetFXOn = !audio.IsFXOff();
    Mark(btnMusicOn, btnMusicOff, isTargetMusicOn);
    Mark(btnFXOn, btnFXOff, isTargetFXOn);
    // A channel that is off shows its slider at 0; the "on" handler later puts it back to the
    // volume AudioUtil reports.
    sliderMusic->SetValue(isTargetMusicOn ? audio.VolumeMusic() : 0, false);
    sliderFX->SetValue(isTargetFXOn ? audio.VolumeFX() : 0, false);
    isTargetVibrationOn = PrefsUtil::GetBool(PrefsUtil::HasVibration, true, false);
    Mark(btnVibrationOn, btnVibrationOff, isTargetVibrationOn);
}

// With a Facebook login only the logout button can show; with an Apple sign-in alone, neither;
// with no account, only the login button. Each also needs its callback to be set.
void GUISettings::RefreshConnectAccountThings() {
    GameUtil& util = GameUtil::GetInstance();
    bool facebook = util.HasLoggedInFacebook();
    bool apple = util.HasSignedInWithApple();
    // Without a social login in this run both buttons stay hidden, never dead.
    bool canLink = static_cast<bool>(loginWithFacebook);
    btnFacebookLogout->SetActive(facebook && static_cast<bool>(logoutFacebook));
    btnLoginWithFacebook->SetActive(!facebook && !apple && canLink);
}

void GUISettings::Mark(platform::Button* on, platform::Button* off, bool isOn) {
    MarkChoice(on, off, isOn);
}

// Marks the language in use now, not targetLanguageCode. A code that matches none of the three
// tested ones marks Traditional Chinese.
void GUISettings::MarkLanguage() {
    const std::string& language = platform::Localization::Shared().CurrentLanguage();
    platform::Button* marked = language == platform::kLanguageSimplifiedChinese ? btnSChinese
                               : language == platform::kLanguageVietnamese      ? btnVietnamese
                               : language == platform::kLanguageEnglish         ? btnEnglish
                                                                                : btnTChinese;
    for (platform::Button* b : {btnTChinese, btnSChinese, btnVietnamese, btnEnglish})
        ui::SetFace(*b, b == marked ? imgActiveName : imgInActiveName);
}

// ---- Options ----------------------------------------------------------------------------

void GUISettings::BtnLanguageClicked(const std::string& language) {
    // The switch has to come before MarkLanguage, which reads the current language. Setting the
    // target as well keeps BtnConfirmClicked from switching back.
    targetLanguageCode = language;
    if (platform::Application* app = App()) shell::SwitchLanguage(app->World(), language);
    MarkLanguage();
    RefreshPersonalInfo();  // the records' words
}

void GUISettings::BtnMusicOnClicked() {
    AudioUtil& audio = AudioUtil::GetInstance();
    audio.PlayButtonClickSound();
    isTargetMusicOn = true;
    Mark(btnMusicOn, btnMusicOff, true);
    // SetAudio takes both channels at once, so the effects flag is passed along unchanged. The
    // music source belongs to the main menu and is null when no menu is wired.
    audio.SetAudio(guiMainMenu ? guiMainMenu->bgAudio.get() : nullptr, true, isTargetFXOn);
    sliderMusic->SetValue(audio.VolumeMusic(), false);
}

void GUISettings::BtnMusicOffClicked() {
    isTargetMusicOn = false;
    Mark(btnMusicOn, btnMusicOff, false);
    AudioUtil::GetInstance().SetAudio(guiMainMenu ? guiMainMenu->bgAudio.get() : nullptr, false,
                                      isTargetFXOn);
    sliderMusic->SetValue(0, false);
}

void GUISettings::BtnFXOnClicked() {
    AudioUtil& audio = AudioUtil::GetInstance();
    isTargetFXOn = true;
    Mark(btnFXOn, btnFXOff, true);
    audio.SetAudio(guiMainMenu ? guiMainMenu->bgAudio.get() : nullptr, isTargetMusicOn, true);
    audio.PlayButtonClickSound();  // now audible
    sliderFX->SetValue(audio.VolumeFX(), false);
}

void GUISettings::BtnFXOffClicked() {
    isTargetFXOn = false;
    Mark(btnFXOn, btnFXOff, false);
    AudioUtil::GetInstance().SetAudio(guiMainMenu ? guiMainMenu->bgAudio.get() : nullptr,
                                      isTargetMusicOn, false);
    sliderFX->SetValue(0, false);
}

void GUISettings::BtnVibrationOnClicked() {
    AudioUtil::GetInstance().PlayButtonClickSound();
    isTargetVibrationOn = true;
    Mark(btnVibrationOn, btnVibrationOff, true);
    // The vibration runs at once, but the choice is saved only by BtnConfirmClicked.
    shell::AndroidCommonPlugins::GetInstance().Vibrate(100);
}

void GUISettings::BtnVibrationOffClicked() {
    isTargetVibrationOn = false;
    Mark(btnVibrationOn, btnVibrationOff, false);
}

// Stores the volume, then applies it to the running source so that dragging is heard immediately.
// A source that is not playing is handed to PlayBGMusic.
void GUISettings::ChangeVolumeMusic(float volume) {
    AudioUtil& audio = AudioUtil::GetInstance();
    audio.SetVolumeMusic(volume);
    platform::AudioSource* music = guiMainMenu ? guiMainMenu->bgAudio.get() : nullptr;
    if (music) {
        music->SetVolume(volume);
        if (!music->IsPlaying()) audio.PlayBGMusic(music);
    }
}

void GUISettings::ChangeVolumeFX(float volume) {
    AudioUtil::GetInstance().SetVolumeFX(volume);
}

// ---- Confirm, cancel and the nickname ---------------------------------------------------

void GUISettings::BtnConfirmClicked() {
    // The steps after this call run whatever becomes of the nickname, even when it is refused or
    // its request is still waiting for an answer.
    UpdatePersonalInfo();
    // A language click has already switched, so this acts only if the current language has since
    // come to differ from the target.
    if (platform::Localization::Shared().CurrentLanguage() != targetLanguageCode)
        if (platform::Application* app = App())
            shell::SwitchLanguage(app->World(), targetLanguageCode);
    PrefsUtil::SaveValue(PrefsUtil::HasVibration, isTargetVibrationOn, false);
}

void GUISettings::UpdatePersonalInfo() {
    // Checks the name before comparing it, so even an unchanged name that breaks the rules shows a
    // message and keeps the page open. A valid unchanged name goes straight back without a
    // request.
    targetNickname = inputNickname->Text();
    userId = GameUtil::GetInstance().GetMySavedId();
    if (auto problem = NicknameProblem(NicknameRules::SettingsPage, userId, targetNickname))
        return ShowMessage(*problem, false);
    if (targetNickname == currentNickname) return BackToMainMenu();
    if (dialogLoading) dialogLoading->ShowDialog();
    // The qualified name is needed: inside the class, the plain name finds this method and hides
    // the free function. The callback uses this page, so the token of Life() goes with the
    // request.
    profile::UpdatePersonalInfo(targetNickname, Life().Token(), [this](UpdateOutcome outcome) {
        // Comes down first for every outcome, so the result message never appears under a busy
        // indicator.
        if (dialogLoading) dialogLoading->HideDialog(true);
        switch (outcome) {
            case UpdateOutcome::Updated:
                // Rereads the saved name, so confirming again compares against that and not the
                // old one.
                RefreshPersonalInfo();
                if (guiMainMenu) guiMainMenu->LoadMyInfoLocally();
                return ShowMessage("update_succeed", true);
            case UpdateOutcome::Taken:
                return ShowMessage("nickname_used", false);
            case UpdateOutcome::Failed:
                return ShowMessage("update_failed", false);
        }
    });
}

// Without a message dialog the text key is only logged, and toMainMenu then has no effect.
void GUISettings::ShowMessage(const std::string& textKey, bool toMainMenu) {
    if (!dialogMenuMessage) {
        spdlog::info("settings: {}", textKey);
        return;
    }
    dialogMenuMessage->SetMessage(ui::Text(textKey), toMainMenu);
    dialogMenuMessage->ShowDialog();
}

// Only leaves the page. Language, music and sound changes have already been applied and stay; the
// typed nickname and the vibration choice are dropped, as the next showing reloads them.
void GUISettings::BtnCancelClicked() {
    BackToMainMenu();
}

void GUISettings::BackToMainMenu() {
    if (guiMainMenu) GameUtil::GetInstance().GoToPage(this, guiMainMenu, shell::GamePage::MainMenu);
}

// ---- Photo, account and the other buttons -----------------------------------------------

void GUISettings::BtnChangePhotoClicked() {
    // Only opens the picker; the upload waits until OnImagePathReceived gets a path.
    shell::AndroidCommonPlugins::GetInstance().BrowsePhoto(name);
}

// An empty path or a missing upload callback changes nothing: no flag and no event.
// hasChangedPhoto is set once the upload has been handed over, without waiting for a result.
void GUISettings::OnImagePathReceived(const std::string& imagePath) {
    if (imagePath.empty() || !uploadPhoto) return;
    uploadPhoto(imagePath);
    hasChangedPhoto = true;
    GameUtil::GetInstance().TrackEvent("settings_btn", "type", std::string("change_photo"));
}

void GUISettings::BtnLoginWithFacebookClicked() {
    if (!dialogMessage) return;
    // Puts "Facebook" in place of each '#' in the translated text. The search resumes 8 characters
    // on, the length of the inserted word: a '#' at position 5 is replaced and the next search
    // starts at 13. Another word needs another step.
    auto replaceHash = [](std::string text) {
        for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 8))
            text.replace(at, 1, "Facebook");
        return text;
    };
    dialogMessage->ShowDialog(
        replaceHash(ui::Text("facebook_login_title")), replaceHash(ui::Text("facebook_login_body")),
        {ui::Text("ok"), ui::Text("cancel")}, [this](const std::string& button) {
            // The dialog reports a button by its text, so the test must use the same text key that
            // labelled it.
            if (button != ui::Text("ok")) return;
            // The page is left before the login starts, and this happens even when no login
            // callback is set.
            BackToMainMenu();
            if (loginWithFacebook) loginWithFacebook();
        });
}

void GUISettings::BtnFacebookLogoutClicked() {
    GameUtil::GetInstance().TrackEvent("settings_btn", "type", std::string("facebook_logout"));
    // Unlike linking, unlinking asks no question first: the event is tracked, the page is left,
    // then the callback runs.
    BackToMainMenu();
    if (logoutFacebook) logoutFacebook();
}

void GUISettings::BtnEmailClicked() {
    GameUtil& util = GameUtil::GetInstance();
    util.OpenURL(util.SupportEmailLink());
}

void GUISettings::BtnWebClicked() {
    GameUtil::GetInstance().OpenURL(kWebSite);
}

void GUISettings::BtnBetRatioInfoClicked() {
    // The cast gives null both for a missing node and for one that is not a dialog, and the click
    // then does nothing.
    if (auto* dialog = dynamic_cast<shell::DialogBase*>(dialogTutorialRatio.Get()))
        dialog->ShowDialog();
}

void GUISettings::BtnPrivacyPolicyClicked() {
    // Without a privacy page wired, the click leaves this page open.
    if (platform::Node* privacy = guiPrivacy.Get())
        GameUtil::GetInstance().GoToPage(this, privacy, shell::GamePage::Privacy);
}

}  // namespace profile
