#pragma once
// Where the board and its points sit on the match page, for placing nodes and for taps on a
// board point (the script's `tap-grid X Y`).

#include <cmath>
#include <optional>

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

// The board point whose place is nearest to a position in the board's local space;
// nothing more than half a pitch off the board.
inline std::optional<rules::Point> NearestGridPoint(platform::Vec2 local) {
    const int x = static_cast<int>(std::lround((local.x + 280) / kPointPitch));
    const int y = static_cast<int>(std::lround((local.y + 310) / kPointPitch));
    const rules::Point p{x, y};
    if (!p.OnBoard()) return std::nullopt;
    return p;
}

// The canvas pixel (top left origin, y down) of board point p as the local player sees it.
inline platform::Vec2 GridCanvasPoint(rules::Point p) {
    const platform::Vec3 local = GridPos(p.x, p.y);
    return platform::WorldToCanvas({kBoardCentre.x + local.x, kBoardCentre.y + local.y});
}

}  // namespace match
