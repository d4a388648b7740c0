/*
 * Builds, reads and advances the engine's picture of a match as one table of 32 pieces indexed by
 * handle. The three builders fill that table from a variant's opening, a FEN or a running match,
 * and each must give a piece a handle of its own side, with the king on the side's last one,
 * because later loops rely on those ranges. Legality and play are not worked out here: a
 * SearchBoard is set up from the view and asked, and its result and counters are then written
 * back.
 */
#include "engine/player_view.h"

#include <algorithm>

#include "engine/search_board.h"
#include "rules/setup.h"

namespace engine {

namespace {

using rules::kChessCount;
using rules::kSetSize;

// Red's handles run from 0 to 15 and black's from 16 to 31, so a loop over one side goes from
// Base(s) to Base(s) + kSetSize.
constexpr int Base(Side s) {
    return s == Side::Red ? 0 : kSetSize;
}
constexpr Handle KingHandle(Side s) {
    return static_cast<Handle>(Base(s) + 15);
}

// The start index of a non-king start point of side s, or -1.
int StartIndexAt(Point p, Side s) {
    // The loop stops before the king's place, so a king's start point gives -1 like an empty one.
    for (int k = Base(s); k < Base(s) + 15; ++k)
        if (rules::GetChessBeginGrid(k) == p) return k;
    return -1;
}

char LetterOf(ChessType t, Side s) {
    // Indexed by the value of ChessType, so the letters must stay in the enum's order. The blank
    // stands at None, which callers must not pass: only a face-up piece's kind belongs here.
    static constexpr char kLetters[] = " pcnrbak";
    const char c = kLetters[static_cast<int>(t)];
    return s == Side::Red ? static_cast<char>(c - 'a' + 'A') : c;
}

// A SearchBoard wants a kind for every handle, while the view does not know those of face-down
// pieces. The start kind fills the gap, which is enough to find destinations because a face-down
// piece moves as its start kind.
HiddenKinds StartKinds(const PlayerView& view) {
    HiddenKinds kinds{};
    for (int h = 0; h < kChessCount; ++h) kinds[h] = view.Piece(static_cast<Handle>(h)).beforeType;
    return kinds;
}

}  // namespace

// Here a piece's handle is simply its start index. The side to move and the limits keep their
// defaults, so red begins with zero counts.
PlayerView PlayerView::Start(Variant variant) {
    PlayerView v;
    v.variant_ = variant;
    for (int k = 0; k < kChessCount; ++k) {
        ViewPiece& p = v.pieces_[k];
        p.owner = OwnerOfHandle(static_cast<Handle>(k));
        p.point = rules::GetChessBeginGrid(k);
        p.beforeType = rules::BeforeTypeOf(k);
        p.faceUp = variant == Variant::ChineseChess || p.beforeType == ChessType::King;
        p.kind = p.faceUp ? p.beforeType : ChessType::None;
    }
    return v;
}

// Works in three passes that share `used`: face-down pieces claim their start indexes, face-up
// pieces take what is left, and handles nobody claimed become captured pieces. The order matters,
// since a face-down piece has only one possible handle while a face-up one can often take another.
std::optional<PlayerView> PlayerView::FromFen(std::string_view fen, Variant variant,
                                              std::string* error) {
    auto fail = [&](std::string why) -> std::optional<PlayerView> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // Face-down pieces ("X", "x") are taken out before the FEN is read and put back after.
    std::string text(fen);
    struct FaceDown {
        Point point;
        Side side;
    };
    std::vector<FaceDown> faceDown;
    {
        // A FEN lists the far rank first, so y counts down from the top while x restarts at each
        // slash. Only the placement field is walked; the first blank ends it.
        int y = rules::kBoardHeight - 1, x = 0;
        for (char& c : text) {
            if (c == ' ') break;
            if (c == '/') {
                --y, x = 0;
            } else if (c >= '1' && c <= '9') {
                x += c - '0';
            } else {
                if (c == 'X' || c == 'x') {
                    if (variant != Variant::Hanvel)
                        return fail(
                            "face-down pieces ('X', 'x') belong to the hidden-piece variant");
                    faceDown.push_back({{x, y}, c == 'X' ? Side::Red : Side::Black});
                    // The square turns into one empty square so the rank keeps its width: "4K3X"
                    // becomes "4K31", still 4 + 1 + 3 + 1 = 9 files.
                    c = '1';
                }
                ++x;
            }
        }
    }
    // On failure the parser has been given `error` itself, so no second message is written over
    // it.
    const auto parsed = rules::ParseFen(text, error);
    if (!parsed) return std::nullopt;

    PlayerView v;
    v.variant_ = variant;
    v.sideToMove_ = parsed->sideToMove;
    // Held one below the draw count, so a loaded position does not start at the limit; a negative
    // clock becomes 0.
    v.limits_.noEatCount = static_cast<std::int8_t>(
        std::clamp(parsed->halfmoveClock, 0, rules::ChaseLimits::kNoEatDrawCount - 1));
    bool used[kChessCount] = {};
    for (const FaceDown& d : faceDown) {
        if (d.point.y < 0 || !d.point.OnBoard()) return fail("face-down piece off the board");
        const int k = StartIndexAt(d.point, d.side);
        if (k < 0)
            return fail("face-down piece on " + rules::SquareName(d.point) +
                        " is not on a start point of its side");
        used[k] = true;
        ViewPiece& p = v.pieces_[k];
        p.owner = d.side;
        p.point = d.point;
        p.beforeType = rules::BeforeTypeOf(k);
    }
    // Face-up pieces: the king on its handle; in standard Chinese chess each piece on the next
    // place of its kind in the set, otherwise on the next free handle.
    int count[2] = {static_cast<int>(std::count_if(faceDown.begin(), faceDown.end(),
                                                   [](auto& d) { return d.side == Side::Red; })),
                    0};
    // Both counts start from the face-down pieces, so the limit of 16 below covers face-down and
    // face-up pieces together.
    count[1] = static_cast<int>(faceDown.size()) - count[0];
    for (int y = 0; y < rules::kBoardHeight; ++y) {
        for (int x = 0; x < rules::kBoardWidth; ++x) {
            const rules::FenPiece f = parsed->At({x, y});
            if (f.type == ChessType::None) continue;
            if (++count[rules::Index(f.side)] > kSetSize)
                return fail("a side has more than 16 pieces");
            int h = -1;
            // Takes the lowest free handle that fits. In standard chess a side's second rook gets
            // the second rook place and a third finds none; in the hidden-piece variant any
            // non-king handle will do. A second king always fails, because its single handle is
            // already used.
            for (int k = Base(f.side); k < Base(f.side) + kSetSize && h < 0; ++k) {
                if (used[k]) continue;
                const bool king = k == KingHandle(f.side);
                if (f.type == ChessType::King
                        ? king
                        : (!king && (variant == Variant::Hanvel ||
                                     rules::kSetTypes[k % kSetSize] == f.type)))
                    h = k;
            }
            if (h < 0)
                return fail("no place in the set for the piece on " + rules::SquareName({x, y}));
            used[h] = true;
            ViewPiece& p = v.pieces_[h];
            p.owner = f.side;
            p.point = {x, y};
            p.faceUp = true;
            p.kind = f.type;
            p.beforeType = f.type;
        }
    }
    for (Side s : {Side::Red, Side::Black}) {
        if (!used[KingHandle(s)]) return fail("a side has no king");
        for (int k = Base(s); k < Base(s) + kSetSize; ++k) {
            // What the FEN does not show must have been captured. Standard chess can tell its kind
            // from the set place; in the hidden-piece variant it stays None, so UnseenKinds still
            // counts it as unseen.
            if (used[k]) continue;
            ViewPiece& p = v.pieces_[k];
            p.owner = s;
            p.captured = true;
            p.faceUp = variant == Variant::ChineseChess;
            p.kind = p.faceUp ? rules::kSetTypes[k % kSetSize] : ChessType::None;
            p.beforeType = rules::kSetTypes[k % kSetSize];
        }
    }
    return v;
}

PlayerView PlayerView::Of(const rules::MatchState& match, Side viewer, bool online) {
    const rules::Board& board = match.board;
    // The board stores points as the device shows them, so with black at the bottom each point is
    // mirrored before it is compared with a start point or stored.
    const bool mirrored = board.BottomSide() != Side::Red;
    auto toView = [&](Point p) { return mirrored ? p.Mirrored() : p; };

    PlayerView v;
    v.variant_ = board.GetVariant();
    v.sideToMove_ = match.currentPlayer;
    // Maps the match's piece ids to view handles. It is needed again at the end, where the chase
    // targets and the last moved piece are translated.
    Handle handleOf[kChessCount];
    std::fill(std::begin(handleOf), std::end(handleOf), kNoHandle);
    const bool hidden = v.variant_ == Variant::Hanvel;
    if (!hidden) {
        for (int id = 0; id < kChessCount; ++id) handleOf[id] = static_cast<Handle>(id);
    } else {
        // Face-down pieces by their start index, kings on theirs, then the face-up pieces in
        // the order of their points and the captured ones by the kind shown: nothing here
        // depends on which piece is which under the face-down backs.
        bool used[kChessCount] = {};
        std::vector<rules::ChessId> faceUp, captured;
        for (int id = 0; id < kChessCount; ++id) {
            const rules::Chess& c = board.GetChess(static_cast<rules::ChessId>(id));
            // Tested before the captured state, so even a taken king keeps its own handle and no
            // other piece can be given it.
            if (c.type == ChessType::King) {
                handleOf[id] = KingHandle(c.owner);
            } else if (c.isEaten) {
                captured.push_back(static_cast<rules::ChessId>(id));
                continue;
            } else if (!c.faceUp) {
                // Gives -1 when the piece is not on a start point of its side; the check below
                // then marks nothing as used, and the last fallback finds it a handle.
                handleOf[id] = static_cast<Handle>(StartIndexAt(toView(c.grid), c.owner));
            } else {
                faceUp.push_back(static_cast<rules::ChessId>(id));
                continue;
            }
            if (handleOf[id] >= 0) used[handleOf[id]] = true;
        }
        // Serves both as the sort key of captured pieces and as the kind stored for them, so the
        // order follows what the viewer was shown and not the real kind.
        auto shownKind = [&](rules::ChessId id) {
            const rules::Chess& c = board.GetChess(id);
            if (!c.faceUp && online && c.owner == viewer) return ChessType::None;
            return c.type;
        };
        std::stable_sort(faceUp.begin(), faceUp.end(), [&](auto a, auto b) {
            const Point pa = toView(board.GetChess(a).grid), pb = toView(board.GetChess(b).grid);
            // Numbers the points row by row: x 4, y 2 gives 2 * 9 + 4 = 22. No two pieces share a
            // point, so the order does not depend on ids.
            return pa.y * 9 + pa.x < pb.y * 9 + pb.x;
        });
        std::stable_sort(captured.begin(), captured.end(),
                         [&](auto a, auto b) { return shownKind(a) < shownKind(b); });
        // The piece takes the first handle of its side that is still free.
        auto takeFreeHandle = [&](rules::ChessId id) {
            const Side s = board.GetChess(id).owner;
            for (int k = Base(s); k < Base(s) + kSetSize; ++k) {
                if (used[k]) continue;
                used[k] = true;
                handleOf[id] = static_cast<Handle>(k);
                return;
            }
        };
        // Runs only after all face-down pieces and kings have marked their handles; earlier, a
        // face-up piece could take the start index of one still face down.
        for (auto* list : {&faceUp, &captured})
            for (rules::ChessId id : *list) takeFreeHandle(id);
        // A face-down piece off its start point cannot happen in play; should a board hold
        // one, it takes a free handle rather than none.
        for (int id = 0; id < kChessCount; ++id)
            if (handleOf[id] < 0) takeFreeHandle(static_cast<rules::ChessId>(id));
        for (int id = 0; id < kChessCount; ++id) {
            const rules::Chess& c = board.GetChess(static_cast<rules::ChessId>(id));
            ViewPiece& p = v.pieces_[handleOf[id]];
            p.owner = c.owner;
            p.captured = c.isEaten;
            p.point = c.isEaten ? rules::kNoPoint : toView(c.grid);
            p.faceUp = c.faceUp;
            p.beforeType = c.beforeType;
            p.kind = c.isEaten ? shownKind(static_cast<rules::ChessId>(id))
                               : (c.faceUp ? c.type : ChessType::None);
        }
    }
    if (!hidden) {
        for (int id = 0; id < kChessCount; ++id) {
            const rules::Chess& c = board.GetChess(static_cast<rules::ChessId>(id));
            ViewPiece& p = v.pieces_[id];
            p.owner = c.owner;
            // A piece whose point is off the board counts as captured too, even when it is not
            // marked as eaten.
            p.captured = c.isEaten || !c.grid.OnBoard();
            p.point = p.captured ? rules::kNoPoint : toView(c.grid);
            p.faceUp = true;
            p.kind = c.type;
            p.beforeType = c.type;
        }
    }
    const rules::ChaseLimits& l = match.limits;
    for (Side s : {Side::Red, Side::Black}) {
        const int i = rules::Index(s);
        // Each chased piece becomes one bit at its handle, so the 32 handles just fill a 32-bit
        // mask.
        for (rules::ChessId id : l.ChaseTargets(s))
            if (handleOf[id] >= 0) v.limits_.chased[i] |= 1u << handleOf[id];
        // Capped at 100 because the count is narrowed to 8 signed bits, which end at 127.
        v.limits_.chaseCount[i] = static_cast<std::int8_t>(std::min(l.pieceChaseCount[i], 100));
        v.limits_.checkCount[i] = static_cast<std::int8_t>(std::min(l.kingChaseCount[i], 100));
    }
    v.limits_.noEatCount = static_cast<std::int8_t>(std::min(l.noEatCount, 100));
    v.limits_.lastMoved =
        match.lastMovedChess == rules::kNoChess ? kNoHandle : handleOf[match.lastMovedChess];
    return v;
}

// Captured pieces are passed over, so asking for kNoPoint gives kNoHandle and not the first
// captured piece.
Handle PlayerView::HandleAt(Point p) const {
    for (int h = 0; h < kChessCount; ++h)
        if (pieces_[h].OnBoard() && pieces_[h].point == p) return static_cast<Handle>(h);
    return kNoHandle;
}

std::array<int, rules::kChessTypeCount> PlayerView::UnseenKinds(Side s) const {
    std::array<int, rules::kChessTypeCount> unseen{};
    // Starts from the full set without the king, which is never hidden, then takes away each kind
    // that is known.
    for (int k = 0; k < 15; ++k) ++unseen[static_cast<int>(rules::kSetTypes[k])];
    for (int h = Base(s); h < Base(s) + kSetSize; ++h) {
        const ViewPiece& p = pieces_[h];
        // A piece captured without its kind being shown has None here and stays in the count, so
        // the total can exceed FaceDownCount. The test above zero keeps a count from going
        // negative when a position shows more of a kind than the set holds.
        if (p.kind != ChessType::None && p.kind != ChessType::King &&
            unseen[static_cast<int>(p.kind)] > 0)
            --unseen[static_cast<int>(p.kind)];
    }
    return unseen;
}

int PlayerView::FaceDownCount(Side s) const {
    int n = 0;
    for (int h = Base(s); h < Base(s) + kSetSize; ++h)
        n += pieces_[h].OnBoard() && !pieces_[h].faceUp;
    return n;
}

// Chase and check counts and the kinds of captured pieces have no place in a FEN, so reading the
// text back with FromFen does not always give an equal view.
std::string PlayerView::ToFen() const {
    std::string out;
    for (int y = rules::kBoardHeight - 1; y >= 0; --y) {
        int empty = 0;
        for (int x = 0; x < rules::kBoardWidth; ++x) {
            const Handle h = HandleAt({x, y});
            if (h == kNoHandle) {
                ++empty;
                continue;
            }
            // A run of empty squares is written before the piece that ends it, or after the last
            // file; it is at most 9, so one digit is enough.
            if (empty) out += static_cast<char>('0' + empty), empty = 0;
            const ViewPiece& p = pieces_[h];
            out += p.faceUp ? LetterOf(p.kind, p.owner) : (p.owner == Side::Red ? 'X' : 'x');
        }
        if (empty) out += static_cast<char>('0' + empty);
        if (y > 0) out += '/';
    }
    out += sideToMove_ == Side::Red ? " w - - " : " b - - ";
    out += std::to_string(limits_.noEatCount) + " 1";
    return out;
}

// Looks the move up among the generated ones. These can include moves that leave the mover's own
// king open to capture, so true does not mean the king is safe.
bool PlayerView::IsLegal(rules::Move m) const {
    if (!m.from.OnBoard() || !m.to.OnBoard()) return false;
    const Handle h = HandleAt(m.from);
    if (h == kNoHandle || pieces_[h].owner != sideToMove_) return false;
    const SearchBoard board(*this, StartKinds(*this));
    EngineMove moves[kMaxMoves];
    const int n = board.Generate(moves);
    return std::find(moves, moves + n, ToEngineMove(m)) != moves + n;
}

rules::MoveResult PlayerView::Play(rules::Move m, ChessType revealed, ChessType victimKind) {
    if (!IsLegal(m)) return rules::MoveResult::Illegal;
    const Handle h = HandleAt(m.from);
    ViewPiece& moved = pieces_[h];
    // Checked before anything is written, so a refused move leaves the view as it was. The kind
    // must still be unseen: once both rooks of a side are known, a third cannot appear.
    if (!moved.faceUp) {
        const auto unseen = UnseenKinds(moved.owner);
        if (revealed == ChessType::None || revealed == ChessType::King ||
            unseen[static_cast<int>(revealed)] == 0)
            return rules::MoveResult::Illegal;
    }
    HiddenKinds kinds = StartKinds(*this);
    // The board needs the kind the piece turns into, since after the move it acts as that kind and
    // no longer as its start kind.
    if (!moved.faceUp) kinds[h] = revealed;
    SearchBoard board(*this, kinds);
    SearchBoard::Undo undo;
    // Must be looked up before the moved piece gets its new point, or the search could find the
    // mover itself on that square.
    const Handle victim = HandleAt(m.to);
    const rules::MoveResult result = board.DoMove(ToEngineMove(m), undo);
    if (victim != kNoHandle) {
        ViewPiece& v = pieces_[victim];
        v.captured = true;
        v.point = rules::kNoPoint;
        if (!v.faceUp) v.kind = victimKind;
    }
    moved.point = m.to;
    // With these two results the moved piece stays face down and its revealed kind is dropped.
    if (result != rules::MoveResult::Draw && result != rules::MoveResult::LostByChase &&
        !moved.faceUp) {
        moved.faceUp = true;
        moved.kind = revealed;
    }
    limits_ = board.Limits();
    // When the match ends, the turn stays with the side that made the last move.
    if (result == rules::MoveResult::Continue) sideToMove_ = rules::Opponent(sideToMove_);
    return result;
}

}  // namespace engine
