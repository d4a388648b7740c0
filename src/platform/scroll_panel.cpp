#include "platform/scroll_panel.h"

#include <algorithm>

namespace platform {

ScrollPanel::ScrollPanel() : content(Add("Content")) {
    tappable = true;  // a press on empty space can still start a drag
    Place();
}

float ScrollPanel::MaxScroll() const {
    return direction == Direction::Vertical ? std::max(0.0f, contentSize.y - size.y)
                                            : std::max(0.0f, contentSize.x - size.x);
}

void ScrollPanel::ScrollTo(float offset) {
    scroll = std::clamp(offset, 0.0f, MaxScroll());
    Place();
}

void ScrollPanel::Place() {
    Rect r = LocalRect();
    // Vertical: dragging up (positive delta) reveals what lies below.
    if (direction == Direction::Vertical)
        content->position = {r.x, r.y + r.h + scroll, 0};
    else
        content->position = {r.x - scroll, r.y + r.h, 0};
}

bool ScrollPanel::OnDrag(Vec2, Vec2 delta) {
    // The delta is in world units; the panel's own scale turns it into local units.
    Affine w = WorldTransform();
    if (direction == Direction::Vertical)
        ScrollBy(delta.y / std::max(1e-6f, w.ScaleY()));
    else
        ScrollBy(-delta.x / std::max(1e-6f, w.ScaleX()));
    return true;
}

void ScrollPanel::Update(float) {
    ScrollTo(scroll);
}

}  // namespace platform
