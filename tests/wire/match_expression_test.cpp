/*
 * Checks that filter text parses and then evaluates to the expected boolean, and that malformed or
 * oversized text is refused with a message. Parse fills an expression, then Evaluate calls the
 * Room lookup for names in it; a name Room doesn't know comes back as nullopt.
 */
#include "wire/match_expression.h"

#include <gtest/gtest.h>

#include <map>

namespace wire {
namespace {

std::optional<ExpressionValue> Room(std::string_view name) {
    // The transparent comparator std::less<> lets find take the string_view directly, without
    // building a std::string for each lookup.
    static const std::map<std::string, ExpressionValue, std::less<>> values = {
        {"$gameStarted", false},
        {"$isPrivate", false},
        {"$name", std::string("NR1_2312")},
        {"$userCount", int64_t(1)},
        {"zone", std::string("NR1")},
        {"base", int64_t(50)},
    };
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

TEST(MatchExpressionTest, EvaluatesAgainstARoom) {
    struct Case {
        const char* text;
        bool expected;
    };
    // An unknown name makes both == and != false, while a known value of another type is simply
    // unequal: zone holds a string, so zone == 1 is false and zone != 1 is true.
    const Case cases[] = {
        {"$gameStarted == false and $isPrivate == false", true},
        {"$gameStarted == false and $isPrivate == false and $name != 'NR1_2312'", false},
        {"$gameStarted == false and $isPrivate == false and $name != \"other\"", true},
        {"base >= 50 and base < 51", true},
        {"base > 50 or zone == 'NR1'", true},
        {"not (base > 50 or zone == 'NR1')", false},
        {"missing == 1", false},
        {"missing != 1", false},
        {"zone == 1", false},
        {"zone != 1", true},
        {"$userCount < 2 and (zone == 'WR1' or zone == 'NR1')", true},
        {"'it\\'s' == 'it\\'s'", true},
        {"-3 < 2", true},
    };
    for (const Case& c : cases) {
        MatchExpression e;
        std::string error;
        // A parse failure ends the whole test here, so Evaluate never runs on an expression that
        // was not filled in.
        ASSERT_TRUE(MatchExpression::Parse(c.text, e, error)) << c.text << ": " << error;
        EXPECT_EQ(e.Evaluate(Room), c.expected) << c.text;
    }
}

TEST(MatchExpressionTest, RejectsTextOutsideTheGrammar) {
    const char* cases[] = {"",
                           "base",
                           "base ==",
                           "base = 1",
                           "(base == 1",
                           "base == 1 and",
                           "'open == 1",
                           "base == 1 base == 2",
                           "99999999999999999999 == 1",
                           "$ == 1"};
    for (const char* text : cases) {
        MatchExpression e;
        std::string error;
        EXPECT_FALSE(MatchExpression::Parse(text, e, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    // The parentheses balance and a == 1 is well formed, so only the nesting depth of 200 can
    // cause the refusal.
    std::string deep(200, '(');
    MatchExpression e;
    std::string error;
    EXPECT_FALSE(MatchExpression::Parse(deep + "a == 1" + std::string(200, ')'), e, error));
    // Leading spaces bring the text to 2006 characters around a valid comparison, which pins a
    // limit on length.
    EXPECT_FALSE(MatchExpression::Parse(std::string(2000, ' ') + "a == 1", e, error));
}

}  // namespace
}  // namespace wire
