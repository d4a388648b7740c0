#pragma once
// The dialog that ends a local match: a win, lose or draw image (told from red's point of
// view), the close button that goes back to the main menu, and the suggestion mail.

#include <functional>
#include <string>

#include "match/match_words.h"
#include "platform/button.h"
#include "platform/label.h"
#include "platform/sprite.h"
#include "shell/dialog_base.h"

namespace match {

class DialogEndedLocal : public shell::DialogBase {
public:
    static constexpr const char* kTweenId = "Ended";

    DialogEndedLocal();

    platform::Node* panel = nullptr;
    platform::Sprite* ImgResult = nullptr;
    platform::Label* lblTitle = nullptr;  // the frame's ribbon: the match's result text
    platform::Button* btnClose = nullptr;
    platform::Button* btnSuggest = nullptr;

    void Win() { Show("char_win", WinWord(true)); }
    void Lose() { Show("char_lose", WinWord(false)); }
    void Draw() { Show("char_draw", DrawWord()); }
    // Stops the entrance and hides the dialog 0.3 s later.
    void DisAppear();

    // Opens the mail application on a message to the support address.
    void OnSuggestClicked();
    // The "mailto:" address of the suggestion mail.
    static std::string SuggestionMailUrl(const std::string& supportAddress,
                                         const std::string& gameName);

    std::function<void()> onRestart;  // the close button (the controller's OnRestartClicked)

protected:
    void OnEntrance() override;
    void OnBackKey() override;

private:
    void Show(const std::string& resultImage, const std::string& title);
    std::string resultImage = "char_win";
};

}  // namespace match
