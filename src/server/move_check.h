#pragma once
// The check of one "game.mc" against the position the server keeps. The caller has
// already checked the turn and the message id; this reads the keys and decides whether
// the rules allow the move and whether its claims ("wi", "br") are what the move does.

#include <cstdint>
#include <optional>
#include <string>

#include "rules/match_state.h"
#include "server/match_zone.h"
#include "wire/object.h"

namespace server {

// The keys of a "game.mc", each an int; "br" and "wi" are optional.
struct MoveRequest {
    int32_t mi = 0;
    int32_t si = -1;
    int32_t gx = 0, gy = 0, tgx = 0, tgy = 0;
    std::optional<int32_t> br;
    std::optional<int32_t> wi;

    bool operator==(const MoveRequest&) const = default;
};

// Nothing, with the reason, when a key is missing or not an int.
std::optional<MoveRequest> ReadMoveRequest(const wire::Object& params, std::string& error);

struct MoveVerdict {
    bool ok = false;
    std::string reason;     // why not, when !ok
    rules::Point from, to;  // in the board's view (the first mover's)
    bool capturesKing = false;
    rules::ChessType kind = rules::ChessType::None;  // the moved piece's real kind
};

// `mover` is the sender's index in the match (0 moves first, its view is the board's;
// 1 sends mirrored points); it must be state.currentPlayer. movesBefore counts the moves
// of the match already made: "br" is due in the first two and must be the ratio of the
// moved piece's real kind, and must not come later. "wi" must be present, with the
// mover's index, exactly when the move captures the king.
MoveVerdict CheckMove(const rules::MatchState& state, int mover, const MoveRequest& move,
                      int movesBefore, const KindRatios& ratios);

}  // namespace server
