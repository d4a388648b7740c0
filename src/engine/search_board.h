#pragma once
// The board the search plays on: the rules' mailbox, a handle per occupied square, the
// kinds of the face-down pieces as one determinization assumes them, the limit counters, a
// Zobrist key and both sides' material and piece-square sums. Moves are made and unmade in
// place with every consequence the rules give a move, in the rules' order.

#include <array>
#include <cstdint>
#include <utility>

#include "engine/engine_types.h"
#include "engine/king_lines.h"
#include "engine/limit_state.h"
#include "engine/player_view.h"
#include "rules/match_state.h"

namespace engine {

// The kinds a determinization gives the face-down pieces, by handle (others ignored).
using HiddenKinds = std::array<ChessType, rules::kChessCount>;

// How face-down pieces are valued: by what their side's unseen kinds are worth on average
// (the engine's own view), or as the kind of their start point, as a search that ignores
// the hidden pieces would.
enum class FaceDownModel : std::uint8_t { Unseen, StartKind };

class SearchBoard {
public:
    SearchBoard(const PlayerView& view, const HiddenKinds& hiddenKinds,
                FaceDownModel model = FaceDownModel::Unseen);

    // Reading the position
    rules::Variant GetVariant() const { return variant_; }
    Side SideToMove() const { return sideToMove_; }
    const Cell* Cells() const { return cells_.data(); }
    Cell At(Square s) const { return cells_[s]; }
    Handle HandleOn(Square s) const { return handleOn_[s]; }
    Square SquareOf(Handle h) const { return square_[h]; }
    Square KingSquare(Side s) const { return square_[s == Side::Red ? 15 : 31]; }
    const LimitState& Limits() const { return limits_; }
    // The side's king is attacked (or faces the other king), so the other side may take it.
    bool KingAttacked(Side s) const;
    // Whether the side to move is in check, and whether the other side's king stands
    // attacked (its last move left it to be taken): both kept up to date by DoMove, which
    // tests a king only where the move may have changed what attacks it.
    bool InCheck() const { return checked_; }
    bool OpponentKingAttacked() const { return exposed_; }
    // Whether the side has a chariot, horse or cannon (null-move pruning needs one).
    bool HasMajorPiece(Side s) const;
    std::uint64_t Key() const { return hash_ ^ limits_.Key(); }
    Score Evaluate() const;

    // Generating moves: every destination the rules allow (a move may leave the mover's own
    // king attacked; the search refuses those after making them). Captures only, for the
    // quiescence search. Both write into out (room for kMaxMoves) and return the count.
    int Generate(EngineMove* out) const;
    int GenerateCaptures(EngineMove* out) const;
    // Whether the move is one Generate would list here (a table move may come from another
    // position that shares the key's bucket).
    bool IsPseudoLegal(EngineMove m) const;
    // Whether the opponent could take the moving piece on its destination after the move
    // (by the attack patterns only: a quick stand-in for a full exchange count).
    bool LandsAttacked(EngineMove m);
    // False only when the move surely does not check: neither end is on the enemy king's
    // file or rank or within two points of it.
    bool MayGiveCheck(EngineMove m) const {
        const Square king = KingSquare(rules::Opponent(sideToMove_));
        return king == rules::kNoSquare || NearKing(king, m.from) || NearKing(king, m.to);
    }
    // False only when the move surely keeps the mover's king safe: the mover is not in
    // check, does not move its king, and neither end is on its king's file or rank or
    // within two points of it (so no ray, horse leg or elephant eye opens and no cannon
    // gains a screen). Only such moves need the full test after being made.
    bool MayExposeKing(EngineMove m) const {
        const Square king = KingSquare(sideToMove_);
        return checked_ || king == rules::kNoSquare || m.from == king || NearKing(king, m.from) ||
               NearKing(king, m.to);
    }

    // Doing and undoing moves. The move must be one Generate produced.
    struct Undo {
        Cell moved = rules::kEmpty;  // the moving cell before the move
        Cell captured = rules::kEmpty;
        Handle victim = kNoHandle;
        LimitState limits;
        std::uint64_t hash = 0;
        Score eval[2] = {0, 0};
        bool checked = false;
        bool exposed = false;
    };
    rules::MoveResult DoMove(EngineMove m, Undo& undo);
    void UndoMove(EngineMove m, const Undo& undo);
    // Passing (null-move pruning only): the other side moves, nothing else changes.
    void DoNull() {
        sideToMove_ = rules::Opponent(sideToMove_), hash_ ^= SideKey();
        std::swap(checked_, exposed_);
    }
    void UndoNull() { DoNull(); }

    // A consistency check of cells, handles, key and sums, for tests.
    bool IsConsistent() const;

private:
    template <bool kCapturesOnly>
    int GenerateMoves(EngineMove* out) const;
    static std::uint64_t SideKey();
    Score CellValue(Cell c, Square s, Handle h) const;
    std::uint64_t ComputeHash() const;
    std::uint32_t TargetsOf(Square s) const;

    rules::Variant variant_;
    rules::Mailbox cells_;
    std::array<Handle, rules::kMailboxSize> handleOn_{};
    std::array<Square, rules::kChessCount> square_{};   // kNoSquare once captured
    std::array<ChessType, rules::kChessCount> kind_{};  // real kinds (assumed when face down)
    std::array<Score, rules::kChessCount> faceDownValue_{};
    Side sideToMove_ = Side::Red;
    LimitState limits_;
    std::uint64_t hash_ = 0;
    Score eval_[2] = {0, 0};
    bool checked_ = false;  // the side to move's king is attacked
    bool exposed_ = false;  // the other side's king is attacked
};

}  // namespace engine
