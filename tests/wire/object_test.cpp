/*
 * Exercises a keyed container whose values keep the exact type they were stored with. The tests
 * fill objects through chained Put calls, then check typed reads, overwriting, removal and
 * equality, including nested objects.
 */
#include "wire/object.h"

#include <gtest/gtest.h>

namespace wire {
namespace {

TEST(ObjectTest, EachGetterAnswersOnlyForItsOwnType) {
    Object o;
    // The long is 2^40, beyond 32 bits, so a truncated store or read would show up below.
    o.PutBool("b", true)
        .PutShort("s", -7)
        .PutInt("i", 70000)
        .PutLong("l", int64_t(1) << 40)
        .PutUtfString("u", "棋")
        .PutIntArray("ia", {3, 1, 2})
        .PutUtfStringArray("ua", {"a", "b"})
        .PutObject("o", Object().PutInt("x", 1));

    EXPECT_EQ(o.GetBool("b"), true);
    EXPECT_EQ(o.GetShort("s"), -7);
    EXPECT_EQ(o.GetInt("i"), 70000);
    EXPECT_EQ(o.GetLong("l"), int64_t(1) << 40);
    // Must stay an ASSERT: it stops the test before the next line dereferences a null pointer.
    ASSERT_NE(o.GetUtfString("u"), nullptr);
    EXPECT_EQ(*o.GetUtfString("u"), "棋");
    EXPECT_EQ(*o.GetIntArray("ia"), (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(*o.GetUtfStringArray("ua"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(o.GetObject("o")->GetInt("x"), 1);

    // The same key read with another type's getter is absent, not converted.
    EXPECT_FALSE(o.GetInt("s"));
    EXPECT_FALSE(o.GetLong("i"));
    EXPECT_FALSE(o.GetShort("i"));
    EXPECT_FALSE(o.GetBool("i"));
    EXPECT_EQ(o.GetUtfString("i"), nullptr);
    EXPECT_EQ(o.GetIntArray("ua"), nullptr);
    EXPECT_EQ(o.GetObject("u"), nullptr);
    // The fallback also covers a type mismatch: s exists as the short -7, yet the int read gives
    // -1.
    EXPECT_EQ(o.GetIntOr("s", -1), -1);
    EXPECT_EQ(o.GetUtfStringOr("missing", "N"), "N");
    EXPECT_EQ(o.TypeOfKey("l"), ValueType::Long);
    EXPECT_FALSE(o.TypeOfKey("missing"));
}

TEST(ObjectTest, RewritingAKeyReplacesValueAndType) {
    Object o;
    o.PutInt("con", 5);
    // A key has one slot whatever the type, so the long 6 displaces the int 5 and Size stays 1.
    o.PutLong("con", 6);
    EXPECT_EQ(o.Size(), 1u);
    EXPECT_FALSE(o.GetInt("con"));
    EXPECT_EQ(o.GetLong("con"), 6);
    EXPECT_TRUE(o.Remove("con"));
    EXPECT_FALSE(o.Remove("con"));
    EXPECT_TRUE(o.Empty());
}

TEST(ObjectTest, EqualityIgnoresOrderButNotTypes) {
    Object a, b, c;
    a.PutInt("x", 1).PutUtfString("y", "z").PutObject("n", Object().PutBool("t", true));
    b.PutObject("n", Object().PutBool("t", true)).PutUtfString("y", "z").PutInt("x", 1);
    // Differs from a only in storing x as a long, so equal numbers of different types must not
    // match.
    c.PutLong("x", 1).PutUtfString("y", "z").PutObject("n", Object().PutBool("t", true));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == c);
    Object d = b;
    // Only the bool inside n changes, which proves that equality compares nested contents.
    d.PutObject("n", Object().PutBool("t", false));
    EXPECT_FALSE(a == d);
}

}  // namespace
}  // namespace wire
