/*
 * Numbers the children that take a cell and turns each number into a column and a row. Reposition,
 * CellCount and ContentSize share one test for who takes a cell, so the measured area matches the
 * placed children.
 */
#include "platform/grid_layout.h"

namespace platform {

namespace {
bool TakesCell(const Node& n, bool hideInactive) {
    return !n.IsDestroyed() && (!hideInactive || n.ActiveSelf());
}
}  // namespace

void GridLayout::Reposition() {
    int i = 0;
    for (auto& c : Children()) {
        if (!TakesCell(*c, hideInactive)) continue;
        int line = maxPerLine > 0 ? i / maxPerLine : 0;
        int along = maxPerLine > 0 ? i % maxPerLine : i;
        int col = arrangement == Arrangement::Horizontal ? along : line;
        int row = arrangement == Arrangement::Horizontal ? line : along;
        c->position.x = (col + 0.5f) * cellSize.x;
        c->position.y = -(row + 0.5f) * cellSize.y;
        ++i;
    }
}

int GridLayout::CellCount() const {
    int n = 0;
    for (auto& c : Children()) n += TakesCell(*c, hideInactive);
    return n;
}

Vec2 GridLayout::ContentSize() const {
    int n = CellCount();
    if (n == 0) return {0, 0};
    int along = maxPerLine > 0 ? std::min(n, maxPerLine) : n;
    // Rounds up: 7 children at 3 per line need (7 + 2) / 3 = 3 lines.
    int lines = maxPerLine > 0 ? (n + maxPerLine - 1) / maxPerLine : 1;
    int cols = arrangement == Arrangement::Horizontal ? along : lines;
    int rows = arrangement == Arrangement::Horizontal ? lines : along;
    return {cols * cellSize.x, rows * cellSize.y};
}

}  // namespace platform
