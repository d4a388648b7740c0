#pragma once
// What the match page shows around the board: the player panels and turn marker, the
// captured-piece panels, the hidden-kind hints, the first-move hint and the check effect.
// None of these change the match state.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/label.h"
#include "platform/scheduler.h"
#include "platform/sprite.h"
#include "shell/player.h"

namespace match {

using shell::Player;

// The two player panels. Panel 1 is the local user's (bottom), panel 2 the opponent's.
class PlayerInfoController : public platform::Node {
public:
    static constexpr float kWaitingOpacity = 0.3f;
    static constexpr const char* kPulseId = "imgActionPulse";

    // Scene objects (set by the scene builder).
    platform::Node* playerInfo1 = nullptr;
    platform::Node* playerInfo2 = nullptr;
    platform::Label* lblName1 = nullptr;
    platform::Label* lblName2 = nullptr;
    platform::Sprite* imgPlayer1 = nullptr;
    platform::Sprite* imgPlayer2 = nullptr;
    platform::Sprite* imgPlayer1BG = nullptr;
    platform::Sprite* imgPlayer2BG = nullptr;
    platform::Sprite* imgSignal1 = nullptr;
    platform::Sprite* imgSignal2 = nullptr;
    platform::Sprite* imgAction = nullptr;
    platform::Node* imgActionPosPlayer1 = nullptr;
    platform::Node* imgActionPosPlayer2 = nullptr;
    platform::Node* panTimer = nullptr;
    std::array<platform::Label*, 2> lblCoins{};    // panel 1, panel 2
    std::array<platform::Label*, 2> lblRecord{};   // panel 1, panel 2
    std::array<platform::Node*, 2> infoGroups{};   // PanP1Info, PanP2Info
    std::array<platform::Node*, 2> eatenGroups{};  // EatenChesses1, EatenChesses2
    std::array<platform::Sprite*, 2> emoPlayer{};
    std::array<platform::Node*, 2> chatMsg{};
    std::array<platform::Label*, 2> lblChatMsg{};
    std::array<platform::Sprite*, 2> imgChopBeFirst{};
    std::string textureRed = "avatar_red";
    std::string textureBlack = "avatar_black";
    // Loads a photo that is not a default one into the image; when absent, the web
    // client's loader does (shell/photo_view.h: the photo cache, else the web).
    std::function<void(platform::Sprite& image, const std::string& photoId)> photoLoader;

    static constexpr double kBubbleTime = 4.0;  // emotions and sentences stay this long
    static constexpr const char* kDefaultPhotoId = "avatar_red";

    bool isOnline = false;
    bool hasSwappedColour = false;  // panel 1 shows black
    // A banner covers the strip under panel 1: its turn clock goes beside the panel.
    bool bannerBelow = false;
    static constexpr platform::Vec3 kTimerBesidePanel1{-305, 0, 0};
    int emoToHideCountLeft = 0, emoToHideCountRight = 0;
    int sentenceToHideCountLeft = 0, sentenceToHideCountRight = 0;
    double myLastMsgSentTime = 0;  // the application's clock, seconds
    int myLastMsgId = -1;
    double myLastMsDifference = 0;

    // Stores the mode; a local match hides both signal icons, online both names show
    // "loading" until the match data arrive.
    void InitPlayerInfoDisplay(bool isOnline, const std::string& loadingText);
    // Online, when the match data arrive: panel 1 the local user, panel 2 the other.
    void DisplayPlayersInfo(const Player& me, const Player& other, bool meIsFirst);
    // Panel photos and backgrounds: red on panel 1 when isRed, else black on panel 1.
    void SetPlayersColours(const std::array<Player, 2>& players, bool isRed);
    void LoadPlayerPhoto(platform::Sprite& imgPhoto, const std::string& photoId,
                         const std::string& defaultPhoto, bool loadDefaultPhotoOnly);
    void MoveImgAction(bool isLeft);
    // Dims the waiting side, places the turn-clock panel and the turn marker.
    void RefreshPlayerIndicator(bool isOnline, int currentPlayerIndex);
    void UpdatePlayerIndicator(bool isOnline, bool isToDimPlayer1);
    void TranslateImgAction(bool isOnline, bool isToDimPlayer1);

    // Chat: an emotion or a sentence bubble on one side, hidden 4 s after the last one.
    void ShowEmotion(int currentPlayerIndex, bool isMenuDisplayed, const std::string& emotionName,
                     bool isLeftSide);
    void ShowDefinedSentence(int currentPlayerIndex, bool isMenuDisplayed,
                             const std::string& sentenceId, bool isLeftSide);

    // Network signal: the delay of the local user's latest message and the opponent's.
    void RefreshLastMessageSentTime(int messageId);
    void RefreshNetworkStatus(bool isNoSignal);
    void RefreshOpponentNetworkStatus(int messageId);
    static void SetNetWorkStatusDisplay(platform::Sprite* sprite, double msDifference);

    // The first-move bidding stamps.
    void SetBeFirstChop(bool isMe, bool isBeFirst);
    void HideBeFirstChops();
    void SwitchInfoToChess();

private:
    void StartPulse();
    bool SideIsLeft(int currentPlayerIndex, bool isLeftSide) const {
        return isOnline ? isLeftSide : currentPlayerIndex == 0;
    }
    double NowMs();
};

// One panel of captured pieces: icons shown slot by slot.
class ChessEatenController : public platform::Node {
public:
    static constexpr int kSlots = 16;

    int Count = 0;
    std::array<platform::Sprite*, kSlots> Chess{};

    // Count 0, every icon hidden and white again.
    void Reset();
    void OnEnable() override { Reset(); }
};

// A hint panel: hint i stands for the piece with original index i of the first side.
class TipsController : public platform::Node {
public:
    static constexpr int kHints = 15;
    std::array<platform::Sprite*, kHints> chess{};

    // All hints shown when the panel first becomes active.
    void OnEnable() override { ShowAllOnce(); }
    void Start() override { ShowAllOnce(); }

private:
    void ShowAllOnce();
    bool shownOnce = false;
};

// The check effect: a background that grows and two spears that strike.
class KingKilledEffect : public platform::Node {
public:
    platform::Sprite* imgBG = nullptr;
    platform::Sprite* spearLeft = nullptr;
    platform::Sprite* spearRight = nullptr;
    bool hasStarted = false;

    static constexpr platform::Vec3 kSpearLeftRest{729.38f, -705.0809f, 0};
    static constexpr platform::Vec3 kSpearRightRest{-730.3923f, -705.9305f, 0};

    // Activates the effect; it plays at every activation and is hidden 1.5 s later.
    void Play();
    void OnEnable() override;
    bool IsPlaying() const { return ActiveSelf(); }

private:
    void PlayOnce();
    platform::TaskHandle hideTask;
};

// The hint that tells the local user to move first.
class ImgActFirst : public platform::Sprite {
public:
    explicit ImgActFirst(std::string sprite) : Sprite(std::move(sprite)) {}
    void Display();
};

}  // namespace match
