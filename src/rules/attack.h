#pragma once
// The check test's core: pattern tests around a king instead of generating moves. The game's
// GivesCheck and the perft legality test share it. Pieces attack by their moving kind (the
// before type while face down); no palace or river test is made, which never matters since
// advisors and elephants that stand where their moves can reach a king may also attack it.

#include "rules/mailbox.h"

namespace rules {

// True when a piece of `attacker` attacks the king on `king`, or when the attacker's king
// faces it on an open file. `attackerBottom` tells whether the attacker is the bottom side.
inline bool IsAttacked(const Cell* cells, Square king, Side attacker, bool attackerBottom) {
    const Cell soldier = MakeCell(attacker, ChessType::Soldier, false);
    auto is = [&](Square s, ChessType t) {
        return (cells[s] & ~kFaceUp) == (SideBit(attacker) | static_cast<Cell>(t));
    };
    // Soldiers beside the king, and the one in front of it from the attacker's side.
    if ((cells[king + kLeft] & ~kFaceUp) == soldier || (cells[king + kRight] & ~kFaceUp) == soldier)
        return true;
    if ((cells[king + (attackerBottom ? kDown : kUp)] & ~kFaceUp) == soldier) return true;

    // Advisors on the diagonal neighbours; elephants two points away with an empty eye;
    // horses whose leg (a diagonal neighbour of the king) is empty.
    for (int d : kDiagonal) {
        if (is(king + d, ChessType::Advisor)) return true;
        if (cells[king + d] != kEmpty) continue;
        if (is(king + 2 * d, ChessType::Elephant)) return true;
        const int dx = (d == kUpLeft || d == kDownLeft) ? kLeft : kRight;
        const int dy = d - dx;
        if (is(king + d + dx, ChessType::Horse) || is(king + d + dy, ChessType::Horse)) return true;
    }

    // Rays: the first piece met may be a chariot (or the king, on the file); the second a cannon.
    for (int d : kOrthogonal) {
        Square s = king + d;
        while (cells[s] == kEmpty) s += d;
        if (cells[s] & kOffboard) continue;
        if (is(s, ChessType::Chariot)) return true;
        if ((d == kUp || d == kDown) && is(s, ChessType::King)) return true;
        for (s += d; cells[s] == kEmpty; s += d) {
        }
        if (is(s, ChessType::Cannon)) return true;
    }
    return false;
}

}  // namespace rules
