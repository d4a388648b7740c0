// PlayerInfoController: the parts an online match uses (match data, photos, chat bubbles,
// network signal, first-move stamps).

#include "match/match_presentation.h"
#include "match/match_services.h"
#include "platform/application.h"
#include "shell/game_util.h"
#include "shell/photo_view.h"

namespace match {

// Panel 1 shows this player and panel 2 the opponent, whoever moves first; the move order changes
// just the default pictures and hasSwappedColour. With meIsFirst false, panel 1 falls back to
// textureBlack and panel 2 to textureRed. A widget that is null is skipped.
void PlayerInfoController::DisplayPlayersInfo(const Player& me, const Player& other,
                                              bool meIsFirst) {
    hasSwappedColour = !meIsFirst;
    const Player* shown[2] = {&me, &other};
    platform::Label* names[2] = {lblName1, lblName2};
    platform::Sprite* photos[2] = {imgPlayer1, imgPlayer2};
    // Panel 1 is this player: the red default when moving first, else the black one.
    const std::string defaults[2] = {meIsFirst ? textureRed : textureBlack,
                                     meIsFirst ? textureBlack : textureRed};
    for (int i = 0; i < 2; ++i) {
        const Player& p = *shown[i];
        if (names[i]) names[i]->SetText(p.NickName());
        if (lblCoins[i]) lblCoins[i]->SetText(shell::GameUtil::FormatCoins(p.coins));
        if (lblRecord[i])
            lblRecord[i]->SetText(
                shell::GameUtil::RecordsText(p.winCount, p.drawCount, p.loseCount));
        if (photos[i]) LoadPlayerPhoto(*photos[i], p.photoId, defaults[i], false);
    }
}

// The cases are tested in order: an empty id leaves the sprite alone, the default id sets the
// side's picture, and a photo already shown or loadDefaultPhotoOnly ends the work. Whatever is
// left goes to photoLoader if one is set, else to the shell. Since the default id comes before the
// flag, it changes the picture even with loadDefaultPhotoOnly.
void PlayerInfoController::LoadPlayerPhoto(platform::Sprite& imgPhoto, const std::string& photoId,
                                           const std::string& defaultPhoto,
                                           bool loadDefaultPhotoOnly) {
    if (photoId.empty()) return;
    // The default id names no picture of its own: each panel shows its side's default,
    // whatever the sprite showed before (the scene starts both panels on one picture).
    if (photoId == kDefaultPhotoId) {
        imgPhoto.SetSprite(defaultPhoto);
        return;
    }
    if (imgPhoto.spriteName == shell::PhotoSpriteName(photoId) || loadDefaultPhotoOnly) return;
    if (photoLoader)
        photoLoader(imgPhoto, photoId);
    else
        shell::ShowPlayerPhoto(imgPhoto, photoId, defaultPhoto);
}

// ---- Chat bubbles -----------------------------------------------------------------------

void PlayerInfoController::ShowEmotion(int currentPlayerIndex, bool, const std::string& emotionName,
                                       bool isLeftSide) {
    if (emotionName.empty()) return;
    const bool left = SideIsLeft(currentPlayerIndex, isLeftSide);
    platform::Sprite* emo = emoPlayer[left ? 0 : 1];
    if (!emo) return;
    emo->SetSprite(emotionName);
    emo->SetActive(true);
    emo->scale = {0, 0, 1};
    // Counts the hide timers still running on this side. Two emotions within kBubbleTime make it
    // 2: the first timer finds 2 and leaves the picture up, the second finds 1 and hides it, so
    // the newer emotion keeps its full time.
    int& pending = left ? emoToHideCountLeft : emoToHideCountRight;
    ++pending;
    platform::Application* app = App();
    if (!app) return;
    // A tween still running from the last emotion would write the same scale, so it is cancelled
    // before the new one grows from 0 to 1.
    app->Tweens().CancelAll(*emo);
    app->Tweens().Scale(*emo, {1, 1, 1}, 0.3).SetEase(platform::Ease::OutBack);
    // pending refers to a member, not a local, so the reference outlives this call; the task is
    // bound to Life() for the same reason.
    app->Tasks().After(Life(), kBubbleTime, [this, emo, &pending] {
        const int before = pending--;
        if (before <= 1 && ActiveInHierarchy()) emo->SetActive(false);
    });
}

// Follows the same steps as ShowEmotion but with counters of its own, so a sentence and an emotion
// on one side hide independently of each other.
void PlayerInfoController::ShowDefinedSentence(int currentPlayerIndex, bool,
                                               const std::string& sentenceId, bool isLeftSide) {
    if (sentenceId.empty()) return;
    const std::string sentenceText = services::Text(sentenceId);
    const bool left = SideIsLeft(currentPlayerIndex, isLeftSide);
    platform::Node* bubble = chatMsg[left ? 0 : 1];
    if (!bubble) return;
    if (platform::Label* label = lblChatMsg[left ? 0 : 1]) label->SetText(sentenceText);
    bubble->SetActive(true);
    bubble->scale = {0, 0, 1};
    int& pending = left ? sentenceToHideCountLeft : sentenceToHideCountRight;
    ++pending;
    platform::Application* app = App();
    if (!app) return;
    app->Tweens().CancelAll(*bubble);
    app->Tweens().Scale(*bubble, {1, 1, 1}, 0.3).SetEase(platform::Ease::OutQuad);
    app->Tasks().After(Life(), kBubbleTime, [this, bubble, &pending] {
        const int before = pending--;
        if (before <= 1 && ActiveInHierarchy()) bubble->SetActive(false);
    });
}

// ---- Network signal ---------------------------------------------------------------------

double PlayerInfoController::NowMs() {
    platform::Application* app = App();
    return app ? app->Time() * 1000.0 : 0;
}

// Starts the stopwatch for one message. The time is stored in seconds although NowMs gives
// milliseconds, so readers multiply it by 1000 again.
void PlayerInfoController::RefreshLastMessageSentTime(int messageId) {
    myLastMsgSentTime = NowMs() / 1000.0;
    myLastMsgId = messageId;
}

void PlayerInfoController::RefreshNetworkStatus(bool isNoSignal) {
    if (!imgSignal1) return;
    if (isNoSignal) {
        imgSignal1->SetSprite("signal_black");
        return;
    }
    // The delay since the last sent message, never below 0. It is kept because the opponent's
    // delay is counted from where this one ends.
    double ms = NowMs() - myLastMsgSentTime * 1000.0;
    if (ms < 0) ms = 0;
    myLastMsDifference = ms;
    SetNetWorkStatusDisplay(imgSignal1, ms);
}

// An id other than the last sent one is ignored, as the stored times belong to that message alone.
// Example: sent at 10.0 s, own status refreshed at 10.2 s (200 ms, green), this call at 10.9 s:
// 900 - 200 = 700 ms, yellow.
void PlayerInfoController::RefreshOpponentNetworkStatus(int messageId) {
    if (messageId != myLastMsgId) return;
    SetNetWorkStatusDisplay(imgSignal2, NowMs() - myLastMsgSentTime * 1000.0 - myLastMsDifference);
}

// Below 300 ms is green, from 300 to below 800 yellow, from 800 red. A negative difference leaves
// the old picture, and an unchanged name is not set again.
void PlayerInfoController::SetNetWorkStatusDisplay(platform::Sprite* sprite, double msDifference) {
    if (!sprite || msDifference < 0) return;
    const char* name = msDifference < 300   ? "signal_green"
                       : msDifference < 800 ? "signal_yellow"
                                            : "signal_red";
    if (sprite->spriteName != name) sprite->SetSprite(name);
}

// ---- First-move stamps ------------------------------------------------------------------

void PlayerInfoController::SetBeFirstChop(bool isMe, bool isBeFirst) {
    platform::Sprite* stamp = imgChopBeFirst[isMe ? 0 : 1];
    if (!stamp) return;
    stamp->SetSprite(isBeFirst ? "chop_be_first" : "chop_be_first_no");
    stamp->SetActive(true);
    // The stamp starts at double size and shrinks to normal, as if pressed onto the panel.
    stamp->scale = {2, 2, 1};
    if (platform::Application* app = App())
        app->Tweens().Scale(*stamp, {1, 1, 1}, 0.4).SetEase(platform::Ease::OutCubic);
}

void PlayerInfoController::HideBeFirstChops() {
    for (platform::Sprite* stamp : imgChopBeFirst)
        if (stamp) stamp->SetActive(false);
}

// Goes one way, from the info groups to the eaten pieces. The first eaten group stands for the
// state of all four nodes' switch, so once it is active further calls change nothing.
void PlayerInfoController::SwitchInfoToChess() {
    const bool shown = eatenGroups[0] && eatenGroups[0]->ActiveSelf();
    if (shown) return;
    for (platform::Node* g : infoGroups)
        if (g) g->SetActive(false);
    for (platform::Node* g : eatenGroups)
        if (g) g->SetActive(true);
}

}  // namespace match
