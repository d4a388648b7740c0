// The full oracle table and the start position to depth 5: seconds in a release build, so
// kept out of the sanitizer run.

#include <gtest/gtest.h>

#include "perft_table.h"
#include "rules/fen.h"
#include "rules/position.h"

namespace rules_test {
namespace {

using namespace rules;

TEST(PerftDeep, WholeOracleTable) {
    const auto rows = ReadPerftTable(PerftTablePath());
    ASSERT_GE(rows.size(), 300u);
    int depth4 = 0;
    for (const PerftRow& row : rows) {
        SCOPED_TRACE(row.fen);
        const auto fen = ParseFen(row.fen, nullptr);
        ASSERT_TRUE(fen);
        Position pos(*fen);
        EXPECT_EQ(Perft(pos, row.depth, MoveRules::Legal), row.nodes);
        depth4 += row.depth == 4;
    }
    EXPECT_GE(depth4, 50);
}

TEST(PerftDeep, StartPositionDepthFive) {
    Position pos(*ParseFen(kStartFen, nullptr));
    EXPECT_EQ(Perft(pos, 5, MoveRules::Legal), 133312995u);
}

}  // namespace
}  // namespace rules_test
