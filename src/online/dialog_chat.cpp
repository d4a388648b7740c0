/*
 * Slides a chat panel in and out and turns a choice into a callback. Show sets isShowing and Hide
 * clears it before the slide-out starts, so a second choice during the animation is ignored and
 * one opening sends at most one. Missing nodes and callbacks are skipped, and without an
 * application the panel jumps to its place.
 */
#include "online/dialog_chat.h"

#include "match/game_controller.h"
#include "platform/application.h"
#include "shell/audio_util.h"
#include "shell/ui_build.h"

namespace online {

DialogChat::DialogChat(std::string name) : Node(std::move(name)) {}

void DialogChat::Start() {
    // The ID is the index into kEmotionNames, which EmotionClicked uses to find the name again, so
    // the button order must match the array.
    for (std::size_t i = 0; i < emotionButtons.size(); ++i) {
        DialogChatEmotions* b = emotionButtons[i];
        if (i < kEmotionNames.size()) {
            b->SetSprite(kEmotionNames[i]);
            b->ID = static_cast<int>(i);
        } else {
            b->SetActive(false);
        }
    }
    RefreshTexts();
}

void DialogChat::RefreshTexts() {
    for (DialogChatSentences* b : sentenceButtons) {
        const std::string text = shell::ui::Text("sentence_" + std::to_string(b->ID));
        b->SetText(shell::ui::Wrap(text, b->TextLabel().fontSize, b->size.x - 24));
    }
}

void DialogChat::Show() {
    if (gameController) gameController->HideBannerAdsNow();
    RefreshTexts();  // the language may have changed since the scene started
    isShowing = true;
    SetActive(true);
    if (imgBackground) imgBackground->SetActive(true);
    if (!panel) return;
    panel->SetActive(true);
    platform::Application* app = App();
    if (!app) {
        panel->position.y = kShownY;
        return;
    }
    // A slide-out still running is dropped first; its movement and its finish step would work
    // against the panel now being shown.
    app->Tweens().CancelAll(*panel);
    app->Tweens().MoveY(*panel, kShownY, kShowTime).SetEase(platform::Ease::InOutExpo);
}

void DialogChat::Hide() {
    if (!isShowing) return;
    isShowing = false;
    // Runs once the panel is out of view, so the banner does not return over a panel that is still
    // sliding.
    auto finish = [this] {
        if (gameController) gameController->DisplayBannerAdsNow();
        if (imgBackground) imgBackground->SetActive(false);
        if (panel) panel->SetActive(false);
    };
    platform::Application* app = App();
    if (!app || !panel) {
        if (panel) panel->position.y = kHiddenY;
        finish();
        return;
    }
    // The background stops taking taps at once; the panel slides out.
    if (imgBackground) imgBackground->SetActive(false);
    app->Tweens().CancelAll(*panel);
    app->Tweens()
        .MoveY(*panel, kHiddenY, kHideTime)
        .SetEase(platform::Ease::InOutExpo)
        .OnComplete(finish);
}

void DialogChat::SelectTab(int tab) {
    // Any value but 1 selects the emotions. The chosen tab gets depth 4 and the other 0, so the
    // chosen one overlaps its neighbour.
    currentTab = tab == 1 ? 1 : 0;
    const bool emotions = currentTab == 0;
    if (btnTabEmotions) {
        btnTabEmotions->SetSprite(emotions ? "chat_tab_emotion" : "chat_tab_emotion_in");
        btnTabEmotions->depth = emotions ? 4 : 0;
    }
    if (btnTabSentences) {
        btnTabSentences->SetSprite(emotions ? "chat_tab_sentences_in" : "chat_tab_sentences");
        btnTabSentences->depth = emotions ? 0 : 4;
    }
    if (panEmotions) panEmotions->SetActive(emotions);
    if (panSentences) panSentences->SetActive(!emotions);
}

void DialogChat::EmotionClicked(int id) {
    if (!isShowing || id < 0 || id >= static_cast<int>(kEmotionNames.size())) return;
    if (onEmotion) onEmotion(kEmotionNames[static_cast<std::size_t>(id)]);
    Hide();
}

void DialogChat::SentenceClicked(int id) {
    if (!isShowing || id < 1) return;
    if (onSentence) onSentence("sentence_" + std::to_string(id));
    Hide();
}

// Claims the back key only while the panel is showing; during the slide-out it already returns
// false.
bool DialogChat::OnBack() {
    if (!isShowing) return false;
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    Hide();
    return true;
}

}  // namespace online
