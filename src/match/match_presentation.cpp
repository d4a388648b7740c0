/*
 * Animates the parts of the match page around the board with tweens and one delayed task.
 * SetPlayersColours records which colour panel 1 shows, and RefreshPlayerIndicator needs that to
 * turn a player index into a panel, so the colours have to be set before the turn is shown. From
 * there control runs through the dimming and the clock to the turn marker, which shrinks into
 * place and then pulses. The effects cancel a node's running tweens before they start new ones, so
 * a repeated call does not leave two animations driving one node.
 */
#include "match/match_presentation.h"

#include "platform/application.h"

namespace match {

namespace {
constexpr platform::Color kPanelRed{1, 0, 0, 1};
constexpr platform::Color kPanelBlack{0, 0, 0, 1};
}  // namespace

// ---- Player panels ----------------------------------------------------------------------

void PlayerInfoController::InitPlayerInfoDisplay(bool online, const std::string& loadingText) {
    isOnline = online;
    if (online) {
        if (lblName1) lblName1->SetText(loadingText);
        if (lblName2) lblName2->SetText(loadingText);
        return;
    }
    if (imgSignal1) imgSignal1->SetActive(false);
    if (imgSignal2) imgSignal2->SetActive(false);
}

void PlayerInfoController::SetPlayersColours(const std::array<Player, 2>& players, bool isRed) {
    hasSwappedColour = !isRed;
    // Index 0 is the red side. With isRed false, panel 1 takes players[1] and the black picture,
    // and panel 2 takes players[0] and the red one.
    const Player& onPanel1 = players[isRed ? 0 : 1];
    const Player& onPanel2 = players[isRed ? 1 : 0];
    const std::string& default1 = isRed ? textureRed : textureBlack;
    const std::string& default2 = isRed ? textureBlack : textureRed;
    // The mode was stored by InitPlayerInfoDisplay, which therefore has to run first.
    if (isOnline) {
        if (imgPlayer1) LoadPlayerPhoto(*imgPlayer1, onPanel1.photoId, default1, true);
        if (imgPlayer2) LoadPlayerPhoto(*imgPlayer2, onPanel2.photoId, default2, true);
    } else {
        if (imgPlayer1) imgPlayer1->SetSprite(default1);
        if (imgPlayer2) imgPlayer2->SetSprite(default2);
    }
    if (imgPlayer1BG) imgPlayer1BG->color = isRed ? kPanelRed : kPanelBlack;
    if (imgPlayer2BG) imgPlayer2BG->color = isRed ? kPanelBlack : kPanelRed;
}

void PlayerInfoController::MoveImgAction(bool isLeft) {
    platform::Node* anchor = isLeft ? imgActionPosPlayer1 : imgActionPosPlayer2;
    if (!imgAction || !anchor) return;
    imgAction->SetParent(anchor);
    // Cleared after the change of parent, so the marker sits on its new anchor without the offset
    // it had before.
    imgAction->position = {};
}

void PlayerInfoController::RefreshPlayerIndicator(bool isOnline, int currentPlayerIndex) {
    // The swap flag inverts the test. Index 1 with swapped colours gives true != true, so panel 1
    // stays bright: black is to move and panel 1 shows black. Index 1 without the swap dims panel
    // 1.
    const bool isToDimPlayer1 = (currentPlayerIndex != 0) != hasSwappedColour;
    UpdatePlayerIndicator(isOnline, isToDimPlayer1);
}

void PlayerInfoController::UpdatePlayerIndicator(bool isOnline, bool isToDimPlayer1) {
    const float o1 = isToDimPlayer1 ? kWaitingOpacity : 1.f;
    const float o2 = isToDimPlayer1 ? 1.f : kWaitingOpacity;
    for (platform::Node* n :
         {static_cast<platform::Node*>(imgPlayer1), static_cast<platform::Node*>(imgPlayer1BG)})
        if (n) n->opacity = o1;
    for (platform::Node* n :
         {static_cast<platform::Node*>(imgPlayer2), static_cast<platform::Node*>(imgPlayer2BG)})
        if (n) n->opacity = o2;
    // The clock moves to the panel of the side to move, which is the one not dimmed.
    if (panTimer) {
        platform::Node* panel = isToDimPlayer1 ? playerInfo2 : playerInfo1;
        if (panel) {
            panTimer->SetParent(panel);
            panTimer->position = isToDimPlayer1 ? platform::Vec3{0, -75, 0}
                                 : bannerBelow  ? kTimerBesidePanel1
                                                : platform::Vec3{0, -70, 0};
        }
    }
    TranslateImgAction(isOnline, isToDimPlayer1);
}

void PlayerInfoController::TranslateImgAction(bool isOnline, bool isToDimPlayer1) {
    if (!imgAction) return;
    // Online, the marker appears only for panel 1's turn; in a local match it moves between both
    // panels.
    if (isOnline && isToDimPlayer1) {
        imgAction->SetActive(false);
        return;
    }
    imgAction->SetActive(true);
    MoveImgAction(!isToDimPlayer1);
    platform::Application* app = App();
    if (!app) return;
    // The pulse from the previous turn may still be looping and would work against the scale set
    // here.
    app->Tweens().CancelAll(*imgAction);
    imgAction->scale = {2, 2, 1};
    app->Tweens()
        .Scale(*imgAction, {1, 1, 1}, 0.3)
        .SetEase(platform::Ease::OutQuad)
        .SetDelay(0.1)
        .OnComplete([this] { StartPulse(); });
}

void PlayerInfoController::StartPulse() {
    platform::Application* app = App();
    if (!app || !imgAction) return;
    imgAction->scale = {1, 1, 1};
    app->Tweens()
        .Scale(*imgAction, {1.15f, 1.15f, 1}, 0.5)
        .SetEase(platform::Ease::InOutQuad)
        .SetLoops(-1, platform::LoopType::PingPong)
        .SetId(kPulseId);
}

// ---- Captured pieces and hints ----------------------------------------------------------

void ChessEatenController::Reset() {
    Count = 0;
    for (platform::Sprite* icon : Chess) {
        if (!icon) continue;
        icon->SetActive(false);
        icon->color = platform::Color::White();
    }
}

void TipsController::ShowAllOnce() {
    if (shownOnce) return;
    shownOnce = true;
    for (platform::Sprite* hint : chess)
        if (hint) hint->SetActive(true);
}

// ---- Check effect and first-move hint ---------------------------------------------------

void KingKilledEffect::Play() {
    if (!hasStarted) {
        SetActive(true);  // the first activation plays by itself
        if (!hasStarted) PlayOnce();
        return;
    }
    SetActive(true);
    PlayOnce();
}

void KingKilledEffect::OnEnable() {
    if (hasStarted) return;
    PlayOnce();
}

void KingKilledEffect::PlayOnce() {
    hasStarted = true;
    platform::Application* app = App();
    if (!app) return;
    app->Tasks().Cancel(hideTask);  // a replay restarts the 1.5 s
    // A replay in mid-run goes on from the current scale and positions, because only the hide task
    // puts the parts back at rest.
    if (imgBG) {
        app->Tweens().CancelAll(*imgBG);
        app->Tweens().Scale(*imgBG, {1, 1, 1}, 0.5).SetEase(platform::Ease::InOutElastic);
    }
    // The left spear ends at 0.25 + 0.5 = 0.75 s and the right one at 0.8 s, which leaves 0.7 s of
    // the finished picture before the effect is hidden.
    if (spearLeft) {
        app->Tweens().CancelAll(*spearLeft);
        app->Tweens()
            .Move(*spearLeft, {-68, -36, 0}, 0.5)
            .SetEase(platform::Ease::OutBounce)
            .SetDelay(0.25);
    }
    if (spearRight) {
        app->Tweens().CancelAll(*spearRight);
        app->Tweens()
            .Move(*spearRight, {68, -36, 0}, 0.5)
            .SetEase(platform::Ease::OutBounce)
            .SetDelay(0.3);
    }
    hideTask = app->Tasks().After(Life(), 1.5, [this] {
        if (App()) {
            for (platform::Node* n :
                 {static_cast<platform::Node*>(imgBG), static_cast<platform::Node*>(spearLeft),
                  static_cast<platform::Node*>(spearRight)})
                if (n) App()->Tweens().CancelAll(*n);
        }
        // Back to the starting pose for the next run, after the tweens are cancelled so that none
        // can overwrite it.
        if (imgBG) imgBG->scale = {0, 0, 1};
        if (spearLeft) spearLeft->position = kSpearLeftRest;
        if (spearRight) spearRight->position = kSpearRightRest;
        SetActive(false);
    });
}

// Grows for 0.3 s, holds for 1 s, shrinks for 0.3 s and then hides, about 1.6 s in all. Each step
// is started by the completion of the one before, and the application is looked up again because
// it may be gone by then.
void ImgActFirst::Display() {
    platform::Application* app = App();
    SetActive(true);
    if (!app) return;
    app->Tweens().CancelAll(*this);
    app->Tweens().Scale(*this, {1.3f, 1.3f, 1}, 0.3).OnComplete([this] {
        if (!App()) return;
        App()->Tweens().Scale(*this, {0.01f, 0.01f, 1}, 0.3).SetDelay(1).OnComplete([this] {
            SetActive(false);
        });
    });
}

}  // namespace match
