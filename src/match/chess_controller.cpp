/*
 * Draws the pieces as the rules board has them, animates their moves and turns taps into calls on
 * the match controller. The controller changes the rules board first and then calls MoveTo or Eat,
 * so these only bring the picture up to date. Without an application there are no tweens or tasks,
 * and a piece jumps straight to its final place.
 */
#include "match/chess_controller.h"

#include "match/board_geometry.h"
#include "match/game_controller.h"
#include "platform/application.h"
#include "shell/audio_util.h"

namespace match {

namespace {
shell::AudioUtil& Sound() {
    return shell::AudioUtil::GetInstance();
}
}  // namespace

ChessController::ChessController(GameController& c, rules::ChessId i) : controller(c), id(i) {
    tappable = true;
}

std::string ChessController::BackSpriteName(rules::Side owner) {
    return owner == rules::Side::Red ? "chess_back_r" : "chess_back_b";
}

std::string ChessController::FaceSpriteName(const rules::Chess& chess) {
    return "chess_" + std::to_string(static_cast<int>(chess.type)) +
           (chess.owner == rules::Side::Red ? "_r" : "_b");
}

// A hidden piece shows nothing but its owner's colour; its type stays out of the sprite name until
// faceUp is set.
void ChessController::RefreshSprite() {
    const rules::Chess& c = controller.Board().GetChess(id);
    SetSprite(c.faceUp ? FaceSpriteName(c) : BackSpriteName(c.owner));
}

void ChessController::MoveTo(platform::Vec3 target) {
    // Above resting pieces (1), but still under the point markers (3).
    depth = 2;
    platform::Application* app = App();
    if (!app) {
        position = target;
        depth = 1;
        return;
    }
    app->Tweens()
        .Move(*this, {target.x, target.y, position.z}, 0.3)
        .SetEase(platform::Ease::OutBack)
        .OnComplete([this] { depth = 1; });
}

void ChessController::Eat(platform::Vec3 target, ChessController& victim, int winnerIndex) {
    platform::Application* app = App();
    const rules::Side capturer = controller.Board().GetChess(id).owner;
    depth = 2;
    if (!app) {
        position = target;
        depth = 1;
        victim.BeingEaten();
        return;
    }
    ChessController* v = &victim;
    // The capture resolves through the capturer's click handler, so it belongs to this node.
    app->Tasks().After(Life(), GameController::kCaptureDelay, [this, v, capturer, winnerIndex] {
        v->BeingEaten();
        Sound().PlayChessEat();
        if (controller.Board().GetChess(v->Id()).type == rules::ChessType::King)
            controller.OnKingCaptured(capturer, winnerIndex);
    });
    // The pulse fits inside the slide: it grows from 0.15 s to 0.3 s and shrinks back by 0.4 s,
    // when the slide ends. A scale of 1 peaks at 2.
    const platform::Vec3 former = scale;
    app->Tweens()
        .Move(*this, {target.x, target.y, position.z}, 0.4)
        .SetEase(platform::Ease::OutCirc)
        .OnComplete([this] { depth = 1; });
    app->Tweens().Scale(*this, {former.x + 1, former.y + 1, former.z}, 0.15).SetDelay(0.15);
    app->Tweens().Scale(*this, former, 0.1).SetDelay(0.3);
}

void ChessController::SetAlpha(bool isToDim) {
    if (isToDim)
        opacity = 0.43f;
    else if (opacity < 1)
        opacity = 1;
}

void ChessController::BeingEaten() {
    shownEaten = true;
    SetActive(false);
}

void ChessController::OnClick(platform::Vec2 world) {
    // A piece on its way to its point (the opponent's move being shown) lies over other
    // points for a moment, above the pieces there: a tap on it at another point is a tap on
    // that point as the board has it, the mover's own piece or the point itself.
    const rules::Board& board = controller.Board();
    const std::optional<rules::Point> under = PointUnder(world);
    // A position off the board, or one that cannot be mapped to it, counts as a plain tap on this
    // piece.
    if (!under || *under == board.GetChess(id).grid) return controller.OnChessClicked(id);
    const rules::ChessId there = board.ChessIdAt(*under);
    // Only a piece of the side to move can be selected; an enemy piece there is a possible target,
    // so its point is passed on instead.
    if (there != rules::kNoChess && board.GetChess(there).owner == controller.match.currentPlayer)
        controller.OnChessClicked(there);
    else
        controller.OnPointClicked(under->x, under->y);
}

std::optional<rules::Point> ChessController::PointUnder(platform::Vec2 world) const {
    const platform::Node* boardNode = Parent();
    platform::Affine toBoard;
    // Going through the inverse of the board's transform keeps the answer right while the board is
    // shifted or scaled.
    if (!boardNode || !boardNode->WorldTransform().Invert(toBoard)) return std::nullopt;
    return NearestGridPoint(toBoard.Apply(world));
}

PointController::PointController(GameController& c, int x_, int y_)
    : Sprite("marker_move"), x(x_), y(y_), controller(c) {
    tappable = true;
    size = {40, 40};
}

void PointController::OnClick(platform::Vec2) {
    controller.OnPointClicked(x, y);
}

}  // namespace match
