#pragma once
// The scene nodes of the board: one ChessController per piece (its sprite and click
// handler) and one PointController per point marker.

#include <optional>
#include <string>

#include "platform/sprite.h"
#include "rules/board.h"

namespace match {

class GameController;

// A piece's node. It shows the piece as the rules board holds it and animates its moves.
class ChessController : public platform::Sprite {
public:
    ChessController(GameController& controller, rules::ChessId id);

    rules::ChessId Id() const { return id; }

    // The face sprite of the piece ("chess_4_r"), or its back ("chess_back_r", "chess_back_b").
    static std::string FaceSpriteName(const rules::Chess& chess);
    static std::string BackSpriteName(rules::Side owner);
    // Shows the face or the back, as the rules board says.
    void RefreshSprite();

    // Slides to the target in 0.3 s (overshooting), above the others while it moves.
    void MoveTo(platform::Vec3 target);
    // The capturing move: the victim is resolved 0.4 s later (hidden, capture sound, and a
    // king's capture reported to the controller); the piece slides in 0.4 s with a pulse.
    void Eat(platform::Vec3 target, ChessController& victim, int winnerIndex);

    // Dims the piece to 0.43, or restores full opacity (a received position until its
    // first move).
    void SetAlpha(bool isToDim);

    // Hidden and counted as eaten by the presentation (0.4 s after the capture).
    bool IsShownEaten() const { return shownEaten; }

    // A tap: on the piece at its own point, or, while it slides over another point, on that
    // point (see the .cpp).
    void OnClick(platform::Vec2 world) override;

private:
    void BeingEaten();
    // The board point under a world position, by the board's own transform.
    std::optional<rules::Point> PointUnder(platform::Vec2 world) const;

    GameController& controller;
    rules::ChessId id;
    bool shownEaten = false;
};

// A point marker: a legal destination of the selected piece.
class PointController : public platform::Sprite {
public:
    PointController(GameController& controller, int x, int y);
    void OnClick(platform::Vec2 world) override;

    const int x;
    const int y;

private:
    GameController& controller;
};

}  // namespace match
