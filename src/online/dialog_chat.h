#pragma once
// DialogChat: the chat panel of an online match, with two tabs: the 32 emotions (tab 0),
// each a button named and drawn as the emotion it sends, and the fixed sentences (tab 1),
// buttons "sentence_1", "sentence_2", ... showing their text in the player's language.
// A choice shows on the own side at once, goes to the opponent and closes the panel.
//
//   Show()   hides the banner, shows the background, slides the panel up in 0.4 s
//   Hide()   slides it down in 0.3 s, then brings the banner back and deactivates it
//
// A tap on the background closes the panel too; so does the back key.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/button.h"
#include "platform/node.h"

namespace match {
class GameController;
}

namespace online {

// The emotions in the order of their buttons; each name is both the sprite and what is sent.
inline constexpr std::array<const char*, 32> kEmotionNames = {
    "e415",  "e106",    "e418",   "e105", "e412",  "e00e",  "e421",  "e41d",
    "e40f",  "e107",    "e40e",   "e411", "e416",  "e13c",  "e022",  "e023",
    "clown", "biggrin", "tongue", "kiss", "slick", "hehe",  "bomb",  "sosad",
    "good",  "devil",   "love",   "cry",  "adore", "angry", "frown", "dead"};
inline constexpr int kSentenceCount = 12;  // "sentence_1" ... "sentence_12"

// An emotion button: it rises above its neighbours while pressed.
class DialogChatEmotions : public platform::Button {
public:
    static constexpr int kRestDepth = 4;
    static constexpr int kPressedDepth = 5;
    int ID = -1;
};

// A sentence button: grey while pressed, white again when released or dragged away.
class DialogChatSentences : public platform::Button {
public:
    int ID = 0;  // the sentence number, from 1
};

class DialogChat : public platform::Node {
public:
    static constexpr float kShownY = -250;
    static constexpr float kHiddenY = -1000;  // below the canvas
    static constexpr double kShowTime = 0.4;
    static constexpr double kHideTime = 0.3;

    explicit DialogChat(std::string name = "DialogChat");

    match::GameController* gameController = nullptr;
    platform::Button* imgBackground = nullptr;
    platform::Node* panel = nullptr;
    platform::Button* btnTabEmotions = nullptr;
    platform::Button* btnTabSentences = nullptr;
    platform::Node* panEmotions = nullptr;
    platform::Node* panSentences = nullptr;
    std::vector<DialogChatEmotions*> emotionButtons;
    std::vector<DialogChatSentences*> sentenceButtons;

    // What a choice does (the online match controller sets them).
    std::function<void(const std::string& name)> onEmotion;
    std::function<void(const std::string& id)> onSentence;

    int currentTab = 0;
    bool IsShowing() const { return isShowing; }

    // Gives each button its sprite or text (emotion buttons beyond the names hide).
    void Start() override;
    void RefreshTexts();
    void Show();
    void Hide();
    void SelectTab(int tab);
    void EmotionClicked(int id);
    void SentenceClicked(int id);
    bool OnBack() override;

private:
    bool isShowing = false;
};

}  // namespace online
