#pragma once
// Moves as Xiangqi engines write them over UCI: file letter a-i and rank digit 0-9 of the
// origin, then of the destination, red at the bottom ("h2e2"). In the hidden-piece variant a
// move that turns a piece face up carries the kind it shows as one more letter (p c n r b a
// k, also e and h), and a capture of a face-down piece whose kind is shown carries "x" and
// that kind: "b0c2r", "h2h9xn", "b0b7cxr".

#include <optional>
#include <string>
#include <string_view>

#include "rules/types.h"

namespace engine {

struct NotatedMove {
    rules::Move move;
    rules::ChessType revealed = rules::ChessType::None;
    rules::ChessType victimKind = rules::ChessType::None;
};

std::string MoveToUci(rules::Move m);
std::string MoveToUci(const NotatedMove& m);  // with the suffixes
// Reads a move; nothing for a malformed one.
std::optional<NotatedMove> ParseUciMove(std::string_view text);

// The kind of a piece letter (either case), None for another letter.
rules::ChessType KindOfLetter(char c);
char LetterOfKind(rules::ChessType t);  // lowercase

}  // namespace engine
