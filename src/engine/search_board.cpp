/*
 * Plays and takes back moves on a mailbox board while keeping a hash key, a value sum per side,
 * square-handle tables and two king flags in step, so reading them needs no board scan. The
 * constructor builds all of these from a player's view and the assumed kinds. After that DoMove
 * updates them by differences, and UndoMove puts back what DoMove stored in the Undo, so the two
 * must pair up last in, first out. CellValue and ComputeHash define what the running sums and key
 * must equal, which IsConsistent checks by recomputing them.
 */
#include "engine/search_board.h"

#include "engine/evaluation.h"
#include "rules/attack.h"
#include "rules/piece_moves.h"

namespace engine {

namespace {

using rules::kEmpty;
using rules::kMailboxSize;
using rules::kNoSquare;

constexpr int kCellKeys = 64;  // side bit | face-up bit | kind fits in six bits

// The generator starts from a fixed state, so the keys are the same in every run. The side key is
// drawn last, so changing the size of the cell table changes it too.
struct Zobrist {
    std::uint64_t cell[kCellKeys][kMailboxSize];
    std::uint64_t side;

    Zobrist() {
        std::uint64_t state = 0x6A09E667F3BCC909ull;
        auto next = [&] {  // splitmix64
            std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            return z ^ (z >> 31);
        };
        for (auto& row : cell)
            for (auto& k : row) k = next();
        side = next();
    }
};

// Built on the first call; the language makes that initialization thread-safe, so boards on
// several threads can share the one table.
const Zobrist& Keys() {
    static const Zobrist keys;
    return keys;
}

// A face-down cell holds the kind it moves as, not the assumed kind in kind_. Two determinizations
// with equal cells therefore share a key, and the caller has to tell them apart.
std::uint64_t CellKey(Cell c, Square s) {
    return Keys().cell[c & (kCellKeys - 1)][s];
}

// Each side's handles form one run of kSetSize, which lets the loops below visit a side's pieces
// without scanning the board.
constexpr int Base(Side s) {
    return s == Side::Red ? 0 : rules::kSetSize;
}

}  // namespace

std::uint64_t SearchBoard::SideKey() {
    return Keys().side;
}

SearchBoard::SearchBoard(const PlayerView& view, const HiddenKinds& hiddenKinds,
                         FaceDownModel model)
    : variant_(view.variant_),
      cells_(rules::EmptyMailbox()),
      sideToMove_(view.sideToMove_),
      limits_(view.limits_) {
    handleOn_.fill(kNoHandle);
    square_.fill(kNoSquare);
    const Score unseenValue[2] = {FaceDownValue(variant_, view.UnseenKinds(Side::Red)),
                                  FaceDownValue(variant_, view.UnseenKinds(Side::Black))};
    for (int i = 0; i < rules::kChessCount; ++i) {
        const auto h = static_cast<Handle>(i);
        const ViewPiece& p = view.pieces_[i];
        ChessType kind = p.faceUp ? p.kind : hiddenKinds[i];
        // With no assumed kind, the piece turns up as the kind of its start point.
        if (kind == ChessType::None) kind = p.beforeType;
        kind_[i] = kind;
        // Fixed for the board's lifetime: revealing pieces during the search does not refresh it.
        // Under Unseen, all face-down pieces of a side get the same value, so the assumed kinds do
        // not leak into the score before a piece turns up.
        faceDownValue_[i] = model == FaceDownModel::StartKind
                                ? StartKindValue(variant_, p.beforeType)
                                : unseenValue[rules::Index(p.owner)];
        if (!p.OnBoard()) continue;
        const Square s = rules::MakeSquare(p.point);
        cells_[s] = rules::MakeCell(p.owner, p.MovingType(), p.faceUp);
        handleOn_[s] = h;
        square_[i] = s;
        eval_[rules::Index(p.owner)] += CellValue(cells_[s], s, h);
    }
    // These three read the finished cells and squares, so they have to follow the loop.
    hash_ = ComputeHash();
    checked_ = KingAttacked(sideToMove_);
    exposed_ = KingAttacked(rules::Opponent(sideToMove_));
}

Score SearchBoard::CellValue(Cell c, Square s, Handle h) const {
    if (!rules::IsFaceUp(c)) return faceDownValue_[h];
    return PieceSquareValue(variant_, rules::SideOf(c), rules::KindOf(c), s);
}

std::uint64_t SearchBoard::ComputeHash() const {
    std::uint64_t h = sideToMove_ == Side::Black ? SideKey() : 0;
    for (Square s = 0; s < kMailboxSize; ++s)
        if (rules::IsPiece(cells_[s])) h ^= CellKey(cells_[s], s);
    return h;
}

bool SearchBoard::KingAttacked(Side s) const {
    const Square king = KingSquare(s);
    // A captured king has no square, so there is nothing to test.
    if (king == kNoSquare) return false;
    const Side them = rules::Opponent(s);
    return rules::IsAttacked(cells_.data(), king, them, them == Side::Red);
}

bool SearchBoard::HasMajorPiece(Side s) const {
    for (int h = Base(s); h < Base(s) + rules::kSetSize; ++h) {
        if (square_[h] == kNoSquare) continue;
        // Reads the cell, so a face-down piece counts as the kind it moves as, not its assumed
        // kind.
        const ChessType k = rules::KindOf(cells_[square_[h]]);
        if (k == ChessType::Chariot || k == ChessType::Horse || k == ChessType::Cannon) return true;
    }
    return false;
}

Score SearchBoard::Evaluate() const {
    return EvaluatePosition(*this, eval_[0], eval_[1]);
}

template <bool kCapturesOnly>
int SearchBoard::GenerateMoves(EngineMove* out) const {
    int n = 0;
    const bool bottom = sideToMove_ == Side::Red;
    for (int h = Base(sideToMove_); h < Base(sideToMove_) + rules::kSetSize; ++h) {
        const Square from = square_[h];
        if (from == kNoSquare) continue;
        rules::ForEachDestination(
            variant_, cells_.data(), from, cells_[from], bottom, [&](Square to, Cell target) {
                if (kCapturesOnly && target == kEmpty) return;
                out[n++] =
                    EngineMove{static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to)};
            });
    }
    return n;
}

int SearchBoard::Generate(EngineMove* out) const {
    return GenerateMoves<false>(out);
}

int SearchBoard::GenerateCaptures(EngineMove* out) const {
    return GenerateMoves<true>(out);
}

bool SearchBoard::IsPseudoLegal(EngineMove m) const {
    // Bounds come first because both squares index the mailbox.
    if (m.from >= kMailboxSize || m.to >= kMailboxSize) return false;
    const Cell piece = cells_[m.from];
    if (!rules::IsPiece(piece) || rules::SideOf(piece) != sideToMove_) return false;
    bool found = false;
    rules::ForEachDestination(variant_, cells_.data(), m.from, piece, sideToMove_ == Side::Red,
                              [&](Square to, Cell) { found |= to == m.to; });
    return found;
}

// Only cells_ changes for the test; handles, key and sums stay as before the move, so nothing that
// reads them may run until both cells are restored. A face-down piece is tested still face down.
bool SearchBoard::LandsAttacked(EngineMove m) {
    const Cell moved = cells_[m.from], target = cells_[m.to];
    cells_[m.to] = moved;
    cells_[m.from] = kEmpty;
    const Side them = rules::Opponent(rules::SideOf(moved));
    const bool attacked = rules::IsAttacked(cells_.data(), m.to, them, them == Side::Red);
    cells_[m.from] = moved;
    cells_[m.to] = target;
    return attacked;
}

// One bit per handle: hitting handles 3 and 20 gives 8 + 1048576 = 1048584. Handles must stay
// below 32 to fit.
std::uint32_t SearchBoard::TargetsOf(Square s) const {
    std::uint32_t targets = 0;
    const Cell piece = cells_[s];
    rules::ForEachDestination(variant_, cells_.data(), s, piece, rules::SideOf(piece) == Side::Red,
                              [&](Square to, Cell target) {
                                  if (target != kEmpty) targets |= 1u << handleOn_[to];
                              });
    return targets;
}

// Saves the old state, moves the piece, then applies the rules in order: capture-less draw, chase,
// turning face up, king capture, check limit. The first one that ends the match skips the rest.
// The side to move and its key flip whatever the result, so UndoMove works the same for every
// outcome.
rules::MoveResult SearchBoard::DoMove(EngineMove m, Undo& undo) {
    const Square from = m.from, to = m.to;
    const Side us = sideToMove_, them = rules::Opponent(us);
    const int u = rules::Index(us);
    const Cell moved = cells_[from];
    const Handle h = handleOn_[from];
    undo.moved = moved;
    undo.captured = cells_[to];
    undo.victim = handleOn_[to];
    undo.limits = limits_;
    undo.hash = hash_;
    undo.eval[0] = eval_[0];
    undo.eval[1] = eval_[1];
    undo.checked = checked_;
    undo.exposed = exposed_;
    // Which kings the move may change the attacks on, decided before it is made. A king
    // already attacked stays a candidate.
    const bool mayCheck = exposed_ || MayGiveCheck(m);
    const bool mayExpose = MayExposeKing(m);
    // Cleared only after the two tests above, which read the old flags and need the king's square
    // from before the move. Paths that end the match early leave them false.
    checked_ = exposed_ = false;

    // Move or capture.
    const bool captured = undo.captured != kEmpty;
    if (captured) {
        hash_ ^= CellKey(undo.captured, to);
        eval_[1 - u] -= CellValue(undo.captured, to, undo.victim);
        square_[undo.victim] = kNoSquare;
    }
    // XOR is its own inverse: the first term removes the piece from its old square, the second
    // adds it on the new one.
    hash_ ^= CellKey(moved, from) ^ CellKey(moved, to);
    eval_[u] += CellValue(moved, to, h) - CellValue(moved, from, h);
    cells_[to] = moved;
    cells_[from] = kEmpty;
    handleOn_[to] = h;
    handleOn_[from] = kNoHandle;
    square_[h] = to;

    rules::MoveResult result = rules::MoveResult::Continue;
    // For a face-down piece this is the assumed kind, although it moved by the kind in its cell.
    const ChessType movedType = kind_[h];
    const bool kingCaptured = captured && rules::KindOf(undo.captured) == ChessType::King;
    if (limits_.CountMove(captured)) {
        result = rules::MoveResult::Draw;  // stops before the piece turns face up
    } else {
        // What the moved piece attacks now, only where the chase rule reads it.
        std::uint32_t targets = 0;
        if (rules::IsFaceUp(moved) && rules::IsChasingType(movedType) && limits_.chased[u] == 0)
            targets = TargetsOf(to);
        if (!kingCaptured && limits_.UpdatePieceChase(u, movedType, targets)) {
            result = rules::MoveResult::LostByChase;
        } else {
            limits_.lastMoved = h;
            if (!rules::IsFaceUp(moved)) {
                // Swaps the face-down key and value for the real ones. If the piece counts 300
                // face down and its kind is worth 450 on this square, the move above added 300 -
                // 300 = 0 and this adds 150.
                const Cell up = rules::MakeCell(us, movedType, true);
                hash_ ^= CellKey(moved, to) ^ CellKey(up, to);
                eval_[u] += CellValue(up, to, h) - CellValue(moved, to, h);
                cells_[to] = up;
            }
            if (kingCaptured) {
                result = rules::MoveResult::KingCaptured;
            } else {
                // Any move may check (a soldier, or a piece stepping out of a line); only
                // the chasing kinds count toward the consecutive-check limit.
                checked_ = mayCheck && KingAttacked(them);
                if (limits_.UpdateKingChase(u, movedType, checked_))
                    result = rules::MoveResult::LostByKingChase;
                else
                    exposed_ = mayExpose && KingAttacked(us);
            }
        }
    }
    // From here checked_ describes the new side to move and exposed_ the side that just moved.
    sideToMove_ = them;
    hash_ ^= SideKey();
    return result;
}

void SearchBoard::UndoMove(EngineMove m, const Undo& undo) {
    sideToMove_ = rules::Opponent(sideToMove_);
    // Read before handleOn_[m.to] is overwritten with the victim. Restoring undo.moved also turns
    // a revealed piece face down again.
    const Handle h = handleOn_[m.to];
    cells_[m.from] = undo.moved;
    handleOn_[m.from] = h;
    square_[h] = m.from;
    cells_[m.to] = undo.captured;
    handleOn_[m.to] = undo.victim;
    if (undo.victim != kNoHandle) square_[undo.victim] = m.to;
    limits_ = undo.limits;
    hash_ = undo.hash;
    eval_[0] = undo.eval[0];
    eval_[1] = undo.eval[1];
    checked_ = undo.checked;
    exposed_ = undo.exposed;
}

bool SearchBoard::IsConsistent() const {
    Score sums[2] = {0, 0};
    for (Square s = 0; s < kMailboxSize; ++s) {
        const Cell c = cells_[s];
        if (!rules::IsPiece(c)) {
            if (handleOn_[s] != kNoHandle) return false;
            continue;
        }
        const Handle h = handleOn_[s];
        if (h == kNoHandle || square_[h] != s) return false;
        if (rules::SideOf(c) != OwnerOfHandle(h)) return false;
        if (rules::IsFaceUp(c) && rules::KindOf(c) != kind_[h]) return false;
        sums[rules::Index(rules::SideOf(c))] += CellValue(c, s, h);
    }
    // The pass over squares misses a handle that points to an empty square or to one held by
    // another piece; this one catches it.
    for (int h = 0; h < rules::kChessCount; ++h)
        if (square_[h] != kNoSquare && handleOn_[square_[h]] != h) return false;
    return sums[0] == eval_[0] && sums[1] == eval_[1] && ComputeHash() == hash_;
}

}  // namespace engine
