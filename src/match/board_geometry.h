#pragma once
// Where the board and its points sit on the match page, for placing nodes and for taps on a
// board point (the script's `tap-grid X Y`).

#include "platform/geometry.h"
#include "rules/types.h"

namespace match {

constexpr float kPointPitch = 70;  // between two neighbouring points
constexpr float kBoardSpriteWidth = 680;
constexpr float kBoardSpriteHeight = 760;
constexpr float kPieceSize = 68;
// The board's centre in world space (origin at the canvas centre, y up).
constexpr platform::Vec2 kBoardCentre{0, 0};

// A point's display position in the board's local space: (70x - 280, 70y - 310).
constexpr platform::Vec3 GridPos(int x, int y) {
    return {kPointPitch * x - 280, kPointPitch * y - 310, 0};
}

// The canvas pixel (top left origin, y down) of board point p as the local player sees it.
inline platform::Vec2 GridCanvasPoint(rules::Point p) {
    const platform::Vec3 local = GridPos(p.x, p.y);
    return platform::WorldToCanvas({kBoardCentre.x + local.x, kBoardCentre.y + local.y});
}

}  // namespace match
