#pragma once
// A grid layout: places its active children in cells, in child order, left to right and
// then downwards (or top to bottom and then rightwards). The grid's origin is the top left
// corner of the first cell; a child's position is its cell's centre. Reposition() lays
// the children out; it also runs when the grid starts.

#include "platform/node.h"

namespace platform {

class GridLayout : public Node {
public:
    enum class Arrangement { Horizontal = 0, Vertical = 1 };

    Arrangement arrangement = Arrangement::Horizontal;
    Vec2 cellSize{100, 100};
    int maxPerLine = 0;        // cells in a row (Horizontal) or column (Vertical); 0 = one line
    bool hideInactive = true;  // inactive children take no cell

    void Reposition();
    int CellCount() const;     // children that take a cell
    Vec2 ContentSize() const;  // the area the cells cover

    void Start() override { Reposition(); }
};

}  // namespace platform
