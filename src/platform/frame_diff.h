#pragma once
// The dirty check: what differs between the frame on the screen and the next one, from
// their draw lists alone (a draw list holds everything a frame shows).
//
//   FrameDiff d = CompareFrames(shown, next);
//   if (!d.changed) ...              // nothing to draw: the screen is already right
//   if (d.whole) ...                 // redraw everything
//   else ...                         // redraw d.area only
//
// Items are paired by their place in the two lists. Lists of other lengths, or a pair of
// items of different nodes or kinds, change the whole frame. Within a pair, a new place,
// size, turn or clip is motion (measured as the farthest a corner went); a new colour is
// a fade (measured in 8-bit levels); a new image, sprite or text is a jump (no measure:
// it is shown as soon as it happens).

#include "platform/draw_list.h"
#include "platform/geometry.h"

namespace platform {

struct FrameDiff {
    bool changed = false;  // anything at all differs
    bool whole = false;    // the lists differ in shape: every pixel may have changed
    bool jump = false;     // an image, a sprite or a text changed
    Rect area;             // world space: where the changed items were and are (when !whole)
    float motion = 0;      // canvas pixels: the farthest corner of a moved item went
    float fade = 0;        // 8-bit levels: the largest change of a colour channel
};

FrameDiff CompareFrames(const DrawList& shown, const DrawList& next);

// The world-space box around an item as it is drawn (its rectangle through its transform,
// cut to its clip).
Rect DrawnBounds(const DrawItem& item);

// The smallest rectangle holding both (an empty one holds nothing).
Rect Union(const Rect& a, const Rect& b);

}  // namespace platform
