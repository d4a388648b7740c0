#pragma once
// A scroll panel: a window of `size` onto a larger content node. Its children are clipped
// to its rectangle (drawing and taps). Put the items under Content(); the content's origin
// sits at the panel's top left corner, moved by the scroll offset. A drag anywhere in the
// panel (on an item too, once it is a drag) scrolls it within [0, MaxScroll()].

#include "platform/node.h"

namespace platform {

class ScrollPanel : public Node {
public:
    enum class Direction { Vertical = 0, Horizontal = 1 };

    ScrollPanel();

    Direction direction = Direction::Vertical;
    Vec2 contentSize;  // the size of what is under Content(); set it when the items change

    Node& Content() { return *content; }
    float Scroll() const { return scroll; }
    float MaxScroll() const;
    void ScrollTo(float offset);  // clamped; 0 = the top (or left) end
    void ScrollBy(float delta) { ScrollTo(scroll + delta); }

    bool ClipsChildren() const override { return true; }
    bool OnDrag(Vec2 world, Vec2 delta) override;
    void Update(float dt) override;  // keeps the content placed when size or content change

private:
    void Place();
    Node* content;
    float scroll = 0;
};

}  // namespace platform
