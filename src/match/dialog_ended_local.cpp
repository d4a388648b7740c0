/*
 * Shows the result of a local match with its own staged entrance, and builds the link for the
 * suggestion mail. Show sets the image and title before opening the dialog. The entrance tweens
 * share one group id, so a new entrance or DisAppear can stop them together.
 */
#include "match/dialog_ended_local.h"

#include <cctype>

#include "match/match_services.h"
#include "platform/application.h"

namespace match {

namespace {

// Percent-encodes everything but the unreserved characters, for a mailto: field.
std::string UrlEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned, since a negative char would be invalid for isalnum and would index hex
    // below zero. A space (0x20) becomes %20, and a UTF-8 letter is encoded byte by byte.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

DialogEndedLocal::DialogEndedLocal() : DialogBase("DialogEndedLocal") {
    modal = true;
}

void DialogEndedLocal::Show(const std::string& image, const std::string& title) {
    resultImage = image;
    if (ImgResult) ImgResult->SetSprite(resultImage);
    if (lblTitle) lblTitle->SetText(title);
    // The dialog's own entrance (OnEntrance) replaces the base's slide.
    ShowDialog(/*immediately=*/true);
}

void DialogEndedLocal::OnEntrance() {
    platform::Application* app = App();
    if (panel) panel->opacity = 1;
    if (!app) return;
    // Delayed tweens of an earlier entrance would otherwise still move the buttons.
    app->Tweens().CancelGroup(kTweenId);
    if (ImgResult) {
        ImgResult->scale = {2, 2, 1};
        app->Tweens()
            .Scale(*ImgResult, {1, 1, 1}, 0.3)
            .SetEase(platform::Ease::InCubic)
            .SetId(kTweenId);
    }
    if (btnClose) {
        // Placed at its start now because its tween waits: this button slides from 0.5 s to 1.0 s,
        // the suggestion button from 0.8 s to 1.3 s.
        btnClose->position.x = 510;
        app->Tweens()
            .MoveX(*btnClose, 210, 0.5)
            .SetEase(platform::Ease::OutBack)
            .SetDelay(0.5)
            .SetId(kTweenId);
    }
    if (btnSuggest) {
        btnSuggest->position.y = 640;
        app->Tweens().MoveY(*btnSuggest, -300, 0.5).SetDelay(0.8).SetId(kTweenId);
    }
}

void DialogEndedLocal::DisAppear() {
    platform::Application* app = App();
    if (!app) {
        HideDialog(true);
        return;
    }
    app->Tweens().CancelGroup(kTweenId);
    app->Tasks().After(Life(), 0.3, [this] { HideDialog(true); });
}

std::string DialogEndedLocal::SuggestionMailUrl(const std::string& supportAddress,
                                                const std::string& gameName) {
    return "mailto:" + supportAddress + "?subject=" + UrlEncode("Suggestion of " + gameName);
}

void DialogEndedLocal::OnSuggestClicked() {
    services::OpenURL(SuggestionMailUrl(services::SupportMailAddress(), services::GameName()));
}

// The back key does the same as the close button.
void DialogEndedLocal::OnBackKey() {
    if (onRestart) onRestart();
}

}  // namespace match
