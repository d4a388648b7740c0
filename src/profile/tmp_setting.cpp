/*
 * Builds the settings overlay's controls and runs it from opening to closing. Opening loads the
 * current language, audio, vibration and nickname into the controls; language and audio clicks
 * take effect at once, while the nickname waits until the overlay closes. The isTarget flags hold
 * what the buttons show, and RefreshSettings overwrites them from the current settings. Closing
 * checks the nickname, hides the overlay and sends the name only if it differs from
 * currentNickname. guiMainMenu, dialogMessage and background may each be null.
 */
#include "profile/tmp_setting.h"

#include <spdlog/spdlog.h>

#include "platform/application.h"
#include "platform/localization.h"
#include "platform/message_box.h"
#include "platform/tween.h"
#include "profile/choice_buttons.h"
#include "profile/nickname_rules.h"
#include "profile/personal_info_update.h"
#include "shell/android_common_plugins.h"
#include "shell/audio_util.h"
#include "shell/dialog_message2.h"
#include "shell/game_util.h"
#include "shell/gui_main_menu.h"
#include "shell/language_switch.h"
#include "shell/prefs_util.h"
#include "shell/ui_build.h"

namespace profile {

namespace ui = shell::ui;
using shell::AudioUtil;
using shell::PrefsUtil;

// The label and buttons of a row share one y, from 270 down to -130 in steps of 100. Both buttons
// of a pair start with the inactive sprite; no choice is marked until RefreshSettings runs at
// opening.
TmpSetting::TmpSetting(std::string name) : Node(std::move(name)) {
    size = {620, 860};
    ui::AddSprite(*this, "imgPanel", "panel_large", {0, 0}, size);
    ui::AddLabel(*this, "lblTitle", ui::Text("settings"), 36, {0, 370}, {500, 56})->color =
        ui::kDialogInk;
    auto row = [&](const char* name, const char* textKey, float y) {
        platform::Label* l = ui::AddLabel(*this, name, ui::Text(textKey), 28, {-185, y}, {190, 50});
        l->align = platform::TextAlign::Left;
        l->color = ui::kDialogInk;
    };
    auto pair = [&](const char* onName, const char* offName, const std::string& onText,
                    const std::string& offText, float y, platform::Button** on,
                    platform::Button** off) {
        *on = ui::AddButton(*this, onName, kChoiceInactiveSprite, {-40, y}, {150, 64}, onText);
        *off = ui::AddButton(*this, offName, kChoiceInactiveSprite, {130, y}, {150, 64}, offText);
    };
    auto& loc = platform::Localization::Shared();
    row("lblLanguage", "language", 270);
    pair("BtnTChinese", "BtnSChinese", loc.Text("lang_tc", platform::kLanguageTraditionalChinese),
         loc.Text("lang_sc", platform::kLanguageSimplifiedChinese), 270, &btnTChinese,
         &btnSChinese);
    btnTChinese->AddClickWithSound(
        [this] { Language(std::string(platform::kLanguageTraditionalChinese)); });
    btnSChinese->AddClickWithSound(
        [this] { Language(std::string(platform::kLanguageSimplifiedChinese)); });
    row("lblMusic", "music", 170);
    pair("BtnMusicOn", "BtnMusicOff", ui::Text("on"), ui::Text("off"), 170, &btnMusicOn,
         &btnMusicOff);
    // SetAudio takes both flags on every click, so a click handler has to change its flag before
    // calling this. guiMainMenu is read at click time, because it is still null while the
    // constructor runs.
    auto setAudio = [this] {
        AudioUtil::GetInstance().SetAudio(guiMainMenu ? guiMainMenu->bgAudio.get() : nullptr,
                                          isTargetMusicOn, isTargetFXOn);
        MarkChoice(btnMusicOn, btnMusicOff, isTargetMusicOn);
        MarkChoice(btnFXOn, btnFXOff, isTargetFXOn);
    };
    btnMusicOn->AddClickWithSound([this, setAudio] {
        isTargetMusicOn = true;
        setAudio();
    });
    btnMusicOff->AddClickWithSound([this, setAudio] {
        isTargetMusicOn = false;
        setAudio();
    });
    row("lblFX", "sound_effects", 70);
    pair("BtnFXOn", "BtnFXOff", ui::Text("on"), ui::Text("off"), 70, &btnFXOn, &btnFXOff);
    btnFXOn->AddClickWithSound([this, setAudio] {
        isTargetFXOn = true;
        setAudio();
    });
    btnFXOff->AddClickListener([this, setAudio] {  // no click sound: effects are off now
        isTargetFXOn = false;
        setAudio();
    });
    row("lblVibration", "vibration", -30);
    pair("BtnVibrationOn", "BtnVibrationOff", ui::Text("on"), ui::Text("off"), -30, &btnVibrationOn,
         &btnVibrationOff);
    btnVibrationOn->AddClickListener([this] {
        isTargetVibrationOn = true;
        MarkChoice(btnVibrationOn, btnVibrationOff, true);
        shell::AndroidCommonPlugins::GetInstance().Vibrate(100);
    });
    btnVibrationOff->AddClickListener([this] {
        isTargetVibrationOn = false;
        MarkChoice(btnVibrationOn, btnVibrationOff, false);
    });
    row("lblNickname", "nickname", -130);
    ui::AddSprite(*this, "imgNicknameBg", "input_bg", {45, -130}, {330, 70});
    inputNickname = Add<platform::TextInput>("InputNickname");
    inputNickname->size = {310, 60};
    inputNickname->position = {45, -130, 0};
    inputNickname->maxLength = 20;
    inputNickname->color = ui::kDialogInk;
    ui::AddButton(*this, "BtnHTP", "btn_blue_m", {0, -240}, {360, 84}, ui::Text("how_to_play"))
        ->AddClickWithSound([this] { OnHTPClicked(); });
    // A plain listener, because OnTmpSettingCloseClicked plays the click sound itself once the
    // nickname has passed.
    ui::AddButton(*this, "BtnClose", "btn_green_m", {0, -350}, {300, 84}, ui::Text("close"))
        ->AddClickListener([this] { OnTmpSettingCloseClicked(); });
}

// The controls are filled before the App() check, so without an application the overlay still
// opens, just with no animation.
void TmpSetting::OnTmpSettingClicked() {
    platform::Application* app = App();
    if (platform::Node* bg = background.Get()) bg->SetActive(true);
    SetActive(true);
    RefreshSettings();
    currentNickname = PrefsUtil::GetString(PrefsUtil::Nickname, "", false);
    targetNickname = currentNickname;
    inputNickname->SetText(currentNickname);
    if (!app) return;
    // Reopening within kOpenSeconds could leave the earlier tween driving scale beside the new
    // one, so the group is cancelled before scale drops to zero.
    app->Tweens().CancelGroup(kOpenTweenId);
    scale = {0, 0, 1};
    app->Tweens()
        .Scale(*this, {1, 1, 1}, kOpenSeconds)
        .SetEase(platform::Ease::OutBack)
        .SetId(kOpenTweenId);
}

// A language other than Simplified Chinese marks the Traditional button. The audio getters report
// what is off, so they are negated into the target flags.
void TmpSetting::RefreshSettings() {
    bool simplified =
        platform::Localization::Shared().CurrentLanguage() == platform::kLanguageSimplifiedChinese;
    MarkChoice(btnSChinese, btnTChinese, simplified);
    AudioUtil& audio = AudioUtil::GetInstance();
    isTargetMusicOn = !audio.IsMusicOff();
    isTargetFXOn = !audio.IsFXOff();
    isTargetVibrationOn = PrefsUtil::GetBool(PrefsUtil::HasVibration, true, false);
    MarkChoice(btnMusicOn, btnMusicOff, isTargetMusicOn);
    MarkChoice(btnFXOn, btnFXOff, isTargetFXOn);
    MarkChoice(btnVibrationOn, btnVibrationOff, isTargetVibrationOn);
}

// The marks come from CurrentLanguage after the switch, not from the button clicked, so they show
// the language in force even when there is no App() to switch. The same refresh reloads the audio
// and vibration flags.
void TmpSetting::Language(const std::string& language) {
    if (platform::Application* app = App()) shell::SwitchLanguage(app->World(), language);
    RefreshSettings();
}

void TmpSetting::OnHTPClicked() {
    if (guiMainMenu) guiMainMenu->BtnHowToPlayClicked();
}

// A nickname problem returns before the sound and before Hide, so the overlay stays open for a
// correction.
void TmpSetting::OnTmpSettingCloseClicked() {
    targetNickname = inputNickname->Text();
    if (auto problem = NicknameProblem(NicknameRules::QuickOverlay, "", targetNickname))
        return Tell(*problem, true);
    AudioUtil::GetInstance().PlayButtonClickSound();
    Hide();
    if (targetNickname == currentNickname) return;
    // Hide has already run when the outcome arrives, so the results are told with open false.
    // currentNickname changes only on Updated; Taken has its own text, and the remaining outcomes
    // read as update_failed.
    UpdatePersonalInfo(targetNickname, Life().Token(), [this](UpdateOutcome outcome) {
        if (outcome == UpdateOutcome::Updated) {
            currentNickname = targetNickname;
            if (guiMainMenu) guiMainMenu->LoadMyInfoLocally();
            return Tell("update_succeed", false);
        }
        Tell(outcome == UpdateOutcome::Taken ? "nickname_used" : "update_failed", false);
    });
}

// Opening activates background separately, so it has to be switched off separately too.
void TmpSetting::Hide() {
    SetActive(false);
    if (platform::Node* bg = background.Get()) bg->SetActive(false);
}

// With open true but no dialogMessage the text falls through to the native box, and with no App()
// either nothing is shown.
void TmpSetting::Tell(const std::string& textKey, bool open) {
    // While the overlay is open its own message dialog; once it is closed, the native box.
    if (open && dialogMessage) {
        dialogMessage->ShowDialog(ui::Text("settings"), ui::Text(textKey), {ui::Text("ok")},
                                  nullptr, false, true);
        return;
    }
    platform::Application* app = App();
    if (!app) return;
    platform::MessageBoxRequest request;
    request.message = ui::Text(textKey);
    request.buttons = {ui::Text("ok")};
    request.cancellable = true;
    platform::MessageBox::Show(*app, std::move(request), nullptr);
}

}  // namespace profile
