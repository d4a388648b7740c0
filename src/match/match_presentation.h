#pragma once
// What the match page shows around the board: the player panels and turn marker, the
// captured-piece panels, the hidden-kind hints, the first-move hint and the check effect.
// None of these change the match state.

#include <array>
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
    std::string textureRed = "avatar_red";
    std::string textureBlack = "avatar_black";

    bool hasSwappedColour = false;  // panel 1 shows black

    // Stores the mode; a local match hides both signal icons, online both names show
    // "loading" until the match data arrive.
    void InitPlayerInfoDisplay(bool isOnline, const std::string& loadingText);
    // Panel photos and backgrounds: red on panel 1 when isRed, else black on panel 1.
    void SetPlayersColours(const std::array<Player, 2>& players, bool isRed);
    void MoveImgAction(bool isLeft);
    // Dims the waiting side, places the turn-clock panel and the turn marker.
    void RefreshPlayerIndicator(bool isOnline, int currentPlayerIndex);
    void UpdatePlayerIndicator(bool isOnline, bool isToDimPlayer1);
    void TranslateImgAction(bool isOnline, bool isToDimPlayer1);

private:
    void StartPulse();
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
