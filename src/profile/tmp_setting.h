#pragma once
// TmpSetting: the main menu's quick settings overlay (BtnTmpSetting on the summary bar).
// It scales in from nothing, and offers the two Chinese languages, music and effects,
// vibration (marked only, never saved), the nickname (checked by the overlay's own rules
// when it closes, then sent like the settings page's) and the how-to-play panel.
// Buttons: BtnTChinese, BtnSChinese, BtnMusicOn/Off, BtnFXOn/Off, BtnVibrationOn/Off,
// InputNickname, BtnHTP (how to play), BtnClose.

#include <string>

#include "platform/button.h"
#include "platform/text_input.h"

namespace shell {
class DialogMessage2;
class GUIMainMenu;
}  // namespace shell

namespace profile {

class TmpSetting : public platform::Node {
public:
    static constexpr const char* kOpenTweenId = "OpenSetting";
    static constexpr double kOpenSeconds = 0.3;

    explicit TmpSetting(std::string name = "TmpSetting");

    shell::GUIMainMenu* guiMainMenu = nullptr;
    shell::DialogMessage2* dialogMessage = nullptr;
    platform::NodeRef background;

    bool isTargetMusicOn = true, isTargetFXOn = true, isTargetVibrationOn = true;
    std::string targetGender = "N";
    std::string currentNickname, targetNickname;

    platform::TextInput* inputNickname = nullptr;
    platform::Button *btnTChinese = nullptr, *btnSChinese = nullptr;
    platform::Button *btnMusicOn = nullptr, *btnMusicOff = nullptr, *btnFXOn = nullptr,
                     *btnFXOff = nullptr, *btnVibrationOn = nullptr, *btnVibrationOff = nullptr;

    void OnTmpSettingClicked();  // opens it
    void OnHTPClicked();
    void OnTmpSettingCloseClicked();
    void RefreshSettings();

private:
    void Language(const std::string& language);
    void Hide();
    void Tell(const std::string& textKey, bool open);
};

}  // namespace profile
