/*
 * Parses a small language of comparisons joined by and, or, not and parentheses into a tree, and
 * evaluates the tree with values that a lookup supplies by name. The parser is a recursive descent
 * with one method for each level of precedence: ParseOr calls ParseAnd, which calls ParseUnary, so
 * not binds tightest and or loosest. Names stay unresolved in the tree, so one parsed expression
 * can be evaluated again and again with different lookups. Nothing changes a node once it is
 * linked into the tree.
 */
#include "wire/match_expression.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace wire {

// The kind decides which fields count. Or and And have two or more children, Not has exactly one,
// and Compare has none and uses op, lhs and rhs.
struct MatchExpression::Node {
    enum class Kind { Or, And, Not, Compare } kind;
    std::vector<std::shared_ptr<const Node>> children;
    // Compare
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge } op = Op::Eq;
    // With isName set, name is looked up at evaluation; otherwise literal is the value.
    struct Operand {
        bool isName = false;
        std::string name;
        ExpressionValue literal;
    } lhs, rhs;
};

namespace {

using Node = MatchExpression::Node;
using NodePtr = std::shared_ptr<const Node>;

// Bounds the recursion of the parser, and with it the depth of the tree that Eval walks later.
constexpr int kMaxNesting = 32;

class Parser {
public:
    explicit Parser(std::string_view text) : s_(text) {}

    bool Run(NodePtr& out, std::string& error) {
        out = ParseOr(0);
        SkipSpace();
        // ParseOr stops at the first thing it cannot continue with, so in "a == 1 b" the b is
        // caught here. When parsing has already failed, its own error stands.
        if (out && pos_ != s_.size()) Fail("unexpected text at " + std::to_string(pos_));
        error = error_;
        return error_.empty();
    }

private:
    void Fail(std::string reason) {
        // The first failure is the one nearest the cause; later ones do not replace it.
        if (error_.empty()) error_ = std::move(reason);
    }
    void SkipSpace() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    static bool IsNameChar(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    }
    // Matches a keyword standing alone (not the start of a longer name).
    bool Keyword(std::string_view word) {
        SkipSpace();
        // pos_ never passes the end of the text, so substr cannot throw and merely gives a shorter
        // piece there. Spaces skipped before a failed match stay skipped, which is harmless
        // because the other readers skip them too.
        if (s_.substr(pos_, word.size()) != word) return false;
        size_t end = pos_ + word.size();
        if (end < s_.size() && IsNameChar(s_[end])) return false;
        pos_ = end;
        return true;
    }

    NodePtr ParseOr(int depth) {
        if (depth > kMaxNesting) {
            Fail("expression nested too deep");
            return nullptr;
        }
        auto first = ParseAnd(depth);
        if (!first) return nullptr;
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Or;
        node->children.push_back(first);
        while (Keyword("or")) {
            auto next = ParseAnd(depth);
            if (!next) return nullptr;
            node->children.push_back(next);
        }
        // A single operand is returned as it is, so the tree has no Or node with one child, and
        // plain parentheses add no node.
        return node->children.size() == 1 ? first : node;
    }

    NodePtr ParseAnd(int depth) {
        auto first = ParseUnary(depth);
        if (!first) return nullptr;
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::And;
        node->children.push_back(first);
        // And collects its operands before ParseOr sees the next or, so "a == 1 or b == 2 and c ==
        // 3" becomes Or(a, And(b, c)).
        while (Keyword("and")) {
            auto next = ParseUnary(depth);
            if (!next) return nullptr;
            node->children.push_back(next);
        }
        return node->children.size() == 1 ? first : node;
    }

    NodePtr ParseUnary(int depth) {
        // Checked here as well as in ParseOr, because a chain of not calls this method directly.
        // From depth 0, 32 of them pass and the 33rd fails.
        if (depth > kMaxNesting) {
            Fail("expression nested too deep");
            return nullptr;
        }
        if (Keyword("not")) {
            // Takes the whole comparison that follows, so "not a == 1" means not (a == 1).
            auto inner = ParseUnary(depth + 1);
            if (!inner) return nullptr;
            auto node = std::make_shared<Node>();
            node->kind = Node::Kind::Not;
            node->children.push_back(inner);
            return node;
        }
        SkipSpace();
        if (pos_ < s_.size() && s_[pos_] == '(') {
            ++pos_;
            auto inner = ParseOr(depth + 1);
            if (!inner) return nullptr;
            SkipSpace();
            if (pos_ >= s_.size() || s_[pos_] != ')') {
                Fail("missing )");
                return nullptr;
            }
            ++pos_;
            return inner;
        }
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Compare;
        // The order matters: each call reads on from where the one before stopped, and the first
        // failure ends the chain.
        if (!ParseOperand(node->lhs) || !ParseOp(node->op) || !ParseOperand(node->rhs))
            return nullptr;
        return node;
    }

    bool ParseOp(Node::Op& op) {
        SkipSpace();
        // Tried in order, so the two-character signs must come before the one-character ones.
        // Otherwise "<= 5" would match "<" and leave "= 5" to fail as an operand.
        static const struct {
            std::string_view text;
            Node::Op op;
        } kOps[] = {{"==", Node::Op::Eq}, {"!=", Node::Op::Ne}, {"<=", Node::Op::Le},
                    {">=", Node::Op::Ge}, {"<", Node::Op::Lt},  {">", Node::Op::Gt}};
        for (const auto& o : kOps) {
            if (s_.substr(pos_, o.text.size()) == o.text) {
                pos_ += o.text.size();
                op = o.op;
                return true;
            }
        }
        Fail("expected a comparison at " + std::to_string(pos_));
        return false;
    }

    bool ParseOperand(Node::Operand& out) {
        SkipSpace();
        if (pos_ >= s_.size()) {
            Fail("expression ends early");
            return false;
        }
        char c = s_[pos_];
        if (c == '\'' || c == '"') {
            char quote = c;
            std::string text;
            for (++pos_; pos_ < s_.size() && s_[pos_] != quote; ++pos_) {
                // A backslash takes the next character literally, so an escaped quote does not end
                // the text. There are no special escapes: \n gives the letter n.
                if (s_[pos_] == '\\' && pos_ + 1 < s_.size()) ++pos_;
                text += s_[pos_];
            }
            if (pos_ >= s_.size()) {
                Fail("unterminated text");
                return false;
            }
            ++pos_;
            out.literal = std::move(text);
            return true;
        }
        if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            // Steps over the minus or the first digit. A lone minus and a number too large for
            // int64_t both pass the scan and are refused by from_chars below.
            size_t start = pos_++;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            int64_t v = 0;
            auto r = std::from_chars(s_.data() + start, s_.data() + pos_, v);
            if (r.ec != std::errc() || r.ptr != s_.data() + pos_) {
                Fail("bad number at " + std::to_string(start));
                return false;
            }
            out.literal = v;
            return true;
        }
        size_t start = pos_;
        // The dollar sign is allowed only as the first character of a name, since IsNameChar does
        // not accept it.
        if (c == '$') ++pos_;
        while (pos_ < s_.size() && IsNameChar(s_[pos_])) ++pos_;
        std::string_view word = s_.substr(start, pos_ - start);
        if (word.empty() || word == "$") {
            Fail("expected a name or value at " + std::to_string(start));
            return false;
        }
        // These two words are literals, so a lookup is never asked for them.
        if (word == "true" || word == "false") {
            out.literal = word == "true";
            return true;
        }
        out.isName = true;
        out.name = std::string(word);
        return true;
    }

    std::string_view s_;
    size_t pos_ = 0;
    std::string error_;
};

bool Compare(Node::Op op, const ExpressionValue& a, const ExpressionValue& b) {
    // Values of different types are never converted: 1 == "1" is false and 1 != "1" is true, and
    // every ordering between them is false.
    if (a.index() != b.index()) return op == Node::Op::Ne;
    switch (op) {
        case Node::Op::Eq:
            return a == b;
        case Node::Op::Ne:
            return a != b;
        case Node::Op::Lt:
            return a < b;
        case Node::Op::Le:
            return a <= b;
        case Node::Op::Gt:
            return a > b;
        case Node::Op::Ge:
            return a >= b;
    }
    return false;
}

// Stops at the first child that decides the result, so the lookup may not be asked for every name.
bool Eval(const Node& n, const ExpressionLookup& lookup) {
    switch (n.kind) {
        case Node::Kind::Or:
            for (const auto& c : n.children)
                if (Eval(*c, lookup)) return true;
            return false;
        case Node::Kind::And:
            for (const auto& c : n.children)
                if (!Eval(*c, lookup)) return false;
            return true;
        case Node::Kind::Not:
            return !Eval(*n.children[0], lookup);
        case Node::Kind::Compare: {
            auto value = [&](const Node::Operand& o) -> std::optional<ExpressionValue> {
                if (!o.isName) return o.literal;
                return lookup(o.name);
            };
            auto a = value(n.lhs), b = value(n.rhs);
            // An unknown name makes the comparison false whatever the operator. With x unknown, "x
            // != 1" is false, but "not x == 1" is true because the Not turns that false around.
            if (!a || !b) return false;
            return Compare(n.op, *a, *b);
        }
    }
    return false;
}

}  // namespace

bool MatchExpression::Parse(std::string_view text, MatchExpression& out, std::string& error) {
    if (text.size() > kMaxExpressionLength) {
        error = "expression longer than " + std::to_string(kMaxExpressionLength) + " characters";
        return false;
    }
    NodePtr root;
    // On failure out keeps its earlier expression. The tree copies its names and texts, so the
    // caller's text need not outlive this call.
    if (!Parser(text).Run(root, error)) return false;
    out.root_ = root;
    out.text_ = std::string(text);
    return true;
}

bool MatchExpression::Evaluate(const ExpressionLookup& lookup) const {
    // Without a parsed root the answer is false, so an expression never parsed matches nothing.
    return root_ && Eval(*root_, lookup);
}

}  // namespace wire
