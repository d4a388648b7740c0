#pragma once
// Match expressions: the condition of a quick join, evaluated against each room.
//
// Grammar (keywords in lower case, spaces between tokens free):
//   expression := conjunct ("or" conjunct)*
//   conjunct   := unary ("and" unary)*
//   unary      := "not" unary | "(" expression ")" | comparison
//   comparison := operand op operand        op: == != < <= > >=
//   operand    := name | "$"name | integer | true | false | 'text' | "text"
// A plain name is a room property; a "$" name is a room's reserved value (the
// server lists them in docs/protocol.md: $name, $group, $isPrivate, $isGame,
// $gameStarted, $userCount, $maxUsers, $hasFreeSlot). Texts take \' \" \\ escapes.
// A name the room lacks makes its comparison false; so does comparing values of
// different kinds, except that == between them is false and != true.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace wire {

using ExpressionValue = std::variant<bool, int64_t, std::string>;

// Looks a name up in one room: the name as written, "$" included for reserved ones.
using ExpressionLookup = std::function<std::optional<ExpressionValue>(std::string_view name)>;

class MatchExpression {
public:
    // Parses the text; false with a reason when it is not an expression of the grammar.
    static bool Parse(std::string_view text, MatchExpression& out, std::string& error);

    bool Evaluate(const ExpressionLookup& lookup) const;
    const std::string& Text() const { return text_; }

    struct Node;

private:
    std::shared_ptr<const Node> root_;
    std::string text_;
};

constexpr size_t kMaxExpressionLength = 1024;

}  // namespace wire
