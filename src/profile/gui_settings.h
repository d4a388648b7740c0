#pragma once
// GUISettings (page Settings): the player's profile and the game's settings, in tabs.
//   tab 0 (BtnTab1)  personal info: photo (BtnChangePhoto), nickname (InputNickname), id,
//                    records, win rate, coins; the social-account buttons when a social
//                    login is part of the run (BtnLoginWithFacebook, BtnFacebookLogout)
//   tab 1 (BtnTab2)  settings: language (BtnTChinese, BtnSChinese, BtnVietnamese,
//                    BtnEnglish), music and effects (on/off buttons and SliderMusic,
//                    SliderFX), vibration (BtnVibrationOn, BtnVibrationOff)
//   tab 2 (BtnTab3)  about: the version, BtnEmail, BtnWeb, BtnBetRatioInfo,
//                    BtnPrivacyPolicy
// BtnConfirm (and the back key) checks and sends a changed nickname, keeps the language
// and saves the vibration choice; BtnCancel goes back to the main menu. Language, music
// and effects take effect at once. Every button plays the click sound and acts 0.1 s later.

#include <array>
#include <memory>
#include <string>

#include "platform/button.h"
#include "platform/label.h"
#include "platform/slider.h"
#include "platform/sprite.h"
#include "platform/text_input.h"
#include "shell/dialog_menu_message.h"
#include "shell/image_path_receiver.h"

namespace shell {
class DialogLoading;
class DialogMessage2;
class DialogMenuMessage;
class GUIMainMenu;
}  // namespace shell

namespace profile {

class GUISettings : public platform::Node,
                    public shell::SettingsPageLink,
                    public shell::ImagePathReceiver {
public:
    static constexpr int kTabCount = 3;
    static constexpr const char* imgActiveName = "btn_2_active";
    static constexpr const char* imgInActiveName = "btn_2_inactive";
    static constexpr const char* kWebSite = "https://hanvel.example/";

    explicit GUISettings(std::string name = "GUISettings");

    // ---- Scene wiring -----------------------------------------------------------------
    shell::GUIMainMenu* guiMainMenu = nullptr;
    platform::NodeRef guiPrivacy, dialogTutorialRatio;
    shell::DialogLoading* dialogLoading = nullptr;
    shell::DialogMenuMessage* dialogMenuMessage = nullptr;
    shell::DialogMessage2* dialogMessage = nullptr;
    // Linking a social account, when the run has a social login (else its buttons hide).
    std::function<void()> loginWithFacebook, logoutFacebook;
    // Uploads a picked picture as the player's photo (absent: the photo button hides).
    std::function<void(const std::string& imagePath)> uploadPhoto;

    // ---- State --------------------------------------------------------------------------
    int tabId = 0;
    std::string currentNickname, targetNickname, userId;
    std::string targetLanguageCode = "TraditionalChinese";
    bool isTargetMusicOn = true, isTargetFXOn = true, isTargetVibrationOn = true;
    bool hasChangedPhoto = false;
    bool hasStarted = false;
    void SetTabId(int tab) { tabId = tab; }
    bool HasChangedPhoto() const { return hasChangedPhoto; }
    int SelectedTab() const { return selectedTab; }

    // ---- Widgets ------------------------------------------------------------------------
    platform::Sprite* imgBackground = nullptr;
    std::array<platform::Button*, kTabCount> tabs{};
    std::array<platform::Node*, kTabCount> panels{};
    platform::Sprite* imgPhoto = nullptr;
    platform::TextInput* inputNickname = nullptr;
    platform::Label *lblUserId = nullptr, *lblRecords = nullptr, *lblWinRate = nullptr,
                    *lblCoins = nullptr, *lblVersion = nullptr;
    platform::Button *btnLoginWithFacebook = nullptr, *btnFacebookLogout = nullptr,
                     *btnChangePhoto = nullptr;
    platform::Button *btnTChinese = nullptr, *btnSChinese = nullptr, *btnVietnamese = nullptr,
                     *btnEnglish = nullptr;
    platform::Button *btnMusicOn = nullptr, *btnMusicOff = nullptr, *btnFXOn = nullptr,
                     *btnFXOff = nullptr, *btnVibrationOn = nullptr, *btnVibrationOff = nullptr;
    platform::Slider *sliderMusic = nullptr, *sliderFX = nullptr;

    // ---- Buttons ------------------------------------------------------------------------
    void SelectTab(int tab);  // the tab buttons; nothing when already selected
    void BtnLanguageClicked(const std::string& language);
    void BtnMusicOnClicked();
    void BtnMusicOffClicked();
    void BtnFXOnClicked();
    void BtnFXOffClicked();
    void BtnVibrationOnClicked();
    void BtnVibrationOffClicked();
    void ChangeVolumeMusic(float volume);
    void ChangeVolumeFX(float volume);
    void BtnConfirmClicked();  // after the click delay
    void BtnCancelClicked();
    void BtnChangePhotoClicked();
    void OnImagePathReceived(const std::string& imagePath) override;
    void BtnLoginWithFacebookClicked();
    void BtnFacebookLogoutClicked();
    void BtnEmailClicked();
    void BtnWebClicked();
    void BtnBetRatioInfoClicked();
    void BtnPrivacyPolicyClicked();

    // The nickname check and, for a changed one, the update.
    void UpdatePersonalInfo();
    void RefreshPersonalInfo();
    void RefreshSettings();
    void RefreshConnectAccountThings();
    void BackToMainMenu() override;

    void Start() override;
    void OnEnable() override;
    void Update(float dt) override;

private:
    void ShowMessage(const std::string& textKey, bool toMainMenu);
    void Mark(platform::Button* on, platform::Button* off, bool isOn);
    void MarkLanguage();
    int selectedTab = -1;
};

}  // namespace profile
