#pragma once
// A standard Chinese chess position for fast search and perft: the same mailbox the game
// board keeps, piece lists per side, the kings' squares and the side to move, with moves
// made and unmade in place. Red is at the bottom, as in FEN.

#include <cstdint>

#include "rules/fen.h"
#include "rules/mailbox.h"

namespace rules {

struct SquareMove {
    std::uint8_t from = 0;
    std::uint8_t to = 0;
    constexpr bool operator==(const SquareMove&) const = default;
};

// Which moves count: this game's own rules for standard Chinese chess (no self-check test,
// a king may capture a facing king, a position that has lost a king has no moves), or the
// usual tournament legality (no move may leave the mover's king attacked or facing).
enum class MoveRules : std::uint8_t { Game, Legal };

constexpr int kMaxMoves = 160;  // more than any position's move count

class Position {
public:
    explicit Position(const FenPosition& fen);

    // FEN output
    FenPosition ToFenPosition() const;

    // Reading the position
    Side SideToMove() const { return sideToMove_; }
    const Cell* Cells() const { return cells_.data(); }
    Cell At(Square s) const { return cells_[s]; }
    // The king's square, or kNoSquare when the side has no king.
    Square KingSquare(Side s) const { return king_[Index(s)]; }
    bool HasBothKings() const { return king_[0] != kNoSquare && king_[1] != kNoSquare; }
    // Whether the side to move's king is attacked (or faces the other king).
    bool InCheck() const;

    // Generating moves: writes the moves into `out` (room for kMaxMoves) and returns how many.
    int Generate(MoveRules rules, SquareMove* out);
    // The number of moves, without writing them (perft's last ply).
    int Count(MoveRules rules);

    // Doing and undoing moves. The move is assumed to be one Generate produced.
    struct Undo {
        Cell captured = kEmpty;
        std::uint8_t capturedSlot = 0;
    };
    void DoMove(SquareMove m, Undo& undo);
    void UndoMove(SquareMove m, const Undo& undo);

    // A consistency check of lists, kings and cells, for tests.
    bool IsConsistent() const;

private:
    // Puts a piece on an empty square into list slot `slot` (at most the side's count); the
    // piece in that slot moves to the end, which makes it the exact inverse of RemovePiece.
    void PutPiece(Cell c, Square s, std::uint8_t slot);
    // Takes the piece off a square; the side's last listed piece fills its slot, returned.
    std::uint8_t RemovePiece(Square s);
    // Moves a piece to an empty square, keeping its slot.
    void MovePiece(Square from, Square to);

    template <MoveRules kRules, class Emit>
    void ForEachMove(Emit&& emit);
    bool LeavesKingSafe(Square from, Square to, Square king);
    void MarkKingLines(Square king, std::uint8_t* leave, std::uint8_t* enter) const;
    bool LinesSafe(Square from, Square to, Square king, std::uint8_t rays, bool diag);

    Mailbox cells_;
    std::uint8_t list_[kSideCount][16] = {};
    std::uint8_t count_[kSideCount] = {};
    std::uint8_t slot_[kMailboxSize] = {};  // a piece's index in its side's list
    Square king_[kSideCount] = {kNoSquare, kNoSquare};
    Side sideToMove_ = Side::Red;
};

// Counts leaf positions `depth` plies below the position.
std::uint64_t Perft(Position& pos, int depth, MoveRules rules);

}  // namespace rules
