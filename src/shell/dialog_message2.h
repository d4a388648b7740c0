#pragma once
// DialogMessage2: a titled message with one or two buttons and callbacks. With one button
// the back key, a released backspace (no text input focused) and a tap on the background
// act as that button, once the entrance has finished.

#include <functional>
#include <string>
#include <vector>

#include "platform/button.h"
#include "platform/label.h"
#include "shell/dialog_base.h"

namespace shell {

class DialogMessage2 : public DialogBase {
public:
    using ClickAction = std::function<void(const std::string& buttonName)>;

    explicit DialogMessage2(std::string name = "DialogMessage2");

    platform::Label* lblTitle = nullptr;
    platform::Label* lblMessage = nullptr;
    platform::Button* button1 = nullptr;
    platform::Button* button2 = nullptr;
    platform::Label* lblButton1 = nullptr;
    platform::Label* lblButton2 = nullptr;
    ClickAction onClickAction1;
    ClickAction onClickAction2;
    std::vector<std::string> buttonNames;

    using DialogBase::ShowDialog;
    void ShowDialog(const std::string& title, const std::string& text,
                    const std::vector<std::string>& names, ClickAction onClickAction) {
        ShowDialog(title, text, names, std::move(onClickAction), false, false);
    }
    void ShowDialog(const std::string& title, const std::string& text,
                    const std::vector<std::string>& names, ClickAction onClickAction,
                    bool isMostTop) {
        ShowDialog(title, text, names, std::move(onClickAction), false, isMostTop);
    }
    void ShowDialog(const std::string& title, const std::string& text,
                    const std::vector<std::string>& names, ClickAction onClickAction,
                    bool immediately, bool isMostTop);

    void SetOnClickAction2(ClickAction action) { onClickAction2 = std::move(action); }
    void SetBtn2HideDialog() { onClickAction2 = nullptr; }
    void Btn1Clicked();  // 0.1 s later: the callback with button 1's name, then hide
    void Btn2Clicked();
    void BackgroundClick();  // as button 1 when button 2 is hidden
    bool Button2Shown() const { return button2->ActiveSelf(); }

    void Update(float dt) override;  // the backspace, checked every frame

protected:
    void OnBackKey() override;

private:
    void Clicked(const ClickAction& action, const std::string& name);
};

}  // namespace shell
