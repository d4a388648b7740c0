/*
 * Checks the random source for its range limits, its handling of empty ranges and its
 * repeatability from a seed. Generators here are seeded with fixed numbers wherever the drawn
 * values matter.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace platform::test {

namespace {

TEST(Random, RangeStaysInsideItsBoundsAndReachesEveryValue) {
    struct Case {
        int min, max;
    } cases[] = {{0, 2}, {0, 15}, {-3, 4}, {1, 1000000}, {0, 1}};
    Random rng(7);
    // One generator runs through all the cases in turn, so the draws of a later case depend on
    // those before it.
    for (const Case& c : cases) {
        std::map<int, int> seen;
        for (int i = 0; i < 4000; ++i) {
            int v = rng.Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);  // the upper bound is never drawn
            ++seen[v];
        }
        // Full coverage is asked only of narrow ranges. With 15 values, 4000 draws give about 267
        // each, whereas 4000 draws cannot reach all of 1 to 999999.
        if (c.max - c.min <= 15) {
            EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.max - c.min));
        }
    }
}

TEST(Random, EmptyRangeGivesItsMinimum) {
    Random rng;
    EXPECT_EQ(rng.Range(5, 5), 5);
    // A reversed range counts as empty too and gives its first argument, not the smaller one.
    EXPECT_EQ(rng.Range(5, 2), 5);
}

TEST(Random, TheSameSeedRepeatsTheSameDraws) {
    Random a(42), b(42), c(43);
    std::vector<int> da, db, dc;
    for (int i = 0; i < 50; ++i) {
        da.push_back(a.Range(0, 1000));
        db.push_back(b.Range(0, 1000));
        dc.push_back(c.Range(0, 1000));
    }
    EXPECT_EQ(da, db);
    EXPECT_NE(da, dc);
    // By now a has made 50 draws, so matching da[0] shows that Seed restarts the sequence instead
    // of continuing it.
    a.Seed(42);
    EXPECT_EQ(a.Range(0, 1000), da[0]);
    for (int i = 0; i < 100; ++i) {
        double u = a.Unit();
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
}

}  // namespace

}  // namespace platform::test
