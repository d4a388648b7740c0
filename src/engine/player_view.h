#pragma once
// What one side can see of a match, and nothing more: the engine's only input. Every
// piece's owner, point and face state and the kind of its start point; a face-up piece's
// kind; a captured piece's kind when the viewer was shown it. A face-down piece's own kind
// is not here, not even as a piece id, since ids follow kinds in the game's piece sets:
// pieces are named by handles (a face-down piece by its start index, the others by the
// handles left over), so two matches that differ only in hidden identities give equal views.
//
// Points are seen with red at the bottom, as in FEN, whichever side the device shows below.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/limit_state.h"
#include "rules/fen.h"
#include "rules/match_state.h"

namespace engine {

using rules::Point;
using rules::Variant;

struct ViewPiece {
    Side owner = Side::Red;
    Point point = rules::kNoPoint;  // kNoPoint once captured
    bool faceUp = false;
    bool captured = false;
    ChessType kind = ChessType::None;        // face up, or captured and shown; else None
    ChessType beforeType = ChessType::None;  // the kind it moves as while face down

    constexpr bool OnBoard() const { return !captured && point.OnBoard(); }
    constexpr ChessType MovingType() const { return faceUp ? kind : beforeType; }
    constexpr bool operator==(const ViewPiece&) const = default;
};

class PlayerView {
public:
    // Builders
    // The opening of a variant: standard Chinese chess face up, or every piece but the
    // kings face down on its start point.
    static PlayerView Start(Variant variant);
    // A standard FEN, or in the hidden-piece variant a FEN that may also hold "X" and "x"
    // for red and black face-down pieces, each on a start point of its side. The FEN's
    // halfmove clock becomes the moves-without-capture count.
    static std::optional<PlayerView> FromFen(std::string_view fen, Variant variant,
                                             std::string* error);
    // What `viewer` sees of a match. Online, a viewer is not shown the kind of its own
    // pieces the opponent captured face down.
    static PlayerView Of(const rules::MatchState& match, Side viewer, bool online = false);

    // Reading
    Variant GetVariant() const { return variant_; }
    Side SideToMove() const { return sideToMove_; }
    const ViewPiece& Piece(Handle h) const { return pieces_[h]; }
    const std::array<ViewPiece, rules::kChessCount>& Pieces() const { return pieces_; }
    const LimitState& Limits() const { return limits_; }
    // The handle of the piece on a point, or kNoHandle.
    Handle HandleAt(Point p) const;
    // The kinds of a side nobody has seen yet (its 16 minus the face-up and shown ones),
    // counted by kind value.
    std::array<int, rules::kChessTypeCount> UnseenKinds(Side s) const;
    int FaceDownCount(Side s) const;
    // The FEN of the position, face-down pieces as "X" or "x".
    std::string ToFen() const;

    // Playing a move as both players see it: `revealed` is the kind the moved piece shows
    // when it turns face up (needed when it was face down), `victimKind` the kind of a
    // captured face-down piece when the viewer is shown it (None otherwise). Returns
    // Illegal (and changes nothing) for a move the rules refuse or a missing revealed kind;
    // otherwise the rules' result, with the turn passed when the match goes on.
    rules::MoveResult Play(rules::Move m, ChessType revealed = ChessType::None,
                           ChessType victimKind = ChessType::None);
    // Whether the piece on `from` may move to `to` (the rules' destinations).
    bool IsLegal(rules::Move m) const;

    bool operator==(const PlayerView&) const = default;

private:
    friend class SearchBoard;
    Variant variant_ = Variant::ChineseChess;
    Side sideToMove_ = Side::Red;
    std::array<ViewPiece, rules::kChessCount> pieces_{};
    LimitState limits_;
};

// The side a handle belongs to: handles 0-15 are red's, 16-31 black's.
constexpr Side OwnerOfHandle(Handle h) {
    return h < rules::kSetSize ? Side::Red : Side::Black;
}

}  // namespace engine
